#pragma once
#include <string>

#include "platform/tessel/FileError.h"
#include "platform/tessel/FileLock.h"

namespace Tessel {

// A new file that appears under its final name only once it is complete,
// replacing whatever had that name in one step. It is made in the target's
// own folder (a rename cannot cross file systems): unnamed where the file
// system allows it, so a process killed while writing leaves nothing
// behind; elsewhere under a short name of its own (".reelwick-PID-N.tmp"),
// so the target's name may use the whole name limit. Removed by its end
// unless committed.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file, opened for reading and writing, with permission bits
  // `mode` (as the process's mask allows). Leftovers of ended processes in
  // the folder are removed first.
  FileError Create(const std::string& target, unsigned mode);
  NativeFile File() const { return file_; }
  const std::string& Target() const { return target_; }

  // Puts the file in place under its target name and flushes the folder.
  // The file's own bytes must be flushed already. The file stays open for
  // reading until the object ends.
  FileError Commit();
  // Closes the file and removes it unless committed.
  void Discard();

  // Removes from `folder` the temporary files of this kind whose process
  // has ended and that nothing has written for a minute.
  static void SweepLeftovers(const std::string& folder);

 private:
  NativeFile file_ = -1;
  std::string target_;
  std::string name_;  // empty while the file has no name
  bool committed_ = false;
};

// The folder part of a path ("." for a bare name, "/" at the root).
std::string FolderOf(const std::string& path);

}  // namespace Tessel
