// The carrier of reads where the system's queue is missing: a few threads,
// each taking the next request and reading it with pread.
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/tessel/AsyncReadBackend.h"

namespace Tessel::detail {

namespace {

// Enough reads at once to keep a disk's queue busy while each thread waits
// on its own read.
constexpr int kWorkers = 4;

class Workers final : public AsyncReadBackend {
 public:
  // False when not one thread could be started.
  bool Start() {
    int started = 0;
    for (int i = 0; i < kWorkers; ++i) {
      try {
        std::thread(&Workers::Run, this).detach();
        ++started;
      } catch (const std::system_error&) {
      }
    }
    return started > 0;
  }

  void Submit(AsyncReadRequest* request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.PushBack(request);
    }
    ready_.notify_one();
  }

 private:
  // The threads live as long as the process.
  [[noreturn]] void Run() {
    for (;;) {
      AsyncReadRequest* request = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.Empty(); });
        request = jobs_.PopFront();
      }
      Read(*request);
      Finish(request);
    }
  }

  static void Read(AsyncReadRequest& request) {
    for (;;) {
      const ReadStep step = NextStep(request);
      const ssize_t got = ::pread(step.descriptor, step.destination, step.length, step.offset);
      if (TakeResult(request, step, got < 0 ? -static_cast<std::int64_t>(errno) : got)) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  RequestQueue jobs_;
};

}  // namespace

AsyncReadBackend* WorkerBackend() { return StartedOnce<Workers>(); }

}  // namespace Tessel::detail
