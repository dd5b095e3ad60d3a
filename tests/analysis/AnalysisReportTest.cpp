#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/quillon/Localizer.h"
#include "plugin/analysis/AnalysisReport.h"
#include "plugin/analysis/DescribeTracks.h"
#include "plugin/analysis/ReportMessages.h"
#include "plugin/analysis/ReportText.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "tests/analysis/SyntheticMovie.h"
#include "tests/analysis/TestMemoryServices.h"

namespace reelwick::analysistest {
namespace {

using media::FourCC;

constexpr std::uint32_t kClockAt30 = TimeFormatClock | 30;

// An importer object over a movie, with the frame rate and length the
// description selector would have found.
struct Importer {
  std::unique_ptr<media::Movie> movie;
  Reelwick object;
  Importer(std::unique_ptr<media::Movie> made, std::int32_t rateScale, std::int32_t frameDuration)
      : movie(std::move(made)) {
    object.movie = movie.get();
    object.rateScale = rateScale;
    object.frameDuration = frameDuration;
    object.duration = static_cast<std::int32_t>(movie->Duration());
  }
};

// The report as the host receives it, in a buffer of exactly the size the
// plug-in may fill (so the sanitizers see a write past it).
std::string Analyse(Importer& importer, std::uint32_t flags, TestMemoryServices& memory) {
  std::vector<char> text(host::kAnalysisTextCapacity, '\x5A');
  host::AnalysisRecord record{};
  record.object = &importer.object;
  record.text = text.data();
  record.timeFormat = flags;
  EXPECT_EQ(SelGetAnalysis(&importer.object, const_cast<host::HostContext*>(memory.Context()), nullptr, &record), 0);
  EXPECT_EQ(memory.LiveBlocks(), 0u) << "every block the report used is released";
  EXPECT_EQ(memory.LockedBlocks(), 0);
  const void* end = std::memchr(text.data(), 0, text.size());
  EXPECT_NE(end, nullptr) << "the text is terminated inside the buffer";
  return end ? std::string(text.data(), static_cast<std::size_t>(static_cast<const char*>(end) - text.data())) : std::string();
}

TrackPlan TimecodeTrack(std::uint32_t flags, std::uint32_t scale, std::uint32_t frameDuration, std::uint8_t fps,
                        std::uint32_t start, const std::string& reel, std::uint32_t duration) {
  TrackPlan track;
  track.mediaType = FourCC("tmcd");
  track.timeScale = static_cast<std::int32_t>(scale);
  track.description = TimecodeDescription(flags, scale, frameDuration, fps, reel);
  track.samples.push_back({duration, 4, true, FrameNumber(start)});
  return track;
}

TrackPlan SoundTrack(std::uint32_t format, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate) {
  TrackPlan track;
  track.mediaType = FourCC("soun");
  track.timeScale = static_cast<std::int32_t>(rate);
  track.description = SoundDescription(format, channels, bits, rate);
  track.uniformCount = 48;
  track.uniformDuration = 1000;
  return track;
}

// A movie of a timecode track alone: the counts, a blank line, the heading
// and the block; no video or sound sections.
TEST(AnalysisReport, TimecodeOnlyMovie) {
  TestMemoryServices memory;
  Importer importer(BuildSyntheticMovie(ScratchPath("tc.bin"), 600,
                                        {TimecodeTrack(0, 25, 1, 25, 90000, "REEL9", 250)}),
                    25, 1);
  EXPECT_EQ(Analyse(importer, kClockAt30, memory),
            "\r\nQuickTime Details:\nMovie contains 0 video track(s), 0 audio track(s) and 1 timecode track(s).\n"
            "\r\n"
            "\r\nTimecode:"
            "\r\nTimecode track 1 contains 1 type(s) of data:\n"
            "\r\nTimecode data block #1:\nStart Time = 01:00:00:00\nReel name = REEL9\n"
            "\r\n");
}

// A timecode block names the reel up to its first CR, in at most 31 bytes,
// never ending in half a character.
TEST(AnalysisReport, TimecodeBlocksCutTheReelName) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string(40, 'r'), std::string(31, 'r')},
      {std::string(30, 'r') + "\xC3\xA9" + "rr", std::string(30, 'r')},
      {"TAPE\r\nSECOND", "TAPE"},
      {std::string(31, 'r'), std::string(31, 'r')},
  };
  for (const auto& [reel, shown] : cases) {
    TestMemoryServices memory;
    Importer importer(BuildSyntheticMovie(ScratchPath("reel.bin"), 600,
                                          {TimecodeTrack(0, 25, 1, 25, 0, reel, 25)}),
                      25, 1);
    EXPECT_NE(Analyse(importer, kClockAt30, memory).find("\nReel name = " + shown + "\n"), std::string::npos)
        << reel;
  }
}

