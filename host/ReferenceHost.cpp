/*
 * Plays the editing host for a plug-in inside one process. The constructor links the service
 * tables into a single context, which HostSession passes with each selector call; the plug-in then
 * comes back through those tables into the static functions here. These find the one instance and
 * work on its maps of registry values, suites, handles and pointers, all under one mutex. Memory
 * blocks are looked up in the maps before they are touched, so an address the host did not give
 * out is refused or ignored.
 */
#include "host/ReferenceHost.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/HostSuites.h"

#include "platform/quillon/DebugDatabase.h"
#include "platform/quillon/Dir.h"
#include "platform/quillon/Utf.h"
#include "platform/win32/Environment.h"

namespace reelwick::refhost {

namespace {
// Stands for the host's main window: the plug-in only borrows its address.
struct MainWindowRecord {
  char title[32] = "Reelwick reference host";
};
}  // namespace

ReferenceHost& ReferenceHost::Instance() {
  // Never destroyed: a plug-in's static objects may still call the services
  // while the process tears down.
  static auto* host = new ReferenceHost();
  return *host;
}

ReferenceHost::ReferenceHost() {
  // The tables and the context are linked by the addresses of this object's own members, so the
  // object must stay where it is once built. The registry has one more level than the services:
  // the context points at a pointer to its table.
  registryTable_.store = &RegistryStore;
  registryTable_.fetch = &RegistryFetch;
  registryTablePointer_ = &registryTable_;

  memory_.newHandle = &NewHandle;
  memory_.setHandleSize = &SetHandleSize;
  memory_.getHandleSize = &GetHandleSize;
  memory_.disposeHandle = &DisposeHandle;
  memory_.newPtr = &NewPtr;
  memory_.disposePtr = &DisposePtr;
  memory_.lockHandle = &LockHandle;
  memory_.unlockHandle = &UnlockHandle;

  window_.getMainWindow = &GetMainWindow;
  broker_.acquireSuite = &AcquireSuite;
  broker_.releaseSuite = &ReleaseSuite;
  utility_.getSuiteBroker = &GetSuiteBroker;

  services_.memory = &memory_;
  services_.window = &window_;
  services_.utility = &utility_;

  context_.sharedRegistry = &registryTablePointer_;
  context_.services = &services_;

  mainWindow_ = new MainWindowRecord();
  RegisterHostSuites();
}

// Takes no lock itself: Reset calls it with mutex_ already held, and locking a std::mutex twice on
// one thread is undefined. The constructor can call it unlocked because no other thread has the
// instance yet.
void ReferenceHost::RegisterHostSuites() {
  for (const HostSuite& suite : HostSuites()) suites_[{suite.name, suite.version}] = suite.table;
}

void ReferenceHost::RegisterSuite(const std::string& name, std::int32_t version, const void* suite) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces a suite already filed under the same name and version, built-in ones included. Only
  // the address is kept, so the table must outlive its registration.
  suites_[{name, version}] = suite;
}

void ReferenceHost::UnregisterSuite(const std::string& name, std::int32_t version) {
  std::lock_guard<std::mutex> lock(mutex_);
  suites_.erase({name, version});
}

std::size_t ReferenceHost::LiveHandles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.size();
}

std::size_t ReferenceHost::LivePointers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pointers_.size();
}

std::int32_t ReferenceHost::PointerSize(const void* block) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = pointers_.find(const_cast<void*>(block));
  // An answer of 0 is ambiguous: the block is unknown, or it was asked for with size 0.
  return found == pointers_.end() ? 0 : found->second;
}

bool ReferenceHost::ApplyEnvironment(std::string& message) {
  // The preference folder the host tells its components to use; the rule
  // files live two levels above it.
  if (auto prefs = reelwick::platform::EnvironmentVariable("REELWICK_PREF_DIR"); prefs && !prefs->empty()) {
    quillon::filesupport::Dir::SetPrefDir(quillon::utility::UTF8to16(*prefs));
  }
  const auto path = reelwick::platform::EnvironmentVariable("REELWICK_DEBUG_DB");
  // The debug database is optional, so an unset or empty variable counts as success. The
  // preference folder set above stays in force even if loading the database then fails.
  if (!path || path->empty()) return true;
  if (!quillon::debug::DebugDatabase::Instance().LoadFile(*path)) {
    message = "cannot read the debug database file named by REELWICK_DEBUG_DB: " + *path;
    return false;
  }
  return true;
}

// Suites added through RegisterSuite are gone afterwards and replaced built-in ones are back.
// Handles and pointers are left alone, since the plug-in may still hold them.
void ReferenceHost::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  registry_.clear();
  suites_.clear();
  RegisterHostSuites();
}

void ReferenceHost::RegistryStore(std::uint32_t key, void* value) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  self.registry_[key] = value;
}

void* ReferenceHost::RegistryFetch(std::uint32_t key) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  const auto found = self.registry_.find(key);
  // A key that was never stored and a key stored with a null value look the same to the caller.
  return found == self.registry_.end() ? nullptr : found->second;
}

