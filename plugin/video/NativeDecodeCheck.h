#pragma once
#include <cstdint>
#include <string_view>

#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Whether the stored frames of `codec` may later be handed to the host
// straight from the file (the asynchronous importer's path). Files that are
// not .mov pass for any native codec. A .mov passes only with one video
// track, stored at its shown size, whose samples live in the movie's own
// file and whose track does not outlast its media; otherwise the frames
// must be rendered and forceBGRA (and, for external data or a short media,
// preferBGRA) is set.
bool NativeDecodeCheck(Reelwick& object, std::u16string_view path, qt::Movie movie, std::uint32_t codec,
                       std::int32_t rateScale);

}  // namespace reelwick
