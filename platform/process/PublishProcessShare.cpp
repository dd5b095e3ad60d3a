// Kept apart from ProcessShare.cpp so that only a program that calls
// PublishProcessShare (a host) carries the export below: a plug-in linked
// against the same static library never does, and so exports nothing of it.
#include "platform/process/ProcessShare.h"

#ifdef _WIN32
// What the platform code of other modules looks up in the host program.
extern "C" __declspec(dllexport) const reelwick::platform::ProcessShare* ReelwickProcessShare() {
  return &reelwick::platform::OwnShare();
}
#endif

namespace reelwick::platform {

const ProcessShare& PublishProcessShare() {
#ifdef _WIN32
  return *ReelwickProcessShare();
#else
  return OwnShare();
#endif
}

}  // namespace reelwick::platform
