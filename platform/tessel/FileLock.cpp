#include "platform/tessel/FileLock.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace Tessel {

// flock() locks the open file description, so the lock survives other
// descriptors of the same file being closed (which fcntl's process-wide
// record locks do not) and excludes a second open in the same process.
// The Windows file takes LockFileEx(LOCKFILE_EXCLUSIVE_LOCK |
// LOCKFILE_FAIL_IMMEDIATELY) over the whole file in the same loop.
FileError FileLock::Acquire(NativeFile file, std::chrono::milliseconds patience) {
  Release();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
      file_ = file;
      return FileError::kNone;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return FileError::kNone;
    if (error != EWOULDBLOCK) return FileErrorFromSystem(error);
    if (std::chrono::steady_clock::now() >= deadline) return FileError::kBusy;
    std::this_thread::sleep_for(pause);
    // Short waits first: a save takes milliseconds; then no busier than
    // needed while a long one runs.
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
}

void FileLock::Release() {
  if (file_ >= 0) ::flock(file_, LOCK_UN);
  file_ = -1;
}

}  // namespace Tessel
