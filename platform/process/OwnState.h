#pragma once
// Each module's own copy of the process-wide state of the host's libraries,
// gathered into its ProcessShare. Everything else reaches that state through
// Share(), never through these.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace Tessel {
struct FileFailure;
std::mutex& OwnAlertMutex();
std::function<void(const std::string&)>& OwnAlertSink();
std::atomic<bool>& OwnRethrowAfterAlert();
FileFailure& OwnThreadFileFailure();
}  // namespace Tessel

namespace quillon::filesupport {
std::mutex& OwnPrefDirMutex();
std::filesystem::path& OwnPrefDir();
}  // namespace quillon::filesupport

namespace VLT {
std::atomic<std::int32_t>& OwnApplicationType();
std::atomic<bool>& OwnMultipleSequences();
}  // namespace VLT
