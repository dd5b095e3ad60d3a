#pragma once
#include <cstdint>

namespace VLT {

// The kind of application hosting the plug-ins; the host sets it at start-up.
// Type 1 is the editing application itself.
enum class ApplicationType : std::int32_t {
  Unknown = 0,
  Editor = 1,
  Encoder = 2,
  Other = 3,
};

ApplicationType GetApplicationType();
void SetApplicationType(ApplicationType type);

namespace Feature {
// Whether the host can take a file's audio as several sequences.
bool MultipleSequences();
void SetMultipleSequences(bool enabled);
}  // namespace Feature

}  // namespace VLT
