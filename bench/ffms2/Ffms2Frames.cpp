// The peer of `reelwick frames --format bgra --order random`: FFMS2's
// indexed access to the same frames in the same order. FFMS2 first indexes
// the whole file (every packet read once), then seeks through its index;
// the two times are reported apart, since a host that keeps the index pays
// for it once per file.
//
//     ffms2_frames FILE [--seed S] [--compare OURS.raw]
//
// The order is the tool's: every frame number once, shuffled by
// std::shuffle with std::mt19937_64 seeded with S (default 1), so with the
// same standard library both sides ask for the same frames in the same
// order. With --compare, OURS.raw holds the tool's frames in that order
// (`reelwick frames FILE --format bgra --order random --seed S --raw
// OURS.raw`: top-down rows of width * 4 bytes); each is checked against
// FFMS2's frame of the same number and the lowest PSNR is printed, so a
// fast answer of the wrong frames shows as a low figure. Prints one line:
//
//     frames N index_s I access_s A [min_psnr_db P]
//
// Exit 0 on success, 1 when the file cannot be indexed or decoded, 2 on a
// bad command line.
#include <ffms.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int Fail(const std::string& what, const FFMS_ErrorInfo& error) {
  std::fprintf(stderr, "ffms2_frames: %s: %s\n", what.c_str(), error.Buffer);
  return 1;
}

// PSNR over every byte but alpha of two BGRA pictures of the same size;
// infinity when they are equal.
double Psnr(const std::uint8_t* ours, const std::uint8_t* theirs, int theirStride, int width, int height) {
  double squares = 0.0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* a = ours + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    const std::uint8_t* b = theirs + static_cast<std::ptrdiff_t>(y) * theirStride;
    for (int x = 0; x < width * 4; ++x) {
      if ((x & 3) == 3) continue;
      const double d = static_cast<double>(a[x]) - static_cast<double>(b[x]);
      squares += d * d;
    }
  }
  if (squares == 0.0) return std::numeric_limits<double>::infinity();
  const double mean = squares / (static_cast<double>(width) * height * 3);
  return 10.0 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, compare;
  std::uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--compare" && i + 1 < argc) {
      compare = argv[++i];
    } else if (file.empty() && arg.rfind("--", 0) != 0) {
      file = arg;
    } else {
      std::fprintf(stderr, "usage: ffms2_frames FILE [--seed S] [--compare OURS.raw]\n");
      return 2;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: ffms2_frames FILE [--seed S] [--compare OURS.raw]\n");
    return 2;
  }

  FFMS_Init(0, 0);
  FFMS_SetLogLevel(FFMS_LOG_QUIET);
  char message[1024] = {};
  FFMS_ErrorInfo error{FFMS_ERROR_SUCCESS, FFMS_ERROR_SUCCESS, sizeof message, message};

  const Clock::time_point indexStart = Clock::now();
  FFMS_Indexer* indexer = FFMS_CreateIndexer(file.c_str(), &error);
  if (indexer == nullptr) return Fail("opening " + file, error);
  FFMS_Index* index = FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &error);  // frees the indexer
  if (index == nullptr) return Fail("indexing " + file, error);
  const int track = FFMS_GetFirstTrackOfType(index, FFMS_TYPE_VIDEO, &error);
  if (track < 0) return Fail("finding the video track of " + file, error);
  const double indexSeconds = Since(indexStart);

  // Opening the source, setting the output format and every frame request
  // count as access: they are what a host does with an index it kept.
  const Clock::time_point accessStart = Clock::now();
  // As many decoding threads as the plug-in gives its decoder (the machine's
  // processors, at most 8).
  const int threads = static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
  FFMS_VideoSource* source =
      FFMS_CreateVideoSource(file.c_str(), track, index, threads, FFMS_SEEK_NORMAL, &error);
  if (source == nullptr) return Fail("opening the video of " + file, error);
  const FFMS_VideoProperties* properties = FFMS_GetVideoProperties(source);
  const FFMS_Frame* first = FFMS_GetFrame(source, 0, &error);
  if (first == nullptr) return Fail("decoding frame 0", error);
  const int width = first->EncodedWidth;
  const int height = first->EncodedHeight;
  const int formats[] = {AV_PIX_FMT_BGRA, -1};
  if (FFMS_SetOutputFormatV2(source, formats, width, height, FFMS_RESIZER_POINT, &error) != 0) {
    return Fail("asking for BGRA", error);
  }
  std::vector<std::int64_t> order(static_cast<std::size_t>(properties->NumFrames));
  std::iota(order.begin(), order.end(), std::int64_t{0});
  std::mt19937_64 random(seed);
  std::shuffle(order.begin(), order.end(), random);
  for (const std::int64_t n : order) {
    const FFMS_Frame* frame = FFMS_GetFrame(source, static_cast<int>(n), &error);
    if (frame == nullptr) return Fail("decoding frame " + std::to_string(n), error);
  }
  const double accessSeconds = Since(accessStart);
  std::printf("frames %zu index_s %.6f access_s %.6f", order.size(), indexSeconds, accessSeconds);

  int status = 0;
  if (!compare.empty()) {
    // Untimed: each of our frames against FFMS2's frame of that number.
    std::ifstream ours(compare, std::ios::binary);
    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> picture(frameBytes);
    double lowest = std::numeric_limits<double>::infinity();
    for (const std::int64_t n : order) {
      if (!ours.read(reinterpret_cast<char*>(picture.data()), static_cast<std::streamsize>(frameBytes))) {
        std::fprintf(stderr, "ffms2_frames: %s ends before frame %lld\n", compare.c_str(),
                     static_cast<long long>(n));
        status = 1;
        break;
      }
      const FFMS_Frame* frame = FFMS_GetFrame(source, static_cast<int>(n), &error);
      if (frame == nullptr) return Fail("decoding frame " + std::to_string(n), error);
      lowest = std::min(lowest, Psnr(picture.data(), frame->Data[0], frame->Linesize[0], width, height));
    }
    if (status == 0 && ours.peek() != std::char_traits<char>::eof()) {
      std::fprintf(stderr, "ffms2_frames: %s holds more frames than the file\n", compare.c_str());
      status = 1;
    }
    std::printf(" min_psnr_db %.2f", lowest);
  }
  std::printf("\n");
  FFMS_DestroyVideoSource(source);
  FFMS_DestroyIndex(index);
  FFMS_Deinit();
  return status;
}
