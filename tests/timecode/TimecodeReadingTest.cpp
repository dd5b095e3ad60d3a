#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/movie/Movie.h"
#include "plugin/analysis/TimecodeText.h"
#include "plugin/hostsdk/TimecodeRecord.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/SetTimecode.h"
#include "plugin/movie/UserDataWriter.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/TimeCode.h"
#include "plugin/video/TimecodeReading.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KnownFaults.h"
#include "tests/write/WriteSupport.h"

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/timecode.h>
}

namespace reelwick::timecodetest {
namespace {

using testfiles::FindBoxes;
using testfiles::FourCC;
using testfiles::GetU32;
using testfiles::PutU32;
using writetest::Importer;
using writetest::Probe;
using writetest::TempDir;

constexpr std::uint32_t kStartText = 0xA954494D;      // '©TIM'
constexpr std::uint32_t kStartScale = 0xA9545343;     // '©TSC'
constexpr std::uint32_t kStartDuration = 0xA954535A;  // '©TSZ'
constexpr std::uint32_t kReel = 0xA952454C;           // '©REL'
constexpr std::uint32_t kComment = 0xA9434F4D;        // '©COM'

// The timecode fixtures, named relative to the shared fixtures folder.
std::string Own(const std::string& name) { return "../timecode/fixtures/" + name; }

struct Answer {
  std::int32_t result = -1;
  host::TimecodeRecord record{};
};

// As a host asks: a zeroed record naming the object.
Answer GetTimecode(Importer& importer) {
  Answer answer;
  answer.record.object = importer.get();
  answer.result = SelGetTimecode(importer.get(), nullptr, &answer.record);
  return answer;
}

// A number field of the packed record, read by value (it may not be
// aligned for a reference to it).
std::int32_t Int(std::int32_t field) { return field; }

template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A text item as stored: one entry of (size, region 0, bytes).
std::vector<std::uint8_t> TextItem(const std::string& text) {
  std::vector<std::uint8_t> item = {static_cast<std::uint8_t>(text.size() >> 8),
                                    static_cast<std::uint8_t>(text.size()), 0, 0};
  item.insert(item.end(), text.begin(), text.end());
  return item;
}

// Writes an item into the importer's file through the user-data selector.
void SetItem(Importer& importer, std::uint32_t type, std::vector<std::uint8_t> bytes) {
  host::UserDataRecord record{};
  record.object = importer.get();
  record.itemType = type;
  record.itemSize = static_cast<std::int32_t>(bytes.size());
  record.itemBuffer = bytes.data();
  ASSERT_EQ(SelSetUserData(importer.get(), nullptr, &record), 0);
}

// Where the first timecode description of a file lies: its entry in 'stsd'.
testfiles::Box TimecodeDescription(const std::vector<std::uint8_t>& file) {
  for (const auto& entry : FindBoxes(file, {FourCC("moov"), FourCC("trak"), FourCC("mdia"), FourCC("minf"),
                                            FourCC("stbl"), FourCC("stsd"), FourCC("tmcd")})) {
    return entry;
  }
  ADD_FAILURE() << "no timecode description";
  return {};
}

// The definition as the file states it: flags, time scale, frame duration.
struct StoredDefinition {
  std::uint32_t flags, scale, duration;
};
StoredDefinition ReadDefinition(const std::string& path) {
  const auto file = testfiles::ReadBytes(path);
  const testfiles::Box entry = TimecodeDescription(file);
  return {GetU32(file, entry.at + 20), GetU32(file, entry.at + 24), GetU32(file, entry.at + 28)};
}

// ffprobe writes drop-frame timecode with ';' before the frames only; the
// host's text has it for every separator.
std::string Colons(std::string text) {
  std::replace(text.begin(), text.end(), ';', ':');
  return text;
}

struct FixtureCase {
  const char* name;
  const char* start;  // as the host receives it
  std::int32_t frames;
  std::uint8_t rateCode;
  bool dropFrame;
};

const FixtureCase kFixtures[] = {
    {"timecode_df.mov", "01;00;00;00", 107892, kTimecodeRate30, true},
    {"../timecode/fixtures/tc_25.mov", "10:00:00:00", 900000, kTimecodeRate25, false},
    {"../timecode/fixtures/tc_23976.mov", "00:59:59:12", 86388, kTimecodeRate24, false},
    {"../timecode/fixtures/tc_2997_ndf.mov", "01:00:00:00", 108000, kTimecodeRate30, false},
    {"../timecode/fixtures/tc_2997_df_minute.mov", "00;09;59;28", 17980, kTimecodeRate30, true},
    {"../timecode/fixtures/tc_30.mov", "00:00:10:00", 300, kTimecodeRate30, false},
    {"../timecode/fixtures/gst_tc_25.mov", "01:00:00:00", 90000, kTimecodeRate25, false},
    {"../timecode/fixtures/gst_tc_2997_df.mov", "01;00;00;00", 107892, kTimecodeRate30, true},
    {"../timecode/fixtures/gst_tc_24.mov", "00:00:51:10", 1234, kTimecodeRate24, false},
    // libquicktime: one timecode sample a frame, tapes named in the
    // description's 'name' user data.
    {"libquicktime/tc_25_lqt.mov", "10:00:00:00", 900000, kTimecodeRate25, false},
    {"libquicktime/tc_2997_df_lqt.mov", "01;00;00;00", 107892, kTimecodeRate30, true},
    {"libquicktime/udta_lqt.mov", "01:02:03:04", 93079, kTimecodeRate25, false},
};

// Starts whose rate code the host's record has none of yet (50 and 60 fps)
// or past 255 hours, from libquicktime: compared with ffprobe's reading.
const FixtureCase kOtherStarts[] = {
    {"libquicktime/tc_50_lqt.mov", "01:00:00:00", 180000, 0, false},
    {"libquicktime/tc_60_lqt.mov", "01:00:00:00", 216000, 0, false},
    {"libquicktime/tc_300h_lqt.mov", "300:00:00:00", 27000000, kTimecodeRate25, false},
};

// Every fixture with a timecode track, from three writers, at 23.976, 24,
// 25, 29.97 (both numberings), 30, 50 and 60, and past 255 hours: the start
// and reel ffprobe reads, the definition the file states, in the track
// fields and (with no text items to win) in the start fields too.
TEST(TimecodeReading, EveryTimecodeTrackAgreesWithFfprobe) {
  std::vector<FixtureCase> cases(std::begin(kFixtures), std::end(kFixtures));
  cases.insert(cases.end(), std::begin(kOtherStarts), std::end(kOtherStarts));
  for (const FixtureCase& c : cases) {
    // (The table names files from the shared fixtures folder.)
    const std::string listed = std::string(c.name).rfind("../", 0) == 0 ? "" : c.name;
    testfiles::CompareAllowingKnownFault(listed, "timecode: the track's start as ffprobe's", [&] {
    SCOPED_TRACE(c.name);
    const std::string path = writetest::Fixture(c.name);
    Importer importer(path);
    const Answer answer = GetTimecode(importer);
    ASSERT_EQ(answer.result, 0);
    const host::TimecodeRecord& r = answer.record;
    EXPECT_EQ(Text(r.trackStartText), c.start);
    const std::string probed = Probe(path, "stream_tags=timecode", "d:0");
    EXPECT_EQ(Colons(Text(r.trackStartText)), Colons(probed));
    EXPECT_EQ(Text(r.trackStartText).find(';') != std::string::npos, probed.find(';') != std::string::npos);
    EXPECT_EQ(Text(r.trackReelName), Probe(path, "stream_tags=reel_name", "d:0"));
    const StoredDefinition stored = ReadDefinition(path);
    EXPECT_EQ(Int(r.trackTimeScale), static_cast<std::int32_t>(stored.scale));
    EXPECT_EQ(Int(r.trackFrameDuration), static_cast<std::int32_t>(stored.duration));
    EXPECT_EQ(Text(r.startText), Text(r.trackStartText));
    EXPECT_EQ(Int(r.startTimeScale), Int(r.trackTimeScale));
    EXPECT_EQ(Int(r.startFrameDuration), Int(r.trackFrameDuration));
    EXPECT_EQ(Text(r.reelName), Text(r.trackReelName));
    EXPECT_EQ(Text(r.comment), "");
    });
  }
}

// The frame count behind each start: from the clock fields at up to 25
// frames per second (10:00:00:00 at 25 is 900000), the toolbox's frame
// number above (drop-frame 29.97); the rate code from the definition's rate
// rounded, so 23.976 counts as 24 and not as 30.
TEST(TimecodeReading, StartCountsAndRateCodes) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.name);
    Importer importer(writetest::Fixture(c.name));
    qt::Track track = qt::GetMovieIndTrackType(importer->movie, 1, qt::TimeCodeMediaType, qt::movieTrackMediaType);
    TrackTimecode start;
    ASSERT_TRUE(ReadTrackTimecode(track, true, start));
    EXPECT_EQ(start.value.frameCount, c.frames);
    EXPECT_EQ(start.value.rateCode, c.rateCode);
    EXPECT_EQ(start.value.dropFrame != 0, c.dropFrame);
  }
}

