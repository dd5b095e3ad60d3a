#include "platform/tessel/FlushBehind.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Tessel {

namespace {

// The data and what is needed to read it back; the owner's final flush
// adds the rest of the file's record.
FileError FlushData(NativeFile file) {
  return ::fdatasync(file) == 0 ? FileError::kNone : FileErrorFromSystem(errno);
}

}  // namespace

FlushBehind::FlushBehind(NativeFile file, std::uint64_t stretch) : file_(file), stretch_(stretch > 0 ? stretch : 1) {
  try {
    thread_ = std::thread(&FlushBehind::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: Stop flushes everything on the owner's thread,
    // which is where it all happened before.
  }
}

FlushBehind::~FlushBehind() { Stop(); }

void FlushBehind::Written(std::uint64_t total) {
  bool ready = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (total > written_) written_ = total;
    ready = written_ - flushed_ >= stretch_;
  }
  if (ready) wake_.notify_one();
}

void FlushBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || written_ - flushed_ >= stretch_; });
    if (stopping_) return;
    const std::uint64_t target = written_;
    lock.unlock();
    const FileError result = FlushData(file_);
    lock.lock();
    if (failure_ == FileError::kNone) failure_ = result;
    flushed_ = target;
    ++flushes_;
  }
}

FileError FlushBehind::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return failure_;
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (written_ > flushed_) {
    const FileError result = FlushData(file_);
    if (failure_ == FileError::kNone) failure_ = result;
    flushed_ = written_;
    ++flushes_;
  }
  return failure_;
}

unsigned FlushBehind::Flushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flushes_;
}

}  // namespace Tessel
