#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/HostSession.h"
#include "host/tool/ToolSupport.h"

// What the in-process frame benchmarks share: a scratch folder, movies made
// with the ffmpeg command, the plug-in loaded and started as the tool does,
// and frame requests as a host makes them.
namespace reelwick::framebench {

// A scratch folder that goes with everything in it; empty path when none
// could be made.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Runs `ffmpeg -v error -nostdin -y <arguments> <output>`; false when it fails.
bool MakeWithFfmpeg(const std::string& arguments, const std::string& output);

// Points the preference folder into the scratch folder, keeps freed frame
// memory as the tool does for a run of frames, loads the module (beside the
// program, or REELWICK_PLUGIN) and starts it. False after printing why.
bool StartHost(refhost::HostSession& session, const ScratchFolder& scratch, const char* program);

// A described file and its frame timing. Frames() is 0 when the file could
// not be opened or described (the reason is printed).
struct DescribedMovie {
  DescribedMovie(refhost::HostSession& session, const std::string& path, const char* program);
  std::unique_ptr<tool::DescribedFile> file;
  std::int64_t ticksPerFrame = 0;
  std::int64_t frames = 0;
};

// One frame request of `format` at frame `index`; the frame, or null with
// `result` the plug-in's code. The host's reference is released already.
std::shared_ptr<refhost::FrameBuffer> TakeFrame(refhost::HostSession& session, const DescribedMovie& movie,
                                                std::int64_t index, std::uint32_t format, std::int32_t& result);

double Median(std::vector<double> values);

}  // namespace reelwick::framebench
