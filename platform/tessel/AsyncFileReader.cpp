/*
 * Reads ranges of one file asynchronously and reports each through a completion function. Open
 * prepares a cached descriptor, a direct one where possible, and a backend; QueueReadRequest
 * counts a request and submits it. NextStep works out the next system read for a request,
 * TakeResult digests its result and says whether the request is done, and Finish calls the
 * completion and lowers the count. A request may take several steps. Close refuses new requests
 * and waits for the count to reach zero, which keeps the descriptors open for as long as they are
 * needed.
 */
#include "platform/tessel/AsyncFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "platform/quillon/Utf.h"
#include "platform/tessel/AsyncReadBackend.h"
#include "platform/tessel/DiskUtils.h"

namespace Tessel {

namespace {

std::atomic<bool> forceWorkers{false};
std::atomic<testing::ReadObserver> observer{nullptr};
std::atomic<void*> observerContext{nullptr};
std::atomic<std::uint32_t> readLimit{0};

// A system that keeps answering "try again" gets this many tries per
// request before the request fails.
constexpr std::uint32_t kMaxRetries = 1000;

int OpenDescriptor(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

// An alignment of 0 stands for no direct reading and matches nothing, which also avoids a division
// by zero.
bool IsMultiple(std::uint64_t value, std::uint32_t alignment) { return alignment != 0 && value % alignment == 0; }

}  // namespace

struct AsyncFileReader::Impl {
  explicit Impl(AsyncFileReader* owner) : self(owner) {}

  AsyncFileReader* self;
  detail::ReadFile file;
  detail::AsyncReadBackend* backend = nullptr;  // one of the process's carriers

  // Guards accepting and outstanding; Close waits on idle.
  std::mutex mutex;
  std::condition_variable idle;
  bool accepting = false;
  std::int64_t outstanding = 0;

