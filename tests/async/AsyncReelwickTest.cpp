// The asynchronous importer on movies made by hand over files of known
// bytes: which reads it queues for each frame layout, what lands in the
// frame, the conversions, one read per frame in flight, draining, frame
// numbers, the formats it hands over, and every way it can fail.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/ReferenceHost.h"
#include "platform/tessel/Allocator.h"
#include "platform/tessel/DiskUtils.h"
#include "plugin/dv/AsyncImport.h"
#include "plugin/dv/AsyncReelwick.h"
#include "plugin/hostsdk/FourCC.h"
#include "tests/async/AsyncTestSupport.h"
#include "tests/describe/DescribeSupport.h"

namespace reelwick {
namespace {

using asynctest::AwaitFrame;
using asynctest::BlockSizeScope;
using asynctest::Bytes;
using asynctest::CacheScope;
using asynctest::FrameBytes;
using asynctest::HandMovie;
using asynctest::PatternFile;
using asynctest::QueueAt;
using asynctest::ReadLog;
using asynctest::ScratchFolder;
using asynctest::TakeAt;
using refhost::FrameBuffers;

constexpr std::uint32_t kV210Codec = QTFourCC("v210");
constexpr std::uint32_t kV210 = HostFourCC("v210");
constexpr std::uint32_t k2vuyCodec = QTFourCC("2vuy");
constexpr std::uint32_t kUyvy = HostFourCC("uyvy");
constexpr std::uint32_t kDVCodec = QTFourCC("dvc ");
constexpr std::uint32_t kDvn2 = HostFourCC("dvn2");
constexpr std::int64_t kTicks = HandMovie::kTicksPerFrame;

// Checks, per test, that every buffer and counter the importer made is
// given back once the cache lets go of the frames.
class AsyncReelwickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveBefore_ = FrameBuffers::Instance().LiveCount();
    blocksBefore_ = Tessel::Allocator::OutstandingBlocks();
  }
  void TearDown() override {
    refhost::FrameCache::Instance().Clear();
    EXPECT_EQ(FrameBuffers::Instance().LiveCount(), liveBefore_) << "host buffers left";
    EXPECT_EQ(Tessel::Allocator::OutstandingBlocks(), blocksBefore_) << "record counters left";
    refhost::testing::ClearCreationFaults();
  }
  CacheScope cache_;

 private:
  std::size_t liveBefore_ = 0;
  std::int64_t blocksBefore_ = 0;
};

