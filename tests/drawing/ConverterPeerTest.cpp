/*
 * Frames are drawn by the converter at their own size and compared with what ffmpeg makes of the
 * same file. Drawn decodes the file, applies the colour stated in its video description and
 * returns tightly packed pixels; FfmpegFrames supplies the reference, and Psnr scores the channels
 * picked by a mask. Drawn also reports the picture size, which the reference call needs, so it has
 * to run first. Between them the tests cover 8-bit and 16-bit worlds, alpha, and the choice of
 * matrix and range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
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
using media::Rect;
using media::video::DescribedColor;
using media::video::PictureConverter;
using media::video::ReadDescribedColor;

// Bit n of a mask selects channel n of a pixel. Alpha comes first in these worlds, so it is bit 0
// and the colours are bits 1 to 3.
constexpr unsigned kAllFour = 0xF;
constexpr unsigned kColours = 0xE;  // R, G, B of ARGB
constexpr unsigned kAlpha = 0x1;

// The sides are narrowed to 16 bits, so neither may exceed 32767. A 1920x1080 frame gives {0, 0,
// 1080, 1920}.
Rect Whole(const AVFrame& frame) {
  return Rect{0, 0, static_cast<std::int16_t>(frame.height), static_cast<std::int16_t>(frame.width)};
}

// Every frame of `path` drawn by the converter into a world of `format` at
// its own size, from frames decoded by plain libavcodec.
std::vector<std::vector<std::uint8_t>> Drawn(const std::string& path, std::uint32_t format, int* width = nullptr,
                                             int* height = nullptr) {
  // Read once from the file's first video description and applied to every frame, so the
  // container's statement reaches the converter separately from whatever the stream says.
  const DescribedColor described = ReadDescribedColor(FirstVideoDescription(path));
  PictureConverter converter;
  std::vector<std::vector<std::uint8_t>> out;
  for (const Frame& frame : DecodeAll(path)) {
    auto world = MakeWorld(format, frame->width, frame->height);
    // An empty result signals the failure; callers check the frame count or emptiness before using
    // the pixels.
    if (!world) return {};
    // The decompressor's own pixels, whatever gamma the file states.
    world->SetRequestedGamma(media::GWorld::kSourceGammaLevel);
    EXPECT_EQ(DrawPicture(converter, *frame, described, *world, Whole(*frame)), media::err::kNone);
    out.push_back(Packed(*world));
    // The last frame's size is what remains, and nothing is written if no frame was decoded.
    // Callers therefore start both values at 0.
    if (width) *width = frame->width;
    if (height) *height = frame->height;
  }
  return out;
}

std::string Filter(const char* matrix, const char* range) { return ScaleFilter(matrix, range); }

TEST(ConverterPeer, EveryFixtureFrameMatchesFfmpegArgb) {
  for (const VideoFixture& c : VideoFixtures()) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(c.file);
    int width = 0, height = 0;
    const auto drawn = Drawn(path, media::k32ARGBPixelFormat, &width, &height);
    ASSERT_FALSE(drawn.empty());
    const auto expected = FfmpegFrames(path, Filter(c.matrix, c.range), "argb", std::size_t(width) * height * 4);
    EXPECT_EQ(drawn.size(), expected.size());
    // ffprobe's count checks the number of frames independently of the two decoding paths.
    EXPECT_EQ(static_cast<int>(drawn.size()), FfprobeFrameCount(path));
    // The size checks above do not stop the test, so the shorter list sets the bound and no index
    // runs past either one.
    for (std::size_t i = 0; i < std::min(drawn.size(), expected.size()); ++i) {
      EXPECT_GE(Psnr(drawn[i], expected[i], 4, kAllFour), 40.0) << "frame " << i;
      // Colours may differ slightly, but alpha must match exactly, which an average over four
      // channels could hide.
      EXPECT_EQ(Psnr(drawn[i], expected[i], 4, kAlpha), INFINITY) << "frame " << i << ": alpha as ffmpeg has it";
    }
  }
}

// 8-bit ARGB widened to 16 bits as a 'b64a' reader would take it (v * 257).
std::vector<std::uint8_t> Widened(const std::vector<std::uint8_t>& argb) {
  std::vector<std::uint8_t> out;
  out.reserve(argb.size() * 2);
  // Writing the byte twice multiplies it by 257: 0x80 becomes 0x8080, or 128 * 257 = 32896, and
  // 0xFF becomes 0xFFFF, so full scale stays full scale.
  for (std::uint8_t v : argb) out.insert(out.end(), {v, v});
  return out;
}

// Both worlds are measured against the same 16-bit reference, the 8-bit one after widening. If the
// converter went through 8 bits on its way to a deep world, the two scores would come out close
// together and the margin would fail.
TEST(ConverterPeer, DeepWorldsKeepTenBitsThatEightBitWorldsLose) {
  for (const char* file : {"prores_hq.mov", "v210_sd.mov"}) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    int width = 0, height = 0;
    const auto deep = Drawn(path, media::k64ARGBWorldFormat, &width, &height);
    const auto shallow = Drawn(path, media::k32ARGBPixelFormat);
    const auto expected = FfmpegFrames(path, Filter("bt601", "tv"), "rgba64be", std::size_t(width) * height * 8);
    ASSERT_FALSE(deep.empty());
    ASSERT_EQ(deep.size(), expected.size());
    ASSERT_EQ(shallow.size(), expected.size());
    for (std::size_t i = 0; i < deep.size(); ++i) {
      const auto reference = Rgba64ToArgb64(expected[i]);
      // Alpha is left out, since a perfectly matching channel would raise both scores and blur the
      // difference between them.
      const double deepPsnr = Psnr(deep[i], reference, 4, kColours, true);
      const double shallowPsnr = Psnr(Widened(shallow[i]), reference, 4, kColours, true);
      EXPECT_GE(deepPsnr, 60.0) << "frame " << i;
      // 6 dB corresponds to roughly half the root-mean-square error.
      EXPECT_GT(deepPsnr, shallowPsnr + 6.0) << "frame " << i;
      EXPECT_EQ(Psnr(deep[i], reference, 4, kAlpha, true), INFINITY) << "alpha 65535 first in each pixel";
    }
  }
}

// The rgb48be reference has no alpha of its own, so Rgb48ToArgb64 has to supply it. Comparing all
// four channels then also checks the alpha that the converter writes for a source without any.
TEST(ConverterPeer, EightBitSourcesIntoDeepWorlds) {
  const std::string path = Fixture("h264_bframes.mp4");
  int width = 0, height = 0;
  const auto deep = Drawn(path, media::k64ARGBWorldFormat, &width, &height);
  const auto expected = FfmpegFrames(path, Filter("bt601", "tv"), "rgb48be", std::size_t(width) * height * 6);
  ASSERT_FALSE(deep.empty());
  ASSERT_EQ(deep.size(), expected.size());
  for (std::size_t i = 0; i < deep.size(); ++i) {
    EXPECT_GE(Psnr(deep[i], Rgb48ToArgb64(expected[i]), 4, kAllFour, true), 60.0) << "frame " << i;
  }
}

// The alpha values a 32-bit picture holds.
std::set<std::uint8_t> AlphaLevels(const std::vector<std::uint8_t>& argb) {
  std::set<std::uint8_t> levels;
  // Alpha is the first of each pixel's four bytes, hence the step of 4 from offset 0.
  for (std::size_t at = 0; at < argb.size(); at += 4) levels.insert(argb[at]);
  return levels;
}

// Alpha where the codec carries it: ProRes 4444 (Y'CbCr with an alpha
// plane), PNG with RGBA and 32-bit 'raw ', into both kinds of world.
TEST(ConverterPeer, AlphaSurvivesInBothWorlds) {
  for (const char* file : {"prores_4444_alpha.mov", "png_rgba.mov", "raw_argb32.mov"}) {
    SCOPED_TRACE(file);
    const std::string path = Fixture(file);
    int width = 0, height = 0;
    const auto deep = Drawn(path, media::k64ARGBWorldFormat, &width, &height);
    const auto shallow = Drawn(path, media::k32ARGBPixelFormat);
    // The deep reference must be a format with alpha, so rgba64be is used here and reordered to
    // put alpha first.
    const auto expected64 = FfmpegFrames(path, Filter("bt601", "tv"), "rgba64be", std::size_t(width) * height * 8);
    const auto expected32 = FfmpegFrames(path, Filter("bt601", "tv"), "argb", std::size_t(width) * height * 4);
    ASSERT_GE(deep.size(), 3u);
    ASSERT_EQ(expected64.size(), deep.size());
    ASSERT_EQ(expected32.size(), deep.size());
    ASSERT_EQ(shallow.size(), deep.size());
    for (std::size_t i = 0; i < deep.size(); ++i) {
      EXPECT_GE(Psnr(deep[i], Rgba64ToArgb64(expected64[i]), 4, kAlpha, true), 60.0) << "frame " << i;
      EXPECT_GE(Psnr(deep[i], Rgba64ToArgb64(expected64[i]), 4, kColours, true), 50.0) << "frame " << i;
      EXPECT_GE(Psnr(shallow[i], expected32[i], 4, kAlpha), 50.0) << "frame " << i;
      // Guards against a hollow pass: if the fixture's alpha were constant, matching it would
      // prove little. The set is sorted, so its first element is the lowest alpha in the picture.
      const auto levels = AlphaLevels(shallow[i]);
      EXPECT_GE(levels.size(), 4u) << "frame " << i << ": alpha varies across the picture";
      EXPECT_LT(*levels.begin(), 8) << "frame " << i << ": some of it is transparent";
    }
  }
}

// The matrix and range each kind of file gets, against ffmpeg told the
// same; and against the other matrix, to show that the choice shows.
TEST(ConverterPeer, ColourCasesAgainstFfmpeg) {
  // Each case names the settings that the converter should choose and a rival pair that differs in
  // matrix or range. The two files without colour information differ in size: 320x240 is expected
  // to get BT.709's counterpart BT.601, and 1920x1080 to get BT.709.
  struct Case {
    const char* name;
    const char* make;  // the ffmpeg arguments after the source
    const char* matrix;
    const char* range;
    const char* otherMatrix;
    const char* otherRange;
  };
  const Case cases[] = {
      // 'colr' says BT.709, the H.264 stream itself says BT.601: the box wins.
      {"colr_709_sd.mov",
       "-c:v libx264 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 "
       "-bsf:v h264_metadata=matrix_coefficients=6",
       "bt709", "tv", "bt601", "tv"},
      // 'nclx' says full range, the stream says video range.
      {"nclx_full.mp4",
       "-c:v libx264 -pix_fmt yuv420p -color_range pc -colorspace bt709 -color_primaries bt709 -color_trc bt709 "
       "-bsf:v h264_metadata=video_full_range_flag=0",
       "bt709", "pc", "bt709", "tv"},
      {"no_colr_sd.mov", "-c:v mpeg4 -q:v 2", "bt601", "tv", "bt709", "tv"},
      {"no_colr_hd.mov", "-c:v mpeg4 -q:v 2 -s 1920x1080", "bt709", "tv", "bt601", "tv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ScratchDir() + "/" + c.name;
    // The source runs for 0.4 seconds at 5 frames a second, which gives the 2 frames asserted
    // below. The -y option replaces a file left by an earlier run, and -nostdin keeps ffmpeg from
    // reading the test's input.
    ASSERT_TRUE(RunShell("ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=s=320x240:r=5:d=0.4 " +
                         std::string(c.make) + " '" + path + "'"));
    int width = 0, height = 0;
    const auto drawn = Drawn(path, media::k32ARGBPixelFormat, &width, &height);
    // Taken from the drawn size, because one case is encoded at 1920x1080 instead of the source's
    // 320x240.
    const std::size_t frameBytes = std::size_t(width) * height * 4;
    const auto expected = FfmpegFrames(path, Filter(c.matrix, c.range), "argb", frameBytes);
    const auto other = FfmpegFrames(path, Filter(c.otherMatrix, c.otherRange), "argb", frameBytes);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(other.size(), 2u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const double right = Psnr(drawn[i], expected[i], 4, kColours);
      EXPECT_GE(right, 40.0);
      // Closeness to the right reference is not enough, since both could score well on similar
      // pictures. The 5 dB lead shows that the chosen matrix and range made the difference.
      EXPECT_GT(right, Psnr(drawn[i], other[i], 4, kColours) + 5.0);
    }
  }
}

}  // namespace
}  // namespace reelwick::drawingtest
