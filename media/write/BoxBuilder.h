#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace media {

// Builds nested boxes in one byte vector: Open writes a header with a
// placeholder size, Close puts the real size in. All values big-endian.
class BoxBuilder {
 public:
  std::size_t Open(std::uint32_t type) {
    std::size_t start = bytes_.size();
    U32(0);
    U32(type);
    return start;
  }
  // A full box: version and 24-bit flags after the header.
  std::size_t OpenFull(std::uint32_t type, std::uint8_t version, std::uint32_t flags) {
    std::size_t start = Open(type);
    U32((static_cast<std::uint32_t>(version) << 24) | (flags & 0xFFFFFF));
    return start;
  }
  void Close(std::size_t start) {
    std::size_t size = bytes_.size() - start;
    PutAt(start, static_cast<std::uint32_t>(size));
  }

  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v >> 8));
    U8(static_cast<std::uint8_t>(v));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v >> 16));
    U16(static_cast<std::uint16_t>(v));
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v >> 32));
    U32(static_cast<std::uint32_t>(v));
  }
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  void Bytes(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void PutAt(std::size_t at, std::uint32_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v >> 24);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes_[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes_[at + 3] = static_cast<std::uint8_t>(v);
  }

  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Data() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace media