// The reads the worked examples ask for, on a block of 512 and on the
// disk's own block (the same layouts scaled): a frame on a block boundary
// whose size is whole blocks is one read into the frame; one with a tail
// is a head read into the frame and one block for the tail, of which only
// the tail is copied; a frame off the boundary is one staged read of the
// blocks around it.
TEST_F(AsyncReelwickTest, ReadsEachLayoutAsTheWorkedExamplesDo) {
  ScratchFolder folder;
  std::uint32_t diskBlock = 0;
  ASSERT_EQ(Tessel::DiskUtils::GetEfficientDiskBufferSizeFromPath(asynctest::U16(folder.Path("")), &diskBlock), 0);
  for (const std::uint32_t k : {512u, diskBlock}) {
    SCOPED_TRACE("block " + std::to_string(k));
    const BlockSizeScope block(static_cast<std::int32_t>(k));
    const std::uint64_t scale = k / 512;
    const PatternFile file(folder.Path("worked-" + std::to_string(k) + ".bin"), 10 * k, k);
    // v210 at 48 pixels a row: 128 bytes a row, and each frame whole rows
    // of a picture as tall as its buffer, so each is read as stored.
    struct Read {
      std::uint64_t offset;
      std::uint32_t count;
      bool intoFrame;
    };
    struct Case {
      std::uint64_t offset;
      std::uint32_t size;
      std::vector<Read> reads;
    };
    const std::uint32_t tailCopied = static_cast<std::uint32_t>(128 * scale);
    const Case cases[] = {
        {2 * k, 4 * k, {{2 * k, 4 * k, true}}},
        {2 * k, 4 * k + tailCopied, {{2 * k, 4 * k, true}, {6 * k, k, false}}},
        {2 * k - 24 * scale, 4 * k, {{k, 5 * k, false}}},
    };
    for (std::size_t f = 0; f < std::size(cases); ++f) {
      const Case& c = cases[f];
      SCOPED_TRACE("frame " + std::to_string(f));
      // Two frames, so that the frame asked for is not also the last.
      HandMovie hand(file, kV210Codec, kV210, 48, static_cast<std::uint16_t>(c.size / 128),
                     {{c.offset, c.size}, {c.offset, c.size}});
      AsyncReelwick importer;
      ASSERT_EQ(importer.Initialize(hand.construction), 0);
      ASSERT_EQ(importer.diskBlockSize, k);
      ASSERT_EQ(importer.frameTable.size(), 2u);
      ReadLog log;
      ASSERT_EQ(QueueAt(importer, 0), 0);
      ASSERT_EQ(importer.DrainReads(), 0);
      host::VPixHandle frame = nullptr;
      ASSERT_EQ(TakeAt(importer, 0, {}, frame), 0);
      const auto buffer = FrameBuffers::Instance().Find(frame);
      ASSERT_NE(buffer, nullptr);
      const auto reads = log.Reads();
      ASSERT_EQ(reads.size(), c.reads.size());
      for (std::size_t r = 0; r < reads.size(); ++r) {
        EXPECT_EQ(static_cast<std::uint64_t>(reads[r].offset), c.reads[r].offset) << "read " << r;
        EXPECT_EQ(reads[r].count, c.reads[r].count) << "read " << r;
        EXPECT_EQ(reads[r].destination == buffer->Data(), c.reads[r].intoFrame) << "read " << r;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reads[r].destination) % k, 0u) << "read " << r;
      }
      // The frame's bytes as stored, and nothing after them.
      const Bytes bytes = FrameBytes(frame);
      const Bytes stored = file.Range(c.offset, c.size);
      ASSERT_GE(bytes.size(), stored.size());
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), bytes.begin()));
      EXPECT_EQ(Bytes(bytes.begin() + c.size, bytes.end()), Bytes(bytes.size() - c.size, 0));
      FrameBuffers::Instance().Release(frame);
      // A time past the last frame shows the last frame.
      EXPECT_EQ(AwaitFrame(importer, 1000 * kTicks), AwaitFrame(importer, kTicks));
    }
  }
}

// 4:2:2 frames whose stored size is not their buffer's are converted row by
// row from the stored rows (size / height bytes each), when those rows are
// the picture's, padded; rows shorter than the picture's, and a frame of
// one block (DV) of any size but its buffer's, are not this picture and are
// refused before anything is read.
TEST_F(AsyncReelwickTest, ConvertsRowsStoredAtAnotherSizeAndRefusesOversizedBlocks) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("rows.bin"), 300000, 3);
  struct Case {
    const char* what;
    std::uint32_t codec;
    std::uint32_t format;
    std::uint16_t width, height;
    std::uint64_t offset;  // a block boundary: the conversion alone stages these
    std::uint32_t size;
    std::int32_t code;
    std::uint32_t bufferRow;  // bytes a row of the buffer takes; 0: one block
  };
  const Case cases[] = {
      {"2vuy rows padded", k2vuyCodec, kUyvy, 32, 4, 8192, 4 * 80, 0, 64},
      {"2vuy rows short", k2vuyCodec, kUyvy, 32, 4, 8192, 4 * 60, AsyncReelwick::kNoFrame, 64},
      {"2vuy rows of another picture", k2vuyCodec, kUyvy, 32, 4, 8192, 4 * 400, AsyncReelwick::kNoFrame, 64},
      {"2vuy not whole rows", k2vuyCodec, kUyvy, 32, 4, 8192, 4 * 80 + 2, AsyncReelwick::kNoFrame, 64},
      {"v210 rows padded", kV210Codec, kV210, 48, 2, 8192, 2 * 160, 0, 128},
      {"DV larger than a frame", kDVCodec, kDvn2, 720, 480, 8192, 120010, AsyncReelwick::kNoFrame, 0},
      {"DV shorter than a frame", kDVCodec, kDvn2, 720, 480, 8192, 119000, AsyncReelwick::kNoFrame, 0},
      {"DV of one byte", kDVCodec, kDvn2, 720, 480, 8192, 1, AsyncReelwick::kNoFrame, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandMovie hand(file, c.codec, c.format, c.width, c.height, {{c.offset, c.size}});
    AsyncReelwick importer;
    ASSERT_EQ(importer.Initialize(hand.construction), 0);
    ReadLog log;
    ASSERT_EQ(QueueAt(importer, 0), c.code);
    if (c.code != 0) {
      EXPECT_TRUE(log.Reads().empty());
      // Asked again, the importer answers at once that the frame will
      // not come, and still reads nothing.
      EXPECT_EQ(QueueAt(importer, 0), c.code);
      EXPECT_TRUE(log.Reads().empty());
      continue;
    }
    const Bytes frame = AwaitFrame(importer, 0);
    const Bytes stored = file.Range(c.offset, c.size);
    Bytes expected(frame.size(), 0);
    if (c.bufferRow == 0) {
      std::copy(stored.begin(), stored.end(), expected.begin());
    } else {
      // Each stored row gives the buffer's row what both can hold.
      const std::uint32_t storedRow = c.size / c.height;
      const std::uint32_t copied = std::min(storedRow, c.bufferRow) / 4 * 4;
      for (std::uint32_t y = 0; y < c.height; ++y) {
        std::copy_n(stored.begin() + y * storedRow, copied, expected.begin() + y * c.bufferRow);
      }
    }
    EXPECT_EQ(frame, expected);
    if (c.bufferRow != 0) {
      // Rows to convert are staged, even on a block boundary: one read of
      // the blocks that hold them.
      const std::uint32_t k = importer.diskBlockSize;
      ASSERT_EQ(log.Reads().size(), 1u);
      EXPECT_EQ(log.Reads()[0].offset, static_cast<std::int64_t>(c.offset));
      EXPECT_EQ(log.Reads()[0].count, (c.size + k - 1) / k * k);
    }
  }
}

