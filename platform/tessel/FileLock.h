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
// never save over each other, and a reader that takes the shared lock
// (ReadLock) while it reads the file's movie never sees a save half done.
// The lock belongs to the open file, not to the process: two opens of one
// file in one process exclude each other too.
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
  bool listed_ = false;
};

// The shared side of the same lock, for readers: any number hold it at
// once, and none while a writer holds FileLock, so what a reader reads
// under it is the file before a save or after it, never between. The
// thread that holds a file's FileLock is that file's writer: its own reads
// of the file pass without taking this lock (which its FileLock would
// refuse), as its save has not begun.
class ReadLock {
 public:
  ReadLock() = default;
  ~ReadLock() { Release(); }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

  // Takes the shared lock, trying again until `patience` has passed while
  // a writer keeps the file; then answers kBusy, without a lock held. A
  // file system that keeps no locks, and a file this thread holds the
  // writer lock of, answer kNone without a lock held (Held() is false).
  FileError Acquire(NativeFile file, std::chrono::milliseconds patience);
  void Release();
  bool Held() const { return file_ >= 0; }

 private:
  NativeFile file_ = -1;
};

}  // namespace Tessel
