/*
 * Answers a read in full from the held bytes, or fails and copies nothing.
 */
#include "media/movie/MemoryByteSource.h"

#include <algorithm>

namespace media {

Result MemoryByteSource::Read(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
  // Must precede the copy, as copy_n checks no bounds itself.
  if (!RangeFits(offset, bytes.size(), bytes_.size())) return err::kEndOfFile;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
  return err::kNone;
}

}  // namespace media
