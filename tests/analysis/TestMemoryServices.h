#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "plugin/hostsdk/HostContext.h"

namespace reelwick::analysistest {

// A small but real relocatable-block service, the way the host hands one to
// the plug-in: a handle points at a master pointer; every resize of an
// unlocked block moves its bytes to a fresh allocation and frees the old one
// (so a pointer kept across a resize is caught by the sanitizers); a locked
// block cannot change size. A test can make the next resizes fail, and
// checks that every block it made was disposed of.
class TestMemoryServices {
 public:
  static constexpr std::int32_t kNoMemory = -108;
  static constexpr std::int32_t kLocked = -117;
  static constexpr std::int32_t kBadHandle = -109;

  TestMemoryServices() {
    State() = {};
    services_.newHandle = &NewHandle;
    services_.setHandleSize = &SetHandleSize;
    services_.getHandleSize = &GetHandleSize;
    services_.disposeHandle = &DisposeHandle;
    services_.lockHandle = &LockHandle;
    services_.unlockHandle = &UnlockHandle;
    tables_.memory = &services_;
    context_.services = &tables_;
  }
  ~TestMemoryServices() {
    for (Block* b : State().live) {
      std::free(b->data);
      delete b;
    }
    State() = {};
  }
  TestMemoryServices(const TestMemoryServices&) = delete;
  TestMemoryServices& operator=(const TestMemoryServices&) = delete;

  const host::MemoryServices* Memory() const { return &services_; }
  const host::HostContext* Context() const { return &context_; }

  // The next `count` resizes (and new blocks) are refused.
  void FailNext(int count) { State().failures = count; }
  std::size_t LiveBlocks() const { return State().live.size(); }
  int LockedBlocks() const {
    int n = 0;
    for (const Block* b : State().live) n += b->locks > 0 ? 1 : 0;
    return n;
  }

  // A new block holding exactly these bytes.
  host::HostHandle MakeBlock(const void* bytes, std::int32_t size) {
    host::HostHandle h = NewHandle(size);
    if (h && size > 0) std::memcpy(*h, bytes, static_cast<std::size_t>(size));
    return h;
  }

 private:
  struct Block {
    char* data = nullptr;  // first member: a handle is the address of this pointer
    std::int32_t size = 0;
    int locks = 0;
  };
  struct Shared {
    std::set<Block*> live;
    int failures = 0;
  };
  static Shared& State() {
    static Shared state;
    return state;
  }
  static Block* Find(host::HostHandle h) {
    Block* b = reinterpret_cast<Block*>(h);
    return State().live.count(b) ? b : nullptr;
  }
  static bool Refuse() {
    if (State().failures <= 0) return false;
    --State().failures;
    return true;
  }
  // Never a null pointer for a live block, even an empty one.
  static char* Allocate(std::int32_t size) { return static_cast<char*>(std::calloc(size > 0 ? size : 1, 1)); }

  static host::HostHandle NewHandle(std::int32_t size) {
    if (size < 0 || Refuse()) return nullptr;
    Block* b = new Block;
    b->data = Allocate(size);
    b->size = size;
    State().live.insert(b);
    return &b->data;
  }
  static std::int32_t SetHandleSize(host::HostHandle h, std::int32_t size) {
    Block* b = Find(h);
    if (!b || size < 0) return kBadHandle;
    if (b->locks > 0) return kLocked;
    if (Refuse()) return kNoMemory;
    char* moved = Allocate(size);
    // New bytes are filled with a pattern, not zeros, so that a caller that
    // forgets its terminator is noticed.
    if (size > b->size) std::memset(moved + b->size, 0x5A, static_cast<std::size_t>(size - b->size));
    std::memcpy(moved, b->data, static_cast<std::size_t>(size < b->size ? size : b->size));
    std::free(b->data);
    b->data = moved;
    b->size = size;
    return 0;
  }
  static std::int32_t GetHandleSize(host::HostHandle h) {
    Block* b = Find(h);
    return b ? b->size : 0;
  }
  static void DisposeHandle(host::HostHandle h) {
    Block* b = Find(h);
    if (!b) return;
    State().live.erase(b);
    std::free(b->data);
    delete b;
  }
  static char* LockHandle(host::HostHandle h) {
    Block* b = Find(h);
    if (!b) return nullptr;
    ++b->locks;
    return b->data;
  }
  static void UnlockHandle(host::HostHandle h) {
    Block* b = Find(h);
    if (b && b->locks > 0) --b->locks;
  }

  host::MemoryServices services_{};
  host::ServiceTables tables_{};
  host::HostContext context_{};
};

}  // namespace reelwick::analysistest
