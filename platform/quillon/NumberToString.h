#pragma once
#include <cstdint>
#include <string>

namespace quillon::utility {

// Options of NumberToString. The default is what report texts want: at most
// the given number of decimals, trailing zeros (and a bare point) dropped.
enum NumberFormatFlags : std::uint32_t {
  kNumberDefault = 0,
  kNumberKeepTrailingZeros = 0x1,  // always print every requested decimal
  kNumberGroupThousands = 0x2,     // "48,000" rather than "48000"
};

// Decimal text of value with at least minIntegerDigits digits before the
// point (padded with zeros, at least 1) and at most fractionDigits after it
// (0 to 15). Extra decimals are cut, not rounded: callers that want rounding
// add half a unit of the last place first, as the frame-rate text does with
// 0.005. A value that is not finite gives "NaN", "Inf" or "-Inf".
std::u16string NumberToString(double value, std::int32_t minIntegerDigits,
                              std::int32_t fractionDigits,
                              std::uint32_t flags = kNumberDefault);

}  // namespace quillon::utility
