#include "plugin/entry/Dispatcher.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/tessel/Alert.h"
#include "plugin/analysis/AnalysisReport.h"
#include "plugin/analysis/SampleTable.h"
#include "plugin/audio/AudioImport.h"
#include "plugin/dv/AsyncImport.h"
#include "plugin/dv/DVInfo.h"
#include "plugin/entry/FileTypes.h"
#include "plugin/entry/ImporterSelectors.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/movie/CheckExtension.h"
#include "plugin/movie/FileInfo.h"
#include "plugin/movie/FileOperation.h"
#include "plugin/movie/OpenFile.h"
#include "plugin/movie/SetTimecode.h"
#include "plugin/movie/TrimFile.h"
#include "plugin/movie/UserDataReader.h"
#include "plugin/movie/UserDataWriter.h"
#include "plugin/video/CodecList.h"
#include "plugin/video/FrameImport.h"
#include "plugin/video/PixelFormats.h"
#include "plugin/video/TimecodeReading.h"

namespace reelwick {

bool alertedStdException = false;
bool alertedOtherException = false;
bool alertedCreateFailure = false;

namespace testing {
namespace {
constexpr int kFaultSlots = kHighestSelector + 1;
std::atomic<int> gHandlerFault[kFaultSlots];
std::atomic<bool> gConstructionFault{false};

// Distinct from std::exception on purpose: the dispatcher must tell the two
// kinds apart.
struct ForeignFault {
  int selector;
};
}  // namespace

void InjectHandlerFault(std::int32_t selector, Fault fault) {
  if (selector >= 0 && selector < kFaultSlots) gHandlerFault[selector].store(static_cast<int>(fault));
}
void InjectConstructionFault(bool fail) { gConstructionFault.store(fail); }
void ResetFaults() {
  for (auto& slot : gHandlerFault) slot.store(static_cast<int>(Fault::kNone));
  gConstructionFault.store(false);
}
void ResetAlertFlags() {
  alertedStdException = false;
  alertedOtherException = false;
  alertedCreateFailure = false;
}
void CheckConstructionFault() {
  if (gConstructionFault.load()) throw std::runtime_error("injected construction fault");
}

namespace {
void CheckHandlerFault(std::int32_t selector) {
  if (selector < 0 || selector >= kFaultSlots) return;
  switch (static_cast<Fault>(gHandlerFault[selector].load())) {
    case Fault::kStandardException:
      throw std::runtime_error("injected handler fault");
    case Fault::kOtherException:
      throw ForeignFault{selector};
    case Fault::kNone:
      break;
  }
}
}  // namespace
}  // namespace testing

namespace {

// The host keeps the object in a pointer-sized field of its records; records
// are packed, so the field is read and written without assuming alignment.
Reelwick* ObjectAt(const void* record, std::size_t offset) {
  if (record == nullptr) return nullptr;
  void* object = nullptr;
  std::memcpy(&object, static_cast<const char*>(record) + offset, sizeof object);
  return static_cast<Reelwick*>(object);
}

void StoreObjectAt(void* record, std::size_t offset, Reelwick* object) {
  void* value = object;
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}

std::string PointerText(const void* pointer) {
  std::ostringstream text;
  text << std::hex << reinterpret_cast<std::uintptr_t>(pointer);
  return text.str();
}

std::string StandardExceptionText(const void* reportPointer, std::int32_t selector, const char* what) {
  return std::string("plugin.VtImportModule ") + " importmod" + ":" + "0x" + PointerText(reportPointer) +
         " Threw an EXCEPTION during " + " selector" + ":" + std::to_string(selector) + ". what() returned " +
         (what ? what : "") + "\n";
}

std::string OtherExceptionText(const void* reportPointer, std::int32_t selector) {
  return std::string("plugin.VtImportModule ") + " importmod" + ":" + "0x" + PointerText(reportPointer) +
         " Threw an unknown EXCEPTION during " + " selector" + ":" + std::to_string(selector) + "\n";
}

// The handlers proper. `result` and `reportPointer` belong to the caller so
// that they survive an exception thrown half way. Every file handler works on
// an importer object (but the file operation, which may copy a file no
// importer has open), so a record that carries none answers "not supported"
// before any handler runs.
void Route(std::int32_t selector, host::HostContext* context, void* param1, void* param2, std::int32_t& result,
           const void*& reportPointer) {
  switch (selector) {
    case sel::SelStartup:
      testing::CheckHandlerFault(selector);
      result = SelStartup(static_cast<host::CapabilityRecord*>(param1));
      return;
    case sel::SelShutdown:
      testing::CheckHandlerFault(selector);
      result = SelShutdown();
      return;
    case sel::SelCloseFile: {
      Reelwick* object = static_cast<Reelwick*>(param2);
      reportPointer = object;
      testing::CheckHandlerFault(selector);
      result = SelCloseFile(object);
      return;
    }
    case sel::SelDisposeFile: {
      Reelwick* object = static_cast<Reelwick*>(param2);
      reportPointer = object;
      if (object == nullptr) {
        result = rc::kUnsupported;
        return;
      }
      testing::CheckHandlerFault(selector);
      result = SelDisposeFile(object, static_cast<host::DisposeRecord*>(param1));
      delete object;
      return;
    }
    case sel::SelGetIndPixelFormat: {
      Reelwick* object = ObjectAt(param2, 0);
      reportPointer = object;
      // Without an object there is nothing to offer, and the record is left
      // as it was.
      if (object == nullptr) {
        result = rc::kNoObject;
        return;
      }
      testing::CheckHandlerFault(selector);
      // The index travels in the pointer argument itself.
      result = SelGetIndPixelFormat(object, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(param1)), param2);
      return;
    }
    case sel::SelGetFrame: {
      Reelwick* object = ObjectAt(param2, 0);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      result = SelGetFrame(object, static_cast<host::FrameRequestRecord*>(param2));
      return;
    }
    case sel::SelGetCodecList:
      testing::CheckHandlerFault(selector);
      result = SelGetCodecList(context, param1, param2);
      return;
    case sel::SelAnswer100:
      testing::CheckHandlerFault(selector);
      result = rc::kAnswer100;
      return;
    case sel::SelAnswer101:
      testing::CheckHandlerFault(selector);
      result = rc::kAnswer101;
      return;
    case sel::SelGetInfo: {
      if (param2 == nullptr) return;
      constexpr std::size_t kSlot = offsetof(host::FileInfoRecord, object);
      Reelwick* object = ObjectAt(param2, kSlot);
      if (object == nullptr) {
        object = CreateImporter(context);
        // Stored even when null: the host reads the slot back either way.
        StoreObjectAt(param2, kSlot, object);
        if (object == nullptr) {
          result = rc::kCreateFailed;
          return;
        }
      }
      testing::CheckHandlerFault(selector);
      result = SelGetInfo(object, context, param1, param2);
      return;
    }
    case sel::SelOpenFile: {
      if (param2 == nullptr) return;
      constexpr std::size_t kSlot = offsetof(host::OpenRecord, object);
      Reelwick* object = ObjectAt(param2, kSlot);
      if (object != nullptr) {
        testing::CheckHandlerFault(selector);
        result = SelOpenFile(object, context, param1, param2);
        return;
      }
      object = CreateImporter(context);
      if (object == nullptr) {
        result = rc::kCreateFailed;
        return;
      }
      std::int32_t opened = rc::kUnsupported;
      try {
        testing::CheckHandlerFault(selector);
        opened = SelOpenFile(object, context, param1, param2);
      } catch (...) {
        // Nobody else knows the new object yet.
        delete object;
        throw;
      }
      if (opened != rc::kSuccess) {
        delete object;
        StoreObjectAt(param2, kSlot, nullptr);
      } else {
        StoreObjectAt(param2, kSlot, object);
      }
      result = opened;
      return;
    }
    case sel::SelGetUserData: {
      Reelwick* object = ObjectAt(param2, 0);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      result = SelGetUserData(object, param1, param2);
      return;
    }
    case sel::SelSetUserData:
    case sel::SelTrimFile:
    case sel::SelSetTimecode: {
      Reelwick* object = ObjectAt(param2, 0);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      if (selector == sel::SelSetUserData) {
        result = SelSetUserData(object, param1, param2);
      } else if (selector == sel::SelTrimFile) {
        result = SelTrimFile(object, param1, param2);
      } else {
        result = SelSetTimecode(object, param1, param2);
      }
      return;
    }
    case sel::SelGetAnalysis:
    case sel::SelGetSampleTable:
    case sel::SelGetTimecode: {
      Reelwick* object = ObjectAt(param2, 0);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      if (selector == sel::SelGetAnalysis) {
        result = SelGetAnalysis(object, context, param1, param2);
      } else if (selector == sel::SelGetSampleTable) {
        result = SelGetSampleTable(object, param1, param2);
      } else {
        result = SelGetTimecode(object, param1, param2);
      }
      return;
    }
    case sel::SelFileOperation: {
      // A plain copy needs no importer object, so a null one reaches the
      // handler too.
      if (param1 == nullptr) return;
      reportPointer = ObjectAt(param1, 0);
      testing::CheckHandlerFault(selector);
      result = SelFileOperation(param1);
      return;
    }
    case sel::SelCheckExtension: {
      Reelwick* object = ObjectAt(param1, 0);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      result = SelCheckExtension(object, param1);
      return;
    }
    case sel::SelGetAudio:
    case sel::SelResetAudio:
    case sel::SelGetNextAudio: {
      auto* record = static_cast<host::AudioRequestRecord*>(param2);
      Reelwick* object = ObjectAt(param2, offsetof(host::AudioRequestRecord, object));
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      if (selector == sel::SelGetAudio) {
        result = SelGetAudio(object, record);
      } else if (selector == sel::SelResetAudio) {
        result = SelResetAudio(object, record);
      } else {
        result = SelGetNextAudio(object, record);
      }
      return;
    }
    case sel::SelGetDVInfo: {
      Reelwick* object = static_cast<Reelwick*>(param2);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      result = SelGetDVInfo(object, param1);
      return;
    }
    case sel::SelCreateAsyncImporter: {
      Reelwick* object = ObjectAt(param1, 0);
      reportPointer = object;
      if (object == nullptr) return;
      testing::CheckHandlerFault(selector);
      result = SelCreateAsyncImporter(object, static_cast<host::AsyncImporterRecord*>(param1));
      return;
    }
    case sel::SelGetFrameSize: {
      Reelwick* object = ObjectAt(param1, 0);
      reportPointer = object;
      testing::CheckHandlerFault(selector);
      result = SelGetFrameSize(object, static_cast<host::FrameSizeRecord*>(param1));
      return;
    }
    default:
      // Every other selector, listed or not, is not supported.
      return;
  }
}

}  // namespace

