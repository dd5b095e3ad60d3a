#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/tessel/FileError.h"
#include "platform/tessel/FileLock.h"

namespace Tessel {

// Flushes a file being written on a thread of its own, a stretch behind
// the writer, so the disk stores the early bytes while the writer makes
// the later ones. A file that must be on disk before it takes its name
// then waits at its final flush only for what came after the last stretch,
// not for the whole file (on a virtual disk the flush, not the write, is
// where the data really goes out: about a millisecond a megabyte here).
//
// It only moves work earlier: the owner still flushes the whole file
// itself once it is complete. A background flush that fails is kept and
// answered by Stop, since after a failed flush the system may count the
// lost pages as clean and let the final flush succeed.
class FlushBehind {
 public:
  // Flushes `file` each time another `stretch` bytes (at least 1) have been
  // reported written. The file must stay open until Stop or the end of the
  // object.
  FlushBehind(NativeFile file, std::uint64_t stretch);
  ~FlushBehind();
  FlushBehind(const FlushBehind&) = delete;
  FlushBehind& operator=(const FlushBehind&) = delete;

  // Reports that the file now holds `total` bytes written by the owner.
  // Never waits for the disk.
  void Written(std::uint64_t total);

  // Flushes what was reported and not yet flushed, ends the thread and
  // answers the first failure of any background flush (kNone when all
  // worked). Later calls answer the same.
  FileError Stop();

  // Background flushes that ran, Stop's own included.
  unsigned Flushes() const;

 private:
  void Run();

  const NativeFile file_;
  const std::uint64_t stretch_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;
  bool stopping_ = false;
  FileError failure_ = FileError::kNone;
  unsigned flushes_ = 0;
  std::thread thread_;  // last: starts once every field is set
};

}  // namespace Tessel
