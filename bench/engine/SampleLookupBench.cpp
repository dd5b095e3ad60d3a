// The cost of finding a sample by time and by number at the end of a table
// of a million samples against at its start. Run it and read the two
// "ratio" counters: a lookup that costs O(log n) keeps them near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "media/movie/SampleTable.h"

namespace {

constexpr std::uint32_t kSamples = 1'000'000;

// A table shaped like an hour of 29.97 video with varied frame sizes,
// variable durations in places and one chunk per 10 frames.
const media::SampleTable& Table() {
  static media::SampleTable table = [] {
    media::SampleTable::Tables t;
    t.sampleCount = kSamples;
    std::mt19937 random(1);
    std::uniform_int_distribution<std::uint32_t> size(20000, 120000);
    t.sizes.resize(kSamples);
    for (auto& s : t.sizes) s = size(random);
    for (std::uint32_t i = 0; i < kSamples; i += 1000) t.times.push_back({999, 1001}), t.times.push_back({1, 1002});
    t.chunks = {{1, 10, 1}};
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < kSamples; i += 10) {
      t.chunkOffsets.push_back(offset);
      for (std::uint32_t k = i; k < i + 10; ++k) offset += t.sizes[k];
    }
    t.hasSyncTable = true;
    for (std::uint32_t n = 1; n <= kSamples; n += 15) t.syncSamples.push_back(n);
    media::SampleTable built;
    media::SampleTable::Build(std::move(t), 1, 0, built);
    return built;
  }();
  return table;
}

// Nanoseconds per lookup of `count` lookups around `first`.
template <typename Lookup>
double TimePerLookup(std::uint32_t first, Lookup lookup) {
  constexpr int kRounds = 200000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) lookup(first + static_cast<std::uint32_t>(i % 64));
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / kRounds;
}

void LookupByNumber(benchmark::State& state) {
  const auto& table = Table();
  const std::uint32_t first = state.range(0) == 0 ? 1 : kSamples - 64;
  media::SampleEntry sample;
  std::uint32_t i = 0;
  for (auto _ : state) {
    table.SampleAt(first + (i++ % 64), sample);
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(LookupByNumber)->Arg(0)->Arg(1)->ArgNames({"at_end"});

void LookupByTime(benchmark::State& state) {
  const auto& table = Table();
  const std::int64_t first = state.range(0) == 0 ? 0 : table.TotalDuration() - 64 * 1001;
  media::SampleEntry sample;
  std::uint32_t i = 0;
  for (auto _ : state) {
    table.SampleAtTime(first + (i++ % 64) * 1001, sample);
    benchmark::DoNotOptimize(sample);
  }
}
BENCHMARK(LookupByTime)->Arg(0)->Arg(1)->ArgNames({"at_end"});

// End against start in one measurement, so the ratio does not depend on
// the machine.
void EndToStartRatio(benchmark::State& state) {
  const auto& table = Table();
  media::SampleEntry sample;
  double byNumber = 0, byTime = 0;
  // One pass first, so neither end pays for the first touch of the table.
  TimePerLookup(1, [&](std::uint32_t n) { benchmark::DoNotOptimize(table.SampleAt(n, sample)); });
  TimePerLookup(kSamples - 64, [&](std::uint32_t n) { benchmark::DoNotOptimize(table.SampleAt(n, sample)); });
  for (auto _ : state) {
    double startNumber = TimePerLookup(1, [&](std::uint32_t n) { benchmark::DoNotOptimize(table.SampleAt(n, sample)); });
    double endNumber =
        TimePerLookup(kSamples - 64, [&](std::uint32_t n) { benchmark::DoNotOptimize(table.SampleAt(n, sample)); });
    double startTime = TimePerLookup(0, [&](std::uint32_t k) {
      benchmark::DoNotOptimize(table.SampleAtTime(static_cast<std::int64_t>(k) * 1001, sample));
    });
    std::int64_t late = table.TotalDuration() - 64 * 1001;
    double endTime = TimePerLookup(0, [&](std::uint32_t k) {
      benchmark::DoNotOptimize(table.SampleAtTime(late + static_cast<std::int64_t>(k) * 1001, sample));
    });
    byNumber = endNumber / startNumber;
    byTime = endTime / startTime;
  }
  state.counters["ratio_by_number"] = byNumber;
  state.counters["ratio_by_time"] = byTime;
}
BENCHMARK(EndToStartRatio)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