// The movie's own items win over the track; the track fields still say
// what the track says.
TEST(TimecodeReading, TextItemsWinOverTheTrack) {
  TempDir dir;
  Importer importer(dir.Copy(Own("tc_25.mov"), "items.mov"));
  SetItem(importer, kStartText, TextItem("01:00:00:00"));
  SetItem(importer, kStartScale, TextItem("30000"));
  SetItem(importer, kStartDuration, TextItem("1001"));
  SetItem(importer, kReel, TextItem("ITEMREEL"));
  SetItem(importer, kComment, TextItem("shot on the roof"));
  const Answer answer = GetTimecode(importer);
  ASSERT_EQ(answer.result, 0);
  const host::TimecodeRecord& r = answer.record;
  EXPECT_EQ(Text(r.startText), "01:00:00:00");
  EXPECT_EQ(Int(r.startTimeScale), 30000);
  EXPECT_EQ(Int(r.startFrameDuration), 1001);
  EXPECT_EQ(Text(r.reelName), "ITEMREEL");
  EXPECT_EQ(Text(r.comment), "shot on the roof");
  EXPECT_EQ(Text(r.trackStartText), "10:00:00:00");
  EXPECT_EQ(Int(r.trackTimeScale), 12800);
  EXPECT_EQ(Int(r.trackFrameDuration), 512);
  EXPECT_EQ(Text(r.trackReelName), "TAPE25");
}

