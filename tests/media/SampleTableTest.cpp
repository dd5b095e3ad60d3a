// Sample tables against a plain per-sample expansion of the same runs:
// lookups by number and by time, chunk offsets, sync samples, display order,
// and what happens when the runs disagree or the data is cut.
#include <gtest/gtest.h>

#include <random>

#include "media/movie/SampleTable.h"

namespace media {
namespace {

struct Expanded {
  std::vector<std::int64_t> time;
  std::vector<std::uint32_t> duration;
  std::vector<std::uint64_t> offset;
  std::vector<std::uint32_t> size;
  std::vector<std::uint32_t> description;
  std::vector<std::int32_t> displayOffset;
};

// The obvious per-sample reading of the runs.
Expanded Expand(const SampleTable::Tables& t) {
  Expanded e;
  std::int64_t time = 0;
  for (const auto& run : t.times) {
    for (std::uint32_t i = 0; i < run.count && e.time.size() < t.sampleCount; ++i) {
      e.time.push_back(time);
      e.duration.push_back(run.duration);
      time += run.duration;
    }
  }
  std::uint32_t sample = 0;
  for (std::size_t r = 0; r < t.chunks.size(); ++r) {
    std::uint32_t last = r + 1 < t.chunks.size() ? t.chunks[r + 1].firstChunk - 1
                                                 : static_cast<std::uint32_t>(t.chunkOffsets.size());
    for (std::uint32_t chunk = t.chunks[r].firstChunk; chunk <= last; ++chunk) {
      std::uint64_t at = t.chunkOffsets[chunk - 1];
      for (std::uint32_t k = 0; k < t.chunks[r].samplesPerChunk && sample < t.sampleCount; ++k, ++sample) {
        std::uint32_t size = t.constantSize ? t.constantSize : t.sizes[sample];
        e.offset.push_back(at);
        e.size.push_back(size);
        e.description.push_back(t.chunks[r].descriptionIndex);
        at += size;
      }
    }
  }
  for (const auto& run : t.displayOffsets) {
    for (std::uint32_t i = 0; i < run.count; ++i) e.displayOffset.push_back(run.offset);
  }
  e.displayOffset.resize(t.sampleCount, 0);
  return e;
}

SampleTable::Tables RandomTables(std::mt19937& random, std::uint32_t count, bool constant) {
  SampleTable::Tables t;
  t.sampleCount = count;
  std::uniform_int_distribution<std::uint32_t> small(1, 7);
  for (std::uint32_t covered = 0; covered < count;) {
    std::uint32_t run = std::min(count - covered, small(random) * 3);
    t.times.push_back({run, small(random) * 100});
    covered += run;
  }
  if (constant) {
    t.constantSize = 4;
  } else {
    for (std::uint32_t i = 0; i < count; ++i) t.sizes.push_back(small(random) * 11);
  }
  std::uint32_t chunks = 0;
  std::uint64_t offset = 1000;
  for (std::uint32_t covered = 0; covered < count;) {
    std::uint32_t perChunk = small(random);
    std::uint32_t runChunks = small(random);
    t.chunks.push_back({chunks + 1, perChunk, 1 + (small(random) % 2)});
    for (std::uint32_t c = 0; c < runChunks; ++c) {
      t.chunkOffsets.push_back(offset);
      offset += 5000;
      covered += perChunk;
    }
    chunks += runChunks;
  }
  for (std::uint32_t covered = 0; covered < count;) {
    std::uint32_t run = std::min(count - covered, small(random));
    t.displayOffsets.push_back({run, static_cast<std::int32_t>(small(random) * 100)});
    covered += run;
  }
  t.hasSyncTable = true;
  for (std::uint32_t n = 1; n <= count; n += small(random)) t.syncSamples.push_back(n);
  return t;
}

TEST(SampleTable, LookupsAgreeWithThePerSampleExpansion) {
  std::mt19937 random(7);
  for (bool constant : {true, false}) {
    for (int round = 0; round < 20; ++round) {
      auto tables = RandomTables(random, 50 + static_cast<std::uint32_t>(round) * 13, constant);
      Expanded e = Expand(tables);
      auto syncs = tables.syncSamples;
      SampleTable table;
      ASSERT_EQ(SampleTable::Build(tables, 2, 0, table), err::kNone);
      ASSERT_EQ(table.SampleCount(), tables.sampleCount);
      for (std::uint32_t n = 1; n <= table.SampleCount(); ++n) {
        SampleEntry s;
        ASSERT_TRUE(table.SampleAt(n, s));
        EXPECT_EQ(s.decodeTime, e.time[n - 1]) << n;
        EXPECT_EQ(s.duration, e.duration[n - 1]) << n;
        EXPECT_EQ(s.offset, e.offset[n - 1]) << n;
        EXPECT_EQ(s.size, e.size[n - 1]) << n;
        EXPECT_EQ(s.descriptionIndex, e.description[n - 1]) << n;
        EXPECT_EQ(s.displayOffset, e.displayOffset[n - 1]) << n;
        EXPECT_EQ(s.sync, std::find(syncs.begin(), syncs.end(), n) != syncs.end()) << n;
        // Every time inside the sample finds it; the time just before its
        // start finds the one before.
        EXPECT_EQ(table.SampleNumberAtTime(e.time[n - 1]), n);
        EXPECT_EQ(table.SampleNumberAtTime(e.time[n - 1] + e.duration[n - 1] - 1), n);
        if (n > 1) {
          EXPECT_EQ(table.SampleNumberAtTime(e.time[n - 1] - 1), n - 1);
        }
      }
      EXPECT_EQ(table.SampleNumberAtTime(-1), 0u);
      EXPECT_EQ(table.SampleNumberAtTime(table.TotalDuration()), 0u);
      SampleEntry none;
      EXPECT_FALSE(table.SampleAt(0, none));
      EXPECT_FALSE(table.SampleAt(table.SampleCount() + 1, none));
    }
  }
}

TEST(SampleTable, DisplayOrderWalksSamplesByTheTimeTheyAreShown) {
  std::mt19937 random(11);
  auto tables = RandomTables(random, 200, false);
  SampleTable table;
  ASSERT_EQ(SampleTable::Build(tables, 2, 0, table), err::kNone);
  std::vector<std::pair<std::int64_t, std::uint32_t>> shown;
  for (std::uint32_t n = 1; n <= table.SampleCount(); ++n) shown.push_back({table.DisplayTimeOf(n), n});
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // From just before each shown time, the next displayed sample is one shown then.
  for (const auto& [time, number] : shown) {
    std::uint32_t next = table.NextDisplayedSample(time, true);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(table.DisplayTimeOf(next), time);
    std::uint32_t after = table.NextDisplayedSample(time, false);
    if (after != 0) {
      EXPECT_GT(table.DisplayTimeOf(after), time);
    }
    (void)number;
  }
  EXPECT_EQ(table.NextDisplayedSample(shown.back().first, false), 0u);
}

TEST(SampleTable, SyncSearchesFindTheNearestSyncSample) {
  SampleTable::Tables t;
  t.sampleCount = 10;
  t.constantSize = 1;
  t.times = {{10, 1}};
  t.chunks = {{1, 10, 1}};
  t.chunkOffsets = {0};
  t.hasSyncTable = true;
  t.syncSamples = {7, 1, 4, 4, 0, 99};  // unsorted, a duplicate and two out of range
  SampleTable table;
  ASSERT_EQ(SampleTable::Build(t, 1, 0, table), err::kNone);
  EXPECT_EQ(table.SyncSampleCount(), 3u);
  EXPECT_EQ(table.NextSync(2), 4u);
  EXPECT_EQ(table.NextSync(8), 0u);
  EXPECT_EQ(table.PreviousSync(6), 4u);
  EXPECT_EQ(table.PreviousSync(10), 7u);
  EXPECT_TRUE(table.IsSync(7));
  EXPECT_FALSE(table.IsSync(8));
}

TEST(SampleTable, DisagreeingTablesKeepOnlyWhatEveryTableDescribes) {
  struct Case {
    const char* what;
    std::uint32_t sampleCount;
    std::vector<SampleTable::TimeRun> times;
    std::vector<SampleTable::ChunkRun> chunks;
    std::uint32_t chunkCount;
    Result result;
    std::uint32_t kept;
  };
  const Case cases[] = {
      {"times cover fewer samples than the sizes", 10, {{6, 1}}, {{1, 1, 1}}, 10, err::kNone, 6},
      {"chunks hold fewer samples than the sizes", 10, {{10, 1}}, {{1, 2, 1}}, 3, err::kNone, 6},
      {"more times than samples", 4, {{100, 1}}, {{1, 1, 1}}, 10, err::kNone, 4},
      {"chunk runs out of order", 4, {{4, 1}}, {{1, 1, 1}, {1, 2, 1}}, 4, err::kInvalidMedia, 0},
      {"first chunk run not at chunk 1", 4, {{4, 1}}, {{2, 1, 1}}, 4, err::kInvalidMedia, 0},
      {"description index past the descriptions", 4, {{4, 1}}, {{1, 1, 3}}, 4, err::kInvalidMedia, 0},
      {"description index 0", 4, {{4, 1}}, {{1, 1, 0}}, 4, err::kInvalidMedia, 0},
      {"no chunks at all", 4, {{4, 1}}, {}, 0, err::kNone, 0},
      {"huge time run", 3, {{0xFFFFFFFF, 0x7FFFFFFF}}, {{1, 1, 1}}, 3, err::kNone, 3},
  };
  for (const auto& c : cases) {
    SampleTable::Tables t;
    t.sampleCount = c.sampleCount;
    t.constantSize = 10;
    t.times = c.times;
    t.chunks = c.chunks;
    for (std::uint32_t i = 0; i < c.chunkCount; ++i) t.chunkOffsets.push_back(i * 100);
    SampleTable table;
    EXPECT_EQ(SampleTable::Build(t, 2, 0, table), c.result) << c.what;
    if (c.result == err::kNone) {
      EXPECT_EQ(table.SampleCount(), c.kept) << c.what;
    }
  }
}

TEST(SampleTable, DataPastTheEndOfTheFileIsCutAtTheFirstSampleThatDoesNotFit) {
  for (bool constant : {true, false}) {
    SampleTable::Tables t;
    t.sampleCount = 8;
    if (constant) {
      t.constantSize = 10;
    } else {
      t.sizes = std::vector<std::uint32_t>(8, 10);
    }
    t.times = {{8, 1}};
    t.chunks = {{1, 4, 1}};
    t.chunkOffsets = {0, 40};  // samples 5..8 lie at 40..80
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(t, 1, 65, table), err::kNone);
    EXPECT_EQ(table.SampleCount(), 6u) << constant;  // 60..70 does not fit in 65 bytes
    EXPECT_EQ(table.TotalDuration(), 6);
    t.chunkOffsets = {1000, 40};  // the first chunk is wholly outside
    ASSERT_EQ(SampleTable::Build(t, 1, 65, table), err::kNone);
    EXPECT_EQ(table.SampleCount(), 0u);
  }
}

}  // namespace
}  // namespace media
