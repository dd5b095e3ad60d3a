// Sequential frames through the asynchronous importer, in one run beside
// three others reading the same frames: a plain sequential read of the same
// byte ranges (the ranges ffprobe lists for the file's packets, read with
// pread one after another), the platform's file reader alone making the
// block-aligned reads the importer makes for those ranges at the same depth,
// and the synchronous frame selector passing the stored frames through.
// The plug-in module is loaded and driven as a host drives it; the host's
// playback keeps `window` frames queued ahead.
//
// Before each run the file's pages are dropped from the system's cache
// (posix_fadvise after fdatasync), where the machine lets them go, so every
// run reads the disk; the output says whether it did. Read the ratios: the
// goal is the asynchronous importer at 0.9 or more of the plain read. The
// plain read goes through the system's cache and its read-ahead; the
// importer's aligned reads bypass both, so where the disk serves large
// requests much faster than frame-sized ones the reader-alone line shows
// how much of the difference is the disk's and how much the importer's.
//
//     async_bench [frames-scale] [runs] [window]
//
// makes a DV PAL movie and a 1080-line '2vuy' movie of about 256 MB each
// (scaled by frames-scale) with the ffmpeg command in a scratch folder.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/frames/BenchSupport.h"
#include "host/AsyncImporterHandle.h"
#include "host/FrameBuffers.h"
#include "host/FrameCache.h"
#include "host/HostSession.h"
#include "host/PluginModule.h"
#include "host/TicksPerFrame.h"
#include "platform/tessel/AsyncFileReader.h"
#include "platform/tessel/DiskUtils.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/AsyncRecords.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"

namespace {

namespace sel = reelwick::sel;
namespace host = reelwick::host;
namespace refhost = reelwick::refhost;

struct Range {
  std::int64_t offset;
  std::int64_t size;
};

using reelwick::framebench::Median;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// The byte ranges of the video packets, as ffprobe finds them.
std::vector<Range> PacketRanges(const std::string& path) {
  std::vector<Range> ranges;
  const std::string text =
      Output("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" + path + "'");
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // ffprobe prints size first, then position.
    ranges.push_back(Range{std::stoll(line.substr(comma + 1)), std::stoll(line.substr(0, comma))});
  }
  return ranges;
}

// Drops the file's pages from the system's cache; answers whether none is
// left (mincore over the whole file).
bool DropCachedPages(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  struct stat info {};
  ::fstat(descriptor, &info);
  ::fdatasync(descriptor);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  bool dropped = false;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0); map != MAP_FAILED) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((size + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page));
    dropped = ::mincore(map, size, pages.data()) == 0 &&
              std::none_of(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
    ::munmap(map, size);
  }
  ::close(descriptor);
  return dropped;
}

