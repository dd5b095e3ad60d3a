#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/engine/Result.h"
#include "media/movie/ByteSource.h"
#include "platform/tessel/FileLock.h"

namespace media {

// A file opened for reading with positioned reads, so several readers (and
// threads) can share it. Closed when the last owner lets go.
class DataFile final : public ByteSource {
 public:
  // err::kFileNotFound for a missing file, err::kNotAFile for a folder, a
  // pipe or a device (refused without waiting on it), err::kPermission and
  // the other file-system codes of Result.h as the system answers.
  static Result Open(const std::string& path, std::shared_ptr<DataFile>& out);
  // The same, with the file's shared reader lock (Tessel::ReadLock) taken
  // into `lock` before its size is read, for a reader of the file's movie:
  // it holds the lock until it has read the movie box, so a save of the
  // file runs wholly before or wholly after it. A writer that keeps the
  // lock past a few seconds is not waited for longer: the file is read
  // without it, as on a file system that keeps no locks.
  static Result Open(const std::string& path, std::shared_ptr<DataFile>& out, Tessel::ReadLock& lock);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const std::string& Path() const { return path_; }
  // The size when the file was opened: a file that grows later is read
  // as it was, one that shrinks answers err::kEndOfFile past its new end.
  std::uint64_t Size() const override { return size_; }
  // As ByteSource::Read; records no file failure (see DataFile.cpp).
  Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override;

 private:
  static Result Open(const std::string& path, std::shared_ptr<DataFile>& out, Tessel::ReadLock* lock);
  DataFile(std::string path, int descriptor, std::uint64_t size)
      : path_(std::move(path)), descriptor_(descriptor), size_(size) {}
  std::string path_;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace media
