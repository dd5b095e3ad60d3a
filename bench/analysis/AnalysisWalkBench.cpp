// The cost per sample of the report's walk over the video samples (the
// frame-duration summary) and of the sample table, on movies of 100,000
// and 1,000,000 samples, measured in one run. Read the "ratio" counters: a
// walk linear in the sample count keeps them near 1; one that searched the
// table from its start for every sample would make them about 10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "plugin/analysis/FrameDurations.h"
#include "plugin/analysis/SampleTable.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "tests/analysis/SyntheticMovie.h"

namespace {

using reelwick::analysistest::BuildSyntheticMovie;
using reelwick::analysistest::ScratchPath;
using reelwick::analysistest::TrackPlan;

// 29.97 material in a time scale of 600: every fifth sample 19 units rather
// than 20, as such movies are stored.
std::unique_ptr<media::Movie> MakeMovie(std::uint32_t count) {
  TrackPlan video = reelwick::analysistest::VideoTrack(600, {});
  video.samples.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) video.samples.push_back({i % 5 == 4 ? 19u : 20u});
  return BuildSyntheticMovie(ScratchPath("walk-" + std::to_string(count) + ".bin"), 600, {video});
}

template <typename Walk>
double NanosecondsPerSample(std::uint32_t count, Walk walk) {
  const auto start = std::chrono::steady_clock::now();
  walk();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

double SummaryCost(media::Movie* movie, std::uint32_t count) {
  return NanosecondsPerSample(count, [&] {
    const auto counted = reelwick::CountFrameDurations(movie);
    if (counted.size() != 1 || static_cast<std::uint32_t>(counted[0].count) != count) std::abort();
  });
}

double TableCost(media::Movie* movie, std::uint32_t count) {
  reelwick::Reelwick object;
  object.movie = movie;
  object.frameDuration = 20;
  std::vector<reelwick::host::SampleTableEntry> entries(count);
  reelwick::host::SampleTableRecord record{};
  record.object = &object;
  record.entries = entries.data();
  return NanosecondsPerSample(count, [&] {
    if (reelwick::SelGetSampleTable(&object, nullptr, &record) != 0 ||
        record.byteCount != static_cast<std::int32_t>(count * 8)) {
      std::abort();
    }
  });
}

void AnalysisWalk(benchmark::State& state) {
  static const std::unique_ptr<media::Movie> small = MakeMovie(100'000);
  static const std::unique_ptr<media::Movie> large = MakeMovie(1'000'000);
  double summarySmall = 0, summaryLarge = 0, tableSmall = 0, tableLarge = 0;
  for (auto _ : state) {
    summarySmall = SummaryCost(small.get(), 100'000);
    summaryLarge = SummaryCost(large.get(), 1'000'000);
    tableSmall = TableCost(small.get(), 100'000);
    tableLarge = TableCost(large.get(), 1'000'000);
  }
  state.counters["summary_ns_per_sample_100k"] = summarySmall;
  state.counters["summary_ns_per_sample_1M"] = summaryLarge;
  state.counters["summary_ratio"] = summaryLarge / summarySmall;
  state.counters["table_ns_per_sample_100k"] = tableSmall;
  state.counters["table_ns_per_sample_1M"] = tableLarge;
  state.counters["table_ratio"] = tableLarge / tableSmall;
}
BENCHMARK(AnalysisWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
