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

#if REELWICK_TESTING_SEAMS
// Test builds only: the module the host loads is built without these, so no
// call from a host can reach them.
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

namespace {
void CheckConstructionFault() {
  if (gConstructionFault.load()) throw std::runtime_error("injected construction fault");
}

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
#else
namespace testing {
namespace {
void CheckConstructionFault() {}
void CheckHandlerFault(std::int32_t) {}
}  // namespace
}  // namespace testing
#endif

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

// One call of the entry point as the handlers receive it.
struct Call {
  Tessel::Module* module;
  std::int32_t selector;
  host::HostContext* context;
  void* param1;
  void* param2;
};

// Where the host keeps the importer object a selector concerns.
enum class ObjectPlace {
  kNone,         // the selector concerns no file
  kParam2,       // param2 is the object itself
  kParam1Field,  // a pointer-sized field of param1's record, at the row's offset
  kParam2Field,  // the same in param2's record
};

// What a row does when its place holds no object.
enum class WithoutObject {
  kAnswer,         // answer the row's code; no handler runs
  kRunHandler,     // the handler runs all the same (a plain copy needs no importer)
  kCreate,         // make one and store it in the slot, even a null one, for good
  kCreateForOpen,  // make one and leave it in the slot only when the open succeeds
};

using Handler = std::int32_t (*)(Reelwick* object, const Call& call);

// One row per supported selector. Every selector without a row, listed by
// the host or not, answers "not supported".
struct Route {
  std::int32_t selector;
  ObjectPlace place;
  std::size_t offset;
  // A row that must write into or read from the record answers "not
  // supported" when the host passes none.
  bool needsRecord;
  WithoutObject without;
  std::int32_t answerWithoutObject;
  // SelDisposeFile: the object is deleted once its handler has run.
  bool deletesObject;
  Handler handler;
};

constexpr std::size_t kFirstField = 0;
constexpr std::size_t kAudioObjectField = offsetof(host::AudioRequestRecord, object);
constexpr std::size_t kInfoObjectField = offsetof(host::FileInfoRecord, object);
constexpr std::size_t kOpenObjectField = offsetof(host::OpenRecord, object);

using enum ObjectPlace;
using enum WithoutObject;

// clang-format off
constexpr Route kRoutes[] = {
  {sel::SelStartup, kNone, 0, false, kRunHandler, 0, false,
   [](Reelwick*, const Call& c) { return SelStartup(static_cast<host::CapabilityRecord*>(c.param1)); }},
  {sel::SelShutdown, kNone, 0, false, kRunHandler, 0, false,
   [](Reelwick*, const Call&) { return SelShutdown(); }},
  {sel::SelCloseFile, kParam2, 0, false, kRunHandler, 0, false,
   [](Reelwick* o, const Call&) { return SelCloseFile(o); }},
  {sel::SelDisposeFile, kParam2, 0, false, kAnswer, rc::kUnsupported, true,
   [](Reelwick* o, const Call& c) { return SelDisposeFile(o, static_cast<host::DisposeRecord*>(c.param1)); }},
  {sel::SelGetAnalysis, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetAnalysis(o, c.context, c.param1, c.param2); }},
  {sel::SelGetSampleTable, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetSampleTable(o, c.param1, c.param2); }},
  {sel::SelGetIndFormat, kNone, 0, false, kRunHandler, 0, false,
   [](Reelwick*, const Call& c) { return SelGetIndFormat(c.module, c.context, c.param1, c.param2); }},
  {sel::SelGetUserData, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetUserData(o, c.param1, c.param2); }},
  {sel::SelSetUserData, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelSetUserData(o, c.param1, c.param2); }},
  {sel::SelGetAudio, kParam2Field, kAudioObjectField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetAudio(o, static_cast<host::AudioRequestRecord*>(c.param2)); }},
  // Without an object there is nothing to offer, and the record is left as
  // it was. The index travels in the pointer argument itself.
  {sel::SelGetIndPixelFormat, kParam2Field, kFirstField, false, kAnswer, rc::kNoObject, false,
   [](Reelwick* o, const Call& c) {
     return SelGetIndPixelFormat(o, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(c.param1)), c.param2);
   }},
  {sel::SelAnswer100, kNone, 0, false, kRunHandler, 0, false,
   [](Reelwick*, const Call&) { return rc::kAnswer100; }},
  {sel::SelResetAudio, kParam2Field, kAudioObjectField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelResetAudio(o, static_cast<host::AudioRequestRecord*>(c.param2)); }},
  {sel::SelGetNextAudio, kParam2Field, kAudioObjectField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetNextAudio(o, static_cast<host::AudioRequestRecord*>(c.param2)); }},
  {sel::SelAnswer101, kNone, 0, false, kRunHandler, 0, false,
   [](Reelwick*, const Call&) { return rc::kAnswer101; }},
  {sel::SelGetInfo, kParam2Field, kInfoObjectField, true, kCreate, 0, false,
   [](Reelwick* o, const Call& c) { return SelGetInfo(o, c.context, c.param1, c.param2); }},
  {sel::SelOpenFile, kParam2Field, kOpenObjectField, true, kCreateForOpen, 0, false,
   [](Reelwick* o, const Call& c) { return SelOpenFile(o, c.context, c.param1, c.param2); }},
  // A plain copy needs no importer object, so a null one reaches the handler.
  {sel::SelFileOperation, kParam1Field, kFirstField, true, kRunHandler, 0, false,
   [](Reelwick*, const Call& c) { return SelFileOperation(c.param1); }},
  {sel::SelCheckExtension, kParam1Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelCheckExtension(o, c.param1); }},
  {sel::SelTrimFile, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelTrimFile(o, c.param1, c.param2); }},
  {sel::SelGetFrameSize, kParam1Field, kFirstField, false, kRunHandler, 0, false,
   [](Reelwick* o, const Call& c) { return SelGetFrameSize(o, static_cast<host::FrameSizeRecord*>(c.param1)); }},
  {sel::SelCreateAsyncImporter, kParam1Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) {
     return SelCreateAsyncImporter(o, static_cast<host::AsyncImporterRecord*>(c.param1));
   }},
  {sel::SelGetFrame, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetFrame(o, static_cast<host::FrameRequestRecord*>(c.param2)); }},
  {sel::SelGetTimecode, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetTimecode(o, c.param1, c.param2); }},
  {sel::SelSetTimecode, kParam2Field, kFirstField, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelSetTimecode(o, c.param1, c.param2); }},
  {sel::SelGetCodecList, kNone, 0, false, kRunHandler, 0, false,
   [](Reelwick*, const Call& c) { return SelGetCodecList(c.context, c.param1, c.param2); }},
  {sel::SelGetDVInfo, kParam2, 0, false, kAnswer, rc::kUnsupported, false,
   [](Reelwick* o, const Call& c) { return SelGetDVInfo(o, c.param1); }},
};
// clang-format on

