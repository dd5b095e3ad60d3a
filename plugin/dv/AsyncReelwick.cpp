#include "plugin/dv/AsyncReelwick.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/pixmill/Pixmill.h"
#include "platform/tessel/DiskUtils.h"
#include "platform/tessel/PathUtils.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/dv/DVCodec.h"
#include "plugin/video/PixelFormats.h"
#include "plugin/video/StoredRows.h"

namespace reelwick {

namespace {

constexpr std::int32_t kBestQuality = 1;
// DrainReads looks again at least this often, whether or not it was woken.
constexpr auto kDrainPoll = std::chrono::milliseconds(100);

void ReadCompletion(Tessel::AsyncFileReader* /*reader*/, std::int64_t offset, std::uint32_t bytesRead,
                    std::int32_t status, void* /*destination*/, void* object, void* frameIndex, void* /*unused*/) {
  // The reader's threads run C code paths; nothing may escape into them.
  try {
    static_cast<AsyncReelwick*>(object)->ReadCompleted(
        offset, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(frameIndex)), bytesRead, status);
  } catch (...) {
  }
}

// The image renderer's code of rows of 4:2:2 samples that are converted
// into the frame buffer rather than copied, or 0. '2vuy' (and 'UYVY')
// samples whose size is not the buffer's are always converted, row by
// row; 'v210' samples are converted when they are larger than the buffer,
// which is how a writer that pads its rows stores them: copying them
// whole would overrun the buffer and truncating them would shift every row.
std::int32_t RowFormatOf(std::uint32_t codec, std::int64_t bufferSize, std::uint32_t sampleSize) {
  if ((codec == QTFourCC("2vuy") || codec == QTFourCC("UYVY")) && bufferSize != sampleSize) return kPX_UYVY_422_8u_601;
  if (codec == QTFourCC("v210") && sampleSize > bufferSize) return kPX_V210_422_10u_601;
  return 0;
}

// A host buffer made for one read, released unless the read takes it over.
class BufferHold {
 public:
  explicit BufferHold(const host::VPixSuite* vpix) : vpix_(vpix) {}
  BufferHold(const BufferHold&) = delete;
  BufferHold& operator=(const BufferHold&) = delete;
  ~BufferHold() {
    if (handle != nullptr) vpix_->releaseFrame(handle);
  }
  // Hands the buffer over; the hold forgets it.
  host::VPixHandle Take() {
    const host::VPixHandle taken = handle;
    handle = nullptr;
    return taken;
  }
  char* Pixels() const {
    char* pixels = nullptr;
    if (handle != nullptr) vpix_->getPixels(handle, host::kVPixAccessWrite, &pixels);
    return pixels;
  }

  host::VPixHandle handle = nullptr;

 private:
  const host::VPixSuite* vpix_;
};

bool IsMultiple(std::uint64_t value, std::uint32_t block) { return value % block == 0; }

// Codecs whose samples are rows of pixels; the others this importer reads
// are DV frames.
bool IsRowCodec(std::uint32_t codec) {
  return codec == QTFourCC("2vuy") || codec == QTFourCC("UYVY") || codec == QTFourCC("v210");
}

}  // namespace

Tessel::CriticalSection& AsyncReadLock() {
  // Lives as long as the library: the reader's threads of an importer that
  // a host destroys late may still take it.
  static auto* lock = new Tessel::CriticalSection();
  return *lock;
}

AsyncReelwick::~AsyncReelwick() {
  DrainReads();
  reader.Close();
}

