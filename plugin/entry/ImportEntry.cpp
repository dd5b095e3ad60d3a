#include "plugin/entry/ImportEntry.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "plugin/entry/Dispatcher.h"
#include "plugin/resources/ModuleResources.h"

namespace reelwick {

std::uint8_t inEntry = 0;

namespace {

// Constant-initialised, so it is valid before any dynamic initialiser runs
// and the load hook below may fill it whatever order the loader picks.
constinit Tessel::ObjectPtr<Tessel::Module, Tessel::AtomicValue> moduleObject;

// What the library hands the platform in place of an instance handle: its
// name and its compiled-in resources (constant data, ready before any
// initialiser runs).
Tessel::ModuleInstance instance{"reelwick", nullptr, 0};

// Runs when the library is mapped into the host, as a process-attach hook
// does. Thread attach and detach and process detach need nothing; the module
// reference goes when static objects are destroyed.
#ifndef _WIN32
__attribute__((constructor))
#endif
void OnLibraryLoad() {
  instance.resources = ModuleResources(&instance.resourceCount);
  Tessel::Module::Create(&instance, moduleObject);
}

}  // namespace

Tessel::Module* ModuleObject() { return moduleObject.Get(); }

}  // namespace reelwick

#ifdef _WIN32
// The process-attach hook of the DLL, the same work as the load hook above.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) reelwick::OnLibraryLoad();
  return TRUE;
}
#endif

extern "C" std::int32_t xImportEntry(std::int32_t selector, reelwick::host::HostContext* context, void* param1,
                                     void* param2) {
  reelwick::inEntry = 1;
  // A rethrown exception leaves the marker set, as it would leave any
  // other state of an aborted call; the host is told through the alert.
  const std::int32_t result = reelwick::DispatchSelector(reelwick::ModuleObject(), selector, context, param1, param2);
  reelwick::inEntry = 0;
  return result;
}
