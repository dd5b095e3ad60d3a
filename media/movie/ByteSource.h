#pragma once
#include <cstdint>
#include <span>

#include "media/engine/Result.h"

namespace media {

// Bytes that can be read at any position: a movie file being read, one
// being saved, a DV stream, or bytes already in memory. Box headers and
// payloads are read through this, so one reader serves every kind of file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How many bytes there are now.
  virtual std::uint64_t Size() const = 0;
  // Reads exactly bytes.size() bytes at offset: err::kNone when every byte
  // came; err::kEndOfFile when the range runs past the end (an empty range
  // too, when it starts past the end) or the file was cut under us;
  // err::kIO or another file-system code of Result.h when the read fails.
  virtual Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const = 0;

 protected:
  ByteSource() = default;
  ByteSource(const ByteSource&) = default;
  ByteSource& operator=(const ByteSource&) = default;
};

// True when [offset, offset + length) lies within `size` bytes.
constexpr bool RangeFits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace media