// The second request for a frame whose read is in flight queues nothing;
// a finished record is used again for the next frame.
TEST_F(AsyncReelwickTest, AFrameInFlightIsReadOnceAndRecordsAreReused) {
  ScratchFolder folder;
  const BlockSizeScope block(4096);  // frames shorter than a block: one staged read each
  const PatternFile file(folder.Path("once.bin"), 65536, 5);
  HandMovie hand(file, kV210Codec, kV210, 48, 17, {{4096, 2176}, {8192, 2176}});
  AsyncReelwick importer;
  ASSERT_EQ(importer.Initialize(hand.construction), 0);
  ReadLog log;
  {
    // Completions wait for the lock, so the first read cannot finish
    // before the second request is made.
    Tessel::CriticalSectionLock hold(AsyncReadLock());
    EXPECT_EQ(QueueAt(importer, 0), 0);
    EXPECT_EQ(QueueAt(importer, kTicks / 2), 0);  // the same frame
    EXPECT_EQ(importer.PendingCount(), 1u);
  }
  EXPECT_EQ(log.Reads().size(), 1u);
  const Bytes first = AwaitFrame(importer, 0);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 2176), file.Range(4096, 2176));
  // The frame is cached just before its record is given back.
  ASSERT_EQ(importer.DrainReads(), 0);
  EXPECT_EQ(importer.PendingCount(), 0u);
  EXPECT_EQ(log.Reads().size(), 1u) << "a cached frame is not read again";
  EXPECT_EQ(importer.freeRecords.size(), 1u);

  const std::int64_t blocks = Tessel::Allocator::OutstandingBlocks();
  const Bytes second = AwaitFrame(importer, kTicks);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 2176), file.Range(8192, 2176));
  ASSERT_EQ(importer.DrainReads(), 0);
  EXPECT_EQ(Tessel::Allocator::OutstandingBlocks(), blocks) << "the free record was not reused";
  EXPECT_EQ(importer.freeRecords.size(), 1u);
  EXPECT_EQ(log.Reads().size(), 2u);
}

