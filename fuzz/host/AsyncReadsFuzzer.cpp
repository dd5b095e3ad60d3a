// The asynchronous importer's read requests on arbitrary movies: each input
// is a script of requests (queue a frame's read at a time, take a frame in
// a format, drain the reads, destroy the importer half way) and the movie
// they are made on, driven through the reference host in this process as
// the tool's asyncframes drives it. The file reader's completions run on
// its own threads; every frame buffer the importer fills carries the
// host's guard bytes, checked when the buffer is let go.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "fuzz/host/FuzzHost.h"
#include "host/AsyncImporterHandle.h"
#include "host/TicksPerFrame.h"

namespace {

using namespace reelwick;
using reelwick::fuzzing::Script;
using reelwick::fuzzing::Session;

constexpr std::uint32_t kFormats[] = {0x61726762 /* bgra */, 0x79767975 /* uyvy */, 0x32767579 /* 2vuy */,
                                      0x64766320 /* dvc */, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input = fuzzing::Split(data, size);
  const std::string path = WriteScratchFile("async", input.movie, input.movieSize);
  if (path.empty()) return 0;
  fuzzing::HostFile file(path);
  if (file.Object() == nullptr) return 0;
  Script& script = input.script;
  if (file.Describe(script) != 0) return 0;
  const host::FileInfoRecord& info = file.Info();
  // Frames past this many pixels take seconds each to convert under the
  // sanitizers: real work, but not what the requests are after.
  if (std::int64_t{info.width} * info.height > 4'000'000) return 0;
  std::int64_t ticks = 0;
  if (refhost::TicksPerFrame(info.rateScale, info.frameDuration, &ticks) != 0) ticks = refhost::kTicksPerSecond / 25;
  // An hour a frame at most, so the script's multiples stay in range.
  ticks = std::clamp<std::int64_t>(ticks, 1, refhost::kTicksPerSecond * 3600);
  auto importer = std::make_unique<refhost::AsyncImporterHandle>(Session(), file.Object());
  if (!importer->Made()) return 0;
  for (int step = 0; step < 48 && !script.AtEnd() && importer; ++step) {
    const std::uint8_t op = script.U8();
    // A frame's time: mostly on a frame, sometimes between, before the
    // start or far past the end.
    std::int64_t time = static_cast<std::int64_t>(script.U16() % 300) * ticks;
    if ((op & 0x30) == 0x10) time += ticks / 2;
    if ((op & 0x30) == 0x20) time = -time - 1;
    if ((op & 0x30) == 0x30) time = static_cast<std::int64_t>(script.U32()) * (ticks % (1 << 30));
    switch (op % 5) {
      case 0:
      case 1:
        importer->Queue(time);
        break;
      case 2: {
        host::VPixFormat format{info.width, info.height, kFormats[script.U8() % std::size(kFormats)]};
        if ((op & 0x40) != 0) format.width = static_cast<std::int32_t>(script.U16());
        host::VPixHandle frame = nullptr;
        if (importer->Take(time, format, frame) == 0 && frame != nullptr) {
          refhost::FrameBuffers::Instance().Release(frame);
        }
        break;
      }
      case 3:
        importer->Drain();
        break;
      default:
        // Destroyed with reads still in flight.
        if ((op & 0xC0) == 0xC0) importer.reset();
        break;
    }
  }
  if (importer) importer->Drain();
  return 0;
}