double Seconds(const std::function<bool()>& work, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A described file in the loaded module, with its asynchronous importer.
struct Played {
  refhost::HostSession& session;
  reelwick::framebench::DescribedMovie described;
  std::unique_ptr<refhost::AsyncImporterHandle> async;
  std::uint32_t format = 0;

  Played(refhost::HostSession& s, const std::string& file) : session(s), described(s, file, "async_bench") {}

  bool Start() {
    if (described.frames == 0 || described.file->Info().frameTable != 1) return false;
    host::PixelFormatRecord offered{};
    offered.object = described.file->Object();
    if (session.Call(sel::SelGetIndPixelFormat, nullptr, &offered) != 0) return false;
    format = offered.pixelFormat;
    async = std::make_unique<refhost::AsyncImporterHandle>(session, described.file->Object());
    return async->Made() && async->Result() == 0;
  }

  // Every frame in order, `window` read ahead, each taken from the cache
  // as soon as it is there; the bytes handed over are counted.
  bool PlayAsync(std::int64_t window, std::int64_t& bytes) {
    const std::int64_t frames = described.frames;
    const std::int64_t ticksPerFrame = described.ticksPerFrame;
    for (std::int64_t f = 0; f < window && f < frames; ++f) {
      if (async->Queue(f * ticksPerFrame) != 0) return false;
    }
    const host::VPixFormat wanted{described.file->Info().width, described.file->Info().height, format};
    for (std::int64_t f = 0; f < frames; ++f) {
      if (f + window < frames && async->Queue((f + window) * ticksPerFrame) != 0) return false;
      host::VPixHandle frame = nullptr;
      if (async->AwaitFrame(f * ticksPerFrame, wanted, frame, std::chrono::microseconds(0), std::chrono::seconds(10)) !=
          0) {
        return false;
      }
      bytes += refhost::FrameBuffers::Instance().Find(frame)->Size();
      refhost::FrameBuffers::Instance().Release(frame);
    }
    return async->Drain() == 0;
  }

  bool PlaySync(std::int64_t& bytes) {
    for (std::int64_t f = 0; f < described.frames; ++f) {
      std::int32_t result = 0;
      const auto frame = reelwick::framebench::TakeFrame(session, described, f, format, result);
      if (frame == nullptr) return false;
      bytes += frame->Size();
    }
    return true;
  }
};

bool ReadRanges(const std::string& path, const std::vector<Range>& ranges, std::int64_t& bytes) {
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  std::int64_t largest = 0;
  for (const Range& range : ranges) largest = std::max(largest, range.size);
  std::vector<char> buffer(static_cast<std::size_t>(largest));
  bool ok = true;
  for (const Range& range : ranges) {
    const ssize_t got = ::pread(descriptor, buffer.data(), static_cast<std::size_t>(range.size), range.offset);
    if (got != range.size) ok = false;
    bytes += got > 0 ? got : 0;
  }
  ::close(descriptor);
  return ok;
}

// The reads the importer makes for the ranges, each widened to whole
// blocks, queued on the platform's reader `depth` at a time.
bool ReadAlignedRanges(const std::string& path, const std::vector<Range>& ranges, std::int64_t depth,
                       std::int64_t& bytes) {
  const std::u16string wide = quillon::utility::UTF8to16(path);
  std::uint32_t block = 4096;
  Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(wide, &block);
  Tessel::AsyncFileReader reader;
  if (Tessel::AsyncFileReader::Open(wide, reader) != 0) return false;
  struct Slot {
    void* memory = nullptr;
    std::atomic<bool> busy{false};
  };
  std::int64_t largest = 0;
  for (const Range& range : ranges) largest = std::max(largest, range.size + 2 * block);
  std::vector<Slot> slots(static_cast<std::size_t>(depth));
  for (Slot& slot : slots) slot.memory = std::aligned_alloc(block, static_cast<std::size_t>(largest) / block * block + block);
  std::atomic<std::int64_t> arrived{0};
  const auto done = [](Tessel::AsyncFileReader*, std::int64_t, std::uint32_t got, std::int32_t, void*, void* slot,
                       void* total, void*) {
    static_cast<std::atomic<std::int64_t>*>(total)->fetch_add(got);
    static_cast<Slot*>(slot)->busy.store(false);
  };
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    Slot& slot = slots[i % slots.size()];
    while (slot.busy.load()) std::this_thread::yield();
    const std::int64_t start = ranges[i].offset / block * block;
    const std::int64_t end = (ranges[i].offset + ranges[i].size + block - 1) / block * block;
    slot.busy.store(true);
    if (reader.QueueReadRequest(start, static_cast<std::uint32_t>(end - start), slot.memory, done, &slot, &arrived,
                                nullptr) != 0) {
      return false;
    }
  }
  reader.Close();
  for (Slot& slot : slots) std::free(slot.memory);
  bytes += arrived.load();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::int64_t window = argc > 3 ? std::max(1, std::atoi(argv[3])) : 8;

  reelwick::framebench::ScratchFolder scratch;
  struct Movie {
    const char* name;
    const char* make;
    int frames;
  };
  const Movie movies[] = {
      {"dv_pal.mov", "-f lavfi -i testsrc=size=720x576:rate=25 -c:v dvvideo -pix_fmt yuv420p", 1800},
      {"2vuy_1080.mov", "-f lavfi -i testsrc=size=1920x1080:rate=25 -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", 62},
  };

  refhost::HostSession session;
  if (scratch.path.empty() || !reelwick::framebench::StartHost(session, scratch, "async_bench")) return 1;
  // Room for the window: frames wait in the cache only until taken.
  refhost::FrameCache::Instance().SetCapacity(std::int64_t{1} << 30);
  int failed = 0;
  for (const Movie& movie : movies) {
    const std::string path = (scratch.path / movie.name).string();
    const int frames = std::max(2, static_cast<int>(movie.frames * scale));
    if (!reelwick::framebench::MakeWithFfmpeg(std::string(movie.make) + " -frames:v " + std::to_string(frames), path)) {
      std::fprintf(stderr, "async_bench: ffmpeg could not make %s\n", movie.name);
      return 1;
    }
    const std::vector<Range> ranges = PacketRanges(path);
    Played played(session, path);
    if (!played.Start() || static_cast<std::int64_t>(ranges.size()) != played.described.frames) {
      std::fprintf(stderr, "async_bench: %s is not played asynchronously\n", movie.name);
      return 1;
    }

    std::vector<double> raw, alone, async, sync;
    bool cold = true;
    std::int64_t rawBytes = 0, aloneBytes = 0, asyncBytes = 0, syncBytes = 0;
    for (int run = 0; run < runs; ++run) {
      bool ok = true;
      cold = DropCachedPages(path) && cold;
      raw.push_back(Seconds([&] { return ReadRanges(path, ranges, rawBytes); }, ok));
      failed += ok ? 0 : 1;
      cold = DropCachedPages(path) && cold;
      alone.push_back(Seconds([&] { return ReadAlignedRanges(path, ranges, window, aloneBytes); }, ok));
      failed += ok ? 0 : 1;
      cold = DropCachedPages(path) && cold;
      refhost::FrameCache::Instance().Clear();
      async.push_back(Seconds([&] { return played.PlayAsync(window, asyncBytes); }, ok));
      failed += ok ? 0 : 1;
      cold = DropCachedPages(path) && cold;
      sync.push_back(Seconds([&] { return played.PlaySync(syncBytes); }, ok));
      failed += ok ? 0 : 1;
    }
    refhost::FrameCache::Instance().Clear();
    const double megabytes = static_cast<double>(rawBytes) / runs / 1e6;
    const double rawRate = megabytes / Median(raw);
    const double aloneRate = static_cast<double>(aloneBytes) / runs / 1e6 / Median(alone);
    const double asyncRate = static_cast<double>(asyncBytes) / runs / 1e6 / Median(async);
    const double syncRate = static_cast<double>(syncBytes) / runs / 1e6 / Median(sync);
    std::printf("%s: %d frames, %.0f MB, %s, window %lld, median of %d runs\n", movie.name, frames, megabytes,
                cold ? "page cache dropped before each run" : "page cache NOT dropped (reads may be cached)",
                static_cast<long long>(window), runs);
    std::printf("  plain sequential read   %8.1f MB/s\n", rawRate);
    std::printf("  reader alone, aligned   %8.1f MB/s   (the importer's reads, without the importer)\n", aloneRate);
    std::printf("  asynchronous importer   %8.1f MB/s   %.2f of the plain read (goal 0.90), %.2f of the reader alone\n",
                asyncRate, asyncRate / rawRate, asyncRate / aloneRate);
    std::printf("  frame selector          %8.1f MB/s   asynchronous %.2f times its speed\n", syncRate,
                asyncRate / syncRate);
  }
  session.Shutdown();
  if (failed != 0) std::fprintf(stderr, "async_bench: %d runs did not read every frame\n", failed);
  return failed == 0 ? 0 : 1;
}