TEST_F(AsyncReelwickTest, DrainReadsWaitsOnlyWhileReadsAreInProgress) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("drain.bin"), 65536, 6);
  HandMovie hand(file, kV210Codec, kV210, 48, 17, {{0, 2176}, {4096, 2176}, {9000, 2176}});
  AsyncReelwick importer;
  ASSERT_EQ(importer.Initialize(hand.construction), 0);
  EXPECT_EQ(importer.DrainReads(), 0);
  EXPECT_EQ(importer.DrainWaits(), 0) << "nothing pending, yet it waited";

  std::thread drainer;
  {
    Tessel::CriticalSectionLock hold(AsyncReadLock());
    for (std::int64_t f = 0; f < 3; ++f) ASSERT_EQ(QueueAt(importer, f * kTicks), 0);
    drainer = std::thread([&] { EXPECT_EQ(importer.DrainReads(), 0); });
    // Not a timing: a drainer that never waits would leave this spinning.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (importer.DrainWaits() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_GT(importer.DrainWaits(), 0) << "DrainReads returned with reads in flight";
  }
  drainer.join();
  EXPECT_EQ(importer.PendingCount(), 0u);
  for (std::int64_t f = 0; f < 3; ++f) {
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(TakeAt(importer, f * kTicks, {}, frame), 0) << "frame " << f << " not cached after draining";
    FrameBuffers::Instance().Release(frame);
  }
}

TEST_F(AsyncReelwickTest, FrameNumbersOfHostTimes) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("numbers.bin"), 65536, 7);
  HandMovie hand(file, kV210Codec, kV210, 48, 17, {{0, 2176}, {4096, 2176}, {8192, 2176}});
  AsyncReelwick importer;
  ASSERT_EQ(importer.Initialize(hand.construction), 0);
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::pair<std::int64_t, std::int32_t> cases[] = {
      {0, 0},
      {kTicks - 1, 0},
      {kTicks, 1},
      {3 * kTicks - 1, 2},
      {3 * kTicks, 2},
      {max, 2},
      // Past 32 bits of frames: clamped before it is narrowed, so it does
      // not wrap onto frame 1.
      {(std::int64_t{1} << 32) * kTicks + kTicks, 2},
      {-1, 0},
      {-5 * kTicks, 0},
      {std::numeric_limits<std::int64_t>::min(), 0},
  };
  for (const auto& [time, frame] : cases) EXPECT_EQ(importer.FrameNumber(time), frame) << time;
  importer.ticksPerFrame = 0;
  EXPECT_EQ(importer.FrameNumber(5 * kTicks), 0) << "no frame time: the first frame";
  importer.ticksPerFrame = kTicks;
  // A negative time reads frame 0.
  EXPECT_EQ(AwaitFrame(importer, -7 * kTicks), AwaitFrame(importer, 0));
}

TEST_F(AsyncReelwickTest, HandsOverOnlyItsOwnFormat) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("formats.bin"), 65536, 8);
  HandMovie hand(file, kV210Codec, kV210, 48, 17, {{0, 2176}});
  AsyncReelwick importer;
  ASSERT_EQ(importer.Initialize(hand.construction), 0);
  ASSERT_FALSE(AwaitFrame(importer, 0).empty());
  struct Case {
    const char* what;
    std::vector<host::VPixFormat> formats;
    std::int32_t code;
  };
  const Case cases[] = {
      {"no formats", {}, 0},
      {"its own", {{48, 17, kV210}}, 0},
      {"any size, its format", {{0, 0, kV210}}, 0},
      {"any size, any format", {{0, 0, 0}}, 0},
      {"another format first, then any", {{48, 17, kUyvy}, {0, 0, 0}}, 0},
      {"another format", {{48, 17, kUyvy}}, 3},
      {"another size", {{96, 17, kV210}}, 3},
      {"its size, any format", {{48, 17, 0}}, 3},
      {"any size, another format", {{0, 0, kUyvy}}, 3},
  };
  for (const Case& c : cases) {
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(TakeAt(importer, 0, c.formats, frame), c.code) << c.what;
    EXPECT_EQ(frame != nullptr, c.code == 0) << c.what;
    if (frame != nullptr) FrameBuffers::Instance().Release(frame);
  }
  host::AsyncTakeRecord nowhere{};
  nowhere.asyncImporter = &importer;
  EXPECT_EQ(importer.TakeCachedFrame(&nowhere), 3) << "no place to store the frame";
}

