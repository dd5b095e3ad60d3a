#include <gtest/gtest.h>

#include <cstring>

#include "media/movie/ByteReader.h"
#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/movie/TimeCode.h"
#include "media/write/WriteSteps.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/movie/SetTimecode.h"
#include "plugin/quicktime/Movies.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using media::FourCC;

template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

std::int32_t SetTimecode(Importer& importer, host::TimecodeRecord record) {
  record.object = importer.get();
  return SelSetTimecode(importer.get(), nullptr, &record);
}

host::TimecodeRecord TrackStart(const std::string& text, std::int32_t rate) {
  host::TimecodeRecord record{};
  Put(record.trackStartText, text);
  record.trackTimeScale = rate;
  return record;
}

std::int32_t CountType(const media::Movie& movie, std::uint32_t type) {
  std::int32_t count = 0;
  for (const auto& track : movie.tracks) count += track->media.handlerType == type ? 1 : 0;
  return count;
}

std::string Text(const media::Movie& movie, std::uint32_t type) {
  std::string out;
  movie.userData.GetText(type, 1, 0, out);
  return out;
}

// "01;00;00;00" at 30: a drop-frame definition of 2997 units, 100 per
// frame, 30 frames per second, and the frame number 107892 as its sample;
// ffprobe reads the same start from the file.
TEST(SetTimecode, DropFrameStartAtThirty) {
  TempDir dir;
  const std::string path = dir.Copy("dv_ntsc.mov");
  const auto frames = FrameMd5(path);
  Importer importer(path);
  ASSERT_EQ(SetTimecode(importer, TrackStart("01;00;00;00", 30)), 0);
  auto saved = OpenMovie(path);
  ASSERT_TRUE(saved);
  ASSERT_EQ(CountType(*saved, FourCC("tmcd")), 1);
  media::Track* track = saved->IndTrackType(1, FourCC("tmcd"), media::kMovieTrackMediaType);
  ASSERT_NE(track, nullptr);
  media::TimeCodeDefinition definition;
  ASSERT_EQ(media::ReadTimeCodeDescription(track->media.descriptions.at(0), definition, nullptr), media::err::kNone);
  EXPECT_EQ(definition.flags, media::kTimeCodeDropFrame);
  EXPECT_EQ(definition.timeScale, 2997);
  EXPECT_EQ(definition.frameDuration, 100);
  EXPECT_EQ(definition.framesPerSecond, 30);
  EXPECT_EQ(track->media.descriptions.at(0).size(), 34u);
  media::SampleEntry sample;
  ASSERT_TRUE(track->media.samples.SampleAt(1, sample));
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(track->media.ReadSample(sample, bytes), media::err::kNone);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x01, 0xA5, 0x74}));
  EXPECT_EQ(track->Duration(), saved->IndTrack(1)->Duration());
  // Every track that was there refers to the timecode track.
  for (std::int32_t i = 1; i < saved->TrackCount(); ++i) {
    EXPECT_EQ(saved->IndTrack(i)->Reference(FourCC("tmcd"), 1), track);
  }
  EXPECT_EQ(Probe(path, "stream_tags=timecode", "v:0"), "01:00:00;00");
  EXPECT_EQ(FrameMd5(path), frames);
}

