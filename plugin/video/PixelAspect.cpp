#include "plugin/video/PixelAspect.h"

namespace reelwick {

void NormalisePixelAspect(std::uint32_t& numerator, std::uint32_t& denominator) {
  struct Mapping {
    std::uint32_t fromNum, fromDen, toNum, toDen;
  };
  static constexpr Mapping kMappings[] = {
      {10, 11, 648, 720},
      {59, 54, 768, 720},
      {40, 33, 6, 5},
      {118, 81, 64, 45},
  };
  for (const Mapping& m : kMappings) {
    if (numerator == m.fromNum && denominator == m.fromDen) {
      numerator = m.toNum;
      denominator = m.toDen;
      break;
    }
  }
  if (numerator <= 32767 && denominator <= 32767) return;
  const std::uint32_t scaledNum = numerator / 32767;
  const std::uint32_t scaledDen = denominator / 32767;
  if (scaledNum != 0 && scaledDen != 0) {
    numerator = scaledNum;
    denominator = scaledDen;
    return;
  }
  // One side is small: the plain division would make it 0 and hand the host
  // a ratio with a zero in it. Reduce by the common divisor, and when still
  // too large scale both so the larger fits, keeping the smaller at least 1.
  std::uint32_t a = numerator, b = denominator;
  while (b != 0) {
    const std::uint32_t r = a % b;
    a = b;
    b = r;
  }
  if (a > 1) {
    numerator /= a;
    denominator /= a;
  }
  if (numerator > 32767 || denominator > 32767) {
    const std::uint64_t larger = numerator > denominator ? numerator : denominator;
    const auto scale = [larger](std::uint32_t v) {
      const std::uint64_t scaled = (std::uint64_t{v} * 32767 + larger / 2) / larger;
      return static_cast<std::uint32_t>(scaled == 0 ? 1 : scaled);
    };
    numerator = scale(numerator);
    denominator = scale(denominator);
  }
}

}  // namespace reelwick
