#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tessel/AsyncFileReader.h"
#include "platform/tessel/CriticalSection.h"
#include "plugin/async/FrameTable.h"
#include "plugin/dv/ReadRecord.h"
#include "plugin/hostsdk/AsyncImporter.h"
#include "plugin/hostsdk/HostContext.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/hostsdk/Suites.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

// What SelCreateAsyncImporter takes from the importer object for the
// asynchronous importer: after Initialize the importer needs nothing more
// of it.
struct AsyncConstruction {
  std::u16string path;
  qt::Movie movie = nullptr;
  std::int32_t videoTrackIndex = 0;
  std::int32_t frameDuration = 0;
  std::int32_t frameCount = 0;
  host::SuiteBroker* suiteBroker = nullptr;
  std::int32_t fileRef = 0;
  std::int32_t streamIndex = 0;
  std::int32_t pixelAspectNum = 1;
  std::int32_t pixelAspectDen = 1;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t ticksPerFrame = 0;
  std::uint32_t pixelFormat = 0;  // host pixel format of the frame buffers
  std::uint32_t codecType = 0;
};

// The asynchronous importer: reads the stored frames of one file straight
// into host frame buffers on the file reader's threads, and files each
// finished frame in the host's frame cache, where the host takes it. It
// decodes nothing and, once its frame table is built, needs no movie.
//
// Reads start on multiples of the disk's transfer size (diskBlockSize): a
// frame that starts on one, in a frame buffer that starts on one, is read
// straight into the buffer, with its unaligned tail (less than one block)
// read into a staging block; any other frame is read, block-aligned around
// it, into a staging buffer and copied (or, for 4:2:2 rows stored at
// another width, converted row by row) on completion.
//
// Codes: 0 done; 1 an operation the importer does not have; 2 the importer
// has nothing to read from (Initialize did not run or failed, no frame
// table, no reader, a suite missing); 3 the frame is not (yet) in the
// cache, the request names no format the importer delivers, or the frame
// cannot be read (its stored sample is empty, lies outside the file's
// offsets, or is larger than its frame buffer and not made of rows that
// can be converted); 4 no frame or staging buffer could be had; 22 from
// Initialize when the file cannot be read asynchronously.
class AsyncReelwick final : public Importer::AsyncImporter {
 public:
  static constexpr std::int32_t kNotReady = rc::async::kNotReady;
  static constexpr std::int32_t kNoFrame = rc::async::kNoFrame;
  static constexpr std::int32_t kNoBuffer = rc::async::kNoBuffer;
  static constexpr std::int32_t kInitializeFailed = rc::async::kInitializeFailed;
  // The transfer size assumed when the file system does not say: a page,
  // which every disk's sector size divides.
  static constexpr std::uint32_t kDefaultDiskBlockSize = 4096;

  AsyncReelwick() = default;
  // Waits for the reads in progress, then closes the reader; the frames
  // already cached stay with the host.
  ~AsyncReelwick() override;

  // 0, or 22 when the frame table cannot be built, the path is empty or
  // missing, the reader cannot be opened on it, a host suite is missing,
  // or the pixel format is not one that holds the file's stored samples
  // (the frames would be bytes of one layout in a buffer of another). The
  // values are kept either way; a format that does not hold stored samples
  // leaves the table empty, so nothing is ever read into such a buffer.
  std::int32_t Initialize(const AsyncConstruction& construction);

  std::int32_t QueueFrameRead(const host::AsyncReadRecord* request) override;
  // Nothing is cancelled: a read in progress completes into the cache.
  std::int32_t CancelFrameRead(const host::AsyncReadRecord* request) override;
  // Waits until no read is in progress. Reads queued meanwhile are waited
  // for too.
  std::int32_t DrainReads() override;
  std::int32_t TakeCachedFrame(host::AsyncTakeRecord* request) override;

  // The frame a host time shows: the time over ticksPerFrame, truncated;
  // the last frame for times past it, frame 0 for negative times and when
  // the file has no frame time (ticksPerFrame not positive).
  std::int32_t FrameNumber(std::int64_t time) const;

  // A read of the frame has come back with `bytesRead` bytes and the
  // reader's status. Runs on the reader's threads (or, for a read the
  // reader refused, on the thread that queued it).
  void ReadCompleted(std::int64_t offset, std::int32_t frameIndex, std::uint32_t bytesRead, std::int32_t status);

  // Reads queued and not completed; read without the lock.
  std::size_t PendingCount() const { return pendingCount_.load(); }
  // How often DrainReads has had to wait for reads in progress.
  std::int64_t DrainWaits() const { return drainWaits_.load(); }

  // Guarded by AsyncReadLock().
  std::list<SharedReadRecord> freeRecords;
  std::list<SharedReadRecord> pendingReads;

  std::u16string path;
  host::SuiteBroker* suiteBroker = nullptr;
  const host::VPixCacheSuite* cacheSuite = nullptr;
  const host::VPixCreator2Suite* creatorSuite = nullptr;
  const host::VPixSuite* vpixSuite = nullptr;
  const host::VPix2Suite* vpix2Suite = nullptr;
  std::int32_t fileRef = -1;
  std::int32_t streamIndex = 0;
  std::int32_t pixelAspectNum = 0;
  std::int32_t pixelAspectDen = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t ticksPerFrame = 0;
  std::uint32_t pixelFormat = 0;
  std::uint32_t diskBlockSize = kDefaultDiskBlockSize;
  std::uint32_t codecType = 0;
  FrameTable frameTable;
  // One byte a frame of the table, set when the frame cannot be read: its
  // read failed or came back short, or its stored size is not a frame's.
  // Guarded by AsyncReadLock().
  std::vector<std::uint8_t> failedFrames;
  Tessel::AsyncFileReader reader;

 private:
  bool Ready() const;
  // Queues one read of the record; a read the reader refuses completes at
  // once as failed, so the record still finishes.
  void Queue(std::int64_t offset, std::uint32_t count, void* destination, std::int32_t frameIndex);
  // Marks the frame as one that cannot be read; answers kNoFrame.
  std::int32_t Refuse(std::int32_t frameIndex);
  // Files a finished frame in the cache and releases the record's buffers.
  void FinishRecord(ReadRecord& record);

  std::atomic<std::size_t> pendingCount_{0};
  std::atomic<std::int64_t> drainWaits_{0};
  std::mutex drainMutex_;
  std::condition_variable drained_;
};

// The asynchronous importers' one lock, for every object of the process:
// it guards the read records and their lists. Recursive, as a read the
// reader refuses completes on the thread that holds it while queueing.
Tessel::CriticalSection& AsyncReadLock();

}  // namespace reelwick
