#pragma once
#include <cstdint>
#include <span>

#include "media/movie/ByteSource.h"

namespace media {

// Bytes already in memory, read as a file is. The bytes are the caller's
// and must outlive this.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t Size() const override { return bytes_.size(); }
  Result Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace media