// Every section in its order with its line breaks: the video summary and
// blocks, the sound blocks, the timecode blocks (the second timecode track's
// definition has no frame duration, so it is left out and the ordinal does
// not move; its index k still counts).
TEST(AnalysisReport, SectionsInOrder) {
  TestMemoryServices memory;
  TrackPlan video = VideoTrack(600, std::vector<std::uint32_t>(10, 20));
  video.description = ImageDescription(FourCC("avc1"), 640, 360, "H.264 Synthetic", 700, 100);
  Importer importer(
      BuildSyntheticMovie(ScratchPath("sections.bin"), 600,
                          {video, SoundTrack(FourCC("twos"), 2, 16, 48000), SoundTrack(FourCC("ulaw"), 1, 8, 8000),
                           TimecodeTrack(0, 24, 0, 24, 0, "", 200),
                           TimecodeTrack(1, 2997, 100, 30, 107892, "REEL42\rsecond line", 200)}),
      600, 20);
  EXPECT_EQ(Analyse(importer, kClockAt30, memory),
            "\r\nQuickTime Details:\nMovie contains 1 video track(s), 2 audio track(s) and 2 timecode track(s).\n"
            "\r\n"
            "\r\nVideo:"
            "\r\nThere are 10 frames with a duration of 1/30th."
            "\r\n"
            "\r\nVideo track 1:\nDuration is 0:00:00:10\nAverage frame rate is 30 fps\n\n"
            "Video track 1 contains 1 type(s) of video data:\n"
            "\r\nVideo data block #1:\nFrame Size = 640 x 360\nCompressor = H.264 Synthetic\nQuality = High (3)"
            "\r\nTemporal = Least (1)"
            "\r\n"
            "\r\n"
            "\r\nAudio:"
            "\r\nAudio track 1 contains 1 type(s) of audio data:\n"
            "\r\nAudio data block #1:\nFormat = 16 bit - Stereo\nRate = 48000 Hz\n"
            "Compressor = Big-Endian Signed PCM (uncompressed)\n"
            "\r\n"
            "\r\nAudio track 2 contains 1 type(s) of audio data:\n"
            "\r\nAudio data block #1:\nFormat = 8 bit - Mono\nRate = 8000 Hz\nCompressor = mu-Law 2:1\n"
            "\r\n"
            "\r\nTimecode:"
            "\r\nTimecode track 1 contains 1 type(s) of data:\n"
            "\r\nTimecode data block #2:\nStart Time = 01;00;00;00\nReel name = REEL42\n"
            "\r\n");
}

// Without sound, the timecode section gets a blank line of its own after
// the video; video track ordinals count video tracks only.
TEST(AnalysisReport, VideoThenTimecode) {
  TestMemoryServices memory;
  Importer importer(BuildSyntheticMovie(ScratchPath("vt.bin"), 2997,
                                        {VideoTrack(2997, std::vector<std::uint32_t>(4, 100)),
                                         TimecodeTrack(0, 25, 1, 25, 250, "", 100),
                                         VideoTrack(2997, std::vector<std::uint32_t>(2, 100))}),
                    2997, 100);
  const std::string report = Analyse(importer, TimeFormatFrames | 30, memory);
  const std::size_t second = report.find("\r\nVideo track 2:\nDuration is 2\n");
  ASSERT_NE(second, std::string::npos) << report;
  EXPECT_NE(report.find("Video data block #1:", second), std::string::npos);
  EXPECT_NE(report.find("Quality = Normal (3)\r\n\r\n\r\nTimecode:\r\nTimecode track 1 contains"), std::string::npos) << report;
  EXPECT_NE(report.find("Start Time = 00:00:10:00\nReel name = \n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Audio:"), std::string::npos);
}

