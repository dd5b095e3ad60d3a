// The reference host's frame cache, directly and through the cache suite
// the broker serves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/FrameCache.h"
#include "host/ReferenceHost.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/hostsdk/Suites.h"
#include "tests/async/AsyncTestSupport.h"

namespace reelwick {
namespace {

using refhost::FrameBuffers;
using refhost::FrameCache;

// Exercises the process-wide frame cache against the buffer registry that owns the frames and
// counts their references. The tests follow one pattern: make a frame, file it under file, stream
// and number, let go of the maker's reference, then look the frame up and check both the handle
// and its count. Adding makes the cache a holder of its own, and a successful lookup hands the
// caller another reference to release. Cache and registry are singletons shared by the tests, so
// counters are compared as differences and the fixture restores the cache afterwards.
constexpr std::uint32_t kUyvy = HostFourCC("uyvy");
constexpr std::uint32_t kV210 = HostFourCC("v210");
constexpr std::uint32_t kDvn2 = HostFourCC("dvn2");

// A new frame filled with `fill`; the caller holds its reference.
host::VPixHandle MakeFrame(std::uint32_t format, std::int32_t width, std::int32_t height, std::uint8_t fill) {
  // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
  // that returns a handle. If creation fails the test is marked failed but goes on, and the fill
  // is skipped when no buffer is found.
  host::VPixHandle frame = nullptr;
  EXPECT_EQ(FrameBuffers::Instance().CreateFrame(&frame, host::kVPixAccessWrite, format, width, height, 1, 1), 0);
  const auto buffer = FrameBuffers::Instance().Find(frame);
  if (buffer) std::memset(buffer->Data(), fill, static_cast<std::size_t>(buffer->Size()));
  return frame;
}

// Turns each test into a leak check: the number of live buffers must be the same after the test as
// before it, so a reference that is not given back fails the test that took it.
class FrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { liveBefore_ = FrameBuffers::Instance().LiveCount(); }
  void TearDown() override {
    // Everything the cache or the test held is gone once both let go.
    FrameCache::Instance().Clear();
    // Tests shrink the capacity, even to 0, and the next test gets the same cache object, so the
    // default has to be put back here.
    FrameCache::Instance().SetCapacity(FrameCache::kDefaultCapacity);
    EXPECT_EQ(FrameBuffers::Instance().LiveCount(), liveBefore_);
  }
  FrameCache& cache = FrameCache::Instance();

 private:
  std::size_t liveBefore_ = 0;
};

TEST_F(FrameCacheTest, AFrameTakenStaysAliveWhateverTheCacheDrops) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  const host::VPixHandle frame = MakeFrame(kUyvy, 8, 2, 0x5A);
  ASSERT_EQ(cache.AddFrame(1, 0, frame, 5), 0);
  // One reference from MakeFrame and one taken by the cache.
  EXPECT_EQ(buffers.References(frame), 2);
  buffers.Release(frame);  // the reader lets go; the cache keeps it
  EXPECT_EQ(buffers.References(frame), 1);

  host::VPixHandle taken = nullptr;
  ASSERT_EQ(cache.FindFrame(1, 0, 5, 0, nullptr, &taken), 0);
  EXPECT_EQ(taken, frame);
  EXPECT_EQ(buffers.References(frame), 2);
  cache.Clear();
  EXPECT_EQ(cache.FrameCount(), 0u);
  // Clearing gave up only the cache's reference; the one FindFrame handed out still keeps the
  // buffer alive, so its bytes can be read below.
  ASSERT_EQ(buffers.References(taken), 1);
  const asynctest::Bytes bytes = asynctest::FrameBytes(taken);
  // 8 x 2 pixels at two bytes each make 32 bytes.
  EXPECT_EQ(bytes, asynctest::Bytes(32, 0x5A));
  buffers.Release(taken);
  // The count of a handle whose buffer is gone reads as 0, so asking about a dead handle is
  // allowed.
  EXPECT_EQ(buffers.References(taken), 0);
  EXPECT_EQ(cache.FindFrame(1, 0, 5, 0, nullptr, &taken), refhost::kVPixNotCached);
}