std::int32_t DispatchSelector(Tessel::Module* module, std::int32_t selector, host::HostContext* context,
                              void* param1, void* param2) {
  std::int32_t result = rc::kUnsupported;
  const void* reportPointer = nullptr;
  try {
    if (selector == sel::SelGetIndFormat) {
      // The one handler that needs the library's resources.
      testing::CheckHandlerFault(selector);
      result = SelGetIndFormat(module, context, param1, param2);
      return result;
    }
    Route(selector, context, param1, param2, result, reportPointer);
  } catch (const std::exception& error) {
    if (!alertedStdException &&
        Tessel::ThrowAfterUnhandledExceptionAlert(alertedStdException,
                                                  StandardExceptionText(reportPointer, selector, error.what()))) {
      throw;
    }
  } catch (...) {
    if (!alertedOtherException &&
        Tessel::ThrowAfterUnhandledExceptionAlert(alertedOtherException, OtherExceptionText(reportPointer, selector))) {
      throw;
    }
  }
  return result;
}

Reelwick* CreateImporter(host::HostContext* context) {
  Reelwick* object = nullptr;
  try {
    object = new Reelwick();
  } catch (const std::exception& error) {
    if (!alertedCreateFailure) {
      const std::string text = std::string("<plugin.VtImportModule> An exception occured creating ImportModule ") +
                               typeid(Reelwick).name() + " what() returned " + error.what() + "\n";
      if (Tessel::ThrowAfterUnhandledExceptionAlert(alertedCreateFailure, text)) throw;
    }
    return nullptr;
  }
  object->SetContext(context);
  return object;
}

}  // namespace reelwick