// Without a timecode track the answer is 12, but the items are read all
// the same; a number item that is not a number reads as 0.
TEST(TimecodeReading, NoTrackStillReadsTheItems) {
  TempDir dir;
  Importer importer(dir.Copy("dv_pal.mov", "items.mov"));
  SetItem(importer, kStartText, TextItem("00:59:58:00"));
  SetItem(importer, kStartScale, TextItem("not a number"));
  SetItem(importer, kStartDuration, TextItem(" 1 frame"));
  const Answer answer = GetTimecode(importer);
  EXPECT_EQ(answer.result, 12);
  const host::TimecodeRecord& r = answer.record;
  EXPECT_EQ(Text(r.startText), "00:59:58:00");
  EXPECT_EQ(Int(r.startTimeScale), 0);
  EXPECT_EQ(Int(r.startFrameDuration), 1);
  EXPECT_EQ(Text(r.trackStartText), "");
  EXPECT_EQ(Int(r.trackTimeScale), 0);
  EXPECT_EQ(Text(r.reelName), "");
}

// Items longer than their fields are cut to the field less its terminator,
// never inside a character, and nothing spills into the next field.
TEST(TimecodeReading, TextItemsAreCutToTheirFields) {
  struct Case {
    std::uint32_t type;
    std::string stored;
    std::string reported;
  };
  const std::string sixty(60, 'R');
  const std::string accented = std::string(38, 'a') + "\xC3\xA9" + "zz";  // an 'é' across byte 39
  const Case cases[] = {
      {kReel, sixty, sixty.substr(0, 39)},
      {kReel, accented, std::string(38, 'a')},
      {kComment, std::string(300, 'c'), std::string(255, 'c')},
      {kStartText, "01:00:00:00 and a long remark", "01:00:00:00 and a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempDir dir;
    Importer importer(dir.Copy("timecode_df.mov", "cut.mov"));
    SetItem(importer, c.type, TextItem(c.stored));
    const Answer answer = GetTimecode(importer);
    ASSERT_EQ(answer.result, 0);
    const host::TimecodeRecord& r = answer.record;
    const std::string reported = c.type == kReel      ? Text(r.reelName)
                                 : c.type == kComment ? Text(r.comment)
                                                      : Text(r.startText);
    EXPECT_EQ(reported, c.reported);
    // The neighbours keep what the track put there.
    EXPECT_EQ(Text(r.trackReelName), "REEL042");
    EXPECT_EQ(Text(r.trackStartText), "01;00;00;00");
    EXPECT_EQ(Int(r.startTimeScale), c.type == kStartText ? 0 : 30000);
  }
}

TEST(TimecodeReading, DecimalTextsReadAsTheStreamReadsThem) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"30000", 30000},        {"  42x", 42},          {"+7", 7},          {"-12", -12},
      {"abc", 0},              {"", 0},                {"99999999999", 0}, {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"\t1001\r\n", 1001},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimal(text), value) << '"' << text << '"';
}

