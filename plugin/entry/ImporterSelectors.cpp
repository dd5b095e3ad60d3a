#include "plugin/entry/ImporterSelectors.h"

#include "plugin/audio/AudioImport.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Graphics.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/video/SharedPort.h"
#include "plugin/rules/QTDepthRules.h"
#include "plugin/rules/QTGammaRules.h"

namespace reelwick {

std::int32_t SelStartup(host::CapabilityRecord* capabilities) {
  std::int32_t result = rc::kStartupFailed;
  if (StartQuickTime()) {
    // Building a set enumerates the engine's codecs, so it needs the engine
    // running; a second start-up keeps the sets it already has.
    if (depthRules == nullptr) depthRules = new QTDepthRules();
    if (gammaRules == nullptr) gammaRules = new QTGammaRules();
    result = rc::kSuccess;
  }
  // The host reads these whether or not the toolbox started.
  if (capabilities != nullptr) {
    capabilities->at8 = 0;
    capabilities->at48 = 1;
    capabilities->at56 = 1;
    capabilities->at68 = 1;
    capabilities->at72 = 1;
  }
  return result;
}

std::int32_t SelShutdown() {
  StopQuickTime();
  // Deleting a set unregisters its console command.
  delete depthRules;
  depthRules = nullptr;
  delete gammaRules;
  gammaRules = nullptr;
  return rc::kSuccess;
}

std::int32_t SelCloseFile(Reelwick* object) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  if (object == nullptr || object->movie == nullptr) return rc::kSuccess;

  if (!ReadDebugFlag("QTVisualContexts", false)) {
    // Without visual contexts the movie draws through the process-wide
    // shared port; put it back there before the offscreen world it drew
    // into for frames goes.
    AttachSharedPort(object->movie, object->context);
    object->offscreenWorld.reset();
  }
  // Ends the extraction and frees its read-ahead buffers.
  ReleaseAudio(*object);

  // Everything else (the description, the track choice) is kept, so a later
  // call reopens the movie and answers from what was learnt.
  qt::DisposeMovie(object->movie);
  object->movie = nullptr;
  return rc::kSuccess;
}

std::int32_t SelDisposeFile(Reelwick* object, host::DisposeRecord* record) {
  const std::int32_t result = SelCloseFile(object);
  // A host that passes no record still gets its object disposed of.
  if (record != nullptr) record->first = -1;
  return result;
}

std::int32_t SelGetFrameSize(Reelwick* object, host::FrameSizeRecord* record) {
  if (object == nullptr || record == nullptr) return rc::kSuccess;
  record->width = object->width;
  record->height = object->height;
  return rc::kSuccess;
}

}  // namespace reelwick
