/*
 * A decoded picture is drawn into boxes of different size, orientation and position, and the
 * resulting pixels are compared with a reference. For scaling and turning the reference is
 * ffmpeg's output for the same fixture; for clipping it is the converter's own unclipped drawing.
 * The bytes pass through Packed before comparison, so both sides are tightly packed rows. The
 * final test calls Prepare and Draw separately, because Draw depends on a successful Prepare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VideoPeer.h"
#include "media/graphics/GWorld.h"
#include "media/video/PictureColor.h"
#include "media/video/PictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace reelwick::drawingtest {
namespace {

using media::GWorld;
using media::Matrix;
using media::Rect;
using media::video::DescribedColor;
using media::video::OrientationOf;
using media::video::PictureConverter;

// The reference always assumes BT.601 and video range here; `after` names the filter that turns
// the picture, and is empty when it stays upright.
std::string Filter(const std::string& after) { return ScaleFilter("bt601", "tv", after); }

// Takes a height and width where Rect holds bottom and right edges. Top 100 with height 120 gives
// bottom 220. The sums are narrowed to 16 bits, so each edge must lie between -32768 and 32767.
Rect RectOf(int top, int left, int height, int width) {
  return Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left), static_cast<std::int16_t>(top + height),
              static_cast<std::int16_t>(left + width)};
}

TEST(ConverterGeometry, ABoxOfHalfTheSizeScalesLikeFfmpeg) {
  const std::string path = Fixture("h264_bframes.mp4");
  const auto frames = DecodeAll(path);
  ASSERT_GE(frames.size(), 3u);
  const int width = frames[0]->width / 2, height = frames[0]->height / 2;
  // The size is part of this scale filter, and bicubic is named so that ffmpeg resamples by a
  // known method.
  const auto expected = FfmpegFrames(path, "scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                               ":in_color_matrix=bt601:in_range=tv:flags=bicubic",
                                     "argb", std::size_t(width) * height * 4);
  ASSERT_EQ(expected.size(), frames.size());
  // One converter serves all three frames while each gets a new world, so preparing again must
  // work on a converter already used.
  PictureConverter converter;
  for (std::size_t i = 0; i < 3; ++i) {
    auto world = MakeWorld(media::k32ARGBPixelFormat, width, height);
    ASSERT_EQ(DrawPicture(converter, *frames[i], {}, *world, RectOf(0, 0, height, width)), media::err::kNone);
    // Resampled pixels need only be close, so 40 dB is asked for instead of equality. The mask 0xF
    // includes alpha.
    EXPECT_GE(Psnr(Packed(*world), expected[i], 4, 0xF), 40.0) << "frame " << i;
  }
}

// Builds a matrix from its 2x2 part in 16.16 fixed point, where 1.0 is 65536 and -1 is -65536. The
// other elements keep their defaults. The cast drops the fraction, so cos 30° is stored as 56755.
Matrix Linear(double a, double b, double c, double d) {
  Matrix m;
  m.m[0][0] = static_cast<std::int32_t>(a * 65536);
  m.m[0][1] = static_cast<std::int32_t>(b * 65536);
  m.m[1][0] = static_cast<std::int32_t>(c * 65536);
  m.m[1][1] = static_cast<std::int32_t>(d * 65536);
  return m;
}

// Turning by quarters or mirroring only moves pixels, so the result must equal ffmpeg's exactly,
// in 8-bit and 16-bit worlds alike.
TEST(ConverterGeometry, QuarterTurnsAndMirrorsMatchFfmpegsFilters) {
  struct Case {
    const char* name;
    Matrix matrix;
    const char* filter;
    // True when the turn exchanges the sides, as when a 160x120 picture needs a 120x160 world.
    bool swaps;
  };
  // In a matrix (a, b, c, d) the picture's x axis goes to (a, b) and its y axis to (c, d), with y
  // pointing down. For (0, 1, -1, 0) the right-hand direction becomes down, which is a clockwise
  // quarter turn. The last case is drawn at the frame's own size: only the orientation is taken
  // from the matrix, and the box decides the scale.
  const Case cases[] = {
      {"90 clockwise", Linear(0, 1, -1, 0), "transpose=clock", true},
      {"90 counter-clockwise", Linear(0, -1, 1, 0), "transpose=cclock", true},
      {"transposed", Linear(0, 1, 1, 0), "transpose=cclock_flip", true},
      {"transposed the other way", Linear(0, -1, -1, 0), "transpose=clock_flip", true},
      {"180", Linear(-1, 0, 0, -1), "hflip,vflip", false},
      {"mirrored", Linear(-1, 0, 0, 1), "hflip", false},
      {"upside down", Linear(1, 0, 0, -1), "vflip", false},
      {"scaled by 2, upright", Linear(2, 0, 0, 2), "", false},
  };
  const std::string path = Fixture("chapters.mov");  // 160x120, not square
  const auto frames = DecodeAll(path);
  ASSERT_GE(frames.size(), 2u);
  for (const bool deep : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (deep ? " into 'b64a'" : " into 32-bit"));
      const int width = c.swaps ? frames[0]->height : frames[0]->width;
      const int height = c.swaps ? frames[0]->width : frames[0]->height;
      const std::size_t pixels = std::size_t(width) * height;
      const auto expected = FfmpegFrames(path, Filter(c.filter), deep ? "rgb48be" : "argb", pixels * (deep ? 6 : 4));
      ASSERT_EQ(expected.size(), frames.size());
      PictureConverter converter;
      for (std::size_t i = 0; i < 2; ++i) {
        auto world = MakeWorld(deep ? media::k64ARGBWorldFormat : media::k32ARGBPixelFormat, width, height);
        ASSERT_EQ(DrawPicture(converter, *frames[i], {}, *world, RectOf(0, 0, height, width), OrientationOf(c.matrix)),
                  media::err::kNone);
        // The deep reference arrives as three 16-bit channels, so it is rearranged into four with
        // alpha to match the world's layout.
        const auto want = deep ? Rgb48ToArgb64(expected[i]) : expected[i];
        // An infinite PSNR means no error at all, so one differing byte fails the test.
        EXPECT_EQ(Psnr(Packed(*world), want, 4, 0xF, deep), INFINITY) << "frame " << i;
      }
    }
  }
}

// Angles that are not quarter turns fall back to upright, here 30 degrees. A nonzero element in
// the third column has the same effect, even on a matrix whose 2x2 part is a clean quarter turn.
TEST(ConverterGeometry, OtherAnglesDrawUprightIntoTheirBoundingBox) {
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  EXPECT_TRUE(OrientationOf(Linear(c, s, -s, c)).Upright());
  Matrix perspective = Linear(0, 1, -1, 0);
  perspective.m[0][2] = 0x1000;
  EXPECT_TRUE(OrientationOf(perspective).Upright());
}

// Reads one pixel (4 bytes) of a packed 32-bit picture.
std::uint32_t PixelAt(const std::vector<std::uint8_t>& packed, int width, int x, int y) {
  const std::size_t at = (std::size_t(y) * width + x) * 4;
  // The first byte goes into the top bits, so the bytes FF 10 20 30 read as 0xFF102030.
  return std::uint32_t(packed[at]) << 24 | packed[at + 1] << 16 | packed[at + 2] << 8 | packed[at + 3];
}

TEST(ConverterGeometry, OffsetAndClippedBoxesTouchOnlyWhatTheyCover) {
  const auto frames = DecodeAll(Fixture("chapters.mov"));
  ASSERT_FALSE(frames.empty());
  const AVFrame& frame = *frames[0];
  const int pw = frame.width, ph = frame.height;
  PictureConverter converter;
  auto reference = MakeWorld(media::k32ARGBPixelFormat, pw, ph);
  // Drawn unclipped at the origin, this supplies the expected value for every covered pixel in the
  // cases below.
  ASSERT_EQ(DrawPicture(converter, frame, {}, *reference, RectOf(0, 0, ph, pw)), media::err::kNone);
  const auto picture = Packed(*reference);

  struct Case {
    const char* name;
    int top, left;
  };
  // With a 160x120 picture, the offset (-20, -30) puts picture pixel x 30, y 20 at the world's
  // origin. The offset (100, 90) would reach row 220 and column 250, so only 50 rows and 110
  // columns remain. A box that misses the world entirely still returns success.
  const Case cases[] = {
      {"inside", 30, 50}, {"past the top left", -20, -30}, {"past the bottom right", 100, 90}, {"wholly outside", 400, 0}};
  const int ww = 200, wh = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = MakeWorld(media::k32ARGBPixelFormat, ww, wh);
    // The pattern makes a stray write outside the box visible, since uncovered pixels are compared
    // with this earlier state.
    FillPattern(*world, 3);
    const auto before = Packed(*world);
    ASSERT_EQ(DrawPicture(converter, frame, {}, *world, RectOf(c.top, c.left, ph, pw)), media::err::kNone);
    const auto after = Packed(*world);
    int mismatches = 0;
    for (int y = 0; y < wh; ++y) {
      for (int x = 0; x < ww; ++x) {
        const bool covered = x >= c.left && x < c.left + pw && y >= c.top && y < c.top + ph;
        const std::uint32_t want = covered ? PixelAt(picture, pw, x - c.left, y - c.top) : PixelAt(before, ww, x, y);
        mismatches += PixelAt(after, ww, x, y) != want;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(ConverterGeometry, OpaqueBlackInEveryWorldFormat) {
  struct Case {
    std::uint32_t format;
    std::vector<std::uint8_t> pixel;
  };
  const Case cases[] = {{media::k32ARGBPixelFormat, {0xFF, 0, 0, 0}},
                        {media::k24RGBPixelFormat, {0, 0, 0}},
                        {media::k64ARGBWorldFormat, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Seven 24-bit pixels fill 21 bytes, so the rows of that format do not end on a 16-byte
    // boundary.
    auto world = MakeWorld(c.format, 7, 5);
    FillPattern(*world, 1);
    media::video::FillOpaqueBlack(*world);
    const auto packed = Packed(*world);
    // Advances by one whole pixel of the format (4, 3 or 8 bytes), so alpha and colour bytes are
    // checked in their own positions.
    for (std::size_t at = 0; at < packed.size(); at += c.pixel.size()) {
      ASSERT_TRUE(std::equal(c.pixel.begin(), c.pixel.end(), packed.begin() + at)) << "byte " << at;
    }
  }
}

TEST(ConverterGeometry, RefusalsLeaveTheWorldAlone) {
  const auto frames = DecodeAll(Fixture("chapters.mov"));
  ASSERT_FALSE(frames.empty());
  auto world = MakeWorld(media::k32ARGBPixelFormat, 16, 16);
  FillPattern(*world, 9);
  const auto before = Packed(*world);
  PictureConverter converter;
  // Nothing prepared yet.
  EXPECT_EQ(converter.Draw(*frames[0], *world, nullptr), media::err::kParam);
  // A picture without a size.
  AVFrame empty{};
  // The format is a readable one, so the zero width and height are what cause the refusal.
  empty.format = AV_PIX_FMT_YUV420P;
  EXPECT_EQ(converter.Prepare(empty, {}, {RectOf(0, 0, 16, 16), {}}, *world), media::err::kParam);
  // A format libswscale cannot read.
  AVFrame foreign = *frames[0];
  // The copied AVFrame shares its data pointers with the original and holds no references of its
  // own, so it must not be unreferenced.
  foreign.format = AV_PIX_FMT_VAAPI;
  EXPECT_EQ(converter.Prepare(foreign, {}, {RectOf(0, 0, 16, 16), {}}, *world), media::err::kNoCodec);
  EXPECT_EQ(converter.Draw(*frames[0], *world, nullptr), media::err::kParam) << "a failed preparation draws nothing";
  // A turned picture whose scratch rows would exceed what a world may hold.
  EXPECT_EQ(converter.Prepare(*frames[0], {}, {Rect{0, 0, 32767, 32767}, OrientationOf(Linear(0, 1, -1, 0))}, *world),
            media::err::kMemFull);
  // A single comparison at the end covers every refused call above.
  EXPECT_EQ(Packed(*world), before);
}

}  // namespace
}  // namespace reelwick::drawingtest