// A track whose edit shows half its media is as long as the edit, where
// movie and media count in one scale: its rate is the frames shown over the
// time they are shown.
TEST(AnalysisReport, AnEditShorterThanItsMedia) {
  TestMemoryServices memory;
  auto movie = BuildSyntheticMovie(ScratchPath("edit.bin"), 600, {VideoTrack(600, std::vector<std::uint32_t>(10, 20))});
  movie->tracks[0]->edits = {media::Edit{100, 0, 0x10000}};
  movie->tracks[0]->storedEdits = movie->tracks[0]->edits;
  movie->tracks[0]->hasEditList = true;
  Importer importer(std::move(movie), 600, 20);
  const std::string report = Analyse(importer, kClockAt30, memory);
  EXPECT_NE(report.find("There are 5 frames with a duration of 1/30th."), std::string::npos) << report;
  EXPECT_NE(report.find("Duration is 0:00:00:05\nAverage frame rate is 30 fps\n"), std::string::npos) << report;
}

TEST(AnalysisReport, QualityClasses) {
  struct Case {
    std::uint32_t quality;
    const char* key;
    std::int32_t number;
  };
  const Case cases[] = {
      {0, report::kLeast, 1},     {127, report::kLeast, 1},  {128, report::kLow, 1},    {383, report::kLow, 2},
      {384, report::kNormal, 2},  {512, report::kNormal, 3}, {639, report::kNormal, 3}, {640, report::kHigh, 3},
      {795, report::kHigh, 4},    {796, report::kMost, 4},   {1023, report::kMost, 5},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(QualityKey(c.quality), c.key) << c.quality;
    EXPECT_EQ(QualityNumber(c.quality), c.number) << c.quality;
  }
}

// Sound descriptions of versions 1 and 2 keep placeholders in their version
// 0 fields; the report states what the samples are.
TEST(AnalysisReport, SoundFactsOfLaterDescriptionVersions) {
  TestMemoryServices memory;
  // Version 2, 'lpcm' 24-bit big-endian signed at 96 kHz, 6 channels.
  std::vector<std::uint8_t> v2(72, 0);
  Put32(v2, 0, 72);
  Put32(v2, 4, FourCC("lpcm"));
  Put16(v2, 16, 2);
  Put16(v2, 24, 3);
  Put16(v2, 26, 16);
  Put16(v2, 28, 0xFFFE);
  Put32(v2, 32, 0x10000);
  Put32(v2, 36, 72);
  const double rate = 96000;
  std::uint64_t bits;
  std::memcpy(&bits, &rate, 8);
  Put32(v2, 40, static_cast<std::uint32_t>(bits >> 32));
  Put32(v2, 44, static_cast<std::uint32_t>(bits));
  Put32(v2, 48, 6);
  Put32(v2, 52, 0x7F000000);
  Put32(v2, 56, 24);
  Put32(v2, 60, 0x2 | 0x4 | 0x8);
  Put32(v2, 64, 18);
  Put32(v2, 68, 1);
  TrackPlan sound;
  sound.mediaType = FourCC("soun");
  sound.timeScale = 96000;
  sound.description = v2;
  sound.uniformCount = 10;
  sound.uniformDuration = 1;
  Importer importer(BuildSyntheticMovie(ScratchPath("v2.bin"), 600, {sound}), 600, 1);
  const std::string report = Analyse(importer, kClockAt30, memory);
  EXPECT_NE(report.find("Format = 24 bit - Stereo\nRate = 96000 Hz\nCompressor = Linear PCM\n"), std::string::npos)
      << report;
}

// Translations answer for the part of a key before "="; one longer than
// the work buffer is cut at a whole character, and a message longer than
// its block is cut, never written past.
TEST(AnalysisReport, TranslatedAndOverlongTexts) {
  auto& localizer = quillon::config::Localizer::Get();
  struct Restore {
    ~Restore() { quillon::config::Localizer::Get().ClearTable(); }
  } restore;
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/hsVideo", u"Bild:\n");
  // Its accented character crosses the 255th byte, so the cut drops it.
  std::u16string longHeader(300, u'x');
  longHeader[254] = u'\u00E9';
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/fsAudHeader", longHeader);
  // Each &4 inserts the quality's class name, 300 bytes here: far more than
  // one message holds.
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/fsVidItem", u"#^0 &4&4&4&4&4 end");
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/frNormal", std::u16string(300, u'n'));
  TestMemoryServices memory;
  Importer importer(BuildSyntheticMovie(ScratchPath("long.bin"), 600,
                                        {VideoTrack(600, {20, 20}), SoundTrack(FourCC("sowt"), 2, 16, 44100)}),
                    600, 20);
  const std::string report = Analyse(importer, kClockAt30, memory);
  EXPECT_NE(report.find("\r\nBild:\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n" + std::string(254, 'x') + "\r\nAudio data block #1:"), std::string::npos) << report;
  const std::size_t item = report.find("\r\n#1 ");
  ASSERT_NE(item, std::string::npos);
  const std::size_t itemEnd = report.find("\r\n", item + 2);
  EXPECT_EQ(itemEnd - (item + 2), 1023u) << "a message is cut to its block";
  EXPECT_EQ(report.find(" end"), std::string::npos);
}