std::int32_t AsyncReelwick::Initialize(const AsyncConstruction& c) {
  suiteBroker = c.suiteBroker;
  if (suiteBroker != nullptr && suiteBroker->acquireSuite != nullptr) {
    const void* suite = nullptr;
    if (suiteBroker->acquireSuite(host::kVPixCacheSuiteName, host::kVPixCacheSuiteVersion, &suite) == 0) {
      cacheSuite = static_cast<const host::VPixCacheSuite*>(suite);
    }
    suite = nullptr;
    if (suiteBroker->acquireSuite(host::kVPixCreator2SuiteName, host::kVPixCreator2SuiteVersion, &suite) == 0) {
      creatorSuite = static_cast<const host::VPixCreator2Suite*>(suite);
    }
    suite = nullptr;
    if (suiteBroker->acquireSuite(host::kVPixSuiteName, host::kVPixSuiteVersion, &suite) == 0) {
      vpixSuite = static_cast<const host::VPixSuite*>(suite);
    }
    suite = nullptr;
    if (suiteBroker->acquireSuite(host::kVPix2SuiteName, host::kVPix2SuiteVersion, &suite) == 0) {
      vpix2Suite = static_cast<const host::VPix2Suite*>(suite);
    }
  }

  fileRef = c.fileRef;
  streamIndex = c.streamIndex;
  pixelAspectNum = c.pixelAspectNum;
  pixelAspectDen = c.pixelAspectDen;
  width = c.width;
  height = c.height;
  ticksPerFrame = c.ticksPerFrame;
  pixelFormat = c.pixelFormat;
  codecType = c.codecType;
  path = c.path;

  std::uint32_t blockSize = 0;
  if (Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(path, &blockSize) >= 0 && blockSize != 0) {
    diskBlockSize = blockSize;
  }

  std::int32_t result = 0;
  if (!BuildFrameTable(c.movie, c.videoTrackIndex, c.frameDuration, c.frameCount, &frameTable, true)) {
    result = kInitializeFailed;
  }
  if (path.empty() || !Tessel::PathUtils::ExistsOnDisk(path) ||
      Tessel::AsyncFileReader::Open(path, reader) != Tessel::AsyncFileReader::kSuccess) {
    result = kInitializeFailed;
  }
  if (cacheSuite == nullptr || creatorSuite == nullptr || vpixSuite == nullptr || vpix2Suite == nullptr) {
    result = kInitializeFailed;
  }
  // Stored bytes go only into a buffer of their own layout.
  if (CodecForPixelFormat(pixelFormat) == kNoCodecForFormat) {
    frameTable.clear();
    result = kInitializeFailed;
  }
  failedFrames.assign(frameTable.size(), 0);
  return result;
}

bool AsyncReelwick::Ready() const {
  return fileRef != -1 && !frameTable.empty() && reader.IsOpen() && cacheSuite != nullptr && creatorSuite != nullptr &&
         vpixSuite != nullptr && vpix2Suite != nullptr;
}

std::int32_t AsyncReelwick::FrameNumber(std::int64_t time) const {
  if (frameTable.empty() || time <= 0 || ticksPerFrame <= 0) return 0;
  // Compared before narrowing: a time far past the end must not wrap onto
  // an early frame.
  const std::int64_t frame = time / ticksPerFrame;
  const auto size = static_cast<std::int64_t>(frameTable.size());
  return static_cast<std::int32_t>(frame >= size ? size - 1 : frame);
}

void AsyncReelwick::Queue(std::int64_t offset, std::uint32_t count, void* destination, std::int32_t frameIndex) {
  const std::int32_t queued = reader.QueueReadRequest(offset, count, destination, &ReadCompletion, this,
                                                      reinterpret_cast<void*>(static_cast<std::intptr_t>(frameIndex)),
                                                      nullptr);
  if (queued != Tessel::AsyncFileReader::kSuccess) {
    ReadCompleted(offset, frameIndex, 0, Tessel::AsyncFileReader::kReadFailed);
  }
}