const Route* FindRoute(std::int32_t selector) {
  for (const Route& route : kRoutes) {
    if (route.selector == selector) return &route;
  }
  return nullptr;
}

void* RecordOf(const Route& route, const Call& call) {
  return route.place == kParam1Field ? call.param1 : call.param2;
}

Reelwick* FindObject(const Route& route, const Call& call) {
  switch (route.place) {
    case kNone:
      return nullptr;
    case kParam2:
      return static_cast<Reelwick*>(call.param2);
    case kParam1Field:
    case kParam2Field:
      return ObjectAt(RecordOf(route, call), route.offset);
  }
  return nullptr;
}

// A new object for SelGetInfo or SelOpenFile, run through the handler. The
// description keeps whatever it made in the host's slot, a null included, as
// the host reads the slot back either way; an open that fails gives its new
// object up, since nobody else knows it yet.
void RunWithNewObject(const Route& route, const Call& call, std::int32_t& result) {
  void* record = RecordOf(route, call);
  Reelwick* object = CreateImporter(call.context);
  if (route.without == kCreate) {
    StoreObjectAt(record, route.offset, object);
    if (object == nullptr) {
      result = rc::kCreateFailed;
      return;
    }
    testing::CheckHandlerFault(call.selector);
    result = route.handler(object, call);
    return;
  }
  if (object == nullptr) {
    result = rc::kCreateFailed;
    return;
  }
  std::int32_t opened = rc::kUnsupported;
  try {
    testing::CheckHandlerFault(call.selector);
    opened = route.handler(object, call);
  } catch (...) {
    delete object;
    throw;
  }
  if (opened != rc::kSuccess) {
    delete object;
    object = nullptr;
  }
  StoreObjectAt(record, route.offset, object);
  result = opened;
}

// Runs the row of the call's selector. `result` and `reportPointer` belong to
// the caller so that they survive an exception thrown half way.
void RunRoute(const Call& call, std::int32_t& result, const void*& reportPointer) {
  const Route* route = FindRoute(call.selector);
  if (route == nullptr) return;
  if (route->needsRecord && RecordOf(*route, call) == nullptr) return;
  const bool creates = route->without == kCreate || route->without == kCreateForOpen;
  Reelwick* object = FindObject(*route, call);
  // The description and the open show no object in their reports: the one
  // they work on may be the one they are making.
  if (!creates) reportPointer = object;
  if (object == nullptr) {
    if (route->without == kAnswer) {
      result = route->answerWithoutObject;
      return;
    }
    if (creates) {
      RunWithNewObject(*route, call, result);
      return;
    }
  }
  testing::CheckHandlerFault(call.selector);
  result = route->handler(object, call);
  if (route->deletesObject) delete object;
}

}  // namespace

std::int32_t DispatchSelector(Tessel::Module* module, std::int32_t selector, host::HostContext* context,
                              void* param1, void* param2) {
  std::int32_t result = rc::kUnsupported;
  const void* reportPointer = nullptr;
  try {
    RunRoute(Call{module, selector, context, param1, param2}, result, reportPointer);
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
    testing::CheckConstructionFault();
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
