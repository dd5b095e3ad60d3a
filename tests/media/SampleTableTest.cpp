// Sample tables against a plain per-sample expansion of the same runs:
// lookups by number and by time, chunk offsets, sync samples, display order,
// and what happens when the runs disagree or the data is cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <thread>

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

// Ten samples of one byte in one chunk, each lasting `duration`.
SampleTable::Tables TenSamplesInOneChunk(std::uint32_t duration) {
  SampleTable::Tables t;
  t.sampleCount = 10;
  t.constantSize = 1;
  t.times = {{10, duration}};
  t.chunks = {{1, 10, 1}};
  t.chunkOffsets = {0};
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

// What the display-order walks answer for every sample of a table: the
// first sample shown at its time, the last shown at or before it, and how
// long it is shown.
std::vector<std::array<std::int64_t, 3>> DisplayAnswers(const SampleTable& table) {
  std::vector<std::array<std::int64_t, 3>> out;
  for (std::uint32_t n = 1; n <= table.SampleCount(); ++n) {
    const std::int64_t shown = table.DisplayTimeOf(n);
    out.push_back({table.NextDisplayedSample(shown, true), table.PreviousDisplayedSample(shown, true),
                   table.DisplayDurationOf(n)});
  }
  return out;
}

// The same from the per-sample expansion: samples ordered by display time,
// ties in decode order.
std::vector<std::array<std::int64_t, 3>> ExpectedDisplayAnswers(const SampleTable::Tables& tables) {
  const Expanded e = Expand(tables);
  std::vector<std::pair<std::int64_t, std::uint32_t>> order;
  for (std::uint32_t n = 1; n <= tables.sampleCount; ++n) order.push_back({e.time[n - 1] + e.displayOffset[n - 1], n});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::array<std::int64_t, 3>> out(tables.sampleCount);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto [shown, n] = order[i];
    std::size_t first = i, last = i;
    while (first > 0 && order[first - 1].first == shown) --first;
    while (last + 1 < order.size() && order[last + 1].first == shown) ++last;
    const std::int64_t duration = i + 1 < order.size() ? order[i + 1].first - shown : e.duration[n - 1];
    out[n - 1] = {order[first].second, order[last].second, duration};
  }
  return out;
}

TEST(SampleTable, DisplayOrderIsBuiltOnFirstUseOnceAcrossThreadsAndPerCopy) {
  std::mt19937 random(19);
  const auto tables = RandomTables(random, 300, false);
  const auto other = RandomTables(random, 120, true);
  const auto want = ExpectedDisplayAnswers(tables);
  SampleTable table;
  ASSERT_EQ(SampleTable::Build(tables, 2, 0, table), err::kNone);
  ASSERT_TRUE(table.HasDisplayOffsets());
  const SampleTable copiedBefore = table;
  // Many readers walk the fresh table at once; each sees the whole order.
  std::vector<std::vector<std::array<std::int64_t, 3>>> seen(6);
  {
    std::vector<std::thread> readers;
    for (auto& answers : seen) readers.emplace_back([&table, &answers] { answers = DisplayAnswers(table); });
    for (auto& reader : readers) reader.join();
  }
  for (const auto& answers : seen) EXPECT_EQ(answers, want);
  const SampleTable copiedAfter = table;
  EXPECT_EQ(DisplayAnswers(copiedBefore), want);
  EXPECT_EQ(DisplayAnswers(copiedAfter), want);
  // A table built again over other runs answers for those, not the order
  // it walked before.
  ASSERT_EQ(SampleTable::Build(other, 2, 0, table), err::kNone);
  EXPECT_EQ(DisplayAnswers(table), ExpectedDisplayAnswers(other));
  EXPECT_EQ(DisplayAnswers(copiedAfter), want);
}

