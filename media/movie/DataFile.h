#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/engine/Result.h"
#include "media/movie/ByteSource.h"

namespace media {

// A file opened for reading with positioned reads, so several readers (and
// threads) can share it. Closed when the last owner lets go.
class DataFile final : public ByteSource {
 public:
  // err::kFileNotFound for a missing file, err::kNotAFile for a folder, a
  // pipe or a device (refused without waiting on it), err::kPermission and
  // the other file-system codes of Result.h as the system answers.
  static Result Open(const std::string& path, std::shared_ptr<DataFile>& out);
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
  DataFile(std::string path, int descriptor, std::uint64_t size)
      : path_(std::move(path)), descriptor_(descriptor), size_(size) {}
  std::string path_;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace media
