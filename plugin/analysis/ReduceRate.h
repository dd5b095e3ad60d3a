#pragma once
#include <cstdint>

namespace reelwick {

// Cancels the small common factors (2 to 29) of a frame duration and its time
// scale, so 600/20 reads 30/1. A denominator of 2997 is left as it is: the
// report prints such rates as 29.97 rather than as a reduced fraction.
void ReduceRate(std::int32_t* numerator, std::int32_t* denominator);

}  // namespace reelwick
