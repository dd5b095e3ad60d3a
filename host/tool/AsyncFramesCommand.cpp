// asyncframes: the frames of a file through the plug-in's asynchronous
// importer, driven as a host's playback engine drives it: host threads
// queue reads ahead of the frame they show, take finished frames from the
// host's cache, and the tool prints one framemd5-style line per frame.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "host/AsyncImporterHandle.h"
#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"
#include "host/tool/FrameOutput.h"
#include "host/tool/ToolSupport.h"
#include "plugin/hostsdk/AsyncRecords.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::tool {
namespace {

constexpr const char* kCommand = "asyncframes";
// A frame that has not arrived this long after it was asked for is lost.
constexpr auto kArrivalLimit = std::chrono::milliseconds(10000);
// How long a host thread waits before it looks in the cache again.
constexpr auto kPollPause = std::chrono::microseconds(200);

struct Options {
  HostOptions host;
  std::string file;
  std::int64_t window = 8;
  std::int64_t threads = 1;
  std::string order = "sequential";
  std::int64_t seed = 1;
  bool quiet = false;
};

// Answers 0, or the exit code after saying what is wrong.
int Parse(const CommandLine& line, Options& options) {
  options.host = line.host;
  options.file = line.file;
  options.quiet = line.Has("-q");
  std::string message;
  if (!CountOption(line, "--window", 1, 4096, "a number from 1 to 4096", options.window, message) ||
      !CountOption(line, "--threads", 1, 64, "a number from 1 to 64", options.threads, message) ||
      !CountOption(line, "--seed", 0, 999999999, "a whole number", options.seed, message)) {
    return Fail(kCommand, message, kExitUsage);
  }
  if (const std::string* order = line.Value("--order")) {
    if (*order != "sequential" && *order != "random") {
      return Fail(kCommand, "--order takes sequential or random, not \"" + *order + "\"", kExitUsage);
    }
    options.order = *order;
  }
  return 0;
}

// Why the importer refused a frame, in the words of its codes.
std::string ReadFailure(std::int32_t code) {
  if (code == 3) return "(code 3: its stored bytes are not a whole frame of the file, or not in the file)";
  if (code == 4) return "(code 4: no frame buffer could be had)";
  return DescribeCode(code);
}

// The frames as the playback engine shows them, shared by its threads.
struct Playback {
  const refhost::AsyncImporterHandle& importer;
  host::VPixFormat format;
  std::int64_t ticksPerFrame = 0;
  std::int64_t window = 0;
  std::vector<std::int64_t> order;  // frame numbers in the order they are shown

  std::atomic<std::size_t> next{0};
  std::atomic<std::int64_t> shown{0};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::string failure;
  std::vector<std::string> lines;  // per position in `order`

  void Fail(const std::string& message) {
    std::lock_guard<std::mutex> lock(failureMutex);
    if (!failed.exchange(true)) failure = message;
  }

  // Asks for the frame at a position in the order; false after a failure.
  bool Queue(std::size_t position) {
    if (position >= order.size()) return true;
    const std::int64_t frame = order[position];
    const std::int32_t code = importer.Queue(frame * ticksPerFrame);
    if (code == 0) return true;
    Fail("frame " + std::to_string(frame) + " cannot be read " + ReadFailure(code));
    return false;
  }

  // One host thread: show the next frame not yet taken, keeping the reads
  // `window` frames ahead of it.
  void Run() {
    PictureRows rows;
    for (;;) {
      if (failed.load()) return;
      const std::size_t position = next.fetch_add(1);
      if (position >= order.size()) return;
      if (!Queue(position + static_cast<std::size_t>(window))) return;
      const std::int64_t frame = order[position];
      const std::int64_t ticks = frame * ticksPerFrame;
      host::VPixHandle handle = nullptr;
      const std::int32_t code = importer.AwaitFrame(ticks, format, handle, kPollPause, kArrivalLimit);
      if (code == refhost::AsyncImporterHandle::kNotArrived) {
        Fail("frame " + std::to_string(frame) + " did not arrive in the cache");
        return;
      }
      if (code != 0) {
        Fail("frame " + std::to_string(frame) + " cannot be read " + ReadFailure(code));
        return;
      }
      refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
      const std::shared_ptr<refhost::FrameBuffer> picture = buffers.Find(handle);
      buffers.Release(handle);
      if (picture == nullptr) {
        Fail("the cache handed over no frame for frame " + std::to_string(frame));
        return;
      }
      RowsOf(*picture, rows);
      std::size_t size = 0;
      for (const auto& row : rows) size += row.size();
      std::ostringstream line;
      line << "0, " << std::setw(10) << frame << ", " << std::setw(14) << ticks << ", " << std::setw(12)
           << ticksPerFrame << ", " << std::setw(8) << size << ", " << Md5Hex(rows) << "\n";
      lines[position] = line.str();
      shown.fetch_add(1);
    }
  }
};

std::string FormatName(std::uint32_t format) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
  return text;
}