// A report longer than the host's buffer ends after its last whole line
// that fits; the buffer is never written past.
TEST(AnalysisReport, ALongReportIsCutAtALine) {
  auto& localizer = quillon::config::Localizer::Get();
  struct Restore {
    ~Restore() { quillon::config::Localizer::Get().ClearTable(); }
  } restore;
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/frNormal", std::u16string(150, u'n'));
  localizer.SetEntry("$$$/Stratavue/Importers/Reelwick/fsVidItem", u"#^0 &4&4&4&4&4");
  std::vector<TrackPlan> tracks;
  for (int i = 0; i < 100; ++i) tracks.push_back(VideoTrack(600, {20}));
  TestMemoryServices memory;
  Importer importer(BuildSyntheticMovie(ScratchPath("many.bin"), 600, tracks), 600, 20);
  const RateRecord rate{importer.object.duration, 600, 20};
  host::HostHandle whole = memory.Memory()->newHandle(0);
  BuildAnalysisReport(importer.movie.get(), whole, memory.Memory(), rate, kClockAt30);
  const std::string full(*whole, static_cast<std::size_t>(ReportTextLength(whole, memory.Memory())));
  memory.Memory()->disposeHandle(whole);
  ASSERT_GT(full.size(), host::kAnalysisTextCapacity);

  const std::string report = Analyse(importer, kClockAt30, memory);
  const std::size_t cut = full.rfind('\r', host::kAnalysisTextCapacity - 1);
  EXPECT_EQ(report, full.substr(0, cut));
  EXPECT_GT(report.size(), host::kAnalysisTextCapacity - 1000);
}

TEST(AnalysisReport, CopiesCutAtLinesOrCharacters) {
  struct Case {
    std::string text;
    std::size_t capacity;
    std::string copied;
  };
  const Case cases[] = {
      {"\r\nabc\r\ndef", 100, "\r\nabc\r\ndef"},
      {"\r\nabc\r\ndef", 10, "\r\nabc"},
      {"\r\nabc\r\ndef", 11, "\r\nabc\r\ndef"},
      {"abcdef", 4, "abc"},
      {"ab\xC3\xA9z", 4, "ab"},
      {"ab\xC3\xA9z", 5, "ab\xC3\xA9"},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.capacity, '\x5A');
    const std::size_t n = CopyReportText(c.text.data(), c.text.size(), buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.data()), c.copied) << c.text << " into " << c.capacity;
    EXPECT_EQ(n, c.copied.size());
  }
}

// Whatever the host's memory refuses, the analysis answers 0, releases
// every block it had and hands over a terminated text.
TEST(AnalysisReport, RefusedMemory) {
  for (int refused = 1; refused <= 60; ++refused) {
    SCOPED_TRACE(refused);
    TestMemoryServices memory;
    Importer importer(BuildSyntheticMovie(ScratchPath("refused.bin"), 600,
                                          {VideoTrack(600, {20, 20, 40}), SoundTrack(FourCC("sowt"), 2, 16, 48000),
                                           TimecodeTrack(0, 25, 1, 25, 90000, "REEL9", 250)}),
                      600, 20);
    memory.FailNext(refused);
    Analyse(importer, kClockAt30, memory);
  }
}