  std::atomic<std::int64_t> requests{0};
  std::atomic<std::int64_t> failedRequests{0};
  bool systemQueue = false;
};

namespace detail {

// Resumes where the request stands. A direct step needs offset, length and address all to be
// multiples of the alignment. With 4096, a 16384-byte request on a 10000-byte file may read 10000
// bytes directly; the next step starts at 10000, no multiple, so it goes to the buffered
// descriptor and meets the end of the file.
ReadStep NextStep(const AsyncReadRequest& request) {
  const ReadFile& file = *request.file;
  ReadStep step;
  step.offset = request.offset + request.done;
  step.length = request.count - request.done;
  if (const std::uint32_t limit = readLimit.load(std::memory_order_relaxed); limit != 0 && step.length > limit) {
    step.length = limit;
  }
  step.destination = request.destination + request.done;
  const std::uint32_t k = file.directAlignment;
  step.direct = file.direct >= 0 && !request.buffered && step.length > 0 &&
                IsMultiple(static_cast<std::uint64_t>(step.offset), k) && IsMultiple(step.length, k) &&
                IsMultiple(reinterpret_cast<std::uintptr_t>(step.destination), k);
  step.descriptor = step.direct ? file.direct : file.buffered;
  return step;
}

// The result is a byte count or a negated errno value. True means the request is finished, well or
// badly; false means another step is needed, to be worked out afresh by NextStep.
bool TakeResult(AsyncReadRequest& request, const ReadStep& step, std::int64_t result) {
  ReadFile& file = *request.file;
  if (result == -EINTR || result == -EAGAIN) {
    // The thousandth such answer fails the request. Progress in between does not reset the count
    // here.
    if (++request.retries < kMaxRetries) return false;
    request.status = AsyncFileReader::kReadFailed;
    return true;
  }
  if (result < 0) {
    // A file system may refuse a direct read it cannot do (a range it
    // aligns differently, a mount that changed); the cache can still serve it.
    if (step.direct && result == -EINVAL) {
      file.refusedDirectReads.fetch_add(1, std::memory_order_relaxed);
      // Holds for the rest of the request, so NextStep picks the buffered descriptor from now on.
      // The same error from a buffered read falls through to the failure below.
      request.buffered = true;
      return false;
    }
    request.status = AsyncFileReader::kReadFailed;
    return true;
  }
  (step.direct ? file.directReads : file.bufferedReads).fetch_add(1, std::memory_order_relaxed);
  // The status is left alone, so reading past the end is no failure: the completion sees a byte
  // count smaller than it asked for.
  if (result == 0) return true;  // the end of the file
  const auto got = static_cast<std::uint32_t>(result > step.length ? step.length : result);
  file.bytesRead.fetch_add(got, std::memory_order_relaxed);
  request.done += got;
  return request.done >= request.count;
}

void Finish(AsyncReadRequest* request) {
  AsyncFileReader::Impl* owner = request->owner;
  if (request->status != AsyncFileReader::kSuccess) owner->failedRequests.fetch_add(1, std::memory_order_relaxed);
  // The completion runs before the count drops, so Close cannot return while it is running. For
  // the same reason a completion must not call Close on its own reader: it would wait for itself.
  request->completion(owner->self, request->offset, request->done, request->status, request->destination,
                      request->context[0], request->context[1], request->context[2]);
  delete request;
  // Under the lock, so that Close cannot finish (and the reader go) between
  // the count reaching zero and the notification.
  std::lock_guard<std::mutex> lock(owner->mutex);
  if (--owner->outstanding == 0) owner->idle.notify_all();
}

}  // namespace detail

AsyncFileReader::AsyncFileReader() : impl_(std::make_unique<Impl>(this)) {}

AsyncFileReader::~AsyncFileReader() { Close(); }

std::int32_t AsyncFileReader::Open(std::u16string_view path, AsyncFileReader& reader) {
  reader.Close();
  Impl& impl = *reader.impl_;
  // The system calls take a null-terminated path, so an embedded null would silently cut it short
  // and open another file.
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return kOpenFailed;
  const std::string native = quillon::utility::UTF16to8(path);
  detail::ReadFile& file = impl.file;
  file.buffered = OpenDescriptor(native, 0);
  if (file.buffered < 0) return kOpenFailed;
  struct stat info {};
  // Asks the open descriptor rather than the path, so the answer concerns the file that will be
  // read. Folders and devices are turned away.
  if (::fstat(file.buffered, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseDescriptor(file.buffered);
    return kOpenFailed;
  }

  // Unbuffered reads: aligned to the disk's transfer size, and at least to
  // what the system says they need.
  std::uint32_t alignment = 0;
  DiskUtils::GetEfficientDiskBufferSizeFromPath(path, &alignment);
  DiskUtils::DirectReadAlignment needed;
  const DiskUtils::DirectReads direct = DiskUtils::GetDirectReadAlignment(file.buffered, needed);
  if (direct == DiskUtils::DirectReads::kSupported) {
    // The largest value wins. Where all are powers of two, its multiples suit the others too: a
    // disk size of 4096 with needs of 512 gives 4096.
    if (needed.memory > alignment) alignment = needed.memory;
    if (needed.offset > alignment) alignment = needed.offset;
  }
  // When the system gives no clear answer, direct reading is still tried with the disk's size;
  // TakeResult handles a refusal. If this second open fails, the reader simply works through the
  // cache.
  if (direct != DiskUtils::DirectReads::kUnsupported && alignment != 0) {
    file.direct = OpenDescriptor(native, O_DIRECT);
    struct stat again {};
    // The second descriptor must be the same file: the path may have been
    // replaced between the two opens.
    if (file.direct >= 0 &&
        (::fstat(file.direct, &again) != 0 || again.st_dev != info.st_dev || again.st_ino != info.st_ino)) {
      CloseDescriptor(file.direct);
    }
  }
  file.directAlignment = file.direct >= 0 ? alignment : 0;
  file.directReads = 0;
  file.bufferedReads = 0;
  file.bytesRead = 0;
  file.refusedDirectReads = 0;

  impl.backend = forceWorkers.load() ? nullptr : detail::RingBackend();
  impl.systemQueue = impl.backend != nullptr;
  // The workers stand in when the ring is switched off or not to be had. Only when neither exists
  // does Open fail, giving back both descriptors.
  if (impl.backend == nullptr) impl.backend = detail::WorkerBackend();
  if (impl.backend == nullptr) {
    CloseDescriptor(file.direct);
    CloseDescriptor(file.buffered);
    return kNoResources;
  }
  impl.requests = 0;
  impl.failedRequests = 0;
  std::lock_guard<std::mutex> lock(impl.mutex);
  // Set last and under the lock, so a request that finds the reader accepting also finds its
  // descriptors and backend in place.
  impl.accepting = true;
  return kSuccess;
}

std::int32_t AsyncFileReader::QueueReadRequest(std::int64_t offset, std::uint32_t count, void* destination,
                                               CompletionFunction completion, void* context1, void* context2,
                                               void* context3) {
  // The last test is written as a subtraction so that it cannot overflow itself; it keeps offset
  // plus count within 64 bits. A null destination is allowed only for an empty read.
  if (completion == nullptr || offset < 0 || (destination == nullptr && count != 0) ||
      offset > std::numeric_limits<std::int64_t>::max() - count) {
    return kBadParameter;
  }
  if (const testing::ReadObserver watch = observer.load(); watch != nullptr) {
    // The observer is told before the request is accepted, so it also sees requests that are then
    // refused as not open.
    watch(testing::QueuedRead{this, offset, count, destination}, observerContext.load());
  }
  auto* request = new (std::nothrow) detail::AsyncReadRequest();
  if (request == nullptr) return kNoResources;
  request->owner = impl_.get();
  request->file = &impl_->file;
  request->offset = offset;
  request->count = count;
  request->destination = static_cast<std::uint8_t*>(destination);
  request->completion = completion;
  request->context[0] = context1;
  request->context[1] = context2;
  request->context[2] = context3;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Checking and counting share one lock. Otherwise Close could find a count of zero in between
    // and close the descriptors under this request.
    if (!impl_->accepting) {
      delete request;
      return kNotOpen;
    }
    ++impl_->outstanding;
  }
  impl_->requests.fetch_add(1, std::memory_order_relaxed);
  // The descriptors stay open while this request is outstanding: Close
  // waits for it.
  impl_->backend->Submit(request);
  return kSuccess;
}

void AsyncFileReader::Close() {
  Impl& impl = *impl_;
  {
    std::unique_lock<std::mutex> lock(impl.mutex);
    // Makes a repeated Close harmless, as when the destructor follows an explicit one, and covers
    // a reader that was never opened.
    if (!impl.accepting && impl.backend == nullptr) return;
    // Cleared before the wait, so the count can only fall from here.
    impl.accepting = false;
    impl.idle.wait(lock, [&] { return impl.outstanding == 0; });
  }
  impl.backend = nullptr;
  CloseDescriptor(impl.file.direct);
  CloseDescriptor(impl.file.buffered);
  impl.file.directAlignment = 0;
}

bool AsyncFileReader::IsOpen() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->accepting;
}

// The counters are read one after another, so figures taken while reads are running may not match
// each other. They survive Close and are reset by the next successful Open.
AsyncFileReader::Statistics AsyncFileReader::GetStatistics() const {
  Statistics statistics;
  statistics.requests = impl_->requests.load();
  statistics.directReads = impl_->file.directReads.load();
  statistics.bufferedReads = impl_->file.bufferedReads.load();
  statistics.bytesRead = impl_->file.bytesRead.load();
  statistics.failedRequests = impl_->failedRequests.load();
  statistics.refusedDirectReads = impl_->file.refusedDirectReads.load();
  std::lock_guard<std::mutex> lock(impl_->mutex);
  statistics.systemQueue = impl_->systemQueue;
  return statistics;
}

namespace testing {

void UseReadWorkers(bool workers) { forceWorkers.store(workers); }

// Caps the length of each step, so that one request takes several; 0 lifts the cap.
void LimitSystemReads(std::uint32_t bytes) { readLimit.store(bytes); }

void ObserveQueuedReads(ReadObserver watch, void* context) {
  // The context goes first, so that a queueing thread that sees the new observer also sees its
  // context.
  observerContext.store(context);
  observer.store(watch);
}

}  // namespace testing

}  // namespace Tessel