std::int32_t AsyncReelwick::QueueFrameRead(const host::AsyncReadRecord* request) {
  if (!Ready() || request == nullptr) return kNotReady;
  const std::int32_t f = FrameNumber(request->time);

  // Already read: nothing to do. The cache is the host's and safe to ask
  // from any thread, so this runs without the lock.
  const host::VPixFormat own{width, height, pixelFormat};
  const auto inCache = [&] {
    host::VPixHandle cached = nullptr;
    if (cacheSuite->findFrame(fileRef, streamIndex, f, 1, &own, &cached) < 0) return false;
    if (cached != nullptr) vpixSuite->releaseFrame(cached);
    return true;
  };
  if (inCache()) return 0;

  Tessel::CriticalSectionLock lock(AsyncReadLock());
  // A frame whose read failed is not asked for again and again: the host
  // learns here that it will not arrive.
  if (failedFrames[static_cast<std::size_t>(f)] != 0) return kNoFrame;
  for (const SharedReadRecord& pending : pendingReads) {
    if (pending->frameIndex == f) return 0;
  }
  // Its read may have completed since the look above; completions file
  // frames under this lock, so a second look now cannot miss one.
  if (inCache()) return 0;

  // The record travels in a one-node list, so that joining pendingReads
  // later cannot fail after a read is queued.
  std::list<SharedReadRecord> node;
  if (!freeRecords.empty()) {
    node.splice(node.begin(), freeRecords, freeRecords.begin());
  } else {
    try {
      node.push_back(SharedReadRecord::Make());
    } catch (const std::bad_alloc&) {
      return kNoBuffer;
    }
    if (!node.front()) return kNoBuffer;
  }
  ReadRecord& record = *node.front();

  const FrameTableEntry entry = frameTable[static_cast<std::size_t>(f)];
  const std::int64_t o = entry.offset;
  const std::uint32_t s = entry.size;
  if (s == 0 || o < 0 || o > std::numeric_limits<std::int64_t>::max() - s - diskBlockSize) return Refuse(f);

  BufferHold frame(vpixSuite);
  const auto aspectNum = static_cast<std::uint32_t>(pixelAspectNum);
  const auto aspectDen = static_cast<std::uint32_t>(pixelAspectDen);
  if (creatorSuite->createFrame(&frame.handle, host::kVPixAccessWrite, pixelFormat, width, height, 0, 0, aspectNum,
                                aspectDen) < 0 ||
      frame.handle == nullptr) {
    frame.handle = nullptr;
    return kNoBuffer;
  }
  std::int32_t b = 0;
  vpix2Suite->getSize(frame.handle, &b);
  char* pixels = frame.Pixels();
  if (pixels == nullptr || b <= 0) return kNoBuffer;

  const std::int32_t rowFormat = RowFormatOf(codecType, b, s);
  // A frame of one block (DV) larger than its buffer is not a frame of
  // this format; reading it would overrun the buffer. One of another size
  // than its buffer is not a whole frame either, and rows that do not
  // make this picture (a sample cut short, or of another picture size)
  // would be drawn as stripes.
  const bool rows = IsRowCodec(codecType);
  if (!rows && s != static_cast<std::uint32_t>(b)) return Refuse(f);
  if (rows && !StoredRowsFit(codecType, width, height, s)) return Refuse(f);

  const std::uint32_t k = diskBlockSize;
  record.frameIndex = f;
  record.fileOffset = o;
  record.frameSize = s;
  record.rowFormat = rowFormat;
  record.framePixels = pixels;
  const bool aligned = IsMultiple(static_cast<std::uint64_t>(o), k) &&
                       IsMultiple(reinterpret_cast<std::uintptr_t>(pixels), k) && rowFormat == 0;
  // Direct: the frame is whole blocks, read into its buffer. Split: an
  // aligned head read into the buffer and one block for the tail. Staged:
  // the blocks around the frame, read into a staging buffer. A frame
  // shorter than a block has no aligned head; it is staged whole.
  enum class Layout { kDirect, kSplit, kStaged };
  Layout layout = Layout::kStaged;
  const std::uint32_t head = s / k * k;
  std::int64_t stageOffset = o + head;
  std::int64_t stageSize = k;
  if (aligned && s >= k) {
    layout = head == s ? Layout::kDirect : Layout::kSplit;
  } else {
    stageOffset = o / k * k;
    stageSize = (o + s + k - 1) / k * k - stageOffset;
    if (stageSize > std::numeric_limits<std::int32_t>::max()) return kNoBuffer;
  }
  BufferHold stage(vpixSuite);
  if (layout != Layout::kDirect) {
    if (creatorSuite->createRawBuffer(&stage.handle, host::kVPixAccessWrite, static_cast<std::int32_t>(stageSize),
                                      static_cast<std::int32_t>(k)) < 0 ||
        stage.handle == nullptr || stage.Pixels() == nullptr) {
      return kNoBuffer;
    }
    record.stagePixels = stage.Pixels();
    record.stageBuffer = stage.Take();
  }
  if (layout == Layout::kSplit) {
    record.split = true;
    record.tailOffset = stageOffset;
    record.headLength = head;
    record.tailLength = s - head;
  }
  if (layout == Layout::kStaged) {
    record.staged = true;
    record.stageInset = static_cast<std::uint32_t>(o - stageOffset);
  }
  record.frameBuffer = frame.Take();
  // From here the record is pending: a completion may finish it (and reset
  // it) as soon as its last read is queued, so nothing below reads it.
  char* const stagePixels = record.stagePixels;
  pendingReads.splice(pendingReads.end(), node);
  pendingCount_.fetch_add(1);
  if (layout == Layout::kStaged) {
    Queue(stageOffset, static_cast<std::uint32_t>(stageSize), stagePixels, f);
  } else {
    Queue(o, head, pixels, f);
    if (layout == Layout::kSplit) Queue(stageOffset, k, stagePixels, f);
  }
  return 0;
}

std::int32_t AsyncReelwick::Refuse(std::int32_t frameIndex) {
  failedFrames[static_cast<std::size_t>(frameIndex)] = 1;
  return kNoFrame;
}

void AsyncReelwick::FinishRecord(ReadRecord& record) {
  if (!record.failed) cacheSuite->addFrame(fileRef, streamIndex, record.frameBuffer, record.frameIndex);
  if (record.failed) failedFrames[static_cast<std::size_t>(record.frameIndex)] = 1;
  vpixSuite->releaseFrame(record.frameBuffer);
  if (record.stageBuffer != nullptr) vpixSuite->releaseFrame(record.stageBuffer);
}

