// The cost per sample of the frame table scan on movies of 100,000 and of
// 1,000,000 one-byte samples, measured in one run. Read the "ratio"
// counter: a scan linear in the sample count keeps it near 1; a search that
// restarted from the first sample for every frame would make it about 10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "plugin/async/FrameTable.h"

namespace {

// A movie of `count` samples of one byte each, one a frame, over a file of
// that many bytes.
std::unique_ptr<media::Movie> MakeMovie(std::uint32_t count) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("describe-bench-" + std::to_string(count) + ".bin")).string();
  std::ofstream(path, std::ios::binary) << std::string(count, '\0');
  std::vector<std::uint8_t> description(86, 0);
  description[3] = 86;
  description[4] = 'd';
  description[5] = 'v';
  description[6] = 'c';
  description[7] = ' ';
  description[15] = 1;  // data reference 1, the file itself
  description[32] = 720 >> 8;
  description[33] = 720 & 0xFF;
  description[34] = 480 >> 8;
  description[35] = 480 & 0xFF;
  media::TrackSource video;
  video.mediaType = media::FourCC("vide");
  video.timeScale = 2997;
  video.description = description;
  video.uniformCount = count;
  video.uniformOffset = 0;
  video.uniformSize = 1;
  video.uniformDuration = 100;
  video.width = 720;
  video.height = 480;
  std::vector<media::TrackSource> tracks;
  tracks.push_back(std::move(video));
  std::unique_ptr<media::Movie> movie;
  if (media::BuildMovie(path, 2997, std::move(tracks), movie) != media::err::kNone) std::abort();
  // The scan reads the sample table only; the open file keeps its bytes.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return movie;
}

double NanosecondsPerSample(media::Movie* movie, std::uint32_t count) {
  reelwick::FrameTable table;
  const auto start = std::chrono::steady_clock::now();
  const bool built = reelwick::BuildFrameTable(movie, 1, 100, static_cast<std::int32_t>(count), &table, true);
  const auto end = std::chrono::steady_clock::now();
  if (!built || table.size() != count) std::abort();
  return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

void FrameTableScan(benchmark::State& state) {
  static const std::unique_ptr<media::Movie> small = MakeMovie(100'000);
  static const std::unique_ptr<media::Movie> large = MakeMovie(1'000'000);
  double smallCost = 0, largeCost = 0;
  for (auto _ : state) {
    smallCost = NanosecondsPerSample(small.get(), 100'000);
    largeCost = NanosecondsPerSample(large.get(), 1'000'000);
  }
  state.counters["ns_per_sample_100k"] = smallCost;
  state.counters["ns_per_sample_1M"] = largeCost;
  state.counters["ratio"] = largeCost / smallCost;
}
BENCHMARK(FrameTableScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