// Changes a copy of a fixture's timecode description and its one sample.
struct Patch {
  const char* what;
  const char* fixture;
  std::uint32_t orFlags;
  std::int64_t duration;  // the new frame duration; -1 keeps it
  std::int64_t sample;    // the new start frame, when replaceSample
  bool replaceSample;
  std::int32_t result;
  const char* start;  // the track start reported, when result is 0
};

void ApplyPatch(const std::string& path, const Patch& patch) {
  auto file = testfiles::ReadBytes(path);
  const testfiles::Box entry = TimecodeDescription(file);
  PutU32(file, entry.at + 20, GetU32(file, entry.at + 20) | patch.orFlags);
  if (patch.duration >= 0) PutU32(file, entry.at + 28, static_cast<std::uint32_t>(patch.duration));
  if (patch.replaceSample) {
    auto movie = writetest::OpenMovie(path);
    ASSERT_TRUE(movie);
    media::Track* track = movie->IndTrackType(1, FourCC("tmcd"), media::kMovieTrackMediaType);
    ASSERT_NE(track, nullptr);
    media::SampleEntry sample;
    ASSERT_TRUE(track->media.samples.SampleAt(1, sample));
    PutU32(file, static_cast<std::size_t>(sample.offset), static_cast<std::uint32_t>(patch.sample));
  }
  testfiles::WriteBytes(path, file);
}

// A definition without a frame duration, and a start before zero, answer
// 12 at once: not even the movie's comment is read. A counter timecode and
// a negative one at 25 frames per second keep the frame number, since their
// clock fields do not hold the start.
TEST(TimecodeReading, DefinitionsThatGiveNoStart) {
  constexpr std::uint32_t kNegativeTimesOK = 0x4, kCounter = 0x8;
  const Patch patches[] = {
      {"no frame duration", "timecode_df.mov", 0, 0, 0, false, 12, ""},
      {"minus one frame at 29.97", "timecode_df.mov", kNegativeTimesOK, -1, -1, true, 12, ""},
      {"minus one second at 25", "../timecode/fixtures/tc_25.mov", kNegativeTimesOK, -1, -25, true, 12, ""},
      {"counter at 25", "../timecode/fixtures/tc_25.mov", kCounter, -1, 900000, true, 0, "10:00:00:00"},
      {"as stored", "../timecode/fixtures/tc_25.mov", 0, -1, 0, false, 0, "10:00:00:00"},
  };
  for (const Patch& patch : patches) {
    SCOPED_TRACE(patch.what);
    TempDir dir;
    const std::string path = dir.Copy(patch.fixture, "patched.mov");
    {
      Importer writer(path);
      SetItem(writer, kComment, TextItem("read only with a start"));
    }
    ApplyPatch(path, patch);
    Importer importer(path);
    const Answer answer = GetTimecode(importer);
    EXPECT_EQ(answer.result, patch.result);
    EXPECT_EQ(Text(answer.record.trackStartText), patch.start);
    EXPECT_EQ(Text(answer.record.comment), patch.result == 0 ? "read only with a start" : "");
  }
}

