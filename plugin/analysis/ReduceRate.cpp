/*
 * Reduces a fraction in place by trial division.
 */
#include "plugin/analysis/ReduceRate.h"

namespace reelwick {

void ReduceRate(std::int32_t* numerator, std::int32_t* denominator) {
  if (!numerator || !denominator || *denominator == 2997) return;
  for (std::int32_t d = 2; d <= 29; ++d) {
    // Repeats a divisor: 600/20 loses 2 twice, then 5. Without the zero tests, 0/0 would never
    // end.
    while (*numerator != 0 && *denominator != 0 && *numerator % d == 0 && *denominator % d == 0) {
      *numerator /= d;
      *denominator /= d;
    }
  }
}

}  // namespace reelwick