TEST(AnalysisReport, MissingPiecesAnswerZero) {
  TestMemoryServices memory;
  Importer importer(BuildSyntheticMovie(ScratchPath("missing.bin"), 600, {VideoTrack(600, {20})}), 600, 20);
  auto* context = const_cast<host::HostContext*>(memory.Context());
  host::AnalysisRecord record{};
  record.object = &importer.object;
  EXPECT_EQ(SelGetAnalysis(&importer.object, context, nullptr, &record), 0) << "no text buffer";
  EXPECT_EQ(SelGetAnalysis(&importer.object, context, nullptr, nullptr), 0) << "no record";
  char text[16] = "untouched";
  record.text = text;
  host::HostContext bare{};
  EXPECT_EQ(SelGetAnalysis(&importer.object, &bare, nullptr, &record), 0) << "no memory services";
  EXPECT_STREQ(text, "");
  std::strcpy(text, "untouched");
  importer.object.movie = nullptr;
  EXPECT_EQ(SelGetAnalysis(&importer.object, context, nullptr, &record), 0) << "a closed movie";
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace reelwick::analysistest

namespace reelwick::analysistest {
namespace {

// A video track's length is shown in the report rate's scale, whatever
// scale its media counts in: a raw DV stream's media counts 25 a second
// while its movie, and so the rate, counts 800.
TEST(AnalysisReport, TrackLengthCountsInTheRatesScale) {
  struct Case {
    const char* what;
    std::int32_t mediaScale;
    std::uint32_t frames, frameUnits;
    std::int32_t movieScale, rateScale, frameDuration;
    std::uint32_t flags;
    const char* length;
    const char* rate;
  };
  const Case cases[] = {
      {"raw PAL DV, clock", 25, 150, 1, 800, 800, 32, TimeFormatClock | 25, "0:00:06:00", "25"},
      {"raw PAL DV, frames", 25, 150, 1, 800, 800, 32, TimeFormatFrames | 25, "150", "25"},
      {"raw PAL DV of 13 frames", 25, 13, 1, 800, 800, 32, TimeFormatFrames | 25, "13", "25"},
      {"media finer than the rate", 30000, 5, 1001, 600, 600, 20, TimeFormatFrames | 30, "5", "29.97"},
      {"one scale throughout", 12800, 13, 512, 12800, 12800, 512, TimeFormatFrames | 25, "13", "25"},
      {"NTSC in 2997", 2997, 15, 100, 2997, 2997, 100, TimeFormatClock | 30, "0:00:00:15", "29.97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMemoryServices memory;
    Importer importer(BuildSyntheticMovie(ScratchPath("length.bin"), c.movieScale,
                                          {VideoTrack(c.mediaScale, std::vector<std::uint32_t>(c.frames, c.frameUnits))}),
                      c.rateScale, c.frameDuration);
    const std::string report = Analyse(importer, c.flags, memory);
    // The rate is the media's own frames over its own length, unchanged by
    // the conversion.
    EXPECT_NE(report.find("\nDuration is " + std::string(c.length) + "\nAverage frame rate is " + c.rate + " fps\n"),
              std::string::npos)
        << report;
  }
}

// A section heading starts a line of its own after the blank line before
// it: the report's last line break stays whole (CR LF), and no CR ever
// stands alone, whichever sections the movie has.
TEST(AnalysisReport, HeadingsFollowAWholeBlankLine) {
  struct Case {
    const char* what;
    std::vector<TrackPlan> tracks;
    std::vector<const char*> headings;
  };
  const Case cases[] = {
      {"video", {VideoTrack(600, std::vector<std::uint32_t>(3, 20))}, {"Video:"}},
      {"video and sound",
       {VideoTrack(600, std::vector<std::uint32_t>(3, 20)), SoundTrack(FourCC("twos"), 2, 16, 48000)},
       {"Video:", "Audio:"}},
      {"sound and timecode",
       {SoundTrack(FourCC("twos"), 2, 16, 48000), TimecodeTrack(0, 25, 1, 25, 0, "R", 25)},
       {"Audio:", "Timecode:"}},
      {"video and timecode",
       {VideoTrack(600, std::vector<std::uint32_t>(3, 20)), TimecodeTrack(0, 25, 1, 25, 0, "R", 25)},
       {"Video:", "Timecode:"}},
      {"all three",
       {VideoTrack(600, std::vector<std::uint32_t>(3, 20)), SoundTrack(FourCC("twos"), 2, 16, 48000),
        TimecodeTrack(0, 25, 1, 25, 0, "R", 25)},
       {"Video:", "Audio:", "Timecode:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMemoryServices memory;
    Importer importer(BuildSyntheticMovie(ScratchPath("headings.bin"), 600, c.tracks), 600, 20);
    const std::string report = Analyse(importer, kClockAt30, memory);
    for (std::size_t at = report.find('\r'); at != std::string::npos; at = report.find('\r', at + 1)) {
      ASSERT_LT(at + 1, report.size()) << report;
      EXPECT_EQ(report[at + 1], '\n') << "a CR alone at " << at << " of " << report;
    }
    for (const char* heading : c.headings) {
      const std::size_t at = report.find(std::string("\r\n") + heading + "\r\n");
      ASSERT_NE(at, std::string::npos) << heading << " in " << report;
      ASSERT_GE(at, 2u);
      EXPECT_EQ(report.substr(at - 2, 2), "\r\n") << heading << " follows a whole line break in " << report;
    }
  }
}

}  // namespace
}  // namespace reelwick::analysistest
