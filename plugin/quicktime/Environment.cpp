#include "plugin/quicktime/Environment.h"

#include <atomic>

#include "media/engine/Engine.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Components.h"

namespace reelwick::qt {

OSErr InitializeQTML(std::int32_t flags) { return media::Engine::Initialize(flags); }
void TerminateQTML() { media::Engine::Terminate(); }
OSErr Gestalt(OSType selector, std::int32_t* response) { return media::Engine::Gestalt(selector, response); }
OSErr EnterMovies() { return media::Engine::EnterMovies(); }
void ExitMovies() { media::Engine::ExitMovies(); }

}  // namespace reelwick::qt

namespace reelwick {

namespace {
// What the latest successful start read, for the few calls that behave
// differently on older toolboxes; 0 before any start.
std::atomic<std::uint16_t> gQuickTimeVersion{0};
}  // namespace

std::uint16_t QuickTimeVersion() { return gQuickTimeVersion.load(); }

bool StartQuickTime() {
  if (qt::InitializeQTML(qt::kInitializeQTMLFlags) != qt::noErr) return false;

  qt::ComponentDescription exporters;
  exporters.componentType = qt::FourCC("grex");
  exporters.componentFlagsMask = 1;
  if (qt::FindNextComponent(0, &exporters) == 0) {
    qt::TerminateQTML();
    return false;
  }

  std::int32_t response = 0;
  if (qt::Gestalt(qt::FourCC("qtim"), &response) != qt::noErr ||
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(response) >> 16) < qt::kMinimumVersion) {
    qt::TerminateQTML();
    return false;
  }

  if (qt::EnterMovies() != qt::noErr) {
    qt::TerminateQTML();
    return false;
  }
  gQuickTimeVersion.store(static_cast<std::uint16_t>(static_cast<std::uint32_t>(response) >> 16));
  return true;
}

void StopQuickTime() {
  qt::ExitMovies();
  qt::TerminateQTML();
}

Tessel::CriticalSection& GlobalCriticalSection() {
  // Never destroyed: a host thread may still be inside a selector while the
  // process tears down static objects.
  static auto* section = new Tessel::CriticalSection();
  return *section;
}

std::int32_t MapDescribeError(qt::OSErr error) {
  switch (error) {
    case media::err::kNoCodec:
      return rc::kNoDecompressor;
    case media::err::kUserCanceled:
      return rc::kUserCancelled;
    case qt::noErr:
      return rc::kSuccess;
    default:
      return rc::kDescribeError;
  }
}

}  // namespace reelwick
