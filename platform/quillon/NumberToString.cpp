#include "platform/quillon/NumberToString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace quillon::utility {
namespace {

constexpr std::int32_t kMaxFractionDigits = 15;
constexpr std::int32_t kMaxIntegerDigits = 64;
// Digits printed beyond the requested ones before cutting. printf rounds at
// its last place, so a value such as 0.29 (stored as 0.28999...) still reads
// 0.29, while 29.975 cut to two decimals stays 29.97.
constexpr std::int32_t kGuardDigits = 6;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::u16string NumberToString(double value, std::int32_t minIntegerDigits, std::int32_t fractionDigits,
                              std::uint32_t flags) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Inf" : u"Inf";
  const int decimals = std::clamp(fractionDigits, 0, kMaxFractionDigits);
  const int minDigits = std::clamp(minIntegerDigits, 1, kMaxIntegerDigits);

  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  const int precision = decimals + kGuardDigits;
  const int needed = std::snprintf(nullptr, 0, "%.*f", precision, magnitude);
  if (needed <= 0) return u"0";
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", precision, magnitude);
  text.resize(static_cast<std::size_t>(needed));

  const std::size_t point = text.find('.');
  std::string integer = text.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  fraction.resize(static_cast<std::size_t>(decimals));
  if (!(flags & kNumberKeepTrailingZeros)) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  if (integer.size() < static_cast<std::size_t>(minDigits)) {
    integer.insert(0, static_cast<std::size_t>(minDigits) - integer.size(), '0');
  }
  if (flags & kNumberGroupThousands) {
    // Group only the significant digits; padding zeros are grouped too, as
    // they are part of the printed integer.
    for (std::size_t i = integer.size(); i > 3; i -= 3) integer.insert(i - 3, 1, ',');
  }

  const bool allZero = std::all_of(integer.begin(), integer.end(), [](char c) { return c == '0' || c == ','; }) &&
                       std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; });
  std::string result = (negative && !allZero) ? "-" : "";
  result += integer;
  if (!fraction.empty()) {
    result += '.';
    result += fraction;
  }
  return Widen(result);
}

}  // namespace quillon::utility
