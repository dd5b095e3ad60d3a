#include "plugin/dv/AsyncImport.h"

#include <cstring>
#include <new>

#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Suites.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/video/PixelFormats.h"

namespace reelwick {

namespace {

// The host keeps the importer in the first, pointer-sized field of each
// record; the records are packed, so it is read without assuming alignment.
Importer::AsyncImporter* ImporterIn(const void* record) {
  void* importer = nullptr;
  std::memcpy(&importer, record, sizeof importer);
  return static_cast<Importer::AsyncImporter*>(importer);
}

}  // namespace

AsyncConstruction MakeAsyncConstruction(const Reelwick& object) {
  AsyncConstruction c;
  c.path = object.path;
  c.movie = object.movie;
  c.videoTrackIndex = object.videoTrackIndex;
  c.frameDuration = object.frameDuration;
  // A movie without a frame rate shows its first picture at every time,
  // so its table needs that one frame, not one per unit of its duration.
  c.frameCount = object.noFrameRate ? 1 : object.frameDuration > 0 ? object.duration / object.frameDuration : 0;
  c.suiteBroker = host::Broker(object.context);
  c.fileRef = object.fileRef;
  c.streamIndex = object.streamIndex;
  c.pixelAspectNum = object.pixelAspectNum != 0 ? static_cast<std::int32_t>(object.pixelAspectNum) : 1;
  c.pixelAspectDen = object.pixelAspectDen != 0 ? static_cast<std::int32_t>(object.pixelAspectDen) : 1;
  c.width = object.width;
  c.height = object.height;
  if (const auto* legacy = static_cast<const host::LegacySuite*>(object.legacySuite);
      legacy != nullptr && legacy->ticksPerFrame != nullptr) {
    std::int64_t ticks = 0;
    if (legacy->ticksPerFrame(object.rateScale, object.frameDuration, &ticks) == 0) c.ticksPerFrame = ticks;
  }
  const auto codec = static_cast<std::uint32_t>(object.depthKey.codec);
  c.pixelFormat = object.preferBGRA || object.forceBGRA
                      ? pixfmt::kBGRA
                      : ChooseNativeFormat(object, !object.legacyCodecsAndGamma, codec, object.height, object.dv525);
  c.codecType = codec;
  return c;
}

std::int32_t SelCreateAsyncImporter(Reelwick* object, host::AsyncImporterRecord* record) {
  auto* importer = new (std::nothrow) AsyncReelwick();
  std::int32_t result = AsyncReelwick::kNoBuffer;
  if (importer != nullptr) {
    // The frame table is read from the importer object's movie, which the
    // frame and close selectors use under this lock on other host threads.
    Tessel::CriticalSectionLock lock(GlobalCriticalSection());
    try {
      result = importer->Initialize(MakeAsyncConstruction(*object));
    } catch (const std::bad_alloc&) {
      // A table too large to hold: the importer is still handed over, with
      // nothing to read.
      importer->frameTable.clear();
      result = AsyncReelwick::kInitializeFailed;
    }
  }
  const host::AsyncImporterEntry entry = &AsyncReelwickEntry;
  void* handed = static_cast<Importer::AsyncImporter*>(importer);
  std::memcpy(reinterpret_cast<char*>(record) + offsetof(host::AsyncImporterRecord, entry), &entry, sizeof entry);
  std::memcpy(reinterpret_cast<char*>(record) + offsetof(host::AsyncImporterRecord, asyncImporter), &handed,
              sizeof handed);
  return result;
}

std::int32_t AsyncReelwickEntry(std::int32_t selector, void* record) {
  if (record == nullptr) return 0;
  try {
    switch (selector) {
      case host::async::kQueueFrameRead: {
        Importer::AsyncImporter* importer = ImporterIn(record);
        return importer ? importer->QueueFrameRead(static_cast<const host::AsyncReadRecord*>(record)) : 0;
      }
      case host::async::kCancelFrameRead: {
        Importer::AsyncImporter* importer = ImporterIn(record);
        return importer ? importer->CancelFrameRead(static_cast<const host::AsyncReadRecord*>(record)) : 0;
      }
      case host::async::kDrainReads:
        return static_cast<Importer::AsyncImporter*>(record)->DrainReads();
      case host::async::kTakeCachedFrame: {
        Importer::AsyncImporter* importer = ImporterIn(record);
        return importer ? importer->TakeCachedFrame(static_cast<host::AsyncTakeRecord*>(record)) : 0;
      }
      case host::async::kDestroy:
        delete static_cast<Importer::AsyncImporter*>(record);
        return 0;
      default:
        return 0;
    }
  } catch (...) {
    return rc::kUnsupported;
  }
}

}  // namespace reelwick
