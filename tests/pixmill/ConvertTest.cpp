// Conversions among the four BGRA/ARGB codes and from packed RGB, checked
// pixel by pixel against values worked out by hand, on pictures whose rows
// are padded and may run either way up, with every byte the call must not
// write watched.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pixmill/Pixmill.h"
#include "tests/pixmill/GuardedPicture.h"

namespace {

using pixmilltest::GuardedPicture;

constexpr int kWidth = 5;
constexpr int kHeight = 2;
constexpr int kPixels = kWidth * kHeight;

// Components of a pixel in B G R A order, whatever the code stores.
using Pixel = std::array<std::uint32_t, 4>;
using Picture = std::array<Pixel, kPixels>;

// 8-bit pixels, and each component widened by hand: v * 32768 / 255,
// truncated (1 -> 128.5 -> 128, 127 -> 16319.75 -> 16319, 255 -> 32768).
constexpr Picture k8 = {{{0, 1, 2, 3}, {127, 128, 129, 254}, {255, 64, 200, 100}, {10, 20, 30, 40},
                         {250, 251, 252, 253}, {5, 6, 7, 255}, {33, 66, 99, 132}, {160, 170, 180, 190},
                         {224, 225, 226, 227}, {85, 86, 170, 171}}};
constexpr Picture k8Widened = {{{0, 128, 257, 385}, {16319, 16448, 16576, 32639}, {32768, 8224, 25700, 12850},
                                {1285, 2570, 3855, 5140}, {32125, 32253, 32382, 32510}, {642, 771, 899, 32768},
                                {4240, 8481, 12721, 16962}, {20560, 21845, 23130, 24415},
                                {28784, 28912, 29041, 29169}, {10922, 11051, 21845, 21973}}};

// 16-bit pixels, and each narrowed by hand: (v * 255 + 16384) / 32768 with
// everything above 32768 counting as 32768. The pairs 64/65, 16383/16384
// and 32703/32704 sit on either side of a step (0/1, 127/128, 254/255).
constexpr Picture k16 = {{{0, 32768, 40000, 65535}, {64, 65, 16384, 16383}, {32767, 32640, 32639, 1},
                          {32769, 100, 200, 300}, {12345, 23456, 30000, 129}, {193, 194, 8256, 8255},
                          {24639, 24640, 24703, 24704}, {1000, 2000, 3000, 4000}, {33000, 32704, 32703, 5},
                          {16448, 16447, 65534, 7}}};
constexpr Picture k16Narrowed = {{{0, 255, 255, 255}, {0, 1, 128, 127}, {255, 254, 254, 0}, {255, 1, 2, 2},
                                  {96, 183, 233, 1}, {2, 2, 64, 64}, {192, 192, 192, 192}, {8, 16, 23, 31},
                                  {255, 255, 254, 0}, {128, 128, 255, 0}}};

struct Code {
  std::int32_t code;
  int componentBytes;
  bool alphaFirst;
  const char* name;
};
constexpr Code kCodes[] = {
    {kPX_BGRA_4444_8u, 1, false, "BGRA8"},
    {kPX_ARGB_4444_8u, 1, true, "ARGB8"},
    {kPX_BGRA_4444_16u, 2, false, "BGRA16"},
    {kPX_ARGB_4444_16u, 2, true, "ARGB16"},
};

// The bytes of `picture` as `code` stores them: components in B G R A or
// A R G B order, each one byte or a native-endian 16-bit word.
std::vector<std::uint8_t> Stored(const Picture& picture, const Code& code, int pixelsPerRow = kWidth) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < pixelsPerRow; ++x) {
      const Pixel& p = picture[static_cast<std::size_t>(y * kWidth + x)];
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t v = p[static_cast<std::size_t>(code.alphaFirst ? 3 - k : k)];
        if (code.componentBytes == 1) {
          bytes.push_back(static_cast<std::uint8_t>(v));
        } else {
          const auto word = static_cast<std::uint16_t>(v);
          std::uint8_t two[2];
          std::memcpy(two, &word, 2);
          bytes.insert(bytes.end(), two, two + 2);
        }
      }
    }
  }
  return bytes;
}

const Picture& SourceFor(const Code& from) { return from.componentBytes == 1 ? k8 : k16; }

const Picture& ExpectedFor(const Code& from, const Code& to) {
  if (from.componentBytes == to.componentBytes) return SourceFor(from);
  return from.componentBytes == 1 ? k8Widened : k16Narrowed;
}

