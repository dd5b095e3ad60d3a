// Stored DV frames through the plug-in against the least a host could do to
// get the same bytes: pread of each sample and a memcpy of it into a buffer
// of the frame's size. Both walk the same 600-frame DV NTSC movie, made
// with the ffmpeg command at run time, in alternating passes; the figure is
// the ratio of the plug-in's frames per second to the copy's (goal >= 0.9).
//
//     passthrough_bench [passes]
//
// The module is loaded as the tool loads it (beside the program, or
// REELWICK_PLUGIN). Every frame the plug-in hands over is first checked to
// hold exactly the sample's bytes, so the rate is that of real frames.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/frames/BenchSupport.h"
#include "media/movie/DataFile.h"
#include "media/movie/MovieReader.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/Suites.h"

namespace {

constexpr int kFrames = 600;
constexpr double kGoal = 0.9;
using Clock = std::chrono::steady_clock;

struct Sample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// The video samples' places in the file, from the engine's own table.
bool ReadSampleTable(const std::string& path, std::vector<Sample>& out) {
  std::shared_ptr<media::DataFile> file;
  if (media::DataFile::Open(path, file) != media::err::kNone) return false;
  std::unique_ptr<media::Movie> movie;
  if (media::ReadMovieFile(file, 0, movie) != media::err::kNone) return false;
  for (const auto& track : movie->tracks) {
    if (track->media.handlerType != reelwick::QTFourCC("vide")) continue;
    const media::SampleTable& table = track->media.samples;
    for (std::uint32_t n = 1; n <= table.SampleCount(); ++n) {
      media::SampleEntry entry;
      if (!table.SampleAt(n, entry)) return false;
      out.push_back({entry.offset, entry.size});
    }
    return !out.empty();
  }
  return false;
}

double Rate(std::size_t frames, Clock::time_point start) {
  return static_cast<double>(frames) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace reelwick;
  using framebench::Median;
  constexpr const char* kProgram = "passthrough_bench";
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  framebench::ScratchFolder scratch;
  const std::string movie = (scratch.path / "dv_ntsc_600.mov").string();
  if (scratch.path.empty() ||
      !framebench::MakeWithFfmpeg("-f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v " +
                                      std::to_string(kFrames) + " -c:v dvvideo -pix_fmt yuv411p",
                                  movie)) {
    std::cerr << kProgram << ": ffmpeg could not make the movie\n";
    return 1;
  }
  std::vector<Sample> samples;
  if (!ReadSampleTable(movie, samples)) {
    std::cerr << kProgram << ": the engine found no video samples\n";
    return 1;
  }
  refhost::HostSession session;
  if (!framebench::StartHost(session, scratch, kProgram)) return 1;
  const framebench::DescribedMovie described(session, movie, kProgram);
  if (described.frames != static_cast<std::int64_t>(samples.size())) {
    std::cerr << kProgram << ": " << described.frames << " frames described, " << samples.size() << " samples\n";
    return 1;
  }
  const std::uint32_t format = HostFourCC("dvn2");
  refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
  const int fd = open(movie.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::uint32_t largest = 0;
  for (const Sample& s : samples) largest = std::max(largest, s.size);
  std::vector<std::uint8_t> read(largest);
  std::vector<std::uint8_t> frame(largest);

  // Each frame the plug-in stores must be the sample itself; this pass also
  // brings the file into the page cache for both sides.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int32_t result = 0;
    const auto stored = framebench::TakeFrame(session, described, static_cast<std::int64_t>(i), format, result);
    const Sample& s = samples[i];
    if (!stored || stored->Size() != static_cast<std::int32_t>(s.size) ||
        pread(fd, read.data(), s.size, static_cast<off_t>(s.offset)) != static_cast<ssize_t>(s.size) ||
        std::memcmp(stored->Data(), read.data(), s.size) != 0) {
      std::cerr << kProgram << ": frame " << i << " is not its stored sample (code " << result << ")\n";
      return 1;
    }
  }

  // The host's own share of each frame: making a frame buffer of the
  // format (which the reference host zero-fills) and releasing it.
  const std::int32_t width = described.file->Info().width;
  const std::int32_t height = described.file->Info().height;
  std::vector<double> ours, copies, hostFrames;
  for (int pass = 0; pass < passes; ++pass) {
    auto start = Clock::now();
    for (std::size_t i = 0; i < samples.size(); ++i) {
      std::int32_t result = 0;
      framebench::TakeFrame(session, described, static_cast<std::int64_t>(i), format, result);
    }
    ours.push_back(Rate(samples.size(), start));

    start = Clock::now();
    for (const Sample& s : samples) {
      if (pread(fd, read.data(), s.size, static_cast<off_t>(s.offset)) != static_cast<ssize_t>(s.size)) return 1;
      std::memcpy(frame.data(), read.data(), s.size);
      // Keeps the copy from being left out as a store nobody reads.
      asm volatile("" : : "r"(frame.data()) : "memory");
    }
    copies.push_back(Rate(samples.size(), start));

    start = Clock::now();
    for (std::size_t i = 0; i < samples.size(); ++i) {
      host::VPixHandle handle = nullptr;
      buffers.CreateFrame(&handle, host::kVPixAccessWrite, format, width, height, 1, 1);
      buffers.Release(handle);
    }
    hostFrames.push_back(Rate(samples.size(), start));
  }
  close(fd);
  const double a = Median(ours);
  const double b = Median(copies);
  const double ratio = a / b;
  const double host = Median(hostFrames);
  // Per-frame times: the plug-in's own is what is left once the host's
  // buffer is taken out.
  const double ownRatio = (1.0 / b) / (1.0 / a - 1.0 / host);
  std::printf("stored 'dvn2' frames of a %zu-frame DV NTSC movie, median of %d alternating passes\n", samples.size(),
              passes);
  std::printf("plug-in: %.0f frames/s   pread + memcpy: %.0f frames/s   ratio %.2f   goal >= %.1f: %s\n", a, b,
              ratio, kGoal, ratio >= kGoal ? "met" : "MISSED");
  std::printf("of which the host making and releasing each frame buffer: %.2f us a frame; the plug-in's own work "
              "against pread + memcpy: ratio %.2f\n",
              1e6 / host, ownRatio);
  return 0;
}