// MPEG-4 family files take a timecode track too; ffprobe reads it and
// every other stream decodes as before.
TEST(SetTimecode, Mpeg4FamilyFiles) {
  for (const char* name : {"h264_bframes.mp4", "mobile.3gp"}) {
    TempDir dir;
    const std::string path = dir.Copy(name);
    const auto frames = FrameMd5(path);
    Importer importer(path);
    host::TimecodeRecord record = TrackStart("00:00:05:00", 25);
    Put(record.trackReelName, "MP4REEL");
    ASSERT_EQ(SetTimecode(importer, record), 0) << name;
    EXPECT_EQ(Probe(path, "stream_tags=timecode", "v:0"), "00:00:05:00") << name;
    EXPECT_EQ(FrameMd5(path), frames) << name;
    auto saved = OpenMovie(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(CountType(*saved, FourCC("tmcd")), 1);
  }
}

// The rate codes' definitions, and ffprobe's reading of each start.
TEST(SetTimecode, RatesTwentyFourAndTwentyFive) {
  struct Case {
    const char* text;
    std::int32_t rate;
    std::int32_t scale, duration, fps;
    std::uint32_t frame;
    const char* probe;
  };
  const Case cases[] = {
      {"00:00:10:00", 25, 25, 1, 25, 250, "00:00:10:00"},
      {"10:00:00:12", 24, 24, 1, 24, 864012, "10:00:00:12"},
      {"00:01:00:00 [25]", 30, 25, 1, 25, 1500, "00:01:00:00"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.Copy("dv_pal.mov");
    Importer importer(path);
    ASSERT_EQ(SetTimecode(importer, TrackStart(c.text, c.rate)), 0) << c.text;
    auto saved = OpenMovie(path);
    ASSERT_TRUE(saved);
    media::Track* track = saved->IndTrackType(1, FourCC("tmcd"), media::kMovieTrackMediaType);
    ASSERT_NE(track, nullptr);
    media::TimeCodeDefinition definition;
    ASSERT_EQ(media::ReadTimeCodeDescription(track->media.descriptions.at(0), definition, nullptr),
              media::err::kNone);
    EXPECT_EQ(definition.flags, 0) << c.text;
    EXPECT_EQ(definition.timeScale, c.scale) << c.text;
    EXPECT_EQ(definition.frameDuration, c.duration) << c.text;
    EXPECT_EQ(definition.framesPerSecond, c.fps) << c.text;
    std::int32_t frame = -1;
    ASSERT_EQ(media::TimeCodeAtTime(track->media, 0, &frame, nullptr, nullptr, nullptr), media::err::kNone);
    EXPECT_EQ(static_cast<std::uint32_t>(frame), c.frame) << c.text;
    EXPECT_EQ(Probe(path, "stream_tags=timecode", "v:0"), c.probe) << c.text;
  }
}

// A movie that has a timecode track gets it replaced, not a second one,
// also when written twice; the reel name becomes the track's source
// reference, which ffprobe reports.
TEST(SetTimecode, ReplacesTheTimecodeTrackAndNamesTheReel) {
  TempDir dir;
  const std::string path = dir.Copy("timecode_df.mov");
  const auto frames = FrameMd5(path, "-map 0:v");
  Importer importer(path);
  importer->videoTrackIndex = 7;
  importer->audioTrackIndex = 7;
  host::TimecodeRecord record = TrackStart("00:10:00:00", 25);
  Put(record.trackReelName, "TAPE_07");
  ASSERT_EQ(SetTimecode(importer, record), 0);
  ASSERT_EQ(SetTimecode(importer, record), 0);
  auto saved = OpenMovie(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(CountType(*saved, FourCC("tmcd")), 1);
  EXPECT_EQ(saved->TrackCount(), 2);
  EXPECT_EQ(Probe(path, "stream_tags=timecode", "v:0"), "00:10:00:00");
  EXPECT_EQ(Probe(path, "stream_tags=reel_name", "d:0"), "TAPE_07");
  media::Track* track = saved->IndTrackType(1, FourCC("tmcd"), media::kMovieTrackMediaType);
  ASSERT_NE(track, nullptr);
  media::TimeCodeDefinition definition;
  media::UserData source;
  ASSERT_EQ(media::ReadTimeCodeDescription(track->media.descriptions.at(0), definition, &source), media::err::kNone);
  std::string reel;
  EXPECT_EQ(source.GetText(FourCC("name"), 1, 0, reel), media::err::kNone);
  EXPECT_EQ(reel, "TAPE_07");
  // The tracks were chosen again over the saved movie.
  EXPECT_EQ(importer->videoTrackIndex, 1);
  EXPECT_EQ(importer->audioTrackIndex, 0);
  EXPECT_EQ(FrameMd5(path, "-map 0:v"), frames);
}

// The five text items, in decimal where they are numbers; a comment alone
// writes only '©COM' and leaves the tracks as they were.
TEST(SetTimecode, TextItemsAndCommentAlone) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  {
    Importer importer(path);
    importer->videoTrackIndex = 1;
    importer->audioTrackIndex = 2;
    host::TimecodeRecord record{};
    Put(record.comment, "only a comment");
    ASSERT_EQ(SetTimecode(importer, record), 0);
    auto saved = OpenMovie(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->TrackCount(), 2);
    EXPECT_EQ(CountType(*saved, FourCC("tmcd")), 0);
    EXPECT_EQ(Text(*saved, 0xA9434F4D), "only a comment");
    EXPECT_EQ(saved->userData.Count(0xA954494D), 0);
    EXPECT_EQ(saved->userData.Count(0xA952454C), 0);
    EXPECT_EQ(importer->videoTrackIndex, 1);
    EXPECT_EQ(importer->audioTrackIndex, 2);
  }
  Importer importer(path);
  host::TimecodeRecord record{};
  Put(record.startText, "00:59:58:00");
  record.startTimeScale = 2500;
  record.startFrameDuration = -100;
  Put(record.reelName, std::string(39, 'R') + "cut");  // 40 bytes with no room for a terminator
  Put(record.comment, "second comment");
  ASSERT_EQ(SetTimecode(importer, record), 0);
  auto saved = OpenMovie(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(Text(*saved, 0xA954494D), "00:59:58:00");
  EXPECT_EQ(Text(*saved, 0xA9545343), "2500");
  EXPECT_EQ(Text(*saved, 0xA954535A), "-100");
  EXPECT_EQ(Text(*saved, 0xA952454C), std::string(39, 'R') + "c");
  EXPECT_EQ(Text(*saved, 0xA9434F4D), "second comment");
  EXPECT_EQ(saved->userData.Count(0xA9434F4D), 1);
}

// After a write the importer's movie is the saved copy, with the time scale
// the old one had.
TEST(SetTimecode, ImporterKeepsItsTimeScale) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  Importer importer(path);
  qt::SetMovieTimeScale(importer->movie, 25);
  ASSERT_EQ(SetTimecode(importer, TrackStart("00:00:00:10", 25)), 0);
  EXPECT_EQ(qt::GetMovieTimeScale(importer->movie), 25);
  EXPECT_EQ(CountType(*importer->movie, FourCC("tmcd")), 1);
}

// Every write step of SelSetTimecode made to fail in turn: 2, the file
// byte for byte as it was, the importer on its old movie with its old track
// indices; then success.
TEST(SetTimecode, FailedWriteStepLeavesFileAndImporter) {
  TempDir dir;
  bool succeeded = false;
  int failures = 0;
  for (std::int32_t step = 1; step <= 40 && !succeeded; ++step) {
    const std::string path = dir.Copy("timecode_df.mov", "fault.mov");
    const auto bytes = ReadBytes(path);
    Importer importer(path);
    importer->videoTrackIndex = 5;
    const qt::Movie before = importer->movie;
    host::TimecodeRecord record = TrackStart("01:00:00:00", 25);
    Put(record.trackReelName, "FAULT");
    Put(record.comment, "fault");
    media::testing::FailWriteStep(step);
    const std::int32_t result = SetTimecode(importer, record);
    media::testing::ResetWriteSteps();
    if (result == 0) {
      succeeded = true;
      EXPECT_EQ(Probe(path, "stream_tags=timecode", "v:0"), "01:00:00:00");
      EXPECT_EQ(importer->videoTrackIndex, 1);
    } else {
      ++failures;
      EXPECT_EQ(result, 2) << "step " << step;
      EXPECT_EQ(ReadBytes(path), bytes) << "step " << step;
      EXPECT_EQ(importer->movie, before) << "step " << step;
      EXPECT_EQ(importer->videoTrackIndex, 5) << "step " << step;
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GE(failures, 3);
}

// Nothing to write answers 0 and leaves the file; a copy that cannot be
// opened is a failed write.
TEST(SetTimecode, NothingToWriteAndNoCopy) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  const auto bytes = ReadBytes(path);
  Importer importer(path);
  EXPECT_EQ(SetTimecode(importer, host::TimecodeRecord{}), 0);
  EXPECT_EQ(ReadBytes(path), bytes);
  importer->path = U16(dir.Path("gone.mov"));
  EXPECT_EQ(SetTimecode(importer, TrackStart("00:00:01:00", 25)), 2);
}

}  // namespace
}  // namespace reelwick::writetest
