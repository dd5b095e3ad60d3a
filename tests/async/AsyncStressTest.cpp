// Many host threads at once: eight threads make asynchronous importers on
// four files, queue reads ahead, take frames, and destroy importers with
// reads still in flight, for 10,000 frames, in a cache small enough that
// frames are dropped before they are taken. No frame is lost or wrong,
// nothing is left behind, and nothing waits for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/FrameBuffers.h"
#include "host/TicksPerFrame.h"
#include "platform/tessel/Allocator.h"
#include "plugin/dv/AsyncImport.h"
#include "plugin/entry/ImporterSelectors.h"
#include "plugin/hostsdk/FrameRecords.h"
#include "plugin/video/FrameImport.h"
#include "plugin/video/PixelFormats.h"
#include "tests/async/AsyncTestSupport.h"
#include "tests/async/DescribedFile.h"
#include "tests/describe/DescribeSupport.h"

namespace reelwick {
namespace {

using asynctest::AwaitFrame;
using asynctest::Bytes;
using asynctest::QueueAt;

constexpr int kThreads = 8;
constexpr std::int64_t kFrames = 10000;
// Nothing taken for this long means the threads are stuck.
constexpr auto kStall = std::chrono::seconds(60);

TEST(AsyncStress, EightHostThreadsOverFourFilesLoseNothing) {
  const asynctest::CacheScope cache;
  // Each file with its frames as the frame selector passes them through.
  struct StressFile {
    std::unique_ptr<asynctest::DescribedFile> described;
    std::vector<Bytes> frames;
  };
  std::vector<StressFile> files;
  std::int32_t fileRef = 500;
  for (const char* name : {"dv_ntsc.mov", "dv_pal.dv", "gstreamer/uyvy_qtmux.mov", "gstreamer/v210_qtmux.mov"}) {
    StressFile file{std::make_unique<asynctest::DescribedFile>(describetest::Fixture(name), ++fileRef), {}};
    ASSERT_EQ(file.described->describeResult, 0) << name;
    for (std::int32_t f = 0; f < file.described->frames; ++f) file.frames.push_back(file.described->PassedThrough(f));
    ASSERT_FALSE(file.frames.empty()) << name;
    files.push_back(std::move(file));
  }
  // Room for a couple of dozen frames: frames are dropped before their
  // taker comes for them, and read again.
  refhost::FrameCache::Instance().SetCapacity(3 << 20);
  const std::size_t liveBefore = refhost::FrameBuffers::Instance().LiveCount();
  const std::int64_t blocksBefore = Tessel::Allocator::OutstandingBlocks();

  std::atomic<std::int64_t> taken{0};
  std::atomic<int> wrong{0};
  std::atomic<int> lost{0};
  std::atomic<int> made{0};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    std::int64_t seen = -1;
    auto since = std::chrono::steady_clock::now();
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::int64_t now = taken.load();
      if (now != seen) {
        seen = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > kStall) {
        std::fprintf(stderr, "no frame taken for %lld s after %lld frames: the threads are stuck\n",
                     static_cast<long long>(kStall.count()), static_cast<long long>(now));
        std::abort();
      }
    }
  });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<std::uint32_t>(1000 + t));
      for (int round = 0; taken.load() < kFrames; ++round) {
        StressFile& file = files[static_cast<std::size_t>(t + round) % files.size()];
        Reelwick* object = file.described->d.object.get();
        host::AsyncImporterRecord record{};
        record.object = object;
        if (SelCreateAsyncImporter(object, &record) != 0) {
          ++lost;
          return;
        }
        ++made;
        auto& importer = *static_cast<Importer::AsyncImporter*>(record.asyncImporter);
        const auto count = static_cast<std::int32_t>(file.frames.size());
        const int run = 5 + static_cast<int>(random() % 40);
        const bool shuffled = random() % 2 == 0;
        std::int32_t frame = static_cast<std::int32_t>(random() % static_cast<unsigned>(count));
        for (int i = 0; i < run && taken.load() < kFrames; ++i) {
          frame = shuffled ? static_cast<std::int32_t>(random() % static_cast<unsigned>(count)) : (frame + 1) % count;
          QueueAt(importer, ((frame + 2) % count) * file.described->ticksPerFrame);
          const Bytes bytes = AwaitFrame(importer, frame * file.described->ticksPerFrame);
          if (bytes.empty()) {
            ++lost;
          } else if (bytes != file.frames[static_cast<std::size_t>(frame)]) {
            ++wrong;
          }
          ++taken;
        }
        // Now and then the host lets go while reads are still in flight.
        if (random() % 4 == 0) {
          for (std::int32_t ahead = 0; ahead < 6; ++ahead) {
            QueueAt(importer, ((frame + ahead) % count) * file.described->ticksPerFrame);
          }
        }
        record.entry(host::async::kDestroy, record.asyncImporter);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  done = true;
  watchdog.join();

  EXPECT_EQ(wrong.load(), 0) << "frames that differ from the frame selector's";
  EXPECT_EQ(lost.load(), 0) << "frames that never arrived";
  EXPECT_GE(taken.load(), kFrames);
  EXPECT_GT(made.load(), kThreads * 10);
  refhost::FrameCache::Instance().Clear();
  EXPECT_EQ(refhost::FrameBuffers::Instance().LiveCount(), liveBefore) << "host buffers left";
  EXPECT_EQ(Tessel::Allocator::OutstandingBlocks(), blocksBefore) << "record counters left";
}

}  // namespace
}  // namespace reelwick