TEST(TimecodeReading, WithoutAMovieTheRecordIsLeftAlone) {
  Reelwick object;
  host::TimecodeRecord record;
  std::memset(&record, 0x5A, sizeof record);
  record.object = &object;
  host::TimecodeRecord before = record;
  EXPECT_EQ(SelGetTimecode(&object, nullptr, &record), 0);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// What the timecode writer stores, the reader gives back: the text items as
// written, and the new track's start in the host's text form.
TEST(TimecodeReading, WrittenTimecodeReadsBack) {
  struct Case {
    const char* fixture;
    const char* trackStart;
    std::int32_t rate;
    const char* readStart;
    std::int32_t scale, duration;  // the definition the writer makes
  };
  const Case cases[] = {
      {"dv_pal.mov", "10:00:00:00", 25, "10:00:00:00", 25, 1},
      {"dv_ntsc.mov", "01;00;00;00", 30, "01;00;00;00", 2997, 100},
      {"h264_bframes.mp4", "00:00:51:10", 24, "00:00:51:10", 24, 1},
      {"timecode_df.mov", "00:01:00:00 [25]", 30, "00:01:00:00", 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackStart);
    TempDir dir;
    const std::string path = dir.Copy(c.fixture, "written" + std::string(std::strrchr(c.fixture, '.')));
    host::TimecodeRecord written{};
    std::strcpy(written.startText, "23:59:59:24");
    written.startTimeScale = 2500;
    written.startFrameDuration = 100;
    std::strcpy(written.trackStartText, c.trackStart);
    written.trackTimeScale = c.rate;
    std::strcpy(written.reelName, "A001_C002");
    std::strcpy(written.trackReelName, "A001");
    std::strcpy(written.comment, "take two");
    {
      Importer writer(path);
      written.object = writer.get();
      ASSERT_EQ(SelSetTimecode(writer.get(), nullptr, &written), 0);
    }
    Importer importer(path);
    const Answer answer = GetTimecode(importer);
    ASSERT_EQ(answer.result, 0);
    const host::TimecodeRecord& r = answer.record;
    EXPECT_EQ(Text(r.startText), "23:59:59:24");
    EXPECT_EQ(Int(r.startTimeScale), 2500);
    EXPECT_EQ(Int(r.startFrameDuration), 100);
    EXPECT_EQ(Text(r.trackStartText), c.readStart);
    EXPECT_EQ(Int(r.trackTimeScale), c.scale);
    EXPECT_EQ(Int(r.trackFrameDuration), c.duration);
    EXPECT_EQ(Text(r.reelName), "A001_C002");
    EXPECT_EQ(Text(r.trackReelName), "A001");
    EXPECT_EQ(Text(r.comment), "take two");
    EXPECT_EQ(Colons(Probe(path, "stream_tags=timecode", "v:0")), Colons(c.readStart));
  }
}


// Starts that cameras and other writers put in timecode tracks, made at test
// time by libquicktime (any frame number and flags) and by the ffmpeg
// command (-timecode): past 255 hours, at 50 and 60 frames per second, the
// last drop-frame label of a day, and the day wrap the 24-hour flag asks
// for. Each is read as ffprobe reads it, and the frame count behind it is
// the frame number the track stores (at up to 25 frames per second counted
// from the clock fields, whose hours the toolbox's record keeps in 8 bits).
struct StartCase {
  const char* what;
  const char* writer;  // "lqt" or "ffmpeg"
  // lqt: time scale, frame duration, frames per second, flags, start frame.
  // ffmpeg: the rate and the -timecode text.
  std::int32_t scale, duration, fps, flags;
  std::int64_t startFrame;
  const char* rate;
  const char* ffmpegStart;
  const char* start;  // as the host receives it
  std::int32_t frames;  // the count behind it
};

constexpr std::int64_t Hours25(std::int64_t h) { return h * 3600 * 25; }

const StartCase kStarts[] = {
    {"zero at 25", "lqt", 25, 1, 25, 0, 0, "", "", "00:00:00:00", 0},
    {"ten hours at 25", "lqt", 25, 1, 25, 0, Hours25(10), "", "", "10:00:00:00", 900000},
    {"255 hours at 25", "lqt", 25, 1, 25, 0, Hours25(255), "", "", "255:00:00:00", 22950000},
    {"256 hours at 25", "lqt", 25, 1, 25, 0, Hours25(256), "", "", "256:00:00:00", 23040000},
    {"1864 hours at 25", "lqt", 25, 1, 25, 0, ((1864 * 60 + 8) * 60 + 6) * 25 + 10, "", "", "1864:08:06:10",
     167772160},
    {"1864 hours at 25 wrapping at 24", "lqt", 25, 1, 25, 0x2, ((1864 * 60 + 8) * 60 + 6) * 25 + 10, "", "",
     "16:08:06:10", ((16 * 60 + 8) * 60 + 6) * 25 + 10},
    {"last label of a day, 29.97 drop-frame", "lqt", 30000, 1001, 30, 0x1, 2589407, "", "", "23;59;59;29", 2589407},
    {"one hour at 50", "lqt", 50, 1, 50, 0, 180000, "", "", "01:00:00:00", 180000},
    {"one hour at 60", "lqt", 60, 1, 60, 0, 216000, "", "", "01:00:00:00", 216000},
    {"one hour at 59.94 drop-frame", "lqt", 60000, 1001, 60, 0x1, 215784, "", "", "01;00;00;00", 215784},
    {"300 hours at 50", "lqt", 50, 1, 50, 0, 300LL * 3600 * 50 + 49, "", "", "300:00:00:49", 54000049},
    {"49 hours at 50 wrapping at 24", "lqt", 50, 1, 50, 0x2, 49LL * 3600 * 50, "", "", "01:00:00:00", 8820000},
    {"ffmpeg at 50", "ffmpeg", 0, 0, 0, 0, 0, "50", "01:00:00:00", "01:00:00:00", 180000},
    {"ffmpeg at 59.94 drop-frame", "ffmpeg", 0, 0, 0, 0, 0, "60000/1001", "01:00:00;00", "01;00;00;00", 215784},
    {"ffmpeg at 25 past 255 hours", "ffmpeg", 0, 0, 0, 0, 0, "25", "1864:08:06:10", "1864:08:06:10", 167772160},
    {"ffmpeg at 29.97 drop-frame", "ffmpeg", 0, 0, 0, 0, 0, "30000/1001", "23:59:59;29", "23;59;59;29", 2589407},
    {"ffmpeg at 24", "ffmpeg", 0, 0, 0, 0, 0, "24", "256:00:00:00", "256:00:00:00", 22118400},
};

std::string MakeStartFile(const TempDir& dir, const StartCase& c) {
  const std::string path = dir.Path("start.mov");
  std::string command;
  if (std::string(c.writer) == "lqt") {
    command = std::string(REELWICK_LQT_WRITE) + " timecode '" + path + "' " + std::to_string(c.scale) + " " +
              std::to_string(c.duration) + " " + std::to_string(c.fps) + " " + std::to_string(c.flags) + " " +
              std::to_string(c.startFrame) + " TAPE01 >/dev/null 2>&1 && echo made";
  } else {
    command = std::string("ffmpeg -v error -nostdin -y -f lavfi -i color=c=gray:s=32x32:r=") + c.rate +
              ":d=0.1 -c:v mpeg4 -timecode '" + c.ffmpegStart + "' '" + path + "' && echo made";
  }
  EXPECT_EQ(writetest::Run(command), "made\n") << command;
  return path;
}

TEST(TimecodeReading, StartsOfCamerasAndOtherWritersReadAsFfprobeReadsThem) {
  for (const StartCase& c : kStarts) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = MakeStartFile(dir, c);
    const std::string probed = Probe(path, "stream_tags=timecode", "d:0");
    ASSERT_FALSE(probed.empty()) << "ffprobe finds no timecode";
    Importer importer(path);
    const Answer answer = GetTimecode(importer);
    ASSERT_EQ(answer.result, 0);
    const host::TimecodeRecord& r = answer.record;
    EXPECT_EQ(Text(r.trackStartText), c.start);
    EXPECT_EQ(Colons(Text(r.trackStartText)), Colons(probed));
    EXPECT_EQ(Text(r.trackStartText).find(';') != std::string::npos, probed.find(';') != std::string::npos);
    EXPECT_EQ(Text(r.startText), c.start);
    const StoredDefinition stored = ReadDefinition(path);
    EXPECT_EQ(Int(r.trackTimeScale), static_cast<std::int32_t>(stored.scale));
    EXPECT_EQ(Int(r.trackFrameDuration), static_cast<std::int32_t>(stored.duration));

    qt::Track track = qt::GetMovieIndTrackType(importer->movie, 1, qt::TimeCodeMediaType, qt::movieTrackMediaType);
    TrackTimecode start;
    ASSERT_TRUE(ReadTrackTimecode(track, false, start));
    EXPECT_EQ(start.value.frameCount, c.frames);
  }
}