TEST_F(FrameCacheTest, FindsByFileStreamNumberAndFormatInTheCallersOrder) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  const host::VPixHandle uyvy = MakeFrame(kUyvy, 8, 2, 1);
  const host::VPixHandle v210 = MakeFrame(kV210, 48, 2, 2);
  const host::VPixHandle otherStream = MakeFrame(kUyvy, 8, 2, 3);
  const host::VPixHandle otherFile = MakeFrame(kDvn2, 720, 480, 4);
  ASSERT_EQ(cache.AddFrame(1, 0, uyvy, 5), 0);
  ASSERT_EQ(cache.AddFrame(1, 0, v210, 5), 0);
  ASSERT_EQ(cache.AddFrame(1, 1, otherStream, 5), 0);
  ASSERT_EQ(cache.AddFrame(2, 0, otherFile, 5), 0);
  // From here the cache alone holds the four frames; the handles remain usable as the expected
  // values in the table.
  for (host::VPixHandle frame : {uyvy, v210, otherStream, otherFile}) buffers.Release(frame);

  const std::int64_t foundBefore = cache.GetStatistics().found;
  struct Case {
    std::int32_t fileRef, stream, number;
    std::vector<host::VPixFormat> formats;
    host::VPixHandle expected;  // null: not found
  };
  // Each format is width, height and pixel format, and a zero matches anything: {48, 2, 0} finds
  // the v210 frame by size alone. Formats are tried in the order given, so with both frames cached
  // {v210, uyvy} yields v210 and the reverse yields uyvy. One that matches nothing, such as dvn2
  // under file 1, is passed over for the next.
  const Case cases[] = {
      {1, 0, 5, {{8, 2, kUyvy}}, uyvy},
      {1, 0, 5, {{48, 2, kV210}}, v210},
      {1, 0, 5, {{0, 0, kV210}}, v210},
      {1, 0, 5, {{48, 2, 0}}, v210},
      {1, 0, 5, {{8, 2, kV210}}, nullptr},
      {1, 0, 5, {{9, 2, kUyvy}}, nullptr},
      {1, 0, 5, {{0, 0, kDvn2}}, nullptr},
      {1, 0, 5, {{0, 0, kV210}, {8, 2, kUyvy}}, v210},
      {1, 0, 5, {{8, 2, kUyvy}, {0, 0, kV210}}, uyvy},
      {1, 0, 5, {{0, 0, kDvn2}, {8, 2, kUyvy}}, uyvy},
      {1, 1, 5, {{0, 0, 0}}, otherStream},
      {2, 0, 5, {{0, 0, 0}}, otherFile},
      {1, 0, 6, {}, nullptr},
      {3, 0, 5, {}, nullptr},
      {1, 2, 5, {}, nullptr},
  };
  for (const Case& c : cases) {
    host::VPixHandle found = nullptr;
    const std::int32_t code = cache.FindFrame(c.fileRef, c.stream, c.number, static_cast<std::int32_t>(c.formats.size()),
                                              c.formats.empty() ? nullptr : c.formats.data(), &found);
    const std::string what = std::to_string(c.fileRef) + "/" + std::to_string(c.stream) + "/" +
                             std::to_string(c.number) + " with " + std::to_string(c.formats.size()) + " formats";
    if (c.expected == nullptr) {
      EXPECT_EQ(code, refhost::kVPixNotCached) << what;
      EXPECT_EQ(found, nullptr) << what;
    } else {
      EXPECT_EQ(code, 0) << what;
      EXPECT_EQ(found, c.expected) << what;
      buffers.Release(found);
    }
  }
  // With no formats any frame of the number will do.
  host::VPixHandle any = nullptr;
  ASSERT_EQ(cache.FindFrame(1, 0, 5, 0, nullptr, &any), 0);
  EXPECT_TRUE(any == uyvy || any == v210);
  buffers.Release(any);
  // Nine rows of the table expect a frame, and the lookup without formats makes ten; misses do not
  // count.
  EXPECT_EQ(cache.GetStatistics().found - foundBefore, 10);
}