// Every pair of the four codes, identity copies included, with each side
// top-down or bottom-up. Rows are padded by odd byte counts, so most rows
// start at addresses no wider load would find aligned.
TEST(PixmillConvert, EveryPairOfBgraAndArgbCodesEitherWayUp) {
  for (const Code& from : kCodes) {
    for (const Code& to : kCodes) {
      for (bool sourceUp : {false, true}) {
        for (bool destinationUp : {false, true}) {
          SCOPED_TRACE(std::string(from.name) + " -> " + to.name + (sourceUp ? ", source bottom-up" : "") +
                       (destinationUp ? ", destination bottom-up" : ""));
          const auto sourceBytes = Stored(SourceFor(from), from);
          GuardedPicture source(sourceBytes.size() / kHeight, 3, kHeight, sourceUp);
          source.Fill(sourceBytes);
          const auto expected = Stored(ExpectedFor(from, to), to);
          GuardedPicture destination(expected.size() / kHeight, 5, kHeight, destinationUp);

          ASSERT_EQ(PX_Convert(source.First(), source.RowBytes(), from.code, destination.First(),
                               destination.RowBytes(), to.code, kWidth, kHeight, 1),
                    kPX_Success);
          EXPECT_EQ(destination.Picture(), expected);
          EXPECT_EQ(destination.TouchedOutside(), 0u);
          EXPECT_EQ(source.Picture(), sourceBytes);
        }
      }
    }
  }
}

// Row bytes shorter than a row of the picture hold only the whole pixels
// that fit; the call converts those and leaves the rest of the stride, and
// the next row, alone.
TEST(PixmillConvert, ShortRowBytesLimitEachRowToThePixelsThatFit) {
  struct Case {
    int from, to;               // indexes into kCodes
    int sourceSpare, destinationSpare;  // bytes past the fitting pixels
    int sourceFit, destinationFit;      // pixels that fit each side
    int converted;
  };
  const Case cases[] = {
      {0, 1, 0, 2, kWidth, 3, 3},  // 8-bit reversal into 3 pixels and 2 bytes
      {1, 0, 3, 0, 2, kWidth, 2},  // from a source of 2 pixels and 3 bytes
      {0, 2, 1, 7, 4, 3, 3},       // widening, destination shorter
      {3, 1, 7, 0, 3, kWidth, 3},  // narrowing, 3 pixels and 7 bytes
      {2, 3, 0, 0, kWidth, 4, 4},  // 16-bit reorder into 4 pixels
  };
  for (const auto& c : cases) {
    const Code& from = kCodes[c.from];
    const Code& to = kCodes[c.to];
    SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
    const int fromPixel = 4 * from.componentBytes, toPixel = 4 * to.componentBytes;
    // The source's stride ends after sourceFit pixels and sourceSpare
    // bytes; its rows hold the first pixels of the picture.
    const auto sourceBytes = Stored(SourceFor(from), from, c.sourceFit);
    GuardedPicture source(static_cast<std::size_t>(c.sourceFit * fromPixel), static_cast<std::size_t>(c.sourceSpare),
                          kHeight, false);
    source.Fill(sourceBytes);
    GuardedPicture destination(static_cast<std::size_t>(c.converted * toPixel),
                               static_cast<std::size_t>((c.destinationFit - c.converted) * toPixel +
                                                        c.destinationSpare),
                               kHeight, true);
    ASSERT_EQ(PX_Convert(source.First(), source.RowBytes(), from.code, destination.First(), destination.RowBytes(),
                         to.code, kWidth, kHeight, 1),
              kPX_Success);
    EXPECT_EQ(destination.Picture(), Stored(ExpectedFor(from, to), to, c.converted));
    EXPECT_EQ(destination.TouchedOutside(), 0u);
  }
}