// The text of a track's start against libavutil's timecode labels over
// every rate a timecode definition can name that ffmpeg also counts, with
// and without the 24-hour flag and drop-frame numbering, at frames either
// side of each minute, ten minutes, hour, day and 256 hours. (Below 11
// frames per second libavutil writes the frames with one digit; the host's
// text keeps two.)
TEST(TimecodeReading, StartTextsMatchLibavutilAtEveryRate) {
  struct Rate {
    std::int32_t fps;
    AVRational rate;
    bool drop;
  };
  const Rate rates[] = {{24, {24, 1}, false},           {25, {25, 1}, false},           {30, {30, 1}, false},
                        {30, {30000, 1001}, true},      {48, {48, 1}, false},           {50, {50, 1}, false},
                        {60, {60, 1}, false},           {60, {60000, 1001}, true},      {100, {100, 1}, false},
                        {120, {120000, 1001}, true},    {12, {12, 1}, false}};
  for (const Rate& rate : rates) {
    for (const bool wrap : {false, true}) {
      AVTimecode tc{};
      const int flags = (rate.drop ? AV_TIMECODE_FLAG_DROPFRAME : 0) | (wrap ? AV_TIMECODE_FLAG_24HOURSMAX : 0);
      ASSERT_EQ(av_timecode_init(&tc, rate.rate, flags, 0, nullptr), 0) << rate.fps;
      TrackTimecode start;
      start.definition.numFrames = static_cast<std::uint8_t>(rate.fps);
      start.definition.flags = (rate.drop ? qt::tcDropFrame : 0) | (wrap ? qt::tc24HourMax : 0);
      const std::int64_t perMinute = rate.fps * 60 - (rate.drop ? rate.fps / 30 * 2 : 0);
      std::vector<std::int64_t> frames;
      for (std::int64_t unit : {perMinute, perMinute * 10, perMinute * 60, perMinute * 60 * 24,
                                perMinute * 60 * 256}) {
        for (std::int64_t k : {1, 2, 3, 7}) {
          for (std::int64_t d = -3; d <= 3; ++d) frames.push_back(unit * k + d);
        }
      }
      for (std::int64_t n = 0; n < 3 * perMinute; n += 7) frames.push_back(n);
      for (const std::int64_t n : frames) {
        if (n < 0 || n > 0x7FFFFFFF) continue;
        start.value.frameCount = static_cast<std::int32_t>(n);
        char peer[AV_TIMECODE_STR_SIZE];
        av_timecode_make_string(&tc, peer, static_cast<int>(n));
        std::string expected = peer;
        if (rate.drop) std::replace(expected.begin(), expected.end(), ':', ';');
        char ours[32];
        ASSERT_TRUE(FormatTrackStart(start, ours, sizeof ours));
        ASSERT_EQ(std::string(ours), expected) << rate.fps << (rate.drop ? " drop-frame" : "")
                                               << (wrap ? " wrapping" : "") << " frame " << n;
      }
    }
  }
}

// What libavutil does not count: no frames per second, a text that does not
// fit, and a negative start, which only a definition that allows negative
// times gives.
TEST(TimecodeReading, StartTextsThatCannotBeMade) {
  TrackTimecode start;
  char text[32];
  start.value.frameCount = 25;
  EXPECT_FALSE(FormatTrackStart(start, text, sizeof text)) << "no frames per second";
  start.definition.numFrames = 25;
  EXPECT_FALSE(FormatTrackStart(start, text, 11)) << "00:00:01:00 needs 12 bytes";
  ASSERT_TRUE(FormatTrackStart(start, text, 12));
  EXPECT_STREQ(text, "00:00:01:00");
  start.value.frameCount = -26;
  start.definition.flags = qt::tcNegTimesOK;
  ASSERT_TRUE(FormatTrackStart(start, text, sizeof text));
  EXPECT_STREQ(text, "-00:00:01:01");
}

}  // namespace
}  // namespace reelwick::timecodetest