TEST(SampleTable, WithoutDisplayOffsetsTheWalksFindSamplesByDecodeTime) {
  std::mt19937 random(23);
  for (int round = 0; round < 30; ++round) {
    auto tables = RandomTables(random, 20 + static_cast<std::uint32_t>(round) * 7, round % 2 == 0);
    tables.displayOffsets.clear();
    // Runs of samples that take no time among the others.
    for (auto& run : tables.times) {
      if (random() % 3 == 0) run.duration = 0;
    }
    const Expanded e = Expand(tables);
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(tables, 2, 0, table), err::kNone);
    ASSERT_FALSE(table.HasDisplayOffsets());
    const std::int64_t total = table.TotalDuration();
    for (std::int64_t time = -2; time <= total + 2; ++time) {
      for (const bool orEqual : {false, true}) {
        std::uint32_t next = 0, previous = 0;
        for (std::uint32_t n = 1; n <= table.SampleCount(); ++n) {
          const std::int64_t t = e.time[n - 1];
          if (next == 0 && (orEqual ? t >= time : t > time)) next = n;
          if (orEqual ? t <= time : t < time) previous = n;
        }
        ASSERT_EQ(table.NextDisplayedSample(time, orEqual), next) << "time " << time << " orEqual " << orEqual;
        ASSERT_EQ(table.PreviousDisplayedSample(time, orEqual), previous) << "time " << time << " orEqual " << orEqual;
      }
    }
  }
}

TEST(SampleTable, SyncSearchesFindTheNearestSyncSample) {
  struct Case {
    const char* what;
    bool hasSyncTable;
    std::vector<std::uint32_t> stored;  // as the file lists them
    std::vector<std::uint32_t> syncs;   // what the table must make of them
  };
  const Case cases[] = {
      {"unsorted, a duplicate and two out of range", true, {7, 1, 4, 4, 0, 99}, {1, 4, 7}},
      {"the last sample only", true, {10}, {10}},
      {"none at all", true, {}, {}},
      {"no table: every sample", false, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleTable::Tables t = TenSamplesInOneChunk(1);
    t.hasSyncTable = c.hasSyncTable;
    t.syncSamples = c.stored;
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(t, 1, 0, table), err::kNone);
    EXPECT_EQ(table.SyncSampleCount(), c.syncs.size());
    // Every number, sync or not, against the plain reading: a sync sample
    // is its own nearest sync sample either way.
    for (std::uint32_t n = 0; n <= 11; ++n) {
      std::uint32_t next = 0, previous = 0;
      for (std::uint32_t s : c.syncs) {
        if (s >= std::max(n, 1u) && next == 0) next = s;
        if (n != 0 && s <= n) previous = s;
      }
      if (n > 10) next = 0;
      EXPECT_EQ(table.NextSync(n), next) << n;
      EXPECT_EQ(table.PreviousSync(n), previous) << n;
      EXPECT_EQ(table.IsSync(n), std::find(c.syncs.begin(), c.syncs.end(), n) != c.syncs.end()) << n;
    }
  }
}

// Display offsets that are all zero for the samples there are (a table
// some writers add to every track) say nothing: the media shows in decode
// order, and what depends on reordering (copying up to the next sync
// sample, searching by display time) must not take it for reordered.
TEST(SampleTable, DisplayOffsetsThatAreAllZeroAreNone) {
  struct Case {
    const char* what;
    std::vector<SampleTable::OffsetRun> runs;
    bool reordered;
  };
  const Case cases[] = {
      {"no table", {}, false},
      {"zeros for every sample", {{10, 0}}, false},
      {"zeros in several runs", {{4, 0}, {6, 0}}, false},
      {"zeros for fewer samples", {{5, 0}}, false},
      {"an offset only past the last sample", {{10, 0}, {5, 3}}, false},
      {"one offset", {{9, 0}, {1, 1}}, true},
      {"a negative offset", {{1, -2}, {9, 0}}, true},
  };
  for (const auto& c : cases) {
    SampleTable::Tables t = TenSamplesInOneChunk(4);
    t.displayOffsets = c.runs;
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(t, 1, 0, table), err::kNone) << c.what;
    EXPECT_EQ(table.HasDisplayOffsets(), c.reordered) << c.what;
    if (!c.reordered) {
      for (std::uint32_t n = 1; n <= 10; ++n) EXPECT_EQ(table.DisplayTimeOf(n), table.DecodeTimeOf(n)) << c.what;
    }
  }
}