TEST_F(FrameCacheTest, KeepsWithinItsCapacityDroppingTheLeastRecentFirst) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  const std::int64_t frameBytes = 32;  // uyvy 8 x 2
  cache.SetCapacity(3 * frameBytes);
  const std::int64_t droppedBefore = cache.GetStatistics().dropped;
  std::vector<host::VPixHandle> frames;
  for (std::int32_t n = 0; n < 3; ++n) {
    frames.push_back(MakeFrame(kUyvy, 8, 2, static_cast<std::uint8_t>(n)));
    ASSERT_EQ(cache.AddFrame(1, 0, frames.back(), n), 0);
    buffers.Release(frames.back());
  }
  host::VPixHandle found = nullptr;
  // A lookup counts as use. The order from least recent becomes 1, 2, 0, so adding frame 3 to the
  // full 96 bytes drops 1 and not 0.
  ASSERT_EQ(cache.FindFrame(1, 0, 0, 0, nullptr, &found), 0);  // frame 0 is now the most recent
  buffers.Release(found);
  const host::VPixHandle fourth = MakeFrame(kUyvy, 8, 2, 3);
  ASSERT_EQ(cache.AddFrame(1, 0, fourth, 3), 0);
  buffers.Release(fourth);
  EXPECT_EQ(cache.FrameCount(), 3u);
  EXPECT_EQ(cache.Bytes(), 3 * frameBytes);
  for (const auto& [number, kept] : {std::pair{0, true}, {1, false}, {2, true}, {3, true}}) {
    host::VPixHandle frame = nullptr;
    EXPECT_EQ(cache.FindFrame(1, 0, number, 0, nullptr, &frame) == 0, kept) << number;
    if (frame != nullptr) buffers.Release(frame);
  }
  // The one dropped frame is freed: nobody else held it.
  EXPECT_EQ(buffers.References(frames[1]), 0);
  // Checked before the large frame goes in, since that pushes out the three remaining frames as
  // well.
  EXPECT_EQ(cache.GetStatistics().dropped - droppedBefore, 1);

  // A frame larger than the whole capacity is kept, alone.
  const host::VPixHandle large = MakeFrame(kUyvy, 64, 64, 9);
  // 64 x 64 x 2 is 8192 bytes against a capacity of 96.
  ASSERT_EQ(cache.AddFrame(1, 0, large, 10), 0);
  buffers.Release(large);
  EXPECT_EQ(cache.FrameCount(), 1u);
  EXPECT_EQ(buffers.References(large), 1);
  // Lowering the capacity does not evict the last remaining frame either.
  cache.SetCapacity(0);
  EXPECT_EQ(cache.FrameCount(), 1u);
}

TEST_F(FrameCacheTest, ANewerReadOfTheSameFrameAndFormatReplacesTheOlder) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  const host::VPixHandle older = MakeFrame(kUyvy, 8, 2, 1);
  const host::VPixHandle newer = MakeFrame(kUyvy, 8, 2, 2);
  ASSERT_EQ(cache.AddFrame(1, 0, older, 4), 0);
  ASSERT_EQ(cache.AddFrame(1, 0, older, 4), 0);  // the same frame twice is kept once
  EXPECT_EQ(buffers.References(older), 2);
  ASSERT_EQ(cache.AddFrame(1, 0, newer, 4), 0);
  // Replacing gave back the cache's reference to the older frame, leaving the test's own.
  EXPECT_EQ(buffers.References(older), 1);
  EXPECT_EQ(cache.FrameCount(), 1u);
  host::VPixHandle found = nullptr;
  ASSERT_EQ(cache.FindFrame(1, 0, 4, 0, nullptr, &found), 0);
  EXPECT_EQ(found, newer);
  // `found` is the same handle as `newer`, which is thus released twice: once for MakeFrame and
  // once for FindFrame.
  for (host::VPixHandle frame : {older, newer, found}) buffers.Release(frame);
}

