#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

namespace Tessel {

// Reads ranges of one file in the background. Each queued read comes back
// through its completion function on one of the reader's own threads, at
// any time after it is queued, possibly before QueueReadRequest has
// returned; a caller that keeps state for a read must have it in place
// before queueing.
//
// Reads whose file offset, length and destination are all multiples of the
// disk's transfer size (DiskUtils) bypass the system's cache (O_DIRECT), so
// that frames streamed once do not push everything else out of memory;
// other reads, and reads on file systems that refuse unbuffered ones, go
// through the cache. The system's asynchronous I/O (io_uring) carries the
// reads where it is available, a pool of worker threads otherwise.
class AsyncFileReader {
 public:
  // The completion of one read: the reader, the read's file offset, the
  // bytes that arrived (fewer than asked at the end of the file), the
  // status (kSuccess, or kReadFailed with whatever arrived before the
  // failure counted), the destination, and the three contexts as queued.
  using CompletionFunction = void (*)(AsyncFileReader* reader, std::int64_t offset, std::uint32_t bytesRead,
                                      std::int32_t status, void* destination, void* context1, void* context2,
                                      void* context3);

  static constexpr std::int32_t kSuccess = 0;
  // A negative offset, a range past the largest offset, a null
  // destination for a non-empty read, or no completion function.
  static constexpr std::int32_t kBadParameter = -1;
  // The reader is not open, or is closing.
  static constexpr std::int32_t kNotOpen = -2;
  // The path names no regular file that can be read.
  static constexpr std::int32_t kOpenFailed = -3;
  // The system could not read the range.
  static constexpr std::int32_t kReadFailed = -4;
  // No thread or I/O queue could be had.
  static constexpr std::int32_t kNoResources = -5;

  // What a reader has done since it was opened.
  struct Statistics {
    std::int64_t requests = 0;       // reads queued
    std::int64_t directReads = 0;    // system reads that bypassed the cache
    std::int64_t bufferedReads = 0;  // system reads through the cache
    std::int64_t bytesRead = 0;
    std::int64_t failedRequests = 0;
    // Unbuffered reads the file system refused, done again through the
    // cache: a range the reader took for aligned that was not.
    std::int64_t refusedDirectReads = 0;
    bool systemQueue = false;        // io_uring carries the reads
  };

  AsyncFileReader();
  ~AsyncFileReader();  // closes, so waits for every queued read
  AsyncFileReader(const AsyncFileReader&) = delete;
  AsyncFileReader& operator=(const AsyncFileReader&) = delete;

  // Opens `reader` on the file at `path` (closing what it had open first).
  // kSuccess, or kOpenFailed / kNoResources.
  static std::int32_t Open(std::u16string_view path, AsyncFileReader& reader);

  // Queues a read of `count` bytes at `offset` into `destination`, which
  // must stay valid until the completion has run. kSuccess means the
  // completion will run exactly once; any other code means the read was
  // refused and the completion will not run.
  std::int32_t QueueReadRequest(std::int64_t offset, std::uint32_t count, void* destination,
                                CompletionFunction completion, void* context1, void* context2, void* context3);

  // Refuses new reads, waits until every queued read has completed (its
  // completion function returned), then stops the reader's threads and
  // closes the file. Must not be called from a completion function.
  void Close();

  bool IsOpen() const;
  Statistics GetStatistics() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace Tessel

namespace Tessel::testing {
// Readers opened from now on use the worker threads even where io_uring
// is available (false: the system queue again), so that both carriers are
// tested on a machine that has the faster one.
void UseReadWorkers(bool workers);

// Every read queued on any reader, as it is queued: a test that checks
// which ranges a caller asks for (its alignment, its splitting) sees them
// here. Null stops it.
struct QueuedRead {
  const AsyncFileReader* reader;
  std::int64_t offset;
  std::uint32_t count;
  const void* destination;
};
using ReadObserver = void (*)(const QueuedRead& read, void* context);
void ObserveQueuedReads(ReadObserver observer, void* context);

// Makes every system read ask for at most `bytes` (0: no limit), as a
// system that answers reads in pieces does (the kernel caps a read near
// 2 GiB; other systems and file systems stop sooner), so that the
// continuing of a read that came back short can be tested.
void LimitSystemReads(std::uint32_t bytes);
}  // namespace Tessel::testing
