#include "platform/tessel/FileLock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace Tessel {

namespace {

// The files this thread holds the writer lock of, by device and file
// number: its reads of them are the writer's own.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;
thread_local std::vector<FileIdentity> writerLocksHeld;

bool IdentityOf(NativeFile file, FileIdentity& out) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return false;
  out = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

// flock in a loop of short waits, then longer ones: a save takes
// milliseconds; then no busier than needed while a long one runs.
FileError LockWithPatience(NativeFile file, int kind, std::chrono::milliseconds patience, bool& held) {
  held = false;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (::flock(file, kind | LOCK_NB) == 0) {
      held = true;
      return FileError::kNone;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return FileError::kNone;
    if (error != EWOULDBLOCK) return FileErrorFromSystem(error);
    if (std::chrono::steady_clock::now() >= deadline) return FileError::kBusy;
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
}

}  // namespace

// flock() locks the open file description, so the lock survives other
// descriptors of the same file being closed (which fcntl's process-wide
// record locks do not) and excludes a second open in the same process.
// The Windows file takes LockFileEx(LOCKFILE_EXCLUSIVE_LOCK |
// LOCKFILE_FAIL_IMMEDIATELY) over the whole file in the same loop.
FileError FileLock::Acquire(NativeFile file, std::chrono::milliseconds patience) {
  Release();
  bool held = false;
  const FileError result = LockWithPatience(file, LOCK_EX, patience, held);
  if (!held) return result;
  file_ = file;
  FileIdentity identity;
  if (IdentityOf(file, identity)) {
    writerLocksHeld.push_back(identity);
    listed_ = true;
  }
  return FileError::kNone;
}

void FileLock::Release() {
  if (file_ < 0) return;
  if (listed_) {
    FileIdentity identity;
    // Listed by the thread that took the lock, which is the one that lets
    // it go: a save runs on one thread from its start to its end.
    if (IdentityOf(file_, identity)) {
      const auto found = std::find(writerLocksHeld.begin(), writerLocksHeld.end(), identity);
      if (found != writerLocksHeld.end()) writerLocksHeld.erase(found);
    }
    listed_ = false;
  }
  ::flock(file_, LOCK_UN);
  file_ = -1;
}

FileError ReadLock::Acquire(NativeFile file, std::chrono::milliseconds patience) {
  Release();
  FileIdentity identity;
  if (IdentityOf(file, identity) &&
      std::find(writerLocksHeld.begin(), writerLocksHeld.end(), identity) != writerLocksHeld.end()) {
    return FileError::kNone;
  }
  bool held = false;
  const FileError result = LockWithPatience(file, LOCK_SH, patience, held);
  if (held) file_ = file;
  return result;
}

void ReadLock::Release() {
  if (file_ >= 0) ::flock(file_, LOCK_UN);
  file_ = -1;
}

}  // namespace Tessel
