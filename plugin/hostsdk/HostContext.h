#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// --- Shared key-value registry: a table of two functions. -----------------
using RegistryStoreFn = void (*)(std::uint32_t key, void* value);
using RegistryFetchFn = void* (*)(std::uint32_t key);

struct SharedRegistryTable {
  RegistryStoreFn store;  // slot 0
  RegistryFetchFn fetch;  // slot 1
};
REELWICK_PIN_OFFSET(SharedRegistryTable, fetch, 4);

// --- Memory services. ------------------------------------------------------
// A relocatable block: a handle to bytes the host may move while unlocked.
using HostHandle = char**;

using NewHandleFn = HostHandle (*)(std::int32_t size);
using SetHandleSizeFn = std::int32_t (*)(HostHandle handle, std::int32_t size);  // 0 = done
using GetHandleSizeFn = std::int32_t (*)(HostHandle handle);
using DisposeHandleFn = void (*)(HostHandle handle);
using NewPtrFn = void* (*)(std::int32_t size);
using DisposePtrFn = void (*)(void* block);
using LockHandleFn = char* (*)(HostHandle handle);
using UnlockHandleFn = void (*)(HostHandle handle);

struct MemoryServices {
  Slot reserved0[4];
  NewHandleFn newHandle;          // +16
  SetHandleSizeFn setHandleSize;  // +20
  GetHandleSizeFn getHandleSize;  // +24
  DisposeHandleFn disposeHandle;  // +28
  NewPtrFn newPtr;                // +32
  DisposePtrFn disposePtr;        // +36
  LockHandleFn lockHandle;        // +40
  UnlockHandleFn unlockHandle;    // +44
};
REELWICK_PIN_OFFSET(MemoryServices, newHandle, 16);
REELWICK_PIN_OFFSET(MemoryServices, setHandleSize, 20);
REELWICK_PIN_OFFSET(MemoryServices, getHandleSize, 24);
REELWICK_PIN_OFFSET(MemoryServices, disposeHandle, 28);
REELWICK_PIN_OFFSET(MemoryServices, newPtr, 32);

// --- Window services. ------------------------------------------------------
using GetMainWindowFn = void* (*)();

struct WindowServices {
  Slot reserved0;
  GetMainWindowFn getMainWindow;  // +4
};
REELWICK_PIN_OFFSET(WindowServices, getMainWindow, 4);

// --- Suite broker and utility services. -------------------------------------
// Acquire answers 0 and stores the suite, or a negative code and leaves the
// out pointer as it was.
using AcquireSuiteFn = std::int32_t (*)(const char* name, std::int32_t version, const void** suite);
using ReleaseSuiteFn = std::int32_t (*)(const char* name, std::int32_t version);

struct SuiteBroker {
  AcquireSuiteFn acquireSuite;  // slot 0
  ReleaseSuiteFn releaseSuite;  // slot 1
};
REELWICK_PIN_OFFSET(SuiteBroker, releaseSuite, 4);

using GetSuiteBrokerFn = SuiteBroker* (*)();

struct UtilityServices {
  Slot reserved0[7];
  GetSuiteBrokerFn getSuiteBroker;  // +28
};
REELWICK_PIN_OFFSET(UtilityServices, getSuiteBroker, 28);

// --- The service tables and the per-call context. ---------------------------
struct ServiceTables {
  Slot reserved0;
  MemoryServices* memory;    // +4
  WindowServices* window;    // +8
  Slot reserved3;
  UtilityServices* utility;  // +16
};
REELWICK_PIN_OFFSET(ServiceTables, memory, 4);
REELWICK_PIN_OFFSET(ServiceTables, window, 8);
REELWICK_PIN_OFFSET(ServiceTables, utility, 16);

struct HostContext {
  std::uint32_t reserved0;
  SharedRegistryTable** sharedRegistry;  // +4: points to the table pointer
  ServiceTables* services;               // +8
};
REELWICK_PIN_OFFSET(HostContext, sharedRegistry, 4);
REELWICK_PIN_OFFSET(HostContext, services, 8);

#pragma pack(pop)

// Each lookup stops at the first missing table, so a host that offers only
// part of its services gets null rather than a crash.
inline MemoryServices* Memory(const HostContext* c) {
  return c && c->services ? c->services->memory : nullptr;
}
inline WindowServices* Window(const HostContext* c) {
  return c && c->services ? c->services->window : nullptr;
}
inline SuiteBroker* Broker(const HostContext* c) {
  if (!c || !c->services || !c->services->utility || !c->services->utility->getSuiteBroker) return nullptr;
  return c->services->utility->getSuiteBroker();
}
inline SharedRegistryTable* Registry(const HostContext* c) {
  return c && c->sharedRegistry ? *c->sharedRegistry : nullptr;
}

}  // namespace reelwick::host
