#pragma once
#include <atomic>
#include <cstdint>
#include <new>

#include "platform/tessel/AsyncFileReader.h"

// The inside of AsyncFileReader: one queued read as it moves through the
// system, the open file it reads from, and the two carriers of reads
// (io_uring, worker threads). Each carrier is one per process, made when
// the first reader needs it and never taken down, so every reader's
// completions arrive on the same few threads. Nothing outside
// platform/tessel includes this.
namespace Tessel::detail {

// The file a reader reads: a descriptor through the system's cache, and
// one that bypasses it where the file system allows.
struct ReadFile {
  int buffered = -1;
  int direct = -1;
  // Offset, length and address of a direct read are multiples of this.
  std::uint32_t directAlignment = 0;

  std::atomic<std::int64_t> directReads{0};
  std::atomic<std::int64_t> bufferedReads{0};
  std::atomic<std::int64_t> bytesRead{0};
  std::atomic<std::int64_t> refusedDirectReads{0};
};

// One system read: the part of a request still to come.
struct ReadStep {
  int descriptor = -1;
  std::int64_t offset = 0;
  std::uint32_t length = 0;
  std::uint8_t* destination = nullptr;
  bool direct = false;
};

struct AsyncReadRequest {
  AsyncFileReader::Impl* owner = nullptr;
  ReadFile* file = nullptr;  // the owner's
  // Carriers queue requests through this link, so that taking one never
  // allocates (and so never fails half way).
  AsyncReadRequest* next = nullptr;
  std::int64_t offset = 0;
  std::uint32_t count = 0;
  std::uint8_t* destination = nullptr;
  AsyncFileReader::CompletionFunction completion = nullptr;
  void* context[3] = {};
  // Bytes that have arrived so far; a read that comes back short is
  // continued from here.
  std::uint32_t done = 0;
  std::int32_t status = AsyncFileReader::kSuccess;
  // Set once a direct read was refused: the rest goes through the cache.
  bool buffered = false;
  // Answers that asked for the same step again (interrupted, busy); a
  // system that never stops saying so fails the request instead of
  // holding it for ever.
  std::uint32_t retries = 0;
  // The step in the system's hands.
  ReadStep step;
};

// A first-in first-out list of requests through their links.
struct RequestQueue {
  AsyncReadRequest* head = nullptr;
  AsyncReadRequest* tail = nullptr;

  bool Empty() const { return head == nullptr; }
  void PushBack(AsyncReadRequest* request) {
    request->next = nullptr;
    if (tail != nullptr) {
      tail->next = request;
    } else {
      head = request;
    }
    tail = request;
  }
  void PushFront(AsyncReadRequest* request) {
    request->next = head;
    head = request;
    if (tail == nullptr) tail = request;
  }
  AsyncReadRequest* PopFront() {
    AsyncReadRequest* request = head;
    if (request != nullptr) {
      head = request->next;
      if (head == nullptr) tail = nullptr;
      request->next = nullptr;
    }
    return request;
  }
  // Moves every request of `other` to the end of this queue.
  void Append(RequestQueue& other) {
    if (other.head == nullptr) return;
    if (tail != nullptr) {
      tail->next = other.head;
    } else {
      head = other.head;
    }
    tail = other.tail;
    other.head = other.tail = nullptr;
  }
};

// The next read a request needs.
ReadStep NextStep(const AsyncReadRequest& request);

// Takes the system's answer to a step (bytes, or a negative errno) into the
// request. True when the request is finished (whole, at the end of the
// file, or failed); false when it needs another step.
bool TakeResult(AsyncReadRequest& request, const ReadStep& step, std::int64_t result);

// Hands a finished request back to its reader: runs the completion and
// frees the request. Called on a carrier's thread, with no lock held.
void Finish(AsyncReadRequest* request);

class AsyncReadBackend {
 public:
  virtual ~AsyncReadBackend() = default;
  // Takes the request; it comes back through Finish on one of the
  // carrier's threads. Never blocks on reads in progress.
  virtual void Submit(AsyncReadRequest* request) = 0;
};

// The one carrier of a kind for the process: made on first use, started
// (Carrier::Start answers whether it runs), and never destroyed, as its
// threads run until the process ends. Null when it could not start.
template <typename Carrier>
AsyncReadBackend* StartedOnce() {
  static Carrier* const carrier = [] {
    auto* made = new (std::nothrow) Carrier();
    if (made != nullptr && !made->Start()) {
      delete made;
      made = nullptr;
    }
    return made;
  }();
  return carrier;
}

// The process's carriers. Null when the system queue cannot be had (no
// io_uring in this build or kernel, or it is refused to this process), or
// when no thread can be started; a carrier that could not be made is not
// tried again.
AsyncReadBackend* RingBackend();
AsyncReadBackend* WorkerBackend();

}  // namespace Tessel::detail
