#include "host/TicksPerFrame.h"

#include <limits>

#include "host/VPixResults.h"

namespace reelwick::refhost {

std::int32_t TicksPerFrame(std::int32_t rateScale, std::int32_t frameDuration, std::int64_t* ticks) {
  if (rateScale <= 0 || frameDuration <= 0 || ticks == nullptr) return kVPixBadParameter;
  // kTicksPerSecond x frameDuration needs up to 69 bits, and the 32-bit
  // build has no 128-bit integer. Dividing the tick rate first keeps every
  // product in 64 bits and loses nothing:
  //   T x d / r = (T / r) x d + (T % r) x d / r,
  // where (T % r) x d < r x d < 2^62.
  const auto scale = static_cast<std::uint64_t>(rateScale);
  const auto duration = static_cast<std::uint64_t>(frameDuration);
  const std::uint64_t wholePart = static_cast<std::uint64_t>(kTicksPerSecond) / scale;
  const std::uint64_t remainderPart = static_cast<std::uint64_t>(kTicksPerSecond) % scale * duration;
  constexpr auto kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (wholePart > kLimit / duration) return kVPixBadParameter;
  std::uint64_t result = wholePart * duration;
  const std::uint64_t carried = remainderPart / scale;
  const std::uint64_t left = remainderPart % scale;
  // left < scale < 2^31, so doubling it cannot overflow.
  const std::uint64_t roundUp = 2 * left >= scale ? 1 : 0;
  if (result > kLimit - carried - roundUp) return kVPixBadParameter;
  result += carried + roundUp;
  *ticks = static_cast<std::int64_t>(result);
  return kVPixSuccess;
}

}  // namespace reelwick::refhost
