/*
 * Checks a stored sample's byte size against the row length its codec needs for the given picture.
 */
#include "plugin/video/StoredRows.h"

#include <algorithm>

#include "plugin/hostsdk/FourCC.h"

namespace reelwick {

bool StoredRowsFit(std::uint32_t codec, std::int32_t width, std::int32_t height, std::int64_t size,
                   std::int64_t* sourceRowBytes) {
  const bool pairs = codec == QTFourCC("2vuy") || codec == QTFourCC("UYVY");
  if (!pairs && codec != QTFourCC("v210")) return true;
  if (width <= 0 || height <= 0 || size <= 0 || size % height != 0) return false;
  // '2vuy' packs 2 pixels into 4 bytes and 'v210' 48 into 128, rounded up to whole groups: a width
  // of 720 needs 1440 or 1920 bytes.
  const std::int64_t row = pairs ? (static_cast<std::int64_t>(width) + 1) / 2 * 4
                                 : (static_cast<std::int64_t>(width) + 47) / 48 * 128;
  const std::int64_t stride = size / height;
  if (sourceRowBytes != nullptr) *sourceRowBytes = stride;
  return stride >= row && stride - row <= std::max(kStoredRowPadding, row / 4);
}

}  // namespace reelwick
