#include <gtest/gtest.h>

#include <algorithm>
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
#include "plugin/video/TimecodeReading.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KnownFaults.h"
#include "tests/write/WriteSupport.h"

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

}  // namespace
}  // namespace reelwick::timecodetest
