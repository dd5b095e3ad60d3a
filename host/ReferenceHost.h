#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "plugin/hostsdk/HostContext.h"

namespace reelwick::refhost {

// The host side of the plug-in interface: the per-call context record with
// its shared registry and service tables, backed by real memory and a real
// suite broker. The service tables are plain function pointers, as the host
// hands them out, so their state is process-wide: one host per process.
class ReferenceHost {
 public:
  static ReferenceHost& Instance();

  host::HostContext* Context() { return &context_; }

  // Suites the broker hands out by name and version. From the start the
  // broker serves the host's own suites (HostSuites); a registration under
  // the same name and version stands in for one until Reset.
  void RegisterSuite(const std::string& name, std::int32_t version, const void* suite);
  void UnregisterSuite(const std::string& name, std::int32_t version);

  // Relocatable blocks still allocated; a plug-in that leaks one shows here.
  std::size_t LiveHandles() const;
  std::size_t LivePointers() const;
  // Bytes of a plain block still allocated, 0 for any other pointer: a host
  // block handed over without a count (the codec list) is sized by it.
  std::int32_t PointerSize(const void* block) const;

  // Checks the guard bytes after every live block of the memory services
  // (GuardBytes.h); a block the plug-in wrote past ends the process with a
  // message naming it and `when`.
  void CheckBlocks(const std::string& when) const;

  // The host's main window, which the plug-in may borrow for drawing ports.
  void* MainWindow() const { return mainWindow_; }

  // Applies the settings a host takes from its environment: the preference
  // folder named by REELWICK_PREF_DIR and the debug database file named by
  // REELWICK_DEBUG_DB. Returns false, with a message,
  // when the variable names a file that cannot be read.
  bool ApplyEnvironment(std::string& message);

  // Forgets every stored registry value and every registered suite, and
  // serves the host's own suites again, as when the host started (for
  // tests). Live frame buffers are not touched: their holders still own them.
  void Reset();

  // Service entry points, public so the tables can name them.
  static void RegistryStore(std::uint32_t key, void* value);
  static void* RegistryFetch(std::uint32_t key);
  static host::HostHandle NewHandle(std::int32_t size);
  static std::int32_t SetHandleSize(host::HostHandle handle, std::int32_t size);
  static std::int32_t GetHandleSize(host::HostHandle handle);
  static void DisposeHandle(host::HostHandle handle);
  static void* NewPtr(std::int32_t size);
  static void DisposePtr(void* block);
  static char* LockHandle(host::HostHandle handle);
  static void UnlockHandle(host::HostHandle handle);
  static void* GetMainWindow();
  static host::SuiteBroker* GetSuiteBroker();
  static std::int32_t AcquireSuite(const char* name, std::int32_t version, const void** suite);
  static std::int32_t ReleaseSuite(const char* name, std::int32_t version);

  // Codes of the memory and suite services.
  static constexpr std::int32_t kMemFull = -108;
  static constexpr std::int32_t kHandleLocked = -117;
  static constexpr std::int32_t kNilHandle = -109;
  static constexpr std::int32_t kSuiteNotFound = -1;

 private:
  ReferenceHost();
  // Under mutex_, or before the host is shared.
  void RegisterHostSuites();

  struct Block {
    std::int32_t size = 0;
    int locks = 0;
  };

  mutable std::mutex mutex_;
  std::map<std::uint32_t, void*> registry_;
  std::map<host::HostHandle, Block> handles_;
  std::map<void*, std::int32_t> pointers_;
  std::map<std::pair<std::string, std::int32_t>, const void*> suites_;

  host::SharedRegistryTable registryTable_{};
  host::SharedRegistryTable* registryTablePointer_ = nullptr;
  host::MemoryServices memory_{};
  host::WindowServices window_{};
  host::UtilityServices utility_{};
  host::SuiteBroker broker_{};
  host::ServiceTables services_{};
  host::HostContext context_{};
  void* mainWindow_ = nullptr;
};

}  // namespace reelwick::refhost
