#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/engine/Result.h"

namespace media {

// A file opened for reading with positioned reads, so several readers (and
// threads) can share it. Closed when the last owner lets go.
class DataFile {
 public:
  // err::kFileNotFound for a missing file, err::kNotAFile for a folder, a
  // pipe or a device (refused without waiting on it), err::kPermission and
  // the other file-system codes of Result.h as the system answers.
  static Result Open(const std::string& path, std::shared_ptr<DataFile>& out);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const std::string& Path() const { return path_; }
  std::uint64_t Size() const { return size_; }
  // Reads exactly bytes.size() bytes at offset: err::kEndOfFile when the
  // range runs past the end, err::kIO when the read fails.
  Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

 private:
  DataFile(std::string path, int descriptor, std::uint64_t size)
      : path_(std::move(path)), descriptor_(descriptor), size_(size) {}
  std::string path_;
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace media
