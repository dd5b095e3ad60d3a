// The DV information selector and the DV pixel aspect detection on real
// movies opened by the engine.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framewell/PixelAspectRatio.h"
#include "plugin/dv/DVInfo.h"
#include "plugin/dv/DVMediaSampleReader.h"
#include "plugin/dv/DVPixelAspect.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "tests/dv/DVFixtures.h"

namespace reelwick {
namespace {

using namespace dvtest;

// A movie opened from a fixture, disposed of at the end of the test.
class OpenedMovie {
 public:
  explicit OpenedMovie(const std::string& name) {
    qt::FSSpec location;
    qt::c2pstrcpy(location.name, FixturePath(name).c_str());
    std::int16_t ref = 0;
    if (qt::OpenMovieFile(&location, &ref, qt::fsRdPerm) != qt::noErr) return;
    qt::NewMovieFromFile(&movie_, ref, nullptr, nullptr, 0, nullptr);
    qt::CloseMovieFile(ref);
  }
  ~OpenedMovie() {
    if (movie_ != nullptr) qt::DisposeMovie(movie_);
  }
  OpenedMovie(const OpenedMovie&) = delete;
  OpenedMovie& operator=(const OpenedMovie&) = delete;
  qt::Movie get() const { return movie_; }

 private:
  qt::Movie movie_ = nullptr;
};

// The index of the first video track, as the open path records it.
std::int32_t VideoTrackIndex(qt::Movie movie) {
  for (std::int32_t i = 1; i <= qt::GetMovieTrackCount(movie); ++i)
    if (qt::GetMovieIndTrackType(movie, 1, qt::VideoMediaType, qt::movieTrackMediaType) == qt::GetMovieIndTrack(movie, i))
      return i;
  return 0;
}

TEST(DVMovie, DVInfoFromTheFirstFrame) {
  struct Case {
    const char* file;
    std::int32_t result;
  };
  // Only the copied camera frames carry a recording date and time; encoder
  // frames in a movie do not; other codecs and movies without video are
  // not DV.
  const Case cases[] = {
      {"dv_ntsc_recorded.mov", 0}, {"dv_ntsc.dv", 0}, {"dv_ntsc.mov", 3}, {"dv_pal.mov", 3}, {"dv_pal_wide.mov", 3},
      {"h264_bframes.mp4", 5},     {"prores_hq.mov", 5}, {"aac_stereo.m4a", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OpenedMovie movie(c.file);
    ASSERT_NE(movie.get(), nullptr);
    Reelwick importer;
    importer.movie = movie.get();
    importer.videoTrackIndex = VideoTrackIndex(movie.get());
    std::vector<std::uint8_t> block(188, 0xA5);
    EXPECT_EQ(SelGetDVInfo(&importer, block.data()), c.result);
    importer.movie = nullptr;
    if (c.result != 0) {
      EXPECT_EQ(block, std::vector<std::uint8_t>(188, 0xA5)) << "written on failure";
      continue;
    }
    std::int32_t fields[5];
    std::memcpy(fields, block.data(), sizeof fields);
    double second = 0;
    std::memcpy(&second, block.data() + 20, sizeof second);
    EXPECT_EQ(fields[0], 23);
    EXPECT_EQ(fields[1], 8);
    EXPECT_EQ(fields[2], 2015);
    EXPECT_EQ(fields[3], 10);
    EXPECT_EQ(fields[4], 20);
    EXPECT_EQ(second, 30.0);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 28, block.end()), std::vector<std::uint8_t>(160, 0));
  }
}

TEST(DVMovie, DVInfoWithoutAVideoTrack) {
  OpenedMovie movie("dv_ntsc_recorded.mov");
  ASSERT_NE(movie.get(), nullptr);
  Reelwick importer;
  std::vector<std::uint8_t> block(188, 0xA5);
  EXPECT_EQ(SelGetDVInfo(&importer, block.data()), 5) << "no movie";
  importer.movie = movie.get();
  importer.videoTrackIndex = 0;
  EXPECT_EQ(SelGetDVInfo(&importer, block.data()), 5) << "no video track";
  importer.videoTrackIndex = 7;
  EXPECT_EQ(SelGetDVInfo(&importer, block.data()), 5) << "no such track";
  importer.movie = nullptr;
  EXPECT_EQ(block, std::vector<std::uint8_t>(188, 0xA5));
  EXPECT_EQ(SelGetDVInfo(nullptr, block.data()), 5);
}

TEST(DVMovie, PixelAspectDetection) {
  struct Case {
    const char* file;
    const char* codec;
    const FW::PixelAspectRatio* expected;  // null: nothing written
  };
  const Case cases[] = {
      {"dv_ntsc.mov", "dvc ", &FW::kPixelAspectRatio_DVNTSC},
      {"dv_ntsc_recorded.mov", "dvc ", &FW::kPixelAspectRatio_DVNTSC},
      {"dv_pal.mov", "dvcp", &FW::kPixelAspectRatio_DVPAL},
      {"dv_pal.dv", "dvcp", &FW::kPixelAspectRatio_DVPAL},
      {"dv_pal_wide.mov", "dvcp", &FW::kPixelAspectRatio_DVPALWide},
      {"dv_pal_wide.mov", "dvpp", &FW::kPixelAspectRatio_DVPALWide},
      {"dv_pal_wide.mov", "avc1", nullptr},
      // Frames that are not DV never parse.
      {"h264_bframes.mp4", "dvcp", nullptr},
      {"uncompressed_2vuy_sd.mov", "dvc ", nullptr},
      {"aac_stereo.m4a", "dvcp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.codec);
    OpenedMovie movie(c.file);
    ASSERT_NE(movie.get(), nullptr);
    std::uint32_t den = 0, num = 0;
    DetectDVPixelAspectRatio(movie.get(), Code(c.codec), &den, &num);
    if (c.expected == nullptr) {
      EXPECT_EQ(den, 0u);
      EXPECT_EQ(num, 0u);
    } else {
      EXPECT_EQ(num, c.expected->GetNumerator());
      EXPECT_EQ(den, c.expected->GetDenominator());
    }
  }
  std::uint32_t den = 0, num = 0;
  DetectDVPixelAspectRatio(nullptr, QTFourCC("dvc "), &den, &num);
  EXPECT_EQ(den + num, 0u);
}

TEST(DVMovie, EachDistinctSampleIsReadOnceAndMatchesAFreshRead) {
  OpenedMovie pal("dv_pal.mov");  // 1/12800: a frame is 512 units
  ASSERT_NE(pal.get(), nullptr);
  const qt::Media media = qt::GetTrackMedia(qt::GetMovieIndTrack(pal.get(), 1));
  ASSERT_NE(media, nullptr);
  auto fresh = [&](std::int32_t time) {
    dv::ScopedHandle block(qt::NewHandle(0));
    std::int32_t size = 0;
    EXPECT_EQ(qt::GetMediaSample(media, block.get(), 0, &size, time, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                 nullptr),
              qt::noErr);
    return std::vector<std::uint8_t>(block.bytes(), block.bytes() + size);
  };
  DVMediaSampleReader reader(media);
  struct Step {
    std::int32_t time;
    bool ok;
    int readsAfter;
  };
  const Step steps[] = {
      {0, true, 1},   {1, true, 1},  {9, true, 1},  {511, true, 1},  // all in the first frame
      {512, true, 2},  {600, true, 2},                              // the second
      {5, true, 3},                                                 // back to the first: read again
      {-1, false, 4},  {0, true, 5},                                // a failed read holds nothing
      {13 * 512, false, 6}, {13 * 512 - 1, true, 7},                // past the last frame, then the last
  };
  for (const Step& step : steps) {
    const std::uint8_t* bytes = nullptr;
    std::int32_t size = 0;
    EXPECT_EQ(reader(step.time, &bytes, &size), step.ok) << step.time;
    EXPECT_EQ(reader.SamplesRead(), step.readsAfter) << step.time;
    if (step.ok) {
      EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + size), fresh(step.time)) << step.time;
    }
  }
  // The vote over a media whose unit is not a frame reads its first frame
  // once; over NTSC DV's 1/2997 it reads ten frames a hundred units apart.
  std::uint32_t den = 0, num = 0;
  DVMediaSampleReader palVote(media);
  ASSERT_TRUE(DecideDVPixelAspectRatio(QTFourCC("dvcp"), qt::GetMediaTimeScale(media), std::ref(palVote), &den, &num));
  EXPECT_EQ(palVote.SamplesRead(), 1);
  OpenedMovie ntsc("dv_ntsc.mov");
  ASSERT_NE(ntsc.get(), nullptr);
  DVMediaSampleReader ntscVote(qt::GetTrackMedia(qt::GetMovieIndTrack(ntsc.get(), 1)));
  ASSERT_TRUE(DecideDVPixelAspectRatio(QTFourCC("dvc "), 2997, std::ref(ntscVote), &den, &num));
  EXPECT_EQ(ntscVote.SamplesRead(), 10);
}

}  // namespace
}  // namespace reelwick
