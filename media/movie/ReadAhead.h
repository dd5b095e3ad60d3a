#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "media/engine/Result.h"

namespace media {

class DataFile;

// Reads a file through a window of the bytes that follow the last read, so
// a reader that walks samples stored one after another (the packets of
// compressed sound, a few hundred bytes each) makes one system call a
// window rather than one a sample. One reader owns it; the file stays
// shared. A read the window does not hold, backwards or far ahead, fills it
// again from that read's offset; one larger than the window goes straight to
// the file.
class ReadAhead {
 public:
  static constexpr std::size_t kDefaultWindow = 64 * 1024;
  explicit ReadAhead(std::size_t window = kDefaultWindow) : capacity_(window) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // As DataFile::Read: exactly bytes.size() bytes at offset, err::kEndOfFile
  // for a range past the end, err::kIO when the read fails.
  Result Read(const std::shared_ptr<DataFile>& file, std::uint64_t offset, std::span<std::uint8_t> bytes);

  // Reads made of the file, for tests and benchmarks of the read pattern.
  std::uint64_t FileReads() const { return fileReads_; }

 private:
  std::size_t capacity_;
  // Held, so the window can never be taken for another file's bytes.
  std::shared_ptr<DataFile> file_;
  std::uint64_t start_ = 0;
  std::vector<std::uint8_t> window_;  // the file's bytes from start_
  std::uint64_t fileReads_ = 0;
};

}  // namespace media
