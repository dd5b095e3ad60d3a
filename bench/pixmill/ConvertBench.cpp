// The renderer's conversions on one full HD frame, each timed beside a
// memcpy of the bytes it writes, alternately, best of several rounds.
// Read the "speed_vs_memcpy" counter: memcpy's time over the conversion's,
// so 1 is memory speed. The frame path's 8-bit reversal (the world's ARGB
// into a bottom-up BGRA frame) aims at 0.5 or better.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/pixmill/Pixmill.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Conversion {
  const char* name;
  std::int32_t from, to;
  int fromPixelBytes, toPixelBytes;
  bool rgb;  // PX_ConvertRGB_444_8uToBGRA_4444_8u instead of PX_Convert
};

constexpr Conversion kConversions[] = {
    {"world ARGB8 to bottom-up BGRA8", kPX_BGRA_4444_8u, kPX_ARGB_4444_8u, 4, 4, false},
    {"world ARGB16 to bottom-up BGRA16", kPX_ARGB_4444_16u, kPX_BGRA_4444_16u, 8, 8, false},
    {"ARGB8 to BGRA16", kPX_ARGB_4444_8u, kPX_BGRA_4444_16u, 4, 8, false},
    {"BGRA16 to BGRA8", kPX_BGRA_4444_16u, kPX_BGRA_4444_8u, 8, 4, false},
    {"RGB8 to BGRA8", 0, 0, 3, 4, true},
    {"v210 copy", kPX_V210_422_10u_709, kPX_V210_422_10u_709, 0, 0, false},
};

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Convert(benchmark::State& state) {
  const Conversion& c = kConversions[state.range(0)];
  state.SetLabel(c.name);
  const bool v210 = c.fromPixelBytes == 0;
  const std::int32_t sourceRowBytes = v210 ? (kWidth + 47) / 48 * 128 : kWidth * c.fromPixelBytes;
  const std::int32_t destinationRowBytes = v210 ? sourceRowBytes : kWidth * c.toPixelBytes;
  const std::size_t written = static_cast<std::size_t>(destinationRowBytes) * kHeight;
  std::vector<std::uint8_t> source(std::max(written, static_cast<std::size_t>(sourceRowBytes) * kHeight));
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 131 + 7);
  std::vector<std::uint8_t> destination(written);
  // The host's frames are bottom-up: write from the last row backwards.
  std::uint8_t* top = destination.data() + static_cast<std::size_t>(destinationRowBytes) * (kHeight - 1);

  const auto convert = [&] {
    if (c.rgb) {
      PX_ConvertRGB_444_8uToBGRA_4444_8u(source.data(), sourceRowBytes, top, -destinationRowBytes, kWidth, kHeight);
    } else {
      PX_Convert(source.data(), sourceRowBytes, c.from, top, -destinationRowBytes, c.to, kWidth, kHeight, 1);
    }
    benchmark::ClobberMemory();
  };
  const auto copy = [&] {
    std::memcpy(destination.data(), source.data(), written);
    benchmark::ClobberMemory();
  };
  double bestConvert = 1e30, bestCopy = 1e30;
  for (auto _ : state) {
    for (int round = 0; round < 10; ++round) {
      bestCopy = std::min(bestCopy, Milliseconds(copy));
      bestConvert = std::min(bestConvert, Milliseconds(convert));
    }
  }
  state.counters["memcpy_ms"] = bestCopy;
  state.counters["convert_ms"] = bestConvert;
  state.counters["speed_vs_memcpy"] = bestCopy / bestConvert;
}
BENCHMARK(Convert)->DenseRange(0, static_cast<int>(std::size(kConversions)) - 1)->Iterations(3)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
