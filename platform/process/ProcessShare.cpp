/*
 * Settles once which set of state objects this module works on. Share() asks the running program
 * for an exported share and falls back to OwnShare(), which gathers the addresses of this module's
 * own objects. Both keep their result in a function-local static, so the first call decides for
 * all later ones.
 */
#include "platform/process/ProcessShare.h"

#include "platform/process/OwnState.h"
#include "platform/quillon/Console.h"
#include "platform/quillon/DebugDatabase.h"
#include "platform/quillon/Localizer.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace reelwick::platform {
namespace {

// The share the host program published, or null. Only a Windows module
// needs to look: there each module links its own copy of this library.
const ProcessShare* FindPublished() {
#ifdef _WIN32
  using Publisher = const ProcessShare* (*)();
  HMODULE program = GetModuleHandleW(nullptr);
  if (program == nullptr) return nullptr;
  auto publisher = reinterpret_cast<Publisher>(
      reinterpret_cast<void*>(GetProcAddress(program, "ReelwickProcessShare")));
  if (publisher == nullptr) return nullptr;
  const ProcessShare* share = publisher();
  // size is the first member, so it is read before anything whose place depends on the layout.
  if (share == nullptr || share->size != sizeof(ProcessShare)) return nullptr;
  return share;
#else
  return nullptr;
#endif
}

}  // namespace

const ProcessShare& OwnShare() {
  static const ProcessShare own = [] {
    ProcessShare share;
    // Own() and not Instance(): the latter goes through Share(), which may itself be waiting for
    // this initializer.
    share.debugDatabase = &quillon::debug::DebugDatabase::Own();
    share.console = &quillon::console::CommandRegistry::Own();
    share.localizer = &quillon::config::Localizer::Own();
    share.prefDirMutex = &quillon::filesupport::OwnPrefDirMutex();
    share.prefDir = &quillon::filesupport::OwnPrefDir();
    share.applicationType = &VLT::OwnApplicationType();
    share.multipleSequences = &VLT::OwnMultipleSequences();
    share.alertMutex = &Tessel::OwnAlertMutex();
    share.alertSink = &Tessel::OwnAlertSink();
    share.rethrowAfterAlert = &Tessel::OwnRethrowAfterAlert();
    // Stores the function, not its result, which would be the record of whichever thread came here
    // first.
    share.threadFileFailure = &Tessel::OwnThreadFileFailure;
    return share;
  }();
  return own;
}

const ProcessShare& Share() {
  static const ProcessShare* const chosen = [] {
    const ProcessShare* published = FindPublished();
    return published != nullptr ? published : &OwnShare();
  }();
  return *chosen;
}

// Also false in the publishing program, whose lookup leads back to its own OwnShare().
bool UsesPublishedShare() { return &Share() != &OwnShare(); }

}  // namespace reelwick::platform
