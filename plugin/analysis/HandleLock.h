#pragma once
#include <cstdint>

#include "plugin/hostsdk/HostContext.h"

namespace reelwick {

// Holds a host relocatable block in place while its bytes are used: locked
// through the host's memory services when they offer locking, unlocked when
// the scope ends. Data() is null for a null block.
class HandleLock {
 public:
  HandleLock(const host::MemoryServices* memory, host::HostHandle handle) : memory_(memory), handle_(handle) {
    if (!handle_) return;
    if (memory_ && memory_->lockHandle) {
      data_ = memory_->lockHandle(handle_);
      locked_ = true;
    } else {
      data_ = *handle_;
    }
  }
  ~HandleLock() {
    if (locked_ && memory_->unlockHandle) memory_->unlockHandle(handle_);
  }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;

  char* Data() const { return data_; }

 private:
  const host::MemoryServices* memory_;
  host::HostHandle handle_;
  char* data_ = nullptr;
  bool locked_ = false;
};

}  // namespace reelwick
