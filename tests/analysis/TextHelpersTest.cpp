/*
 * Table-driven checks of three helpers: one cancels common factors in a rate, one writes a double
 * as text with a limit on its decimals, and one folds UTF-16 text to a single case. Each test
 * walks its own array of inputs and expected results and prints the input of a row that fails. The
 * tests share no state, so a row can be added to one table without touching the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plugin/analysis/ReduceRate.h"
#include "platform/quillon/FoldCase.h"
#include "platform/quillon/NumberToString.h"
#include "platform/quillon/Utf.h"

namespace reelwick {
namespace {

TEST(ReduceRate, CancelsSmallCommonFactors) {
  struct Case {
    std::int32_t num, den, wantNum, wantDen;
  };
  // The factor 29 is cancelled as often as it occurs: 29 * 29 over 29 * 58 loses it twice and ends
  // at 1/2. A shared 31 stays, so 62/124 loses only its 2. A pair with a zero on either side is
  // left as it is, and a minus sign stays on the numerator.
  const Case cases[] = {
      {600, 20, 30, 1},     {20, 600, 1, 30},        {48, 1440, 1, 30},      {1000, 30000, 1, 30},
      {1001, 30000, 1001, 30000},                    {100, 2997, 100, 2997},  {200, 2997, 200, 2997},
      {0, 600, 0, 600},     {600, 0, 600, 0},        {-40, 600, -1, 15},     {62, 124, 31, 62},
      {29 * 29, 29 * 58, 1, 2},                      {7, 7, 1, 1},           {24, 24000, 1, 1000},
  };
  for (const Case& c : cases) {
    std::int32_t n = c.num;
    std::int32_t d = c.den;
    ReduceRate(&n, &d);
    EXPECT_EQ(n, c.wantNum) << c.num << "/" << c.den;
    EXPECT_EQ(d, c.wantDen) << c.num << "/" << c.den;
  }
  // With a null pointer on either side, the other number must stay unchanged.
  std::int32_t n = 600;
  ReduceRate(&n, nullptr);
  ReduceRate(nullptr, &n);
  EXPECT_EQ(n, 600);
}

std::string Number(double value, std::int32_t minDigits, std::int32_t digits,
                   std::uint32_t flags = quillon::utility::kNumberDefault) {
  return quillon::utility::UTF16to8(quillon::utility::NumberToString(value, minDigits, digits, flags));
}

TEST(NumberToString, CutsToTheGivenDecimals) {
  using namespace quillon::utility;
  struct Case {
    double value;
    std::int32_t minDigits, digits;
    std::uint32_t flags;
    const char* text;
  };
  // Decimals past the limit are dropped, not rounded, so 29.975 gives 29.97. The 0.29 row guards
  // the cut itself, because 0.29 * 100 lands just below 29 in binary floating point. minDigits
  // pads the whole part with zeros, as 3 does in 001.5, and negative counts are accepted. A value
  // cut to zero loses its minus sign.
  const Case cases[] = {
      // The frame-rate text: the caller adds 0.005 and the rest is cut.
      {30000.0 / 1001.0 + 0.005, 1, 2, kNumberDefault, "29.97"},
      {25.0 + 0.005, 1, 2, kNumberDefault, "25"},
      {24000.0 / 1001.0 + 0.005, 1, 2, kNumberDefault, "23.98"},
      {29.975, 1, 2, kNumberDefault, "29.97"},
      {0.29, 1, 2, kNumberDefault, "0.29"},
      {0.5, 1, 2, kNumberDefault, "0.5"},
      {3, 1, 2, kNumberDefault, "3"},
      {48000, 1, 4, kNumberDefault, "48000"},
      {44100.5, 1, 4, kNumberDefault, "44100.5"},
      {1.5, 3, 2, kNumberDefault, "001.5"},
      {3, 1, 2, kNumberKeepTrailingZeros, "3.00"},
      {29.97, 1, 0, kNumberDefault, "29"},
      {-2.5, 1, 1, kNumberDefault, "-2.5"},
      {-0.001, 1, 2, kNumberDefault, "0"},
      {1234567.25, 1, 2, kNumberGroupThousands, "1,234,567.25"},
      {999, 1, 0, kNumberGroupThousands, "999"},
      {1e20, 1, 0, kNumberDefault, "100000000000000000000"},
      {std::nan(""), 1, 2, kNumberDefault, "NaN"},
      {-std::numeric_limits<double>::infinity(), 1, 2, kNumberDefault, "-Inf"},
      {0.123456789, 1, 99, kNumberDefault, "0.123456789"},
      {7, -4, -1, kNumberDefault, "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Number(c.value, c.minDigits, c.digits, c.flags), c.text) << c.value;
  }
}

TEST(FoldCase, FoldsLettersAndKeepsLength) {
  using quillon::utility::FoldCase;
  struct Case {
    std::u16string in, out;
  };
  // Each UTF-16 unit folds to one unit, so U+0130, whose full Unicode folding needs two, stays as
  // it is. Lower-case letters can change too: final sigma U+03C2 becomes U+03C3, the same as the
  // folded capital.
  const Case cases[] = {
      {u".MP4", u".mp4"},
      {u".3GP", u".3gp"},
      {u".mp4", u".mp4"},
      {u"\u00C0\u00C9\u00CE\u00D8\u00DE", u"\u00E0\u00E9\u00EE\u00F8\u00FE"},
      {u"\u00D7\u00F7\u00DF", u"\u00D7\u00F7\u00DF"},  // signs and sharp s stay
      {u"\u00B5", u"\u03BC"},
      {u"\u0100\u0139\u0178\u017F\u0130", u"\u0101\u013A\u00FF\u0073\u0130"},
      {u"\u03A3\u0391\u03C2\u0386", u"\u03C3\u03B1\u03C3\u03AC"},
      {u"\u0401\u0416\u0460\u04C1", u"\u0451\u0436\u0461\u04C2"},
      {u"\u0531", u"\u0561"},
      {u"\u1E9E\u1EA0", u"\u00DF\u1EA1"},
      {u"\uFF21\uFF3A", u"\uFF41\uFF5A"},
      {u"\U0001D400x", u"\U0001D400x"},  // outside the planes folded here: kept
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldCase(c.in), c.out) << quillon::utility::UTF16to8(c.in);
    EXPECT_EQ(FoldCase(c.in).size(), c.in.size());
  }
  // Folding is idempotent and makes case variants equal.
  EXPECT_EQ(FoldCase(FoldCase(u"Clip.Mp4")), FoldCase(u"CLIP.mP4"));
}

}  // namespace
}  // namespace reelwick
