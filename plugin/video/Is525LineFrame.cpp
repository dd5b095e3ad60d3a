#include "plugin/video/Is525LineFrame.h"

namespace reelwick {

bool Is525LineFrame(const std::uint8_t* frame, std::int32_t size) {
  // Byte 3 must exist before it is read.
  if (frame == nullptr || size < 4) return false;
  const bool flag625 = (frame[3] & 0x80) != 0;
  if (flag625) return size < 144000;
  return true;
}

}  // namespace reelwick
