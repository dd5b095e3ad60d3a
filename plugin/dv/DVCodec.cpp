#include "plugin/dv/DVCodec.h"

#include "plugin/hostsdk/FourCC.h"

namespace reelwick {

bool IsDVCodec(std::uint32_t fourcc) {
  return fourcc == QTFourCC("dvc ") || fourcc == QTFourCC("dvcp") || fourcc == QTFourCC("dvpp");
}

bool BeginsDVFrame(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kBlock = 80;
  if (bytes == nullptr || size < 6 * kBlock) return false;
  // Header: section 0 with its reserved bit, sequence 0, block 0, and the
  // fixed bits of the fourth byte. The channel bits vary: a 720-line
  // DVCPRO HD frame pair marks its second frame in them.
  if ((bytes[0] & 0xF0) != 0x10 || (bytes[1] & 0xF0) != 0 || bytes[2] != 0 || (bytes[3] & 0x7F) != 0x3F) {
    return false;
  }
  // Sections sit in the top three bits of each block's first byte.
  constexpr std::uint8_t kSections[6] = {0, 1, 1, 2, 2, 2};
  for (std::size_t b = 1; b < 6; ++b) {
    if ((bytes[b * kBlock] >> 5) != kSections[b]) return false;
  }
  return true;
}

}  // namespace reelwick
