#include "platform/vlt/Application.h"

#include <atomic>

namespace VLT {
namespace {
std::atomic<std::int32_t> gApplicationType{static_cast<std::int32_t>(ApplicationType::Editor)};
std::atomic<bool> gMultipleSequences{false};
}  // namespace

ApplicationType GetApplicationType() { return static_cast<ApplicationType>(gApplicationType.load()); }
void SetApplicationType(ApplicationType type) { gApplicationType.store(static_cast<std::int32_t>(type)); }

namespace Feature {
bool MultipleSequences() { return gMultipleSequences.load(); }
void SetMultipleSequences(bool enabled) { gMultipleSequences.store(enabled); }
}  // namespace Feature

}  // namespace VLT
