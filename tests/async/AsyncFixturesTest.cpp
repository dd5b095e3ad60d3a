// The asynchronous importer on the real fixtures of both writers: every
// frame it files in the cache is byte for byte the frame the frame selector
// passes through for the same time, in sequential and random order, with
// one and with eight host threads; and selector 46 as the host reaches it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"
#include "platform/tessel/DiskUtils.h"
#include "plugin/async/FrameTable.h"
#include "plugin/dv/AsyncImport.h"
#include "plugin/entry/ImportEntry.h"
#include "plugin/entry/ImporterSelectors.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/video/FrameImport.h"
#include "plugin/video/PixelFormats.h"
#include "tests/async/AsyncTestSupport.h"
#include "tests/async/DescribedFile.h"
#include "tests/describe/DescribeSupport.h"
#include "tests/support/FixtureFiles.h"

namespace reelwick {
namespace {

using asynctest::AwaitFrame;
using asynctest::Bytes;
using asynctest::CacheScope;
using asynctest::DescribedFile;
using asynctest::QueueAt;
using describetest::Code;
using describetest::Describer;
using describetest::Fixture;
using testfiles::FindBoxes;
using testfiles::PutU32;

// The host's side of one asynchronous importer made by selector 46.
struct AsyncSession {
  host::AsyncImporterRecord record{};
  std::int32_t result = -1;

