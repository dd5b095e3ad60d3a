/*
 * Checks the sentences that describe how long a movie's video samples last, and the counting and
 * merging behind them. Most checks build a small synthetic movie from runs of durations, have it
 * summarized through memory services that count their blocks, and compare the text copied out of
 * the returned block. Two tests go below the text: one hands count tables straight to the merge,
 * the other reads the raw counts of a movie holding a sample of no duration. The returned block
 * belongs to the caller, who must read it before disposing of it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/analysis/FrameDurations.h"
#include "plugin/analysis/HandleLock.h"
#include "plugin/analysis/ReportText.h"
#include "tests/analysis/SyntheticMovie.h"
#include "tests/analysis/TestMemoryServices.h"

namespace reelwick::analysistest {
namespace {

constexpr std::uint32_t kDroppedFramesItem = 0x40565444;  // '@VTD'

// A run stands for count samples in a row of one duration: {4, 20} becomes 20, 20, 20, 20 in
// Durations.
struct Run {
  std::uint32_t count;
  std::uint32_t duration;
};

std::vector<std::uint32_t> Durations(const std::vector<Run>& runs) {
  std::vector<std::uint32_t> out;
  for (const Run& run : runs) out.insert(out.end(), run.count, run.duration);
  return out;
}

// A null block gets a text of its own, so a missing message can be told from an empty one. The
// string is built before the lock goes out of scope, so the bytes are copied while the block is
// still locked.
std::string BlockText(host::HostHandle block, const host::MemoryServices* memory) {
  if (block == nullptr) return "(none)";
  const std::int32_t length = ReportTextLength(block, memory);
  HandleLock lock(memory, block);
  return std::string(lock.Data(), static_cast<std::size_t>(length));
}

struct Summary {
  std::string text;
  // Starts at -1, so a 0 in a result must have been written by the summary itself.
  std::int32_t samples = -1;
};

// Uses memory services of its own, so the live block count covers this one summary. Once the
// returned block is disposed of nothing may remain, working blocks included.
Summary Summarize(media::Movie& movie) {
  TestMemoryServices memory;
  Summary summary;
  host::HostHandle text = SummarizeFrameDurations(&movie, memory.Memory(), RateRecord{0, movie.TimeScale(), 1},
                                                  &summary.samples);
  summary.text = BlockText(text, memory.Memory());
  if (text != nullptr) memory.Memory()->disposeHandle(text);
  EXPECT_EQ(memory.LiveBlocks(), 0u) << "every message block is released";
  return summary;
}

struct Case {
  const char* what;
  std::int32_t scale;
  std::vector<Run> runs;
  const char* dropped;  // the '@VTD' item's text, or null
  const char* text;
  // The total over the lines of the text, merged samples included: 999 and 1 give 1000.
  std::int32_t samples;
};

// The worked examples: the durations of the video samples, merged and
// printed as fractions of a second.
TEST(FrameDurations, WorkedExamples) {
  // Several rows sit on either side of a limit. One 80 is taken into 1000 samples of 40 but stays
  // apart from 999, and 37 joins 33 while 38 does not. In these rows a duration left apart brings
  // the warning line, unless a dropped count is printed in its place. The second row expects
  // 1/30th although no sample lasts 20 units. 528/16000 must become 33/1000 through the common
  // divisor 16; 24 divides 528 but not 16000.
  const Case cases[] = {
      {"29.97 in 600 alternating 20 and 19", 600, {{4, 20}, {1, 19}, {4, 20}, {1, 21}}, nullptr,
       "There are 10 frames with a duration of 1/30th.", 10},
      {"29.97 in 600 as 19 and 21 alone", 600, {{1, 19}, {1, 21}, {1, 19}, {1, 21}}, nullptr,
       "There are 4 frames with a duration of 1/30th.", 4},
      {"29.97 in 30000", 30000, {{10, 1001}}, nullptr, "There are 10 frames with a duration of 1/29.97th.", 10},
      {"29.97 in 2997", 2997, {{5, 100}}, nullptr, "There are 5 frames with a duration of 1/29.97th.", 5},
      {"one-second stills", 1, {{3, 1}}, nullptr, "There are 3 frames with a duration of 1/second.", 3},
      {"two-second stills", 1, {{2, 2}}, nullptr, "There are 2 frames with a duration of 2/seconds.", 2},
      {"one still of a second", 600, {{1, 600}}, nullptr, "There is 1 frame with a duration of 1/second.", 1},
      {"24 in 600", 600, {{6, 25}, {1, 24}}, nullptr, "There are 7 frames with a duration of 1/24th.", 7},
      {"a double among a thousand merges", 1000, {{1000, 40}, {1, 80}}, nullptr,
       "There are 1001 frames with a duration of 1/25th.", 1001},
      {"a double among 999 stays", 1000, {{999, 40}, {1, 80}}, nullptr,
       "This movie appears to have DROPPED FRAMES.\r\n"
       "There are 999 frames with a duration of 1/25th.\r\n"
       "There is 1 frame with a duration of 2/25ths.",
       1000},
      {"37 against 33 merges", 1000, {{10, 33}, {1, 37}}, nullptr,
       "There are 11 frames with a duration of 33/1000ths.", 11},
      {"38 against 33 stays", 1000, {{10, 33}, {1, 38}}, nullptr,
       "This movie appears to have DROPPED FRAMES.\r\n"
       "There are 10 frames with a duration of 33/1000ths.\r\n"
       "There is 1 frame with a duration of 19/500ths.",
       11},
      {"a capture's dropped count", 1000, {{5, 40}}, "12",
       "There were 12 frames dropped when this movie was captured\r\n"
       "There are 5 frames with a duration of 1/25th.",
       5},
      {"the dropped count wins over the warning", 1000, {{10, 33}, {1, 38}}, "3",
       "There were 3 frames dropped when this movie was captured\r\n"
       "There are 10 frames with a duration of 33/1000ths.\r\n"
       "There is 1 frame with a duration of 19/500ths.",
       11},
      {"a dropped count of 0 says nothing", 1000, {{5, 40}}, "0",
       "There are 5 frames with a duration of 1/25th.", 5},
      // Fractions reduced without losing their value, where the duration
      // divides by 24 or 20 and the scale does not.
      {"33 ms in 16000", 16000, {{30, 528}}, nullptr, "There are 30 frames with a duration of 33/1000ths.", 30},
      {"30 ms in 16000", 16000, {{8, 480}}, nullptr, "There are 8 frames with a duration of 3/100ths.", 8},
      {"40 ms in 16000 (both divide by 20)", 16000, {{4, 640}}, nullptr,
       "There are 4 frames with a duration of 1/25th.", 4},
      {"1/25 in 90000 (both divide by 24)", 90000, {{3, 3600}}, nullptr,
       "There are 3 frames with a duration of 1/25th.", 3},
      {"20 units of 30001", 30001, {{2, 20}}, nullptr, "There are 2 frames with a duration of 20/30001ths.", 2},
      {"durations sorted, first met order aside", 1000, {{1, 120}, {5, 40}, {1, 200}}, nullptr,
       "This movie appears to have DROPPED FRAMES.\r\n"
       "There are 5 frames with a duration of 1/25th.\r\n"
       "There is 1 frame with a duration of 3/25ths.\r\n"
       "There is 1 frame with a duration of 1/5th.",
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The movie and its track share one scale, so a duration means the same in both: 25 in 600 is
    // 1/24 of a second.
    auto movie = BuildSyntheticMovie(ScratchPath("durations.bin"), c.scale, {VideoTrack(c.scale, Durations(c.runs))});
    if (c.dropped != nullptr) {
      const std::string text = c.dropped;
      // The item holds the digits alone, with no NUL behind them, and must be in place before the
      // movie is summarized.
      movie->userData.Add(kDroppedFramesItem, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    const Summary summary = Summarize(*movie);
    EXPECT_EQ(summary.text, c.text);
    EXPECT_EQ(summary.samples, c.samples);
  }
}

// The dominant duration is the most frequent; on a tie the first met, and
// what merges into it takes its duration.
TEST(FrameDurations, TheFirstOfEqualCountsDominates) {
  // The input is in the order met, the expected output sorted by value. With {80, 3} and {40, 2}
  // the more frequent 80 dominates, yet 40 is not merged into it and is listed first.
  struct Merge {
    std::vector<CountedValue> in;
    std::vector<CountedValue> out;
  };
  const Merge cases[] = {
      {{{33, 2}, {37, 2}}, {{33, 4}}},
      {{{37, 2}, {33, 2}}, {{37, 4}}},
      {{{40, 5}, {80, 5}}, {{40, 5}, {80, 5}}},
      {{{80, 3}, {40, 2}}, {{40, 2}, {80, 3}}},
      // Both merges in one: 41 is near 40; 80 then meets 3000 / 1000 and 83
      // is no double of 40.
      {{{40, 2999}, {41, 1}, {80, 3}, {83, 1}}, {{40, 3003}, {83, 1}}},
  };
  for (const Merge& c : cases) {
    // The merge works in place, so it gets a copy and the table of cases stays const.
    std::vector<CountedValue> entries = c.in;
    MergeFrameDurations(entries);
    // Stops the test on a wrong size, since the loop below uses the entries' positions to index
    // c.out.
    ASSERT_EQ(entries.size(), c.out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].value, c.out[i].value) << i;
      EXPECT_EQ(entries[i].count, c.out[i].count) << i;
    }
  }
}

// A sample shown for no time does not stop the walk and is not counted;
// neither is anything of the tracks that are not video.
TEST(FrameDurations, AZeroDurationSampleIsSteppedPast) {
  TrackPlan video = VideoTrack(600, {20, 20, 0, 20, 20});
  TrackPlan sound;
  sound.mediaType = media::FourCC("soun");
  sound.timeScale = 600;
  sound.description = SoundDescription(media::FourCC("sowt"), 2, 16, 48000);
  sound.uniformCount = 7;
  sound.uniformDuration = 13;
  auto movie = BuildSyntheticMovie(ScratchPath("zero.bin"), 600, {video, sound});
  const std::vector<CountedValue> counted = CountFrameDurations(movie.get());
  ASSERT_FALSE(counted.empty());
  EXPECT_EQ(counted[0].value, 20);
  // Two samples of 20 come before the zero, so a count of 3 or more proves that the walk went on
  // behind it. The upper limit is the four samples that last 20.
  EXPECT_GE(counted[0].count, 3);
  EXPECT_LE(counted[0].count, 4);
  for (const CountedValue& entry : counted) EXPECT_GT(entry.value, 0);
}

TEST(FrameDurations, AMovieWithoutVideoHasNothingToSay) {
  TrackPlan sound;
  sound.mediaType = media::FourCC("soun");
  sound.timeScale = 48000;
  sound.description = SoundDescription(media::FourCC("sowt"), 2, 16, 48000);
  sound.uniformCount = 10;
  sound.uniformDuration = 1024;
  auto movie = BuildSyntheticMovie(ScratchPath("sound.bin"), 48000, {sound});
  // With no video samples a null handle comes back in place of an empty block, and the sample
  // count is set to 0 rather than left at its starting -1.
  const Summary summary = Summarize(*movie);
  EXPECT_EQ(summary.text, "(none)");
  EXPECT_EQ(summary.samples, 0);
}

}  // namespace
}  // namespace reelwick::analysistest
