#pragma once
#include <cstdint>

#include "platform/tessel/Module.h"
#include "plugin/hostsdk/HostContext.h"

// The one function the host sees. C linkage and a plain signature, so any
// host can find it by name and call it.
extern "C" __attribute__((visibility("default"))) std::int32_t xImportEntry(std::int32_t selector,
                                                                            reelwick::host::HostContext* context,
                                                                            void* param1, void* param2);

namespace reelwick {

// This library's module object, made when the library is loaded.
Tessel::Module* ModuleObject();

// 1 while a call of the entry point is in progress. A marker for debugging
// only; nothing reads it and it is not a lock.
extern std::uint8_t inEntry;

}  // namespace reelwick
