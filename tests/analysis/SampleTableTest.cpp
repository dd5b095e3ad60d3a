#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/analysis/SampleTable.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "tests/analysis/SyntheticMovie.h"

namespace reelwick::analysistest {
namespace {

using media::FourCC;
using host::kSampleTableSyncBit;

struct Table {
  std::int32_t sizeResult = -1;
  std::int32_t byteCount = -1;
  std::int32_t result = -1;
  std::vector<host::SampleTableEntry> entries;
};

// As a host asks: the size first, then the table in an array that large.
Table ReadTable(Reelwick& object) {
  Table table;
  host::SampleTableRecord record{};
  record.object = &object;
  table.sizeResult = SelGetSampleTable(&object, nullptr, &record);
  table.byteCount = record.byteCount;
  if (table.sizeResult != 0) return table;
  table.entries.resize(static_cast<std::size_t>(record.byteCount) / sizeof(host::SampleTableEntry));
  record.entries = table.entries.data();
  record.byteCount = -1;
  table.result = SelGetSampleTable(&object, nullptr, &record);
  EXPECT_EQ(record.byteCount, table.byteCount) << "both calls count the same table";
  return table;
}

struct Sample {
  std::uint32_t duration, size;
  bool sync;
};

std::unique_ptr<media::Movie> MovieOf(std::int32_t movieScale, std::int32_t mediaScale,
                                      const std::vector<Sample>& samples) {
  TrackPlan video = VideoTrack(mediaScale, {});
  for (const Sample& s : samples) video.samples.push_back({s.duration, s.size, s.sync});
  return BuildSyntheticMovie(ScratchPath("table.bin"), movieScale, {video});
}

// Each sample's duration in frames of the importer's frame duration,
// rounded, with the sync bit, and its size, in decode order; the frame
// duration counts in the movie's scale and is converted to the media's.
TEST(SampleTable, FramesSyncFlagsAndSizes) {
  struct Case {
    const char* what;
    std::int32_t movieScale, mediaScale, frameDuration;
  };
  const Case cases[] = {
      {"one scale", 30000, 30000, 1001},
      {"movie in 600, media in 30000", 600, 30000, 20},
  };
  const std::vector<Sample> samples = {
      {1001, 5000, true}, {2002, 6, false}, {1001, 7, false}, {400, 8, true}, {1502, 9, false}, {1, 10, false}};
  const std::uint32_t frames[] = {1, 2, 1, 0, 2, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto movie = MovieOf(c.movieScale, c.mediaScale, samples);
    Reelwick object;
    object.movie = movie.get();
    object.frameDuration = c.frameDuration;
    const Table table = ReadTable(object);
    EXPECT_EQ(table.sizeResult, 0);
    EXPECT_EQ(table.result, 0);
    EXPECT_EQ(table.byteCount, static_cast<std::int32_t>(samples.size() * 8));
    ASSERT_EQ(table.entries.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(table.entries[i].frames & ~kSampleTableSyncBit, frames[i]) << i;
      EXPECT_EQ((table.entries[i].frames & kSampleTableSyncBit) != 0, samples[i].sync) << i;
      EXPECT_EQ(table.entries[i].size, static_cast<std::int32_t>(samples[i].size)) << i;
    }
  }
}

// Samples that all round to no frames make an empty table, asked with an
// array or without: a host sizes its array by the call without one, so the
// call with one must not then fill more than that. An importer without a
// frame duration (a file open but not described yet) counts no frames and
// divides by nothing.
TEST(SampleTable, SamplesOfNoFramesListNothingEitherWay) {
  for (std::int32_t frameDuration : {100000, 0}) {
    SCOPED_TRACE(frameDuration);
    auto movie = MovieOf(600, 600, {{20, 3, true}, {20, 4, false}});
    Reelwick object;
    object.movie = movie.get();
    object.frameDuration = frameDuration;
    host::SampleTableRecord record{};
    record.object = &object;
    EXPECT_EQ(SelGetSampleTable(&object, nullptr, &record), 1);
    EXPECT_EQ(record.byteCount, 0);
    host::SampleTableEntry entries[2] = {{0x5A5A5A5A, 0x5A5A5A5A}, {0x5A5A5A5A, 0x5A5A5A5A}};
    record.entries = entries;
    record.byteCount = -1;
    EXPECT_EQ(SelGetSampleTable(&object, nullptr, &record), 1);
    EXPECT_EQ(record.byteCount, 0);
    for (const host::SampleTableEntry& entry : entries) {
      EXPECT_EQ(entry.frames, 0x5A5A5A5Au);
      EXPECT_EQ(entry.size, 0x5A5A5A5A);
    }
  }
}

// One sample of a frame or more is enough for the whole table to be listed,
// those of no frames with it, by both calls alike.
TEST(SampleTable, OneSampleOfAFrameListsEverySample) {
  auto movie = MovieOf(600, 600, {{2, 3, true}, {20, 4, false}, {1, 5, false}});
  Reelwick object;
  object.movie = movie.get();
  object.frameDuration = 20;
  const Table table = ReadTable(object);
  EXPECT_EQ(table.sizeResult, 0);
  EXPECT_EQ(table.result, 0);
  ASSERT_EQ(table.entries.size(), 3u);
  EXPECT_EQ(table.entries[0].frames, kSampleTableSyncBit);
  EXPECT_EQ(table.entries[1].frames, 1u);
  EXPECT_EQ(table.entries[2].size, 5);
}

// Without a video track, or a movie, the answer is 1 and the record stays
// as it was.
TEST(SampleTable, NoVideoTrack) {
  TrackPlan sound;
  sound.mediaType = FourCC("soun");
  sound.timeScale = 48000;
  sound.description = SoundDescription(FourCC("sowt"), 2, 16, 48000);
  sound.uniformCount = 4;
  sound.uniformDuration = 1024;
  auto movie = BuildSyntheticMovie(ScratchPath("sound.bin"), 600, {sound});
  Reelwick object;
  object.frameDuration = 20;
  for (qt::Movie which : {static_cast<qt::Movie>(nullptr), movie.get()}) {
    object.movie = which;
    host::SampleTableRecord record;
    std::memset(&record, 0x5A, sizeof record);
    record.object = &object;
    const host::SampleTableRecord before = record;
    EXPECT_EQ(SelGetSampleTable(&object, nullptr, &record), 1);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  }
}

}  // namespace
}  // namespace reelwick::analysistest
