/*
 * Draws decoded frames into offscreen worlds at chosen gamma levels and checks both the pixels and
 * the level reported back. Each case draws one frame twice, first at the source's own level as a
 * baseline and then at the requested level, and compares every component with a power law computed
 * here. Frames come from a Y'CbCr fixture and from an RGB movie made with ffmpeg, because a
 * request changes the pixels of the first kind only. A second test follows the requested and drawn
 * levels through the toolbox calls without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VideoPeer.h"
#include "media/graphics/GWorld.h"
#include "media/video/PictureColor.h"
#include "media/video/PictureConverter.h"
#include "plugin/quicktime/Graphics.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace reelwick::drawingtest {
namespace {

using media::GWorld;
using media::Rect;
using media::video::DescribedColor;
using media::video::PictureConverter;

// Gamma levels in 16.16 fixed point: 0x23333 / 65536 is about 2.2, and 0x28000 / 65536 is exactly
// 2.5.
constexpr std::int32_t k22 = 0x23333;
constexpr std::int32_t k25 = 0x28000;
constexpr std::int32_t k28 = 0x2CCCD;
constexpr std::int32_t k10 = 0x10000;

// Exponents as the 16.16 levels give them.
double Ratio(std::int32_t source, std::int32_t target) { return double(source) / double(target); }

// One frame of a Y'CbCr codec (MPEG-4 part 2) and one of an RGB codec (PNG).
const AVFrame& YCbCrFrame() {
  // Static, so the fixture is decoded once and the returned reference stays valid after the call.
  static const auto frames = DecodeAll(Fixture("chapters.mov"));
  return *frames.at(0);
}
const AVFrame& RgbFrame() {
  static const auto frames = [] {
    const std::string path = ScratchDir() + "/png_rgb.mov";
    // 0.2 seconds at 5 frames a second is a single frame.
    RunShell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=96x64:r=5:d=0.2 -c:v png -pix_fmt rgb24 '" + path +
             "'");
    return DecodeAll(path);
  }();
  return *frames.at(0);
}

// Each call makes its own world and converter, so the baseline draw can't influence the requested
// one.
std::vector<std::uint8_t> Draw(const AVFrame& frame, const DescribedColor& described, std::uint32_t format,
                               std::int32_t requested, std::int32_t* reported) {
  auto world = MakeWorld(format, frame.width, frame.height);
  // The request travels in the world, not as an argument of DrawPicture, so it has to be set
  // before the draw.
  world->SetRequestedGamma(requested);
  PictureConverter converter;
  EXPECT_EQ(DrawPicture(converter, frame, described, *world,
                        Rect{0, 0, static_cast<std::int16_t>(frame.height), static_cast<std::int16_t>(frame.width)},
                        {}, reported),
            media::err::kNone);
  return Packed(*world);
}

// The power law on normalised values, rounded to the nearest level.
std::uint32_t Power(std::uint32_t value, double exponent, double peak) {
  // Black and the peak map to themselves. With exponent 1.273 and peak 255, level 128 gives about
  // 106.07 and so 106.
  return static_cast<std::uint32_t>(std::floor(std::pow(value / peak, exponent) * peak + 0.5));
}

TEST(Gamma, DecompressorsHonourRequestsTheirOutputAllows) {
  struct Case {
    const char* name;
    bool rgbCodec;
    DescribedColor described;
    std::uint32_t format;
    std::int32_t requested;
    double exponent;  // applied to the source's own pixels; 1: unchanged
    std::int32_t reported;
  };
  DescribedColor gama28;
  gama28.gamma = k28;
  DescribedColor linear;
  linear.hasColorExtension = true;
  linear.transfer = 8;
  // A source that says nothing counts as 2.2, so asking for 2.5 gives the exponent 2.2 / 2.5 =
  // 0.88. The RGB rows keep exponent 1 and report the source's level whatever is asked.
  const Case cases[] = {
      {"'gama' 2.8, 2.2 asked for", false, gama28, media::k32ARGBPixelFormat, k22, Ratio(k28, k22), k22},
      {"'gama' 2.8, the platform default", false, gama28, media::k32ARGBPixelFormat, 0, Ratio(k28, k22), k22},
      {"'gama' 2.8, the source's own", false, gama28, media::k32ARGBPixelFormat, -1, 1.0, k28},
      {"nothing said, 2.2 asked for: exponent 1", false, {}, media::k32ARGBPixelFormat, k22, 1.0, k22},
      {"nothing said, 2.5 asked for", false, {}, media::k32ARGBPixelFormat, k25, Ratio(k22, k25), k25},
      {"linear 'colr', 2.2 asked for", false, linear, media::k32ARGBPixelFormat, k22, Ratio(k10, k22), k22},
      {"RGB codec with 'gama' 2.8, 2.2 asked for", true, gama28, media::k32ARGBPixelFormat, k22, 1.0, k28},
      {"RGB codec, nothing said, 2.5 asked for", true, {}, media::k32ARGBPixelFormat, k25, 1.0, k22},
      {"'b64a', 'gama' 2.8, 2.5 asked for", false, gama28, media::k64ARGBWorldFormat, k25, Ratio(k28, k25), k25},
      {"'b64a', RGB codec, 2.5 asked for", true, {}, media::k64ARGBWorldFormat, k25, 1.0, k22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AVFrame& frame = c.rgbCodec ? RgbFrame() : YCbCrFrame();
    std::int32_t sourceReported = 0;
    // Same frame and world format as the draw under test, so only the gamma step can make the two
    // differ.
    const auto source = Draw(frame, c.described, c.format, media::GWorld::kSourceGammaLevel, &sourceReported);
    EXPECT_EQ(sourceReported, media::video::SourceGamma(c.described));
    std::int32_t reported = 0;
    const auto drawn = Draw(frame, c.described, c.format, c.requested, &reported);
    EXPECT_EQ(reported, c.reported);
    // The loop reads both buffers at the same offsets.
    ASSERT_EQ(drawn.size(), source.size());
    const bool deep = c.format == media::k64ARGBWorldFormat;
    const int width = deep ? 2 : 1;
    const double peak = deep ? 65535.0 : 255.0;
    int mismatches = 0;
    int changed = 0;
    for (std::size_t at = 0; at < drawn.size(); at += width) {
      // Alpha is the first of four components and takes no gamma: in a deep world byte 8 is
      // component 4, an alpha again.
      const bool alpha = (at / width) % 4 == 0;
      // Deep components are stored high byte first: 0x12, 0x34 reads as 0x1234.
      const std::uint32_t was = deep ? (source[at] << 8 | source[at + 1]) : source[at];
      const std::uint32_t now = deep ? (drawn[at] << 8 | drawn[at + 1]) : drawn[at];
      const std::uint32_t want = alpha ? was : Power(was, c.exponent, peak);
      mismatches += now != want;
      changed += now != was;
    }
    EXPECT_EQ(mismatches, 0);
    // Guards against a picture of only blacks and peaks, which would match the power law without
    // showing that it was applied.
    if (c.exponent != 1.0) {
      EXPECT_GT(changed, 0) << "the case shows a change";
    }
  }
}

TEST(Gamma, WorldLevelsThroughTheToolboxCalls) {
  using namespace reelwick::qt;
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 4, 4};
  ASSERT_EQ(QTNewGWorld(&world, k32ARGBPixelFormat, &bounds, nullptr, nullptr, 0), noErr);
  PixMapHandle pixels = GetGWorldPixMap(world);
  EXPECT_EQ(QTGetPixMapHandleRequestedGammaLevel(pixels), 0) << "the platform default unless asked";
  EXPECT_EQ(QTGetPixMapHandleGammaLevel(pixels), 0) << "nothing drawn: the requested level";
  EXPECT_EQ(QTSetPixMapHandleRequestedGammaLevel(pixels, k25), noErr);
  EXPECT_EQ(QTGetPixMapHandleRequestedGammaLevel(pixels), k25);
  EXPECT_EQ(QTGetPixMapHandleGammaLevel(pixels), k25);
  // Sets the drawn level directly, in place of a draw. From here on the two getters differ.
  world->SetDrawnGamma(k28);
  EXPECT_EQ(QTGetPixMapHandleGammaLevel(pixels), k28);
  EXPECT_EQ(QTGetPixMapHandleRequestedGammaLevel(pixels), k25);
  EXPECT_EQ(QTSetPixMapHandleRequestedGammaLevel(nullptr, k25), paramErr);
  EXPECT_EQ(QTGetPixMapHandleGammaLevel(nullptr), 0);
  DisposeGWorld(world);
}

}  // namespace
}  // namespace reelwick::drawingtest
