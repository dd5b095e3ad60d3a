#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace media {

// A cursor over bytes already in memory, reading big-endian values. Every
// read checks what remains first; a read past the end sets a sticky failure,
// answers zero and moves nothing, so a parser can read a run of fields and
// test Ok() once.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Size() const { return bytes_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return failed_ ? 0 : bytes_.size() - position_; }
  bool Ok() const { return !failed_; }
  void Fail() { failed_ = true; }

  bool Has(std::size_t count) const { return !failed_ && count <= bytes_.size() - position_; }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
  std::uint32_t U24() { return static_cast<std::uint32_t>(Read(3)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  std::uint64_t U64() { return Read(8); }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t S64() { return static_cast<std::int64_t>(U64()); }
  double F64() {
    std::uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  float F32() {
    std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // The next `count` bytes, or an empty span (and a failure) when fewer remain.
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    if (!Has(count)) {
      failed_ = true;
      return {};
    }
    auto out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }
  std::span<const std::uint8_t> Rest() { return Bytes(Remaining()); }

  bool Skip(std::size_t count) {
    if (!Has(count)) {
      failed_ = true;
      return false;
    }
    position_ += count;
    return true;
  }
  bool Seek(std::size_t position) {
    if (failed_ || position > bytes_.size()) {
      failed_ = true;
      return false;
    }
    position_ = position;
    return true;
  }

 private:
  std::uint64_t Read(std::size_t count) {
    if (!Has(count)) {
      failed_ = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes_[position_ + i];
    position_ += count;
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

// Big-endian stores for building descriptions and items in memory.
inline void PutU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 8);
  at[1] = static_cast<std::uint8_t>(v);
}
inline void PutU32(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}
inline std::uint16_t GetU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}
inline std::uint32_t GetU32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

}  // namespace media
