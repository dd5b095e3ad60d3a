// The carrier of reads through the system's own asynchronous queue
// (io_uring): one ring and one thread for the process. The thread owns the
// ring: it moves queued requests into it, waits for what the kernel
// finishes and runs the completions, so the ring itself is never shared
// between threads. Other threads only hand requests over under a lock and
// wake it through an eventfd that the ring also reads.
//
// The ring is never taken down. Besides sparing every reader the set-up,
// that keeps its memory, which the kernel maps and unmaps behind the C
// library's back, from ever being mapped again for another ring where a
// race detector would take the new ring's accesses for the old one's.
#include "platform/tessel/AsyncReadBackend.h"

#if REELWICK_HAVE_LIBURING

#include <liburing.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace Tessel::detail {

namespace {

// Reads in the kernel's hands at once, for all readers together; one entry
// more is the wake-up read.
constexpr unsigned kEntries = 128;
constexpr unsigned kMaxInFlight = kEntries - 1;

class Ring final : public AsyncReadBackend {
 public:
  ~Ring() override {
    if (ringReady_) io_uring_queue_exit(&ring_);
    if (wake_ >= 0) ::close(wake_);
  }

  // False, with nothing left running, when the kernel refuses a ring.
  bool Start() {
    if (io_uring_queue_init(kEntries, &ring_, 0) != 0) return false;
    ringReady_ = true;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) return false;
    try {
      std::thread(&Ring::Run, this).detach();
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void Submit(AsyncReadRequest* request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_.PushBack(request);
    }
    Wake();
  }

 private:
  void Wake() {
    const std::uint64_t one = 1;
    ssize_t written;
    do {
      written = ::write(wake_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
  }

  // Runs as long as the process.
  [[noreturn]] void Run() {
    RequestQueue pending;   // taken from incoming, not yet in the ring
    RequestQueue finished;  // to be handed back
    unsigned inFlight = 0;
    bool wakeArmed = false;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        pending.Append(incoming_);
      }
      if (!wakeArmed) {
        if (io_uring_sqe* sqe = io_uring_get_sqe(&ring_); sqe != nullptr) {
          io_uring_prep_read(sqe, wake_, &wakeValue_, sizeof wakeValue_, 0);
          io_uring_sqe_set_data(sqe, nullptr);
          wakeArmed = true;
        }
      }
      while (!pending.Empty() && inFlight < kMaxInFlight) {
        io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
        if (sqe == nullptr) break;
        AsyncReadRequest* request = pending.PopFront();
        request->step = NextStep(*request);
        io_uring_prep_read(sqe, request->step.descriptor, request->step.destination, request->step.length,
                           static_cast<__u64>(request->step.offset));
        io_uring_sqe_set_data(sqe, request);
        ++inFlight;
      }

      io_uring_cqe* cqe = nullptr;
      int submitted;
      do {
        submitted = io_uring_submit(&ring_);
      } while (submitted == -EINTR);
      if (submitted < 0) {
        // The kernel cannot take the entries now (short of memory, too
        // many completions unread); they stay queued and go with the next
        // submit, after a short wait for completions to make room.
        __kernel_timespec pause{0, 1000000};
        io_uring_wait_cqe_timeout(&ring_, &cqe, &pause);
      } else if (io_uring_wait_cqe(&ring_, &cqe) < 0) {
        continue;  // interrupted: look again
      }

      unsigned head;
      unsigned seen = 0;
      io_uring_for_each_cqe(&ring_, head, cqe) {
        ++seen;
        if (cqe->user_data == LIBURING_UDATA_TIMEOUT) continue;
        auto* request = static_cast<AsyncReadRequest*>(io_uring_cqe_get_data(cqe));
        if (request == nullptr) {
          wakeArmed = false;
          continue;
        }
        --inFlight;
        if (TakeResult(*request, request->step, cqe->res)) {
          finished.PushBack(request);
        } else {
          pending.PushFront(request);
        }
      }
      io_uring_cq_advance(&ring_, seen);
      // Completions run with no lock held and the ring already advanced:
      // a completion may take its caller's locks, and that caller may be
      // queueing a read right now.
      while (AsyncReadRequest* request = finished.PopFront()) Finish(request);
    }
  }

  io_uring ring_{};
  bool ringReady_ = false;
  int wake_ = -1;
  // Where the wake-up read lands; it stays armed in the kernel.
  std::uint64_t wakeValue_ = 0;

  std::mutex mutex_;
  RequestQueue incoming_;
};

}  // namespace

AsyncReadBackend* RingBackend() { return StartedOnce<Ring>(); }

}  // namespace Tessel::detail

#else

namespace Tessel::detail {
AsyncReadBackend* RingBackend() { return nullptr; }
}  // namespace Tessel::detail

#endif