void AsyncReelwick::ReadCompleted(std::int64_t offset, std::int32_t frameIndex, std::uint32_t bytesRead,
                                  std::int32_t status) {
  Tessel::CriticalSectionLock lock(AsyncReadLock());
  auto found = pendingReads.begin();
  while (found != pendingReads.end() && (*found)->frameIndex != frameIndex) ++found;
  if (found == pendingReads.end()) return;
  ReadRecord& record = **found;
  const bool ok = status == Tessel::AsyncFileReader::kSuccess;

  if (record.split) {
    if (offset == record.fileOffset) {
      record.headDone = true;
      if (!ok || bytesRead != record.headLength) record.failed = true;
    } else if (offset == record.tailOffset) {
      record.tailDone = true;
      // The tail block may run past the end of the file; only the frame's
      // own bytes must have arrived.
      if (!ok || bytesRead < record.tailLength) record.failed = true;
    } else {
      return;
    }
    if (!record.headDone || !record.tailDone) return;
    if (!record.failed) PX_CopyMemory(record.framePixels + record.headLength, record.stagePixels, record.tailLength);
  } else if (record.staged) {
    if (!ok || bytesRead < static_cast<std::uint64_t>(record.stageInset) + record.frameSize) record.failed = true;
    const char* source = record.stagePixels + record.stageInset;
    if (!record.failed && record.rowFormat != 0) {
      std::int32_t rowBytes = 0;
      vpixSuite->getRowBytes(record.frameBuffer, &rowBytes);
      const auto sourceRowBytes = static_cast<std::int32_t>(record.frameSize / static_cast<std::uint32_t>(height));
      if (PX_Convert(source, sourceRowBytes, record.rowFormat, record.framePixels, rowBytes, record.rowFormat, width,
                     height, kBestQuality) != kPX_Success) {
        record.failed = true;
      }
    } else if (!record.failed) {
      PX_CopyMemory(record.framePixels, source, record.frameSize);
    }
  } else if (!ok || bytesRead != record.frameSize) {
    record.failed = true;
  }
  // A stored DV frame is handed over only when it is one: a damaged frame
  // of a capture has the right size but not the frame's structure.
  if (!record.failed && !IsRowCodec(codecType) &&
      !BeginsDVFrame(reinterpret_cast<const std::uint8_t*>(record.framePixels), record.frameSize)) {
    record.failed = true;
  }
  FinishRecord(record);

  record.Reset();
  freeRecords.splice(freeRecords.end(), pendingReads, found);
  {
    std::lock_guard<std::mutex> drainLock(drainMutex_);
    pendingCount_.fetch_sub(1);
  }
  drained_.notify_all();
}

std::int32_t AsyncReelwick::CancelFrameRead(const host::AsyncReadRecord* /*request*/) {
  return fileRef == -1 ? kNotReady : 0;
}

std::int32_t AsyncReelwick::DrainReads() {
  if (fileRef == -1) return kNotReady;
  std::unique_lock<std::mutex> lock(drainMutex_);
  while (pendingCount_.load() != 0) {
    drainWaits_.fetch_add(1);
    drained_.wait_for(lock, kDrainPoll, [&] { return pendingCount_.load() == 0; });
  }
  return 0;
}

std::int32_t AsyncReelwick::TakeCachedFrame(host::AsyncTakeRecord* request) {
  if (fileRef == -1) return kNotReady;
  if (request == nullptr || cacheSuite == nullptr || vpixSuite == nullptr) return kNoFrame;
  const bool listed = request->formats != nullptr && request->formatCount > 0;
  bool accepted = !listed;
  for (std::int32_t i = 0; listed && i < request->formatCount && !accepted; ++i) {
    const host::VPixFormat& wanted = request->formats[i];
    const bool own = wanted.width == width && wanted.height == height && wanted.pixelFormat == pixelFormat;
    const bool anySize = wanted.width == 0 && wanted.height == 0 &&
                         (wanted.pixelFormat == 0 || wanted.pixelFormat == pixelFormat);
    accepted = own || anySize;
  }
  if (!accepted) return kNoFrame;

  host::VPixHandle frame = nullptr;
  if (cacheSuite->findFrame(fileRef, streamIndex, FrameNumber(request->time), listed ? request->formatCount : 0,
                            listed ? request->formats : nullptr, &frame) < 0 ||
      frame == nullptr) {
    return kNoFrame;
  }
  if (request->frame == nullptr) {
    vpixSuite->releaseFrame(frame);
    return kNoFrame;
  }
  *request->frame = frame;
  return 0;
}

}  // namespace reelwick