// Finding a sample by time across run boundaries, against the plain
// reading of the runs: the sample whose decode interval holds the time.
// Runs of zero duration (what a negative stored duration reads as) hold no
// time at all, so a time at their start belongs to the next run that
// lasts.
TEST(SampleTable, TimesAtRunBoundariesFindTheSampleThatHoldsThem) {
  const std::vector<std::vector<SampleTable::TimeRun>> runLists = {
      {{3, 10}, {2, 7}, {4, 1}},
      {{1, 5}, {1, 6}, {1, 7}, {1, 8}},
      {{2, 10}, {3, 0}, {2, 10}},
      {{2, 0}, {3, 4}},
      {{3, 4}, {2, 0}},
      {{1, 0x7FFFFFFF}, {2, 1}},
  };
  for (const auto& runs : runLists) {
    SampleTable::Tables t;
    for (const auto& run : runs) t.sampleCount += run.count;
    t.constantSize = 1;
    t.times = runs;
    t.chunks = {{1, t.sampleCount, 1}};
    t.chunkOffsets = {0};
    const Expanded e = Expand(t);
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(t, 1, 0, table), err::kNone);
    std::set<std::int64_t> probes = {-1, table.TotalDuration(), table.TotalDuration() + 1};
    for (std::uint32_t i = 0; i < t.sampleCount; ++i) {
      for (std::int64_t d : {-1, 0, 1}) probes.insert(e.time[i] + d);
      probes.insert(e.time[i] + e.duration[i] - 1);
    }
    for (std::int64_t time : probes) {
      std::uint32_t holder = 0;
      for (std::uint32_t i = 0; i < t.sampleCount; ++i) {
        if (e.time[i] <= time && time < e.time[i] + e.duration[i]) holder = i + 1;
      }
      EXPECT_EQ(table.SampleNumberAtTime(time), holder) << "run list starting " << runs[0].count << "x"
                                                        << runs[0].duration << ", time " << time;
      SampleEntry sample;
      EXPECT_EQ(table.SampleAtTime(time, sample), holder != 0);
      if (holder != 0) {
        EXPECT_EQ(sample.number, holder);
        EXPECT_EQ(sample.decodeTime, e.time[holder - 1]);
        EXPECT_EQ(sample.duration, e.duration[holder - 1]);
      }
    }
  }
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

TEST(SampleTable, DataPastTheEndOfTheFileEndsTheTableAtTheLastWholeSample) {
  // Eight samples of 10 bytes in two chunks of four, at 0..40 and 40..80
  // unless the case places them elsewhere. The table keeps every sample up
  // to the last one whose bytes are all in the file; one before it that is
  // not (its chunk lies past the end) stays, to fail when it is read.
  struct Case {
    std::uint64_t limit;
    std::uint32_t kept;
    std::uint64_t firstChunkAt = 0;
    std::uint64_t secondChunkAt = 40;
  };
  const Case cases[] = {
      {65, 6},  // inside sample 7
      {60, 6},  // exactly after sample 6, inside the second chunk
      {61, 6},
      {59, 5},
      {40, 4},  // exactly at the chunk boundary
      {80, 8},  // exactly the data: nothing is lost
      {79, 7},
      {10, 1},  // exactly the first sample
      {9, 0},
      {80, 8, 40, 0},  // chunks stored in reverse: the first ends exactly at the end of the file
      {79, 8, 40, 0},  // sample 4 runs past the end; 5 to 8 are whole
      {39, 7, 40, 0},  // the first chunk wholly outside, the last sample cut
      {65, 6, 1000, 40},  // the first chunk wholly outside
      {1000, 4, 0, 1000},  // the second chunk wholly outside: the file ends with the first
  };
  for (bool constant : {true, false}) {
    for (const auto& c : cases) {
      SampleTable::Tables t;
      t.sampleCount = 8;
      if (constant) {
        t.constantSize = 10;
      } else {
        t.sizes = std::vector<std::uint32_t>(8, 10);
      }
      t.times = {{8, 1}};
      t.chunks = {{1, 4, 1}};
      t.chunkOffsets = {c.firstChunkAt, c.secondChunkAt};
      SampleTable table;
      ASSERT_EQ(SampleTable::Build(t, 1, c.limit, table), err::kNone);
      EXPECT_EQ(table.SampleCount(), c.kept) << (constant ? "constant" : "listed") << " sizes, limit " << c.limit
                                             << ", chunks at " << c.firstChunkAt << " and " << c.secondChunkAt;
      EXPECT_EQ(table.TotalDuration(), c.kept) << c.limit;
      EXPECT_EQ(table.DataCut(), c.kept < 8) << c.limit;
      if (c.kept > 0) {
        SampleEntry last;
        ASSERT_TRUE(table.SampleAt(c.kept, last));
        EXPECT_LE(last.offset + last.size, c.limit);
      }
    }
  }
}

