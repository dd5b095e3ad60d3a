// Random access in a long GOP, and what opening a long file costs, through
// the plug-in as a host drives it. Two H.264 1280x720 movies made with the
// ffmpeg command at run time (2000 frames and 100 frames, a sync sample
// every 250, B-frames):
//
// - 200 frames of the long movie in a random order against the same 200 in
//   ascending order, every one drawn as "bgra"; each frame of the random
//   walk must hash as the same frame of the ascending one. A random request
//   restarts the decoder at the sync sample before it, so its limit is the
//   decode of the frames from there: the frames an average request decodes
//   times ffmpeg's own time per frame decoding the whole file (`ffmpeg -i F
//   -f null -`, timed in the same run). Goal: the random frames take at
//   most 1.25 times that limit.
// - Open, describe and draw the first frame of the long movie against the
//   short one, alternating: no pass over the whole file belongs in an open,
//   so the ratio should be near 1 (goal <= 1.25).
//
//     random_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/frames/BenchSupport.h"
#include "host/tool/FrameOutput.h"
#include "plugin/hostsdk/FourCC.h"

namespace {

constexpr int kLongFrames = 2000;
constexpr int kShortFrames = 100;
constexpr int kGop = 250;
constexpr int kRequests = 200;
constexpr double kRandomGoal = 1.25;
constexpr double kOpenGoal = 1.25;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Encode(int frames) {
  return "-f lavfi -i testsrc2=size=1280x720:rate=25 -frames:v " + std::to_string(frames) +
         " -c:v libx264 -preset veryfast -pix_fmt yuv420p -bf 3 -g " + std::to_string(kGop) +
         " -keyint_min " + std::to_string(kGop) + " -sc_threshold 0";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace reelwick;
  constexpr const char* kProgram = "random_bench";
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  framebench::ScratchFolder scratch;
  const std::string longMovie = (scratch.path / "h264_2000.mov").string();
  const std::string shortMovie = (scratch.path / "h264_100.mov").string();
  if (scratch.path.empty() || !framebench::MakeWithFfmpeg(Encode(kLongFrames), longMovie) ||
      !framebench::MakeWithFfmpeg(Encode(kShortFrames), shortMovie)) {
    std::cerr << kProgram << ": ffmpeg could not make the movies\n";
    return 1;
  }
  refhost::HostSession session;
  if (!framebench::StartHost(session, scratch, kProgram)) return 1;
  const std::uint32_t format = HostFourCC("bgra");

  std::vector<std::int64_t> chosen(kLongFrames);
  std::iota(chosen.begin(), chosen.end(), std::int64_t{0});
  std::mt19937_64 random(2026);
  std::shuffle(chosen.begin(), chosen.end(), random);
  chosen.resize(kRequests);
  std::vector<std::int64_t> ascending = chosen;
  std::sort(ascending.begin(), ascending.end());
  // What a request decodes: its frame and those before it back to the sync
  // sample, in display order (B-frames only move the count by a few).
  double decodedPerRequest = 0;
  for (const std::int64_t index : chosen) decodedPerRequest += static_cast<double>(index % kGop + 1);
  decodedPerRequest /= kRequests;

  std::vector<double> randomTimes, ascendingTimes, walkTimes, peerTimes;
  tool::PictureRows rows;
  std::size_t mismatches = 0;
  for (int round = 0; round < rounds; ++round) {
    // A fresh open each round, so no round starts where the last one left
    // the decoder.
    std::map<std::int64_t, std::string> hashes;
    for (const auto* order : {&chosen, &ascending}) {
      const framebench::DescribedMovie movie(session, longMovie, kProgram);
      if (movie.frames != kLongFrames) return 1;
      const auto start = Clock::now();
      for (const std::int64_t index : *order) {
        std::int32_t result = 0;
        const auto frame = framebench::TakeFrame(session, movie, index, format, result);
        if (!frame) {
          std::cerr << kProgram << ": frame " << index << " failed (code " << result << ")\n";
          return 1;
        }
        tool::RowsOf(*frame, rows);
        std::string hash = tool::Md5Hex(rows);
        const auto [at, added] = hashes.try_emplace(index, hash);
        if (!added && at->second != hash) ++mismatches;
      }
      (order == &chosen ? randomTimes : ascendingTimes).push_back(Since(start) / kRequests);
    }
    // The limit's time per frame: every frame of the file in order.
    const framebench::DescribedMovie movie(session, longMovie, kProgram);
    const auto start = Clock::now();
    for (std::int64_t index = 0; index < movie.frames; ++index) {
      std::int32_t result = 0;
      if (!framebench::TakeFrame(session, movie, index, format, result)) return 1;
    }
    walkTimes.push_back(Since(start) / static_cast<double>(movie.frames));
    const auto peerStart = Clock::now();
    if (std::system(("ffmpeg -v error -nostdin -i '" + longMovie + "' -f null -").c_str()) != 0) return 1;
    peerTimes.push_back(Since(peerStart) / kLongFrames);
  }

  // Opening: the long movie and the short one alternately, each up to its
  // first drawn frame.
  std::vector<double> longOpens, shortOpens;
  for (int i = 0; i < 5 * rounds; ++i) {
    for (const auto* path : {&longMovie, &shortMovie}) {
      const auto start = Clock::now();
      const framebench::DescribedMovie movie(session, *path, kProgram);
      std::int32_t result = 0;
      if (movie.frames == 0 || !framebench::TakeFrame(session, movie, 0, format, result)) return 1;
      (path == &longMovie ? longOpens : shortOpens).push_back(Since(start));
    }
  }

  const double perRandom = framebench::Median(randomTimes);
  const double perAscending = framebench::Median(ascendingTimes);
  const double perWalked = framebench::Median(walkTimes);
  const double perDecoded = framebench::Median(peerTimes);
  const double limit = decodedPerRequest * perDecoded;
  const double randomRatio = perRandom / limit;
  const double openRatio = framebench::Median(longOpens) / framebench::Median(shortOpens);
  std::printf("H.264 1280x720, GOP %d, B-frames; %d of %d frames as bgra, median of %d rounds\n", kGop, kRequests,
              kLongFrames, rounds);
  std::printf("random order: %.1f ms a frame   ascending order: %.1f ms a frame   (random / ascending %.2f)\n",
              perRandom * 1e3, perAscending * 1e3, perRandom / perAscending);
  std::printf("every frame in order: %.2f ms a frame; ffmpeg's decode alone: %.2f ms a frame\n", perWalked * 1e3,
              perDecoded * 1e3);
  std::printf("a random request decodes %.0f frames on average: limit %.1f ms\n", decodedPerRequest, limit * 1e3);
  std::printf("random / limit: %.2f   goal <= %.2f: %s\n", randomRatio, kRandomGoal,
              randomRatio <= kRandomGoal ? "met" : "MISSED");
  std::printf("random frames that hash as the ascending walk's: %s\n",
              mismatches == 0 ? "all" : (std::to_string(mismatches) + " DIFFER").c_str());
  std::printf("open + describe + first frame: %d frames %.1f ms, %d frames %.1f ms   ratio %.2f   goal <= %.2f: %s\n",
              kLongFrames, framebench::Median(longOpens) * 1e3, kShortFrames, framebench::Median(shortOpens) * 1e3,
              openRatio, kOpenGoal, openRatio <= kOpenGoal ? "met" : "MISSED");
  return 0;
}