TEST_F(FrameCacheTest, RefusesWhatIsNotALiveFrame) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  host::VPixHandle raw = nullptr;
  ASSERT_EQ(buffers.CreateRawBuffer(&raw, host::kVPixAccessWrite, 4096, 4096), 0);
  // A raw buffer is a live handle but not a frame, hence a different code from the unknown handle
  // below. The refused add keeps no reference: one release is enough to make the handle unknown.
  EXPECT_EQ(cache.AddFrame(1, 0, raw, 0), refhost::kVPixBadParameter);
  buffers.Release(raw);
  EXPECT_EQ(cache.AddFrame(1, 0, raw, 0), refhost::kVPixUnknownHandle);
  EXPECT_EQ(cache.AddFrame(1, 0, nullptr, 0), refhost::kVPixUnknownHandle);
  EXPECT_EQ(cache.FrameCount(), 0u);
  const host::VPixHandle frame = MakeFrame(kUyvy, 8, 2, 1);
  ASSERT_EQ(cache.AddFrame(1, 0, frame, 0), 0);
  buffers.Release(frame);
  EXPECT_EQ(cache.FindFrame(1, 0, 0, 0, nullptr, nullptr), refhost::kVPixBadParameter);
  // A lookup with nowhere to put its result must not take a reference, as nobody could release it.
  EXPECT_EQ(buffers.References(frame), 1);
}

TEST_F(FrameCacheTest, TheBrokerServesTheSuiteByNameAndVersion) {
  const void* table = nullptr;
  ASSERT_EQ(refhost::ReferenceHost::AcquireSuite(host::kVPixCacheSuiteName, host::kVPixCacheSuiteVersion, &table), 0);
  const auto* suite = static_cast<const host::VPixCacheSuite*>(table);
  ASSERT_NE(suite, nullptr);
  const void* other = nullptr;
  // A refused version also leaves the output pointer null.
  EXPECT_NE(refhost::ReferenceHost::AcquireSuite(host::kVPixCacheSuiteName, 2, &other), 0);
  EXPECT_EQ(other, nullptr);

  const host::VPixHandle frame = MakeFrame(kV210, 48, 2, 7);
  ASSERT_EQ(suite->addFrame(9, 1, frame, 3), 0);
  FrameBuffers::Instance().Release(frame);
  const host::VPixFormat wanted{0, 0, 0};
  host::VPixHandle found = nullptr;
  // Only the sign of the suite's result is relied on: zero or more is a hit, negative a miss.
  EXPECT_GE(suite->findFrame(9, 1, 3, 1, &wanted, &found), 0);
  EXPECT_EQ(found, frame);
  FrameBuffers::Instance().Release(found);
  EXPECT_LT(suite->findFrame(9, 1, 4, 1, &wanted, &found), 0);
}

// Frames arrive on completion threads while host threads look them up and
// let them go: no reference is lost or doubled, and no frame is filed under
// another's number.
TEST_F(FrameCacheTest, ManyThreadsAddFindAndReleaseWithoutLosingAReference) {
  FrameBuffers& buffers = FrameBuffers::Instance();
  // Room for 16 frames while 64 numbers are in use, so frames are dropped all the time while other
  // threads look them up.
  cache.SetCapacity(16 * 32);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Seeded by thread index, so each thread's choices repeat from run to run; only the
      // interleaving varies.
      std::mt19937 random(static_cast<std::uint32_t>(t));
      for (int i = 0; i < 2000; ++i) {
        const auto number = static_cast<std::int32_t>(random() % 64);
        if (random() % 2 == 0) {
          // The fill byte is the frame's number, which lets a reader tell from the contents alone
          // whether it got the right frame. Numbers stay below 64 and fit a byte.
          const host::VPixHandle frame = MakeFrame(kUyvy, 8, 2, static_cast<std::uint8_t>(number));
          cache.AddFrame(1, 0, frame, number);
          buffers.Release(frame);
        } else {
          host::VPixHandle found = nullptr;
          if (cache.FindFrame(1, 0, number, 0, nullptr, &found) == 0) {
            // The reference from FindFrame keeps the bytes valid during the comparison even if
            // another thread's add drops the frame meanwhile.
            if (asynctest::FrameBytes(found) != asynctest::Bytes(32, static_cast<std::uint8_t>(number))) ++wrong;
            buffers.Release(found);
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // 16 frames of 32 bytes, 512 in all. Leaked references show up in the live count that TearDown
  // compares.
  EXPECT_LE(cache.Bytes(), 16 * 32);
}

}  // namespace
}  // namespace reelwick