int AsyncFrames(const CommandLine& line) {
  Options options;
  if (const int bad = Parse(line, options); bad != 0) return bad;

  ApplyHostOptions(options.host);
  refhost::HostSession session;
  if (!StartPlugin(session, kCommand)) return kExitFailed;
  DescribedFile described(session, AbsolutePath(options.file));
  if (described.Object() == nullptr) {
    return FailOpen(kCommand, options.file, described.OpenResult());
  }
  const std::int32_t describedAs = described.DescribeResult();
  if (describedAs != 0 && describedAs != 18 && describedAs != 19) {
    return Fail(kCommand, "cannot describe " + options.file + " " + DescribeCode(describedAs));
  }
  const host::FileInfoRecord& info = described.Info();
  if (!info.hasPicture) return Fail(kCommand, options.file + " has no picture");
  host::PixelFormatRecord offered{};
  offered.object = described.Object();
  const bool formatOffered = session.Call(sel::SelGetIndPixelFormat, nullptr, &offered) == 0;
  if (info.frameTable == 0) {
    // Frames offered as stored but not for asynchronous reads are stored
    // where the importer does not read them: in another file, as a
    // reference movie's are, or under several descriptions.
    const std::string format = formatOffered ? FormatName(offered.pixelFormat) : "";
    const bool drawn = !formatOffered || format == "bgra" || format == "Bgra" || format == "BGra";
    return Fail(kCommand, options.file + " is not offered for asynchronous reads: " +
                              (drawn ? "its frames are drawn, not taken as they are stored"
                                     : "its stored frames cannot be read straight from the file (they lie in "
                                       "another file, as a reference movie's do, or under several sample "
                                       "descriptions); the frames command reads them where they are"));
  }
  if (!formatOffered) return Fail(kCommand, "the plug-in offers no pixel format for " + options.file);

  std::int64_t ticksPerFrame = 0;
  std::int64_t frames = 1;
  if (!info.noFrameRate) {
    if (refhost::TicksPerFrame(info.rateScale, info.frameDuration, &ticksPerFrame) != 0) {
      return Fail(kCommand, "the file's frame rate (" + std::to_string(info.rateScale) + "/" +
                                std::to_string(info.frameDuration) + ") has no host frame time");
    }
    frames = info.duration / info.frameDuration;
  }

  refhost::AsyncImporterHandle importer(session, described.Object());
  if (!importer.Made() || importer.Result() != 0) {
    return Fail(kCommand, "the asynchronous importer cannot read " + options.file + " " +
                              DescribeCode(importer.Result()));
  }

  Playback playback{importer, host::VPixFormat{info.width, info.height, offered.pixelFormat}};
  playback.ticksPerFrame = ticksPerFrame;
  playback.window = options.window;
  playback.order.resize(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)));
  std::iota(playback.order.begin(), playback.order.end(), std::int64_t{0});
  if (options.order == "random") {
    std::mt19937_64 random(static_cast<std::uint64_t>(options.seed));
    std::shuffle(playback.order.begin(), playback.order.end(), random);
  }
  playback.lines.resize(playback.order.size());

  // Frames come and go one after another, as in the frames command.
  KeepFrameMemory();
  // Playback starts with the window already asked for.
  for (std::size_t position = 0; position < playback.order.size() &&
                                 position < static_cast<std::size_t>(options.window);
       ++position) {
    if (!playback.Queue(position)) break;
  }
  std::vector<std::thread> threads;
  for (std::int64_t i = 0; i < options.threads && !playback.failed.load(); ++i) {
    threads.emplace_back(&Playback::Run, &playback);
  }
  const auto total = static_cast<std::int64_t>(playback.order.size());
  // The lines are printed once every frame has been shown.
  ProgressLine progress("frames", total, options.quiet);
  while (progress.Shown() && playback.shown.load() < total && !playback.failed.load()) {
    progress.Update(playback.shown.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (std::thread& thread : threads) thread.join();
  importer.Drain();
  progress.Clear();
  if (playback.failed.load()) return Fail(kCommand, playback.failure);

  // The header of ffmpeg's framemd5, with the host's clock as time base.
  std::cout << "#format: frame checksums\n#version: 2\n#hash: MD5\n#tb 0: 1/" << refhost::kTicksPerSecond
            << "\n#media_type 0: video\n#dimensions 0: " << info.width << "x" << info.height
            << "\n#pixel_format 0: " << FormatName(offered.pixelFormat)
            << "\n#stream#, frame, ticks, duration, size, hash\n";
  for (const std::string& shown : playback.lines) std::cout << shown;
  return 0;
}

const CommandRegistrar kAsyncFrames(
    {.name = "asyncframes",
     .arguments = "FILE",
     .missing = "needs a file",
     .summary = "every frame through the asynchronous importer, read ahead by host threads and taken from the host's "
                "cache, as framemd5 lines",
     .options = {{"--window", "N", "reads kept queued ahead, from 1 to 4096 (8 by default)"},
                 {"--threads", "N", "host threads taking the frames, from 1 to 64 (1 by default)"},
                 {"--order", "sequential|random", "the order the frames are shown in (sequential by default)"},
                 {"--seed", "S", "the seed of the random order (1 by default)"},
                 {"-q", "", "no progress line"}},
     .hostOptions = true,
     .details = "Only files whose frames the host takes as stored (DV, '2vuy', 'v210') are read this way; the "
                "lines are those frames prints, in the order the frames were shown.",
     .examples = {{"asyncframes dv.mov --threads 4 --order random", "the stored frames read ahead by four threads "
                                                                    "in a random order"}},
     .run = &AsyncFrames});

}  // namespace
}  // namespace reelwick::tool