// A relocatable block is a master pointer (the handle points at it) to bytes
// that move when the block grows, as long as nobody holds it locked. Callers
// that keep a raw pointer across a resize see the move, as on the real host.
host::HostHandle ReferenceHost::NewHandle(std::int32_t size) {
  if (size < 0) return nullptr;
  // A request for 0 bytes still allocates one, because malloc(0) may return null and that would
  // read as a failure. The recorded size stays 0. Unlike the blocks of NewPtr, the bytes are not
  // cleared.
  char* data = static_cast<char*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
  if (data == nullptr) return nullptr;
  auto* handle = new (std::nothrow) char*(data);
  if (handle == nullptr) {
    std::free(data);
    return nullptr;
  }
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  self.handles_[handle] = Block{size, 0};
  return handle;
}

std::int32_t ReferenceHost::SetHandleSize(host::HostHandle handle, std::int32_t size) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  const auto found = self.handles_.find(handle);
  if (found == self.handles_.end()) return kNilHandle;
  if (size < 0) return kMemFull;
  Block& block = found->second;
  if (size == block.size) return 0;
  // A locked block refuses to grow, which keeps the address given out by LockHandle valid across
  // the attempt.
  if (block.locks > 0 && size > block.size) return kHandleLocked;
  // Always a fresh block when growing, so a stale pointer is caught by the
  // sanitizers instead of working by luck.
  char* moved = static_cast<char*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
  // The old block is freed only after the new one exists, so a failed resize leaves the handle and
  // its contents as they were.
  if (moved == nullptr) return kMemFull;
  // Copies the smaller of the two sizes. Growing from 40 to 100 bytes copies 40 and leaves the
  // other 60 unset; shrinking from 100 to 40 copies 40 and loses the rest.
  std::memcpy(moved, *handle, static_cast<std::size_t>(size < block.size ? size : block.size));
  std::free(*handle);
  *handle = moved;
  block.size = size;
  return 0;
}

std::int32_t ReferenceHost::GetHandleSize(host::HostHandle handle) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  const auto found = self.handles_.find(handle);
  return found == self.handles_.end() ? 0 : found->second.size;
}

void ReferenceHost::DisposeHandle(host::HostHandle handle) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  const auto found = self.handles_.find(handle);
  // A handle that is null or already disposed of is not in the map, so it is ignored rather than
  // freed twice.
  if (found == self.handles_.end()) return;
  std::free(*handle);
  delete handle;
  self.handles_.erase(found);
}

void* ReferenceHost::NewPtr(std::int32_t size) {
  if (size < 0) return nullptr;
  void* block = std::calloc(1, size > 0 ? static_cast<std::size_t>(size) : 1);
  if (block == nullptr) return nullptr;
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  self.pointers_[block] = size;
  return block;
}

void ReferenceHost::DisposePtr(void* block) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  // The erase count tells whether the block was live, so a repeated, foreign or null pointer frees
  // nothing.
  if (self.pointers_.erase(block) > 0) std::free(block);
}

char* ReferenceHost::LockHandle(host::HostHandle handle) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  const auto found = self.handles_.find(handle);
  if (found == self.handles_.end()) return nullptr;
  // Locks are counted: after two calls here, one UnlockHandle still leaves the block locked.
  ++found->second.locks;
  return *handle;
}

void ReferenceHost::UnlockHandle(host::HostHandle handle) {
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  const auto found = self.handles_.find(handle);
  // A surplus unlock stops at 0; a negative count would let a later lock go unnoticed by
  // SetHandleSize.
  if (found != self.handles_.end() && found->second.locks > 0) --found->second.locks;
}

void* ReferenceHost::GetMainWindow() { return Instance().mainWindow_; }

host::SuiteBroker* ReferenceHost::GetSuiteBroker() { return &Instance().broker_; }

std::int32_t ReferenceHost::AcquireSuite(const char* name, std::int32_t version, const void** suite) {
  // The name is checked first because the lookup builds a std::string from it, which is undefined
  // for null.
  if (name == nullptr || suite == nullptr) return kSuiteNotFound;
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  // The version must match exactly; a newer or older one under the same name is not offered
  // instead.
  const auto found = self.suites_.find({name, version});
  if (found == self.suites_.end()) return kSuiteNotFound;
  *suite = found->second;
  return 0;
}

std::int32_t ReferenceHost::ReleaseSuite(const char* name, std::int32_t version) {
  if (name == nullptr) return kSuiteNotFound;
  ReferenceHost& self = Instance();
  std::lock_guard<std::mutex> lock(self.mutex_);
  // Acquisitions are not counted, so this only reports whether the suite is registered now. One
  // unregistered since it was acquired answers kSuiteNotFound.
  return self.suites_.count({name, version}) ? 0 : kSuiteNotFound;
}

}  // namespace reelwick::refhost
