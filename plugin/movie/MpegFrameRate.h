#pragma once
#include <cstdint>
#include <string_view>

namespace reelwick {

// The frame rate of an MPEG video file from the first sequence header
// (start code 00 00 01 B3) in its first hundred kilobytes or so, as a rate and
// a frame duration (29.97 is 2997 and 100). No header, an unreadable file or
// an unknown rate code give 30 and 1.
void ProbeMpegFrameRate(std::u16string_view path, std::int32_t* rate, std::int32_t* frameDuration);

}  // namespace reelwick
