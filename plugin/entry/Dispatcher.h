#pragma once
#include <cstdint>

#include "platform/tessel/Module.h"
#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

class Reelwick;

// Routes one call of the entry point to its handler, finding the importer
// object where the host keeps it for that selector, and turns whatever a
// handler throws into an alert and a code.
std::int32_t DispatchSelector(Tessel::Module* module, std::int32_t selector, host::HostContext* context,
                              void* param1, void* param2);

// A new importer object for the context, or null when it could not be made.
Reelwick* CreateImporter(host::HostContext* context);

// Set once each kind of failure has been reported, so that a host that keeps
// hitting the same fault sees one alert per kind and process.
extern bool alertedStdException;
extern bool alertedOtherException;
extern bool alertedCreateFailure;

#if REELWICK_TESTING_SEAMS
// Faults that the real handlers cannot be made to raise on demand: a handler
// that throws, and an importer object whose construction throws. Compiled
// into the test builds of the plug-in only.
namespace testing {
enum class Fault { kNone, kStandardException, kOtherException };
void InjectHandlerFault(std::int32_t selector, Fault fault);
void InjectConstructionFault(bool fail);
void ResetFaults();
void ResetAlertFlags();
}  // namespace testing
#endif

}  // namespace reelwick
