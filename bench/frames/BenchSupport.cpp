/*
 * Sets up and drives the plug-in for the frame benchmarks. A scratch folder must exist first,
 * since both the generated movies and the preferences go into it; the host session is then
 * started, movies are described through it, and frames are requested by index. DescribedMovie
 * supplies the ticks per frame that TakeFrame turns into request times.
 */
#include "bench/frames/BenchSupport.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "host/TicksPerFrame.h"
#include "host/tool/FrameOutput.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/Selectors.h"

namespace reelwick::framebench {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "frame-bench-XXXXXX").string();
  // mkdtemp rewrites the X's in place, so pattern holds the real name only on success.
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

bool MakeWithFfmpeg(const std::string& arguments, const std::string& output) {
  const std::string command = "ffmpeg -v error -nostdin -y " + arguments + " '" + output + "'";
  return std::system(command.c_str()) == 0;
}

bool StartHost(refhost::HostSession& session, const ScratchFolder& scratch, const char* program) {
  const std::filesystem::path prefs = scratch.path / "prefs" / "host" / "app";
  std::error_code error;
  std::filesystem::create_directories(prefs, error);
  // Set before the plug-in starts, replacing any value already in the environment.
  setenv("REELWICK_PREF_DIR", prefs.c_str(), 1);
  tool::KeepFrameMemory();
  return tool::StartPlugin(session, program);
}

DescribedMovie::DescribedMovie(refhost::HostSession& session, const std::string& path, const char* program)
    : file(std::make_unique<tool::DescribedFile>(session, tool::AbsolutePath(path))) {
  const host::FileInfoRecord& info = file->Info();
  // The duration test also guards the division below; on failure frames stays 0, which callers
  // check.
  if (file->Object() == nullptr || file->DescribeResult() != 0 || info.frameDuration <= 0 ||
      refhost::TicksPerFrame(info.rateScale, info.frameDuration, &ticksPerFrame) != 0) {
    std::cerr << program << ": the plug-in did not describe " << path << "\n";
    return;
  }
  // Whole frames only: a duration of 2050 at 100 a frame gives 20.
  frames = info.duration / info.frameDuration;
}

std::shared_ptr<refhost::FrameBuffer> TakeFrame(refhost::HostSession& session, const DescribedMovie& movie,
                                                std::int64_t index, std::uint32_t format, std::int32_t& result) {
  host::FrameFormatEntry entry{};
  entry.pixelFormat = format;
  host::FrameRequestRecord request{};
  request.object = movie.file->Object();
  request.time = index * movie.ticksPerFrame;
  request.formats = &entry;
  request.formatCount = 1;
  host::VPixHandle frame = nullptr;
  request.frame = &frame;
  result = session.Call(sel::SelGetFrame, nullptr, &request);
  refhost::FrameBuffers& buffers = refhost::FrameBuffers::Instance();
  // Look the frame up before releasing the handle, so the shared pointer keeps the buffer alive
  // afterwards.
  std::shared_ptr<refhost::FrameBuffer> taken = result == 0 ? buffers.Find(frame) : nullptr;
  if (frame != nullptr) buffers.Release(frame);
  return taken;
}

// Sorts its own copy; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace reelwick::framebench
