// Every picture of each video file, decoded through the track's pictures in
// display order, at random and in reverse, against the ffmpeg command's
// decode of the same stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/audio/AudioPeer.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/KnownFaults.h"
#include "tests/video/VideoPeer.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace reelwick::videotest {
namespace {

using media::video::Picture;
using media::video::TrackPictures;

struct Source {
  std::string name;
  // ffmpeg arguments that make the file; empty for a committed fixture.
  std::string make;
};

constexpr const char* kPicture = "-f lavfi -i testsrc2=size=96x64:rate=10 -frames:v 8 ";

// Codecs and layouts no committed fixture has, made at test time.
const Source kMade[] = {
    {"raw_rgb555.mov", "-c:v rawvideo -pix_fmt rgb555be"},
    {"r210.mov", "-c:v r210"},
    {"r10k.mov", "-c:v r10k"},
    {"png_rgb24.mov", "-c:v png -pix_fmt rgb24"},
    {"jpeg.mov", "-c:v mjpeg -q:v 4"},
    {"rle.mov", "-c:v qtrle"},
    {"svq1.mov", "-c:v svq1"},
    // GOPs whose leading B-frames refer across each sync sample.
    {"h264_leading.mp4",
     "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 60 -c:v libx264 -preset veryfast -bf 3 "
     "-x264-params open-gop=1:keyint=20:min-keyint=20:scenecut=0:b-adapt=0"},
    {"hevc_open_gop.mov",
     "-f lavfi -i testsrc2=size=128x96:rate=25 -frames:v 48 -c:v libx265 -tag:v hvc1 "
     "-x265-params log-level=error:open-gop=1:keyint=16:min-keyint=16:bframes=3:scenecut=0"},
};

// Every committed fixture with a video track, then the made files.
std::vector<Source> Sources() {
  std::vector<Source> sources;
  for (const std::string& name : testfiles::FixtureMovieNames(REELWICK_FIXTURES)) {
    if (OpenVideo(audiotest::Fixture(name.c_str())).video != nullptr) sources.push_back({name, ""});
  }
  sources.insert(sources.end(), std::begin(kMade), std::end(kMade));
  return sources;
}

std::string PathOf(const Source& source) {
  if (source.make.empty()) return audiotest::Fixture(source.name.c_str());
  return MadeWithFfmpeg(source.name, (source.make.rfind("-f lavfi", 0) == 0 ? "" : kPicture) + source.make);
}

class PicturesTest : public ::testing::TestWithParam<Source> {};

// The hashes of one pass over `order`, by sample number; asks by display
// time when `byTime` (at the start or the end of each display interval).
std::map<std::uint32_t, std::string> Pass(const media::Track& track, const std::vector<std::uint32_t>& order,
                                          bool byTime, bool atEnd, std::string* pixelFormat = nullptr) {
  std::unique_ptr<TrackPictures> pictures;
  EXPECT_EQ(TrackPictures::Open(track, pictures), media::err::kNone);
  std::map<std::uint32_t, std::string> hashes;
  if (!pictures) return hashes;
  const media::SampleTable& table = track.media.samples;
  for (std::uint32_t n : order) {
    Picture picture;
    media::Result r = media::err::kNone;
    if (byTime) {
      const std::int64_t time = table.DisplayTimeOf(n) + (atEnd ? table.DisplayDurationOf(n) - 1 : 0);
      std::uint32_t number = 0;
      r = pictures->PictureAt(time, picture, &number);
      EXPECT_EQ(number, n) << "time " << time;
    } else {
      r = pictures->PictureOfSample(n, picture);
    }
    EXPECT_EQ(r, media::err::kNone) << "sample " << n;
    if (r != media::err::kNone || !picture) continue;
    if (pixelFormat != nullptr && pixelFormat->empty()) *pixelFormat = PixelFormatName(*picture);
    hashes[n] = PictureMd5(*picture);
  }
  return hashes;
}

TEST_P(PicturesTest, EveryPictureMatchesFfmpegInAnyOrder) {
  testfiles::CompareAllowingKnownFault(GetParam().name, "pictures: every picture as ffmpeg's", [&] {
  const std::string path = PathOf(GetParam());
  ASSERT_FALSE(path.empty()) << "ffmpeg could not make " << GetParam().name;
  const OpenedMovie opened = OpenVideo(path);
  ASSERT_NE(opened.video, nullptr);
  const media::Track& track = *opened.video;
  const std::vector<std::uint32_t> order = DisplayOrder(track);
  ASSERT_FALSE(order.empty());

  std::string pixelFormat;
  const auto sequential = Pass(track, order, true, false, &pixelFormat);
  ASSERT_EQ(sequential.size(), order.size());

  const std::vector<std::string> peer = FfmpegFrameMd5(path, pixelFormat);
  EXPECT_EQ(static_cast<long>(order.size()), FfprobeFrameCount(path));
  ASSERT_EQ(peer.size(), order.size()) << "pixel format " << pixelFormat;
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(sequential.at(order[i]), peer[i]) << "picture " << i << " (sample " << order[i] << ")";

  std::vector<std::uint32_t> shuffled = order;
  std::mt19937 random(20240611);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  EXPECT_EQ(Pass(track, shuffled, false, false), sequential);

  std::vector<std::uint32_t> reversed(order.rbegin(), order.rend());
  EXPECT_EQ(Pass(track, reversed, true, true), sequential);
  });
}

INSTANTIATE_TEST_SUITE_P(Files, PicturesTest, ::testing::ValuesIn(Sources()),
                         [](const ::testing::TestParamInfo<Source>& param) {
                           std::string name = param.param.name;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace reelwick::videotest
