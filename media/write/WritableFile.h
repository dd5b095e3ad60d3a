#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/engine/Result.h"
#include "media/movie/ByteSource.h"
#include "platform/tessel/FileLock.h"
#include "platform/tessel/TemporaryFile.h"

namespace media {

// A file opened for writing, closed by its destructor. Every change it
// makes is one write step (WriteSteps.h), and every call answers whether
// the change reached the file: short writes are retried, and a failure
// answers the file-system code of Result.h the system's error stands for
// (and is recorded as the thread's LastFileFailure).
class WritableFile final : public ByteSource {
 public:
  WritableFile() = default;
  ~WritableFile();
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;

  // Opens an existing regular file for reading and writing; anything else
  // (a folder, a pipe, a device) is refused with err::kNotAFile without
  // waiting on it.
  Result OpenExisting(const std::string& path);
  // Makes a new, empty file; fails when `path` already exists.
  Result CreateNew(const std::string& path);
  // Makes a new file that takes the name `target` only at Commit (see
  // Tessel::TemporaryFile); closing it uncommitted leaves no trace.
  Result CreateReplacement(const std::string& target);
  // Gives a replacement its name, replacing what had it. The file must be
  // flushed first.
  Result Commit();
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  // The file's name (a replacement's target).
  const std::string& Path() const { return path_; }

  // Takes the exclusive lock writers of the file share (Tessel::FileLock),
  // waiting at most `patience` for another holder: err::kFileBusy then.
  // Held until Close.
  Result Lock(std::chrono::milliseconds patience);

  // The file's size as the system reports it now.
  Result Size(std::uint64_t& out) const;
  // The same as a byte source sees it: 0 when the system cannot tell.
  std::uint64_t Size() const override;
  // As ByteSource::Read, recording a failure as the thread's
  // LastFileFailure. A closed file answers err::kIO.
  Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override;
  Result Write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Flushes the file's data and size to the disk (fsync).
  Result Sync();
  Result Truncate(std::uint64_t size);

 private:
  int descriptor_ = -1;
  std::string path_;
  Tessel::FileLock lock_;
  std::unique_ptr<Tessel::TemporaryFile> replacement_;
};

// True when both names lead to one file (the same device and file number).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace media
