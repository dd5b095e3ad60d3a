/*
 * Turns a stream's format ID, float flag and sample width into one code; a format other than lpcm
 * answers 3, as 16-bit integers do.
 */
#include "plugin/audio/SampleTypeCode.h"

namespace reelwick {

using qt::FourCC;

std::int32_t SampleTypeCode(const qt::AudioStreamBasicDescription& format) {
  if (format.mFormatID != FourCC("lpcm")) return 3;
  // Truncates: 20 bits count as 2 bytes, giving 3.
  const std::uint32_t bytes = format.mBitsPerChannel / 8;
  if (format.mFormatFlags & 0x1) {  // floating point
    switch (bytes) {
      case 4:
        return 6;
      case 8:
        return 7;
      default:
        return 15;
    }
  }
  switch (bytes) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    case 4:
      return 5;
    default:
      return 15;
  }
}

}  // namespace reelwick
