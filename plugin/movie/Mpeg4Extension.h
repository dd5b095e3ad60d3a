#pragma once
#include <string_view>

namespace reelwick {

// True when the path's extension, lower-cased, contains "mp4", "3gp" or
// "3g2" anywhere: the extensions mp4v and 3gpp count as well. Such files are
// opened without play hints.
bool HasMpeg4Extension(std::u16string_view path);

}  // namespace reelwick
