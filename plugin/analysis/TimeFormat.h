#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/hostsdk/TimeFormat.h"

namespace reelwick {

// A movie's frame rate as the analysis report holds it: time values count
// scale units per second and one frame lasts unit units. duration is carried
// along for the report and not used by the formatting.
struct RateRecord {
  std::int32_t duration = 0;
  std::int32_t scale = 0;
  std::int32_t unit = 0;
};

// FormatTimeValue's text never takes more than this, its NUL included.
constexpr std::size_t kTimeValueTextSize = 18;

}  // namespace reelwick
