#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "media/engine/Result.h"

namespace media {

// A file opened for writing, closed by its destructor. Every change it
// makes is one write step (WriteSteps.h), and every call answers whether
// the change reached the file: short writes are retried, and a failed write
// or flush gives err::kIO (err::kFileNotFound when the file to open is not
// there).
class WritableFile {
 public:
  WritableFile() = default;
  ~WritableFile();
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  // Opens an existing regular file for reading and writing.
  Result OpenExisting(const std::string& path);
  // Makes a new, empty file; fails when `path` already exists.
  Result CreateNew(const std::string& path);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  const std::string& Path() const { return path_; }

  // The file's size as the system reports it now.
  Result Size(std::uint64_t& out) const;
  Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
  Result Write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Flushes the file's data and size to the disk (fsync).
  Result Sync();
  Result Truncate(std::uint64_t size);

 private:
  int descriptor_ = -1;
  std::string path_;
};

// The directory part of a path ("." when it has none), for flushing a
// directory after a rename, and a name beside `path` no file has yet.
std::string DirectoryPart(const std::string& path);
// Flushes a directory's entries, so that a rename or a new file in it is on
// disk.
Result SyncDirectory(const std::string& directory);
// Renames `from` over `to` in one step, one write step.
Result RenameFile(const std::string& from, const std::string& to);
// Removes a file; one write step.
Result RemoveFile(const std::string& path);

}  // namespace media
