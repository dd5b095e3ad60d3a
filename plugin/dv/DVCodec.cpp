#include "plugin/dv/DVCodec.h"

#include "plugin/hostsdk/FourCC.h"

namespace reelwick {

bool IsDVCodec(std::uint32_t fourcc) {
  return fourcc == QTFourCC("dvc ") || fourcc == QTFourCC("dvcp") || fourcc == QTFourCC("dvpp");
}

}  // namespace reelwick