// An importer whose start failed answers every call and goes quietly.
TEST_F(AsyncReelwickTest, AnImporterThatCouldNotStartIsSafeToCallAndDestroy) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("start.bin"), 65536, 9);
  {
    AsyncReelwick never;
    EXPECT_EQ(QueueAt(never, 0), 2);
    host::AsyncReadRecord record{};
    EXPECT_EQ(never.CancelFrameRead(&record), 2);
    EXPECT_EQ(never.DrainReads(), 2);
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(TakeAt(never, 0, {}, frame), 2);
  }
  struct Case {
    const char* what;
    std::function<void(AsyncConstruction&)> change;
    bool tableKept;
  };
  const Case cases[] = {
      {"missing file", [&](AsyncConstruction& c) { c.path = asynctest::U16(folder.Path("gone.bin")); }, true},
      {"empty path", [](AsyncConstruction& c) { c.path.clear(); }, true},
      {"no such track", [](AsyncConstruction& c) { c.videoTrackIndex = 5; }, false},
      {"no movie", [](AsyncConstruction& c) { c.movie = nullptr; }, false},
      {"a drawn format", [](AsyncConstruction& c) { c.pixelFormat = HostFourCC("bgra"); }, false},
      {"no suites", [](AsyncConstruction& c) { c.suiteBroker = nullptr; }, true},
  };
  for (const Case& c : cases) {
    HandMovie hand(file, kV210Codec, kV210, 48, 17, {{0, 2176}});
    c.change(hand.construction);
    auto importer = std::make_unique<AsyncReelwick>();
    ReadLog log;
    EXPECT_EQ(importer->Initialize(hand.construction), AsyncReelwick::kInitializeFailed) << c.what;
    EXPECT_EQ(importer->frameTable.empty(), !c.tableKept) << c.what;
    EXPECT_EQ(QueueAt(*importer, 0), 2) << c.what;
    host::AsyncReadRecord record{};
    EXPECT_EQ(importer->CancelFrameRead(&record), 0) << c.what;
    EXPECT_EQ(importer->DrainReads(), 0) << c.what;
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(TakeAt(*importer, 0, {}, frame), 3) << c.what;
    EXPECT_TRUE(log.Reads().empty()) << c.what;
    // Destroyed through the entry point, as the host does.
    EXPECT_EQ(AsyncReelwickEntry(host::async::kDestroy, static_cast<Importer::AsyncImporter*>(importer.release())), 0);
  }
  // A host without the cache suite.
  refhost::ReferenceHost::Instance().UnregisterSuite(host::kVPixCacheSuiteName, host::kVPixCacheSuiteVersion);
  HandMovie hand(file, kV210Codec, kV210, 48, 17, {{0, 2176}});
  AsyncReelwick importer;
  EXPECT_EQ(importer.Initialize(hand.construction), AsyncReelwick::kInitializeFailed);
  EXPECT_EQ(QueueAt(importer, 0), 2);
  refhost::ReferenceHost::Instance().Reset();
}

// A host that cannot make a buffer gets 4 and nothing is queued; whatever
// was made before the failure is given back.
TEST_F(AsyncReelwickTest, BufferFailuresQueueNothingAndKeepNothing) {
  ScratchFolder folder;
  const PatternFile file(folder.Path("fail.bin"), 65536, 10);
  const std::uint32_t k = 4096;
  const BlockSizeScope block(static_cast<std::int32_t>(k));
  // A direct frame, a split one and a staged one, each whole v210 rows of
  // 128 bytes in a buffer of its own size.
  struct Case {
    const char* what;
    void (*fault)();
    std::uint64_t offset;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"frame refused", [] { refhost::testing::FailNextFrameCreation(); }, 2 * k, 2 * k},
      {"frame null", [] { refhost::testing::NullNextFrameCreation(); }, 2 * k, 2 * k},
      {"tail block refused", [] { refhost::testing::FailNextRawBufferCreation(); }, 2 * k, 2 * k + 128},
      {"staging buffer refused", [] { refhost::testing::FailNextRawBufferCreation(); }, 100, 2 * k},
  };
  for (const Case& c : cases) {
    HandMovie hand(file, kV210Codec, kV210, 48, static_cast<std::uint16_t>(c.size / 128), {{c.offset, c.size}});
    AsyncReelwick importer;
    ASSERT_EQ(importer.Initialize(hand.construction), 0);
    const std::int64_t frameNumber = 0;
    refhost::FrameCache::Instance().Clear();  // or the frame is found there and nothing is made
    const std::size_t live = FrameBuffers::Instance().LiveCount();
    ReadLog log;
    c.fault();
    EXPECT_EQ(QueueAt(importer, frameNumber * kTicks), AsyncReelwick::kNoBuffer) << c.what;
    EXPECT_TRUE(log.Reads().empty()) << c.what;
    EXPECT_EQ(importer.PendingCount(), 0u) << c.what;
    EXPECT_EQ(FrameBuffers::Instance().LiveCount(), live) << c.what;
    // The next request, with the host well again, is read.
    EXPECT_EQ(AwaitFrame(importer, frameNumber * kTicks).size(), c.size) << c.what;
  }
}