// 8 bits to 16 and back gives every 8-bit value back, through each of the
// four widening and narrowing directions, on one row of 64 pixels and on
// 64 rows of one pixel (a row's last pixels take a path of their own).
TEST(PixmillConvert, EightToSixteenToEightBitsIsTheIdentity) {
  std::vector<std::uint8_t> all(256);
  for (int v = 0; v < 256; ++v) all[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
  const std::int32_t pairs[][2] = {{kPX_BGRA_4444_8u, kPX_BGRA_4444_16u},
                                   {kPX_BGRA_4444_8u, kPX_ARGB_4444_16u},
                                   {kPX_ARGB_4444_8u, kPX_BGRA_4444_16u},
                                   {kPX_ARGB_4444_8u, kPX_ARGB_4444_16u}};
  for (const auto& pair : pairs) {
    for (const std::int32_t width : {64, 1}) {
      const std::int32_t height = 64 / width;
      std::vector<std::uint8_t> deep(512), back(256);
      ASSERT_EQ(PX_Convert(all.data(), 4 * width, pair[0], deep.data(), 8 * width, pair[1], width, height, 1),
                kPX_Success);
      ASSERT_EQ(PX_Convert(deep.data(), 8 * width, pair[1], back.data(), 4 * width, pair[0], width, height, 1),
                kPX_Success);
      EXPECT_EQ(back, all) << pair[0] << " via " << pair[1] << ", width " << width;
    }
  }
}

TEST(PixmillConvert, PackedRgbBecomesBgraWithOpaqueAlpha) {
  // R G B bytes of a 5x2 picture, then the B G R A bytes it must give.
  std::vector<std::uint8_t> rgb, bgra;
  for (int i = 0; i < kPixels; ++i) {
    const auto r = static_cast<std::uint8_t>(10 * i + 1), g = static_cast<std::uint8_t>(250 - i),
               b = static_cast<std::uint8_t>(i == 3 ? 255 : 3 * i);
    rgb.insert(rgb.end(), {r, g, b});
    bgra.insert(bgra.end(), {b, g, r, 255});
  }
  for (bool sourceUp : {false, true}) {
    for (bool destinationUp : {false, true}) {
      SCOPED_TRACE(std::string(sourceUp ? "source bottom-up" : "source top-down") +
                   (destinationUp ? ", destination bottom-up" : ", destination top-down"));
      GuardedPicture source(3 * kWidth, 1, kHeight, sourceUp);
      source.Fill(rgb);
      GuardedPicture destination(4 * kWidth, 6, kHeight, destinationUp);
      ASSERT_EQ(PX_ConvertRGB_444_8uToBGRA_4444_8u(source.First(), source.RowBytes(), destination.First(),
                                                   destination.RowBytes(), kWidth, kHeight),
                kPX_Success);
      EXPECT_EQ(destination.Picture(), bgra);
      EXPECT_EQ(destination.TouchedOutside(), 0u);
    }
  }
  // A source of exactly the picture's bytes (a copy, with no spare
  // capacity), so that reading past its last pixel fails under the
  // sanitizer, into a destination stride of 3 pixels and 3 bytes that
  // takes 3 pixels a row, then into whole rows.
  const std::vector<std::uint8_t> tight(rgb);
  GuardedPicture narrow(4 * 3, 3, kHeight, false);
  ASSERT_EQ(PX_ConvertRGB_444_8uToBGRA_4444_8u(tight.data(), 3 * kWidth, narrow.First(), narrow.RowBytes(), kWidth,
                                               kHeight),
            kPX_Success);
  std::vector<std::uint8_t> firstThree;
  for (int y = 0; y < kHeight; ++y) {
    firstThree.insert(firstThree.end(), bgra.begin() + 4 * kWidth * y, bgra.begin() + 4 * kWidth * y + 12);
  }
  EXPECT_EQ(narrow.Picture(), firstThree);
  EXPECT_EQ(narrow.TouchedOutside(), 0u);
  GuardedPicture whole(4 * kWidth, 0, kHeight, false);
  ASSERT_EQ(PX_ConvertRGB_444_8uToBGRA_4444_8u(tight.data(), 3 * kWidth, whole.First(), whole.RowBytes(), kWidth,
                                               kHeight),
            kPX_Success);
  EXPECT_EQ(whole.Picture(), bgra);
}

// Refusals write nothing; an empty picture is done without a write.
TEST(PixmillConvert, BadParametersAndUnsupportedPairsWriteNothing) {
  std::vector<std::uint8_t> source(4096, 0x11);
  const void* src = source.data();
  struct Case {
    const char* what;
    bool nullSource, nullDestination;
    std::int32_t sourceRowBytes, sourceFormat, destinationRowBytes, destinationFormat, width, height;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"null source", true, false, 64, 4, 64, 0x1004, 3, 2, kPX_BadParameter},
      {"null destination", false, true, 64, 4, 64, 0x1004, 3, 2, kPX_BadParameter},
      {"negative width", false, false, 64, 4, 64, 0x1004, -1, 2, kPX_BadParameter},
      {"negative height", false, false, 64, 4, 64, 4, 3, -2, kPX_BadParameter},
      {"zero source row bytes", false, false, 0, 4, 64, 0x1004, 3, 2, kPX_BadParameter},
      {"zero destination row bytes", false, false, 64, 0x84, 0, 0x84, 3, 2, kPX_BadParameter},
      {"zero DV row bytes", false, false, 250, kPX_DV25_NTSC, 0, kPX_DV25_NTSC, 720, 480, kPX_BadParameter},
      {"zero width", false, false, 64, 4, 64, 0x1084, 0, 2, kPX_Success},
      {"zero height", false, false, 64, kPX_DV25_PAL, 64, kPX_DV25_PAL, 3, 0, kPX_Success},
      {"BGRA to 4:2:2", false, false, 64, 4, 64, kPX_UYVY_422_8u_601, 3, 2, kPX_Unsupported},
      {"4:2:2 to BGRA", false, false, 64, kPX_UYVY_422_8u_601, 64, 4, 3, 2, kPX_Unsupported},
      {"4:2:2 matrices", false, false, 64, kPX_UYVY_422_8u_601, 64, kPX_UYVY_422_8u_709, 3, 2, kPX_Unsupported},
      {"v210 matrices", false, false, 128, kPX_V210_422_10u_709, 128, kPX_V210_422_10u_601, 3, 2, kPX_Unsupported},
      {"BGRA to float", false, false, 64, 4, 64, kPX_BGRA_4444_32f, 3, 2, kPX_Unsupported},
      {"float BGRA to ARGB", false, false, 64, kPX_BGRA_4444_32f, 64, kPX_ARGB_4444_32f, 3, 2, kPX_Unsupported},
      {"VUYA to BGRA", false, false, 64, kPX_VUYA_4444_8u, 64, 4, 3, 2, kPX_Unsupported},
      {"planar to itself", false, false, 64, kPX_YV12_420_601, 64, kPX_YV12_420_601, 3, 2, kPX_Unsupported},
      {"one DV code to another", false, false, 250, kPX_DV25_NTSC, 250, kPX_DV25_PAL, 720, 480, kPX_Unsupported},
      {"DV to BGRA", false, false, 250, kPX_DV50_PAL, 64, 4, 3, 2, kPX_Unsupported},
      {"unknown code 0", false, false, 64, 0, 64, 0, 3, 2, kPX_Unsupported},
      {"unknown code -7", false, false, 64, -7, 64, -7, 3, 2, kPX_Unsupported},
      {"BGRA to unknown", false, false, 64, 4, 64, 0x2004, 3, 2, kPX_Unsupported},
  };
  for (const auto& c : cases) {
    GuardedPicture destination(64, 0, 2, false);
    EXPECT_EQ(PX_Convert(c.nullSource ? nullptr : src, c.sourceRowBytes, c.sourceFormat,
                         c.nullDestination ? nullptr : destination.First(), c.destinationRowBytes,
                         c.destinationFormat, c.width, c.height, 1),
              c.expected)
        << c.what;
    EXPECT_TRUE(destination.Untouched()) << c.what;
  }

  struct RgbCase {
    const char* what;
    bool nullSource, nullDestination;
    std::int32_t sourceRowBytes, destinationRowBytes, width, height, expected;
  };
  const RgbCase rgbCases[] = {
      {"null source", true, false, 9, 12, 3, 2, kPX_BadParameter},
      {"null destination", false, true, 9, 12, 3, 2, kPX_BadParameter},
      {"negative width", false, false, 9, 12, -3, 2, kPX_BadParameter},
      {"negative height", false, false, 9, 12, 3, -1, kPX_BadParameter},
      {"zero source row bytes", false, false, 0, 12, 3, 2, kPX_BadParameter},
      {"zero destination row bytes", false, false, 9, 0, 3, 2, kPX_BadParameter},
      {"zero width", false, false, 9, 12, 0, 2, kPX_Success},
      {"zero height", false, false, 9, 12, 3, 0, kPX_Success},
  };
  for (const auto& c : rgbCases) {
    GuardedPicture destination(64, 0, 2, false);
    EXPECT_EQ(PX_ConvertRGB_444_8uToBGRA_4444_8u(c.nullSource ? nullptr : src, c.sourceRowBytes,
                                                 c.nullDestination ? nullptr : destination.First(),
                                                 c.destinationRowBytes, c.width, c.height),
              c.expected)
        << c.what;
    EXPECT_TRUE(destination.Untouched()) << c.what;
  }
}

TEST(PixmillCopyMemory, CopiesExactlyTheBytesAskedFor) {
  std::vector<std::uint8_t> source(37);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
  GuardedPicture destination(37, 0, 1, false);
  PX_CopyMemory(destination.First(), source.data(), source.size());
  EXPECT_EQ(destination.Picture(), source);
  EXPECT_EQ(destination.TouchedOutside(), 0u);
  GuardedPicture untouched(37, 0, 1, false);
  PX_CopyMemory(untouched.First(), source.data(), 0);
  PX_CopyMemory(nullptr, nullptr, 0);
  EXPECT_TRUE(untouched.Untouched());
}

}  // namespace
