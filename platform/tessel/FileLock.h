#pragma once
#include <chrono>

#include "platform/tessel/FileError.h"

namespace Tessel {

// The system's handle of an open file: a descriptor here, a HANDLE on
// Windows.
using NativeFile = int;

// An exclusive advisory lock on an open file, held until Release or the
// object's end (closing the file lets go as well). Programs that write a
// file take it around their whole read, change and save, so two of them
// never save over each other; readers do not take it and are never held
// up by it. The lock belongs to the open file, not to the process: two
// opens of one file in one process exclude each other too.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock, trying again until `patience` has passed while another
  // holder keeps it; then answers kBusy. A file system that keeps no locks
  // answers kNone without a lock held (Held() is false): writers there
  // rely on checking what they read before they save.
  FileError Acquire(NativeFile file, std::chrono::milliseconds patience);
  void Release();
  bool Held() const { return file_ >= 0; }

 private:
  NativeFile file_ = -1;
};

}  // namespace Tessel
