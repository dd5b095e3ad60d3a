#include "platform/quillon/NumberToString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillon::utility {
namespace {

constexpr std::int32_t kMaxFractionDigits = 15;
constexpr std::int32_t kMaxIntegerDigits = 64;
// A double holds 15 significant decimal digits faithfully. The value is read
// at that precision first, so that 0.29 (stored as 0.28999...) reads 0.29 and
// 29.975 cut to two decimals stays 29.97.
constexpr int kSignificantDigits = 15;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The integer and fraction digits of a non-negative finite value, rounded to
// kSignificantDigits significant digits.
void DecimalDigits(double magnitude, std::string& integer, std::string& fraction) {
  char scientific[40];
  std::snprintf(scientific, sizeof scientific, "%.*e", kSignificantDigits - 1, magnitude);
  // "d.dddddddddddddde+XX"
  std::string digits;
  const char* c = scientific;
  for (; *c && *c != 'e'; ++c) {
    if (*c >= '0' && *c <= '9') digits += *c;
  }
  const int exponent = *c == 'e' ? std::atoi(c + 1) : 0;
  if (magnitude == 0) {
    integer = "0";
    fraction.clear();
    return;
  }
  const int integerDigits = exponent + 1;  // digits before the point
  if (integerDigits <= 0) {
    integer = "0";
    fraction = std::string(static_cast<std::size_t>(-integerDigits), '0') + digits;
  } else if (static_cast<std::size_t>(integerDigits) >= digits.size()) {
    integer = digits + std::string(static_cast<std::size_t>(integerDigits) - digits.size(), '0');
    fraction.clear();
  } else {
    integer = digits.substr(0, static_cast<std::size_t>(integerDigits));
    fraction = digits.substr(static_cast<std::size_t>(integerDigits));
  }
}

}  // namespace

std::u16string NumberToString(double value, std::int32_t minIntegerDigits, std::int32_t fractionDigits,
                              std::uint32_t flags) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value < 0 ? u"-Inf" : u"Inf";
  const int decimals = std::clamp(fractionDigits, 0, kMaxFractionDigits);
  const int minDigits = std::clamp(minIntegerDigits, 1, kMaxIntegerDigits);

  const bool negative = std::signbit(value);
  std::string integer;
  std::string fraction;
  DecimalDigits(std::fabs(value), integer, fraction);
  if (fraction.size() > static_cast<std::size_t>(decimals)) fraction.resize(static_cast<std::size_t>(decimals));
  if (flags & kNumberKeepTrailingZeros) fraction.resize(static_cast<std::size_t>(decimals), '0');
  if (!(flags & kNumberKeepTrailingZeros)) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  if (integer.size() < static_cast<std::size_t>(minDigits)) {
    integer.insert(0, static_cast<std::size_t>(minDigits) - integer.size(), '0');
  }
  if (flags & kNumberGroupThousands) {
    // Padding zeros are part of the printed integer and are grouped with it.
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