  explicit AsyncSession(Reelwick* object) {
    record.object = object;
    result = xImportEntry(sel::SelCreateAsyncImporter, refhost::ReferenceHost::Instance().Context(), &record, nullptr);
  }
  ~AsyncSession() {
    if (record.entry != nullptr && record.asyncImporter != nullptr) {
      record.entry(host::async::kDestroy, record.asyncImporter);
    }
  }
  AsyncSession(const AsyncSession&) = delete;
  AsyncSession& operator=(const AsyncSession&) = delete;
  AsyncReelwick& Importer() const {
    return *static_cast<AsyncReelwick*>(static_cast<Importer::AsyncImporter*>(record.asyncImporter));
  }
};

// Plays the frames through the importer as `threads` host threads do,
// reading `window` frames ahead; answers how many frames differed from
// `expected` (and says which).
int Play(AsyncReelwick& importer, const DescribedFile& file, const std::vector<Bytes>& expected, bool random,
         int threads, const std::string& name) {
  std::vector<std::int32_t> order(expected.size());
  std::iota(order.begin(), order.end(), 0);
  if (random) std::shuffle(order.begin(), order.end(), std::mt19937(46));
  constexpr std::size_t kWindow = 4;
  for (std::size_t i = 0; i < kWindow && i < order.size(); ++i) QueueAt(importer, order[i] * file.ticksPerFrame);
  std::atomic<std::size_t> next{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> players;
  for (int t = 0; t < threads; ++t) {
    players.emplace_back([&] {
      for (std::size_t i = next++; i < order.size(); i = next++) {
        if (i + kWindow < order.size()) QueueAt(importer, order[i + kWindow] * file.ticksPerFrame);
        const std::int32_t frame = order[i];
        if (AwaitFrame(importer, frame * file.ticksPerFrame) != expected[static_cast<std::size_t>(frame)]) {
          ADD_FAILURE() << name << ": frame " << frame << " differs from the frame selector's";
          ++wrong;
        }
      }
    });
  }
  for (std::thread& player : players) player.join();
  return wrong.load();
}

TEST(AsyncFixtures, EveryFrameIsTheOneTheFrameSelectorPassesThrough) {
  const CacheScope cache;
  std::set<std::string> played;
  std::int32_t fileRef = 100;
  for (const std::string& name : testfiles::FixtureMovieNames(REELWICK_FIXTURES)) {
    DescribedFile file(Fixture(name), ++fileRef);
    if (file.describeResult != 0 || file.d.info.hasPicture == 0 || file.d.info.frameTable != 1) continue;
    SCOPED_TRACE(name);
    ASSERT_GT(file.frames, 0);
    std::vector<Bytes> expected;
    for (std::int32_t f = 0; f < file.frames; ++f) {
      expected.push_back(file.PassedThrough(f));
      ASSERT_FALSE(expected.back().empty()) << "the frame selector passes no frame " << f;
    }
    AsyncSession session(file.d.object.get());
    ASSERT_EQ(session.result, 0);
    AsyncReelwick& importer = session.Importer();
    EXPECT_EQ(importer.pixelFormat, file.format);
    for (const bool random : {false, true}) {
      for (const int threads : {1, 8}) {
        refhost::FrameCache::Instance().Clear();  // every frame is read again
        EXPECT_EQ(Play(importer, file, expected, random, threads, name), 0)
            << (random ? "random" : "sequential") << ", " << threads << " threads";
      }
    }
    const Tessel::AsyncFileReader::Statistics statistics = importer.reader.GetStatistics();
    std::int64_t stored = 0;
    for (std::int32_t f = 0; f < file.frames; ++f) stored += importer.frameTable[static_cast<std::size_t>(f)].size;
    EXPECT_GE(statistics.bytesRead, 4 * stored) << "each pass reads every frame";
    EXPECT_EQ(statistics.failedRequests, 0);
    played.insert(name);
  }
  // Both writers' DV in movies and in raw streams, '2vuy' and 'v210'.
  for (const char* name : {"dv_ntsc.mov", "dv_pal.mov", "dv_ntsc.dv", "dv_pal.dv", "uncompressed_2vuy_sd.mov",
                           "uncompressed_2vuy_hd.mov", "v210_sd.mov", "gstreamer/dv_qtmux.mov",
                           "gstreamer/dv_ntsc.dv", "gstreamer/uyvy_qtmux.mov", "gstreamer/v210_qtmux.mov"}) {
    EXPECT_EQ(played.count(name), 1u) << name << " was not played";
  }
}

// Raw DV frames lie back to back: the first starts on a block and is read
// straight into its frame, its tail block and the next frame (off the
// block) through staging buffers; every read starts and ends on blocks, so
// each one bypasses the system's cache where the disk allows.
TEST(AsyncFixtures, EveryReadOfARawStreamBypassesTheCache) {
  const CacheScope cache;
  const asynctest::BlockSizeScope block(4096);
  DescribedFile file(Fixture("dv_pal.dv"), 7);
  ASSERT_EQ(file.describeResult, 0);
  AsyncSession session(file.d.object.get());
  ASSERT_EQ(session.result, 0);
  AsyncReelwick& importer = session.Importer();
  ASSERT_FALSE(AwaitFrame(importer, 0).empty());
  ASSERT_FALSE(AwaitFrame(importer, file.ticksPerFrame).empty());
  ASSERT_EQ(importer.DrainReads(), 0);
  Tessel::DiskUtils::DirectReadAlignment alignment;
  const int descriptor = ::open(Fixture("dv_pal.dv").c_str(), O_RDONLY);
  const auto direct = Tessel::DiskUtils::GetDirectReadAlignment(descriptor, alignment);
  ::close(descriptor);
  if (direct != Tessel::DiskUtils::DirectReads::kSupported) GTEST_SKIP() << "no unbuffered reads on this disk";
  EXPECT_EQ(importer.reader.GetStatistics().directReads, 3) << "the head of frame 0, its tail, frame 1";
  EXPECT_EQ(importer.reader.GetStatistics().bufferedReads, 0);
}

// A copy of a 4:2:2 movie that says its picture is narrower than its
// stored rows: each row is converted to the buffer's width, as the frame
// selector does.
TEST(AsyncFixtures, RowsStoredWiderThanThePictureMatchTheFrameSelector) {
  const CacheScope cache;
  struct Case {
    const char* fixture;
    std::uint16_t width;  // narrower than stored
    std::uint32_t rowBytes;
  };
  std::int32_t fileRef = 900;  // each file its own: frames are looked up by number
  const Case cases[] = {
      {"uncompressed_2vuy_sd.mov", 712, 712 * 2},
      {"v210_sd.mov", 672, 672 / 48 * 128},
      {"gstreamer/uyvy_qtmux.mov", 152, 152 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Bytes bytes = testfiles::ReadBytes(Fixture(c.fixture));
    for (const testfiles::Box& stsd : FindBoxes(bytes, {Code("moov"), Code("trak"), Code("mdia"), Code("minf"),
                                                        Code("stbl"), Code("stsd")})) {
      const std::size_t entry = stsd.Payload() + 8;
      bytes[entry + 32] = static_cast<std::uint8_t>(c.width >> 8);
      bytes[entry + 33] = static_cast<std::uint8_t>(c.width);
    }
    for (const testfiles::Box& tkhd : FindBoxes(bytes, {Code("moov"), Code("trak"), Code("tkhd")})) {
      const std::size_t width = tkhd.Payload() + (bytes[tkhd.Payload()] == 1 ? 88 : 76);
      if (testfiles::GetU32(bytes, width) != 0) PutU32(bytes, width, std::uint32_t{c.width} << 16);
    }
    const std::string copy = describetest::TempCopy(bytes, std::string("narrow-") + (std::strrchr(c.fixture, '/')
                                                                                           ? std::strrchr(c.fixture, '/') + 1
                                                                                           : c.fixture));
    DescribedFile file(copy, ++fileRef);
    ASSERT_EQ(file.describeResult, 0);
    ASSERT_EQ(file.d.object->width, c.width);
    ASSERT_EQ(+file.d.info.frameTable, 1);
    AsyncSession session(file.d.object.get());
    ASSERT_EQ(session.result, 0);
    for (std::int32_t f = 0; f < file.frames; ++f) {
      const Bytes expected = file.PassedThrough(f);
      ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.rowBytes) * static_cast<std::size_t>(file.d.object->height));
      EXPECT_EQ(AwaitFrame(session.Importer(), f * file.ticksPerFrame), expected) << "frame " << f;
    }
  }
}

TEST(SelCreateAsyncImporter, HandsTheHostAnImporterMadeFromTheDescription) {
  const CacheScope cache;
  DescribedFile file(Fixture("dv_pal.mov"), 31);
  ASSERT_EQ(file.describeResult, 0);
  Reelwick& object = *file.d.object;
  object.streamIndex = 2;
  AsyncSession session(&object);
  ASSERT_EQ(session.result, 0);
  EXPECT_EQ(host::AsyncImporterEntry{session.record.entry}, &AsyncReelwickEntry);
  const AsyncReelwick& importer = session.Importer();
  EXPECT_EQ(importer.fileRef, 31);
  EXPECT_EQ(importer.streamIndex, 2);
  EXPECT_EQ(importer.width, 720);
  EXPECT_EQ(importer.height, 576);
  EXPECT_EQ(importer.pixelAspectNum, 59);
  EXPECT_EQ(importer.pixelAspectDen, 54);
  EXPECT_EQ(importer.ticksPerFrame, file.ticksPerFrame);
  EXPECT_EQ(importer.pixelFormat, pixfmt::kDVPAL);
  EXPECT_EQ(importer.codecType, QTFourCC("dvcp"));
  FrameTable table;
  ASSERT_TRUE(BuildFrameTable(object.movie, object.videoTrackIndex, object.frameDuration, file.frames, &table, true));
  ASSERT_EQ(importer.frameTable.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(importer.frameTable[i].offset, table[i].offset);
    EXPECT_EQ(importer.frameTable[i].size, table[i].size);
  }
  // The frames go under the importer's file reference and stream.
  ASSERT_FALSE(AwaitFrame(session.Importer(), 3 * file.ticksPerFrame).empty());
  host::VPixHandle frame = nullptr;
  EXPECT_EQ(refhost::FrameCache::Instance().FindFrame(31, 2, 3, 0, nullptr, &frame), 0);
  refhost::FrameBuffers::Instance().Release(frame);
}

// A movie without a frame rate shows one picture at every time: its table
// holds that one frame, whatever its duration in units.
TEST(SelCreateAsyncImporter, AMovieWithoutAFrameRateHasOneFrame) {
  const CacheScope cache;
  DescribedFile file(Fixture("uncompressed_2vuy_hd.mov"), 33);
  ASSERT_EQ(file.describeResult, 0);
  ASSERT_TRUE(file.d.object->noFrameRate);
  ASSERT_GT(file.d.object->duration, 1000) << "a duration of many units";
  AsyncSession session(file.d.object.get());
  ASSERT_EQ(session.result, 0);
  EXPECT_EQ(session.Importer().frameTable.size(), 1u);
  const Bytes expected = file.PassedThrough(0);
  for (const std::int64_t ticks : {std::int64_t{0}, std::int64_t{1} << 40, std::int64_t{-5}}) {
    EXPECT_EQ(AwaitFrame(session.Importer(), ticks), expected) << ticks;
  }
}

TEST(SelCreateAsyncImporter, AnImporterThatCannotReadIsStillHandedOver) {
  DescribedFile file(Fixture("dv_ntsc.mov"), 5);
  ASSERT_EQ(file.describeResult, 0);
  {
    // Frames the host must draw: their stored bytes are not a BGRA picture.
    file.d.object->forceBGRA = true;
    AsyncSession session(file.d.object.get());
    EXPECT_EQ(session.result, 22);
    ASSERT_NE(static_cast<void*>(session.record.asyncImporter), nullptr);
    EXPECT_EQ(session.Importer().pixelFormat, pixfmt::kBGRA);
    EXPECT_EQ(QueueAt(session.Importer(), 0), 2);
    file.d.object->forceBGRA = false;
  }
  {
    // The file closed: there is no movie to build the table from.
    SelCloseFile(file.d.object.get());
    AsyncSession session(file.d.object.get());
    EXPECT_EQ(session.result, 22);
    EXPECT_EQ(host::AsyncImporterEntry{session.record.entry}, &AsyncReelwickEntry);
    ASSERT_NE(static_cast<void*>(session.record.asyncImporter), nullptr);
    EXPECT_EQ(QueueAt(session.Importer(), 0), 2);
  }
  // A record without an importer object reaches no handler.
  host::AsyncImporterRecord empty{};
  EXPECT_EQ(xImportEntry(sel::SelCreateAsyncImporter, refhost::ReferenceHost::Instance().Context(), &empty, nullptr),
            3);
  EXPECT_EQ(static_cast<void*>(empty.asyncImporter), nullptr);
}

}  // namespace
}  // namespace reelwick
