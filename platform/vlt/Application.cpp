/*
 * Reads and writes two host settings through pointers taken from the process share on each call,
 * so the share decides whose storage is used. The Own functions provide this code's own storage,
 * starting as Editor with multiple sequences off.
 */
#include "platform/vlt/Application.h"

#include <atomic>

#include "platform/process/OwnState.h"
#include "platform/process/ProcessShare.h"

namespace VLT {

// The static is made on the first call, so callers need no start-up order.
std::atomic<std::int32_t>& OwnApplicationType() {
  static std::atomic<std::int32_t> type{static_cast<std::int32_t>(ApplicationType::Editor)};
  return type;
}

std::atomic<bool>& OwnMultipleSequences() {
  static std::atomic<bool> enabled{false};
  return enabled;
}

namespace {
// The host's settings, wherever the host keeps them.
std::atomic<std::int32_t>& Type() { return *reelwick::platform::Share().applicationType; }
std::atomic<bool>& Sequences() { return *reelwick::platform::Share().multipleSequences; }
}  // namespace

ApplicationType GetApplicationType() { return static_cast<ApplicationType>(Type().load()); }
void SetApplicationType(ApplicationType type) { Type().store(static_cast<std::int32_t>(type)); }

namespace Feature {
bool MultipleSequences() { return Sequences().load(); }
void SetMultipleSequences(bool enabled) { Sequences().store(enabled); }
}  // namespace Feature

}  // namespace VLT