// A read that fails or comes back short (the file cut since the table was
// built) files nothing: the host reads it again rather than being handed a
// frame with a hole.
TEST_F(AsyncReelwickTest, AShortReadCachesNothing) {
  ScratchFolder folder;
  const std::uint32_t k = 4096;
  const BlockSizeScope block(static_cast<std::int32_t>(k));
  struct Case {
    const char* what;
    std::uint64_t offset;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"direct", 2 * k, 2 * k},
      {"split, tail cut", 2 * k, 2 * k + 1024},
      {"staged", 2 * k + 10, 2 * k},
  };
  for (const Case& c : cases) {
    const PatternFile file(folder.Path("cut.bin"), 8 * k, 11);
    // Whole v210 rows of 128 bytes.
    HandMovie hand(file, kV210Codec, kV210, 48, static_cast<std::uint16_t>(c.size / 128), {{c.offset, c.size}});
    AsyncReelwick importer;
    ASSERT_EQ(importer.Initialize(hand.construction), 0) << c.what;
    std::filesystem::resize_file(file.path, c.offset + c.size - 1);
    ASSERT_EQ(QueueAt(importer, 0), 0) << c.what;
    ASSERT_EQ(importer.DrainReads(), 0) << c.what;
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(TakeAt(importer, 0, {}, frame), 3) << c.what;
    EXPECT_EQ(importer.freeRecords.size(), 1u) << c.what;
    // The request is answered: asked again, the frame is refused at once
    // rather than read again or waited for.
    ReadLog log;
    EXPECT_EQ(QueueAt(importer, 0), AsyncReelwick::kNoFrame) << c.what;
    EXPECT_TRUE(log.Reads().empty()) << c.what;
    refhost::FrameCache::Instance().Clear();
  }
}

TEST(AsyncReelwickEntry, RoutesTheFiveSelectorsAndIgnoresTheRest) {
  // The base class's operations do nothing and answer 1.
  auto* base = new Importer::AsyncImporter();
  host::AsyncReadRecord read{};
  read.asyncImporter = base;
  host::AsyncTakeRecord take{};
  take.asyncImporter = base;
  EXPECT_EQ(AsyncReelwickEntry(host::async::kQueueFrameRead, &read), 1);
  EXPECT_EQ(AsyncReelwickEntry(host::async::kCancelFrameRead, &read), 1);
  EXPECT_EQ(AsyncReelwickEntry(host::async::kDrainReads, base), 1);
  EXPECT_EQ(AsyncReelwickEntry(host::async::kTakeCachedFrame, &take), 1);
  for (const std::int32_t selector : {5, 100, -1}) EXPECT_EQ(AsyncReelwickEntry(selector, base), 0) << selector;
  // Freed here, or the sanitizer build reports the leak.
  EXPECT_EQ(AsyncReelwickEntry(host::async::kDestroy, base), 0);

  host::AsyncReadRecord empty{};
  host::AsyncTakeRecord emptyTake{};
  EXPECT_EQ(AsyncReelwickEntry(host::async::kQueueFrameRead, &empty), 0);
  EXPECT_EQ(AsyncReelwickEntry(host::async::kCancelFrameRead, &empty), 0);
  EXPECT_EQ(AsyncReelwickEntry(host::async::kTakeCachedFrame, &emptyTake), 0);
  for (std::int32_t selector = 0; selector <= 5; ++selector) {
    EXPECT_EQ(AsyncReelwickEntry(selector, nullptr), 0) << selector;
  }
}

}  // namespace
}  // namespace reelwick
