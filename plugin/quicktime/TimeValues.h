#pragma once
#include <cstdint>
#include <limits>

#include "plugin/quicktime/Types.h"

namespace reelwick::qt {

// 64-bit engine times as the toolbox's 32-bit time values, saturated
// rather than wrapped (a wrapped time would point somewhere real).
inline TimeValue ToTimeValue(std::int64_t value) {
  if (value > std::numeric_limits<TimeValue>::max()) return std::numeric_limits<TimeValue>::max();
  if (value < std::numeric_limits<TimeValue>::min()) return std::numeric_limits<TimeValue>::min();
  return static_cast<TimeValue>(value);
}

}  // namespace reelwick::qt
