#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

namespace reelwick {

// The frame rate of the movie's visual samples as (time scale, frame
// duration): the second sample's duration, lowered to the shortest
// duration among the next ten samples whose rate is within 10 % of the
// previous one's, so one long or short sample does not set the rate. Both
// 0 when undecided.
void FrameRateFromMovie(qt::Movie movie, std::int32_t* rateScale, std::int32_t* frameDuration);

}  // namespace reelwick
