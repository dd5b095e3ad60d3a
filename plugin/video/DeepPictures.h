#pragma once

#include "plugin/quicktime/Types.h"

namespace reelwick {

// Whether the pictures of a video media are worth drawing at 16 bits a
// component: the deep colour rules speak for a codec type, but one type
// ('avc1', 'hvc1', 'AVdh', ...) holds 8-bit and 10-bit streams alike, and
// an 8-bit picture drawn as 16-bit BGRA would only be offered as what it is
// not. So the decompressor of the media's first description is asked which
// pixel formats it delivers those pictures in; only a list with 64-bit ARGB
// keeps the rules' answer. A decompressor that cannot say (or a media
// without one) leaves the rules' answer alone.
bool DecompressorDeliversDeepPictures(qt::Media media);

}  // namespace reelwick
