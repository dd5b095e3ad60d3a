#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/video/Gamma.h"

namespace reelwick {
namespace {

constexpr qt::Fixed k22 = 0x23333;  // 2.2
constexpr qt::Fixed k25 = 0x28000;  // 2.5

std::uint8_t Power8(std::uint8_t v, double exponent) {
  return static_cast<std::uint8_t>(std::pow(v / 255.0, exponent) * 255.0 + 0.5);
}

TEST(CorrectGamma8, PowersColourBytesAndKeepsAlphaAndRowPadding) {
  // Two rows of three pixels, rows 16 bytes apart: the 4 bytes after each
  // row's pixels are padding and must stay.
  std::vector<std::uint8_t> picture(32);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 8 + 3);
  const std::vector<std::uint8_t> before = picture;
  CorrectGamma8(picture.data(), 16, 3, 2, k22, k25);
  const double exponent = (k22 / 65536.0) / (k25 / 65536.0);
  for (std::size_t row = 0; row < 2; ++row) {
    for (std::size_t i = 0; i < 16; ++i) {
      const std::size_t at = row * 16 + i;
      const bool colour = i < 12 && i % 4 != 0;
      EXPECT_EQ(picture[at], colour ? Power8(before[at], exponent) : before[at]) << "byte " << at;
    }
  }
  // 0 and 255 are fixed points of every power.
  std::uint8_t ends[8] = {9, 0, 255, 128, 255, 255, 0, 0};
  CorrectGamma8(ends, 8, 2, 1, k22, k25);
  EXPECT_EQ(ends[1], 0);
  EXPECT_EQ(ends[2], 255);
  EXPECT_EQ(ends[3], Power8(128, exponent));
  EXPECT_GT(ends[3], 128) << "a lower gamma brightens";
}

TEST(CorrectGamma8, LeavesThePictureAloneWhenNothingIsToBeDone) {
  struct Case {
    qt::Fixed actual, movie;
    std::int32_t height;
  };
  // Same gamma; no rows; levels that are no gamma at all (none, the
  // source's own), which a power could only wipe out.
  const Case cases[] = {{k22, k22, 1}, {k22, k25, 0}, {0, k25, 1}, {-1, k25, 1}, {k22, 0, 1}};
  for (const Case& c : cases) {
    std::uint8_t pixel[4] = {10, 20, 30, 40};
    CorrectGamma8(pixel, 4, 1, c.height, c.actual, c.movie);
    EXPECT_EQ(pixel[1], 20) << c.actual << " " << c.movie;
    EXPECT_EQ(pixel[3], 40);
  }
}

std::uint16_t Swapped(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

TEST(CorrectDeepPicture, RescalesToTheHostRangeAfterSwapAndGamma) {
  struct Case {
    std::uint16_t stored;  // as the component's bytes read natively
    bool swap;
    std::uint16_t want;
  };
  const Case cases[] = {
      {0xFFFF, false, 32768}, {0x8000, false, 16384}, {0x0001, false, 1}, {0x0000, false, 0},
      {0x7FFF, false, 16384},
      // Big-endian FF 00 read natively is 0x00FF: swapped to 0xFF00 first.
      {0x00FF, true, static_cast<std::uint16_t>((0xFF00u * 32768u + 32767u) / 65535u)},
      {0xFFFF, true, 32768},
  };
  for (const Case& c : cases) {
    std::uint16_t pixel[4] = {c.stored, c.stored, c.stored, c.stored};
    CorrectDeepPicture(reinterpret_cast<std::uint8_t*>(pixel), 8, 1, 1, c.swap, false, 0, 0);
    for (std::uint16_t component : pixel) EXPECT_EQ(component, c.want) << std::hex << c.stored;
  }
}

TEST(CorrectDeepPicture, GammaTouchesColourOnlyAndPaddingStays) {
  const double exponent = (k22 / 65536.0) / (k25 / 65536.0);
  // One pixel, big-endian components, and a padding word after it.
  std::uint16_t row[6] = {Swapped(0x4000), Swapped(0x4000), Swapped(0x8000), Swapped(0xC000), 0x1234, 0x5678};
  CorrectDeepPicture(reinterpret_cast<std::uint8_t*>(row), 12, 1, 1, true, true, k22, k25);
  auto expected = [&](std::uint16_t v, bool colour) {
    std::uint32_t value = v;
    if (colour) value = static_cast<std::uint32_t>(std::pow(v / 65535.0, exponent) * 65535.0 + 0.5);
    return static_cast<std::uint16_t>((value * 32768u + 32767u) / 65535u);
  };
  EXPECT_EQ(row[0], expected(0x4000, false)) << "alpha only rescaled";
  EXPECT_EQ(row[1], expected(0x4000, true));
  EXPECT_EQ(row[2], expected(0x8000, true));
  EXPECT_EQ(row[3], expected(0xC000, true));
  EXPECT_NE(row[1], row[0]);
  EXPECT_EQ(row[4], 0x1234);
  EXPECT_EQ(row[5], 0x5678);

  // Asked to apply gamma when the levels agree: only the range changes.
  std::uint16_t same[4] = {0xFFFF, 0x8000, 0x8000, 0x8000};
  CorrectDeepPicture(reinterpret_cast<std::uint8_t*>(same), 8, 1, 1, false, true, k25, k25);
  EXPECT_EQ(same[1], 16384);
}

}  // namespace
}  // namespace reelwick
