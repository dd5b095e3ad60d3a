// The carrier of reads where the system's queue is missing: a few threads,
// each taking the next request and reading it with pread.
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/tessel/AsyncReadBackend.h"

namespace Tessel::detail {

namespace {

// Enough reads at once to keep a disk's queue busy while each thread waits
// on its own read.
constexpr int kWorkers = 4;

class WorkerBackend final : public AsyncReadBackend {
 public:
  explicit WorkerBackend(ReadFile& file) : file_(file) {}
  ~WorkerBackend() override { Stop(); }

  bool Start() {
    try {
      for (int i = 0; i < kWorkers; ++i) threads_.emplace_back(&WorkerBackend::Run, this);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return !threads_.empty();
  }

  void Submit(AsyncReadRequest* request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.PushBack(request);
    }
    ready_.notify_one();
  }

  void Stop() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    threads_.clear();
  }

 private:
  void Run() {
    for (;;) {
      AsyncReadRequest* request = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return stopping_ || !jobs_.Empty(); });
        if (jobs_.Empty()) return;  // stopping, and nothing left
        request = jobs_.PopFront();
      }
      Read(*request);
      Finish(request);
    }
  }

  void Read(AsyncReadRequest& request) {
    for (;;) {
      const ReadStep step = NextStep(file_, request);
      const ssize_t got = ::pread(step.descriptor, step.destination, step.length, step.offset);
      if (TakeResult(file_, request, step, got < 0 ? -static_cast<std::int64_t>(errno) : got)) return;
    }
  }

  ReadFile& file_;
  std::mutex mutex_;
  std::condition_variable ready_;
  RequestQueue jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<AsyncReadBackend> MakeWorkerBackend(ReadFile& file) {
  auto backend = std::unique_ptr<WorkerBackend>(new (std::nothrow) WorkerBackend(file));
  if (backend == nullptr || !backend->Start()) return nullptr;
  return backend;
}

}  // namespace Tessel::detail
