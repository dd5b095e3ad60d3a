/*
 * Checks how ScanTracks sorts a movie's tracks into a chosen video track, a list of audible sound
 * tracks, a movie time scale and a few flags. Each test opens a movie through the Scanned helper,
 * which runs OpenIfNeeded and then ScanTracks on a fresh Reelwick object, and reads the outcome
 * from that object, from the returned TrackScanResult or from the movie itself. Where a fixture
 * lacks the wanted track states or handler types, a patched copy is written first and scanned
 * instead. Track numbers start at 1, so a track index of 0 means that none was chosen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "MovieTestSupport.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/movie/OpenFile.h"
#include "plugin/movie/TrackScan.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {
namespace {

using testsupport::FixturePath;
using testsupport::MovieFixturePath;
using testsupport::U16;

// An importer object with its movie open, scanned as the description does.
class Scanned {
 public:
  // The scan runs only when the open returned 0. After a failed open, result keeps its initial
  // state and says nothing about the file, which is why the tests assert opened before they look
  // at anything else.
  explicit Scanned(const std::string& path) {
    opened = OpenIfNeeded(object, U16(path).c_str());
    if (opened == 0) result = ScanTracks(object);
  }
  ~Scanned() {
    if (object.movie != nullptr) qt::DisposeMovie(object.movie);
  }
  // Copies only the first audioTrackCount entries, so a comparison covers both the count and the
  // order of the chosen tracks but not the slots behind them.
  std::vector<std::int32_t> AudioTracks() const {
    return std::vector<std::int32_t>(object.audioTracks, object.audioTracks + object.audioTrackCount);
  }
  Reelwick object;
  qt::OSErr opened = 0;
  TrackScanResult result;
};

TEST(ScanTracksTest, FortyAudibleSoundTracksKeepTheFirstThirtyOne) {
  const std::string path =
      testsupport::PatchedCopy(MovieFixturePath("forty_sound_tracks.mov"), "forty_enabled.mov",
                               [](std::size_t, bool& enabled, std::int16_t& volume) {
                                 // Every track is made audible, so only the limit of the list can
                                 // drop one. A volume of 0x0100 is 1.0 in QuickTime's 8.8 fixed
                                 // point.
                                 enabled = true;
                                 volume = 0x0100;
                               });
  Scanned scan(path);
  ASSERT_EQ(scan.opened, 0);
  // Shows that the file really offers more than 31 tracks; otherwise the shortened list below
  // would prove nothing.
  ASSERT_EQ(qt::GetMovieTrackCount(scan.object.movie), 40);
  std::vector<std::int32_t> expected;
  for (std::int32_t i = 1; i <= 31; ++i) expected.push_back(i);
  EXPECT_EQ(scan.AudioTracks(), expected);
  EXPECT_EQ(scan.object.audioTrackIndex, 1);
  EXPECT_TRUE(scan.object.hasAudio);
  EXPECT_EQ(scan.object.videoTrackIndex, 0);
  EXPECT_EQ(scan.object.movieTimeScale, 0);  // no video: left alone
  EXPECT_EQ(scan.object.audioTracks[31], 0) << "the 32nd slot is never written";
}

TEST(ScanTracksTest, DisabledAndSilentSoundTracksAreNotChosen) {
  // Track 1 video; 2 disabled; 3 enabled but silent; 4 enabled and audible.
  const std::string path = testsupport::PatchedCopy(
      MovieFixturePath("video_three_sound.mov"), "three_sound_patched.mov",
      [](std::size_t index, bool& enabled, std::int16_t& volume) {
        // The callback's index starts at 0 while track numbers start at 1: index 1 is track 2, and
        // index 3 is the track 4 expected below.
        if (index == 1) enabled = false;
        if (index == 2) {
          enabled = true;
          volume = 0;
        }
        if (index == 3) {
          enabled = true;
          volume = 0x0100;
        }
      });
  Scanned scan(path);
  ASSERT_EQ(scan.opened, 0);
  EXPECT_EQ(scan.object.videoTrackIndex, 1);
  EXPECT_EQ(scan.object.audioTrackIndex, 4);
  // Braces make this a list holding the single value 4; parentheses would make four zeros.
  EXPECT_EQ(scan.AudioTracks(), std::vector<std::int32_t>{4});
  EXPECT_TRUE(scan.object.hasAudio);
  EXPECT_FALSE(scan.result.isMpegFile);
  EXPECT_FALSE(scan.result.has3DTrack);

  // With every sound track disabled the file still has sound, but none is chosen.
  const std::string silent = testsupport::PatchedCopy(
      MovieFixturePath("video_three_sound.mov"), "three_sound_disabled.mov",
      [](std::size_t index, bool& enabled, std::int16_t&) { enabled = index == 0; });
  Scanned none(silent);
  ASSERT_EQ(none.opened, 0);
  EXPECT_TRUE(none.object.hasAudio);
  EXPECT_EQ(none.object.audioTrackIndex, 0);
  EXPECT_EQ(none.object.audioTrackCount, 0);
}

// The scale doubles until it reaches at least 600: 25 goes 50, 100, 200, 400, 800. 600 is already
// enough, and 2997 stays as it is.
TEST(ScanTracksTest, MovieTimeScaleIsTheVideoTimeScaleDoubledToSixHundred) {
  const struct {
    const char* file;
    std::int32_t scale;
  } kCases[] = {
      {"video_ts25.mov", 800},
      {"video_ts600.mov", 600},
      {"video_ts2997.mov", 2997},
  };
  for (const auto& c : kCases) {
    Scanned scan(MovieFixturePath(c.file));
    ASSERT_EQ(scan.opened, 0) << c.file;
    EXPECT_EQ(scan.object.movieTimeScale, c.scale) << c.file;
    // The movie itself must carry the same scale as the object's field, or times worked out from
    // one would not fit the other.
    EXPECT_EQ(qt::GetMovieTimeScale(scan.object.movie), c.scale) << c.file;
    EXPECT_EQ(scan.object.videoTrackIndex, 1) << c.file;
  }
}

// The scale still goes from 25 to 800 although the video track index stays 0, so the two results
// must not be made to depend on each other.
TEST(ScanTracksTest, ADisabledVideoTrackIsNotChosenButItsTimeScaleCounts) {
  const std::string path = testsupport::PatchedCopy(MovieFixturePath("video_ts25.mov"), "ts25_disabled.mov",
                                                    [](std::size_t, bool& enabled, std::int16_t&) { enabled = false; });
  Scanned scan(path);
  ASSERT_EQ(scan.opened, 0);
  EXPECT_EQ(scan.object.videoTrackIndex, 0);
  EXPECT_EQ(scan.object.movieTimeScale, 800);
}

TEST(ScanTracksTest, ChapterTextIsDisabledWhenTheVideoTrackNamesChapters) {
  // ffmpeg stores its chapter track disabled already; enable every track so
  // the scan has something to do.
  const auto enableAll = [](std::size_t, bool& enabled, std::int16_t&) { enabled = true; };
  const std::string chapters = testsupport::PatchedCopy(FixturePath("chapters.mov"), "chapters_enabled.mov", enableAll);
  {
    // The inner scope disposes of this movie before its file is read again as raw bytes below.
    Scanned scan(chapters);
    ASSERT_EQ(scan.opened, 0);
    ASSERT_EQ(qt::GetMovieTrackCount(scan.object.movie), 2);
    EXPECT_EQ(scan.object.videoTrackIndex, 1);
    EXPECT_TRUE(qt::GetTrackEnabled(qt::GetMovieIndTrack(scan.object.movie, 1)));
    EXPECT_FALSE(qt::GetTrackEnabled(qt::GetMovieIndTrack(scan.object.movie, 2)));
  }
  // The same movie whose video track's reference is of another type keeps
  // its text track.
  std::vector<std::uint8_t> bytes = testsupport::ReadBytes(chapters);
  const std::string tref = "tref";
  // Finds the first tref atom by its type code. Four bytes of type and four of the child's size
  // follow from here, which puts the child's type at offset 8.
  const auto at = std::search(bytes.begin(), bytes.end(), tref.begin(), tref.end());
  ASSERT_NE(at, bytes.end());
  ASSERT_EQ(std::string(at + 8, at + 12), "chap");  // the child's type, after its size
  // The replacement has the same length, so every atom size and file offset stays valid and only
  // the reference type differs.
  std::copy_n("xxxx", 4, at + 8);
  const std::string other = ::testing::TempDir() + "chapters_other_ref.mov";
  testsupport::WriteBytes(other, bytes);
  Scanned kept(other);
  ASSERT_EQ(kept.opened, 0);
  EXPECT_TRUE(qt::GetTrackEnabled(qt::GetMovieIndTrack(kept.object.movie, 2)));
}

TEST(ScanTracksTest, SharedFixturesChooseTheirTracks) {
  const struct {
    const char* file;
    std::int32_t video;
    std::vector<std::int32_t> audio;
    std::int32_t scale;
  } kCases[] = {
      {"dv_ntsc.mov", 1, {2}, 2997},
      {"dv_pal.mov", 1, {2}, 12800},
      {"two_sound_tracks.mov", 1, {2}, 12800},
      {"aac_stereo.m4a", 0, {1}, 0},
      {"pcm_5_1.mov", 0, {1}, 0},
  };
  for (const auto& c : kCases) {
    Scanned scan(FixturePath(c.file));
    ASSERT_EQ(scan.opened, 0) << c.file;
    EXPECT_EQ(scan.object.videoTrackIndex, c.video) << c.file;
    EXPECT_EQ(scan.AudioTracks(), c.audio) << c.file;
    // A scale of 0 marks the rows without video, for which the time scale is not checked here.
    if (c.scale != 0) {
      EXPECT_EQ(scan.object.movieTimeScale, c.scale) << c.file;
    }
  }
}

// Handler types the engine's readers never make themselves ('MPEG' media,
// QuickDraw 3D) are written into copies of real movies.
TEST(ScanTracksTest, MpegAndThreeDimensionalTracksInTrackOrder) {
  const std::uint32_t kMpeg = QTFourCC("MPEG");
  const std::uint32_t kSound = 0;  // left as it is
  const struct {
    const char* name;
    std::vector<std::uint32_t> types;  // over video_three_sound.mov: vide soun soun soun
    // An MPEG track can be the video track, but the first candidate wins: in mpeg_between the
    // ordinary video track 1 stays chosen over MPEG track 2. In mpeg_last track 1 has become qd3d,
    // which is no candidate, so track 4 is chosen.
    std::int32_t videoTrack;
    bool hasAudio;
    bool isMpeg;
    bool has3D;
  } kCases[] = {
      // A later sound track sets hasAudio again after the MPEG track cleared it.
      {"mpeg_first.mov", {kMpeg, kSound, kSound, kSound}, 1, true, true, false},
      {"mpeg_between.mov", {0, kMpeg, kSound, kSound}, 1, true, true, false},
      // The last track is MPEG: nothing sets hasAudio again.
      {"mpeg_last.mov", {QTFourCC("qd3d"), kSound, kSound, kMpeg}, 4, false, true, true},
      {"qd3d.mov", {0, QTFourCC("qd3d"), kSound, kSound}, 1, true, false, true},
  };
  for (const auto& c : kCases) {
    const std::string path = testsupport::WithHandlerTypes(MovieFixturePath("video_three_sound.mov"), c.name, c.types);
    Scanned scan(path);
    ASSERT_EQ(scan.opened, 0) << c.name;
    EXPECT_EQ(scan.object.videoTrackIndex, c.videoTrack) << c.name;
    EXPECT_EQ(scan.object.hasAudio, c.hasAudio) << c.name;
    EXPECT_EQ(scan.result.isMpegFile, c.isMpeg) << c.name;
    EXPECT_EQ(scan.result.has3DTrack, c.has3D) << c.name;
  }
}

}  // namespace
}  // namespace reelwick
