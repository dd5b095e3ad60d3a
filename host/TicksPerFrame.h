#pragma once
#include <cstdint>

namespace reelwick::refhost {

// The host's clock: ticks per second. Every common frame rate divides it
// exactly (24, 25, 30, 50, 60 and the 1000/1001 forms 23.976, 29.97 and
// 59.94), so a frame's time in ticks carries no rounding error however long
// the sequence runs.
inline constexpr std::int64_t kTicksPerSecond = 254016000000;

// Ticks of one frame at rateScale / frameDuration frames per second:
// kTicksPerSecond x frameDuration / rateScale, exact where it divides and
// rounded to the nearest tick (halves away from zero) otherwise. Answers 0
// and writes `ticks`, or a negative code and writes nothing when either
// argument is not positive, `ticks` is null, or the answer does not fit 64
// bits.
std::int32_t TicksPerFrame(std::int32_t rateScale, std::int32_t frameDuration, std::int64_t* ticks);

}  // namespace reelwick::refhost