// A size no file can hold in the middle of a chunk moves every later
// sample of that chunk past the end too; samples of later chunks are whole
// and stay, so only the samples whose bytes cannot be there fail.
TEST(SampleTable, ASampleSizePastTheFileLosesOnlyTheSamplesItMoves) {
  struct Case {
    const char* what;
    std::uint32_t damaged;  // 1-based; 0: none
    std::uint32_t size;
    std::uint32_t kept;
    bool cut;
  };
  const Case cases[] = {
      {"none", 0, 10, 8, false},
      {"first sample", 1, 0xFFFFFFF0u, 8, false},
      {"last of the first chunk", 4, 0x7FFFFFFFu, 8, false},
      {"second of the last chunk", 6, 0xFFFFFFFFu, 5, true},
      {"last sample", 8, 11, 7, true},
      {"one byte too many in the first chunk", 2, 11, 8, false},
  };
  for (const Case& c : cases) {
    SampleTable::Tables t;
    t.sampleCount = 8;
    t.sizes = std::vector<std::uint32_t>(8, 10);
    if (c.damaged != 0) t.sizes[c.damaged - 1] = c.size;
    t.times = {{8, 1}};
    t.chunks = {{1, 4, 1}};
    t.chunkOffsets = {0, 100};  // a gap after the first chunk, the file 140 bytes
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(t, 1, 140, table), err::kNone) << c.what;
    EXPECT_EQ(table.SampleCount(), c.kept) << c.what;
    EXPECT_EQ(table.DataCut(), c.cut) << c.what;
  }
}

// Pictures shown out of decode order: a cut that keeps a picture shown
// after pictures it lost would show the one before the gap again in their
// place, and never the kept one. The table ends where the samples kept are
// the first ones shown, and its display end is where they stop.
TEST(SampleTable, ACutEndsWhereTheKeptPicturesAreTheFirstShown) {
  // Decode order I0 P3 B1 B2 P6 B4 B5 P9 B7 B8, one unit each, shown at
  // decode time + offset (the first shown at 1).
  const std::vector<std::int32_t> shown = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8};
  struct Case {
    std::uint32_t whole;  // samples whose bytes are in the file
    std::uint32_t kept;
  };
  const Case cases[] = {{10, 10}, {9, 7}, {8, 7}, {7, 7}, {6, 4}, {5, 4}, {4, 4}, {3, 1}, {2, 1}, {1, 1}};
  for (const Case& c : cases) {
    SampleTable::Tables t;
    t.sampleCount = 10;
    t.constantSize = 10;
    t.times = {{10, 1}};
    for (std::uint32_t n = 0; n < 10; ++n) {
      t.displayOffsets.push_back({1, shown[n] + 1 - static_cast<std::int32_t>(n)});
    }
    t.chunks = {{1, 1, 1}};
    for (std::uint32_t n = 0; n < 10; ++n) t.chunkOffsets.push_back(n * 10);
    SampleTable table;
    ASSERT_EQ(SampleTable::Build(t, 1, c.whole * 10, table), err::kNone);
    EXPECT_EQ(table.SampleCount(), c.kept) << c.whole << " whole";
    EXPECT_EQ(table.DataCut(), c.kept < 10) << c.whole << " whole";
    if (c.kept < 10) {
      EXPECT_EQ(table.DisplayEnd(), std::int64_t{c.kept} + 1) << c.whole << " whole";
    }
    std::set<std::int64_t> times;
    for (std::uint32_t n = 1; n <= table.SampleCount(); ++n) times.insert(table.DisplayTimeOf(n));
    EXPECT_EQ(times.size(), table.SampleCount());
    if (!times.empty()) {
      EXPECT_EQ(*times.begin(), 1);
      EXPECT_EQ(*times.rbegin(), static_cast<std::int64_t>(table.SampleCount()));
    }
  }
}

}  // namespace
}  // namespace media
