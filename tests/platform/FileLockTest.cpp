// The file lock writers share and the shared side readers take, on the
// system's own locks (flock here, LockFileEx on Windows): readers share,
// a writer excludes them and they it, each waits at most its patience,
// and the thread that holds a file's writer lock reads it without waiting
// on itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/tessel/FileLock.h"

namespace {

using namespace std::chrono_literals;
using Tessel::FileError;

class FileLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (std::filesystem::temp_directory_path() / ("reelwick-locks-" + std::to_string(::getpid()) + ".mov"))
               .string();
    std::ofstream(path, std::ios::binary) << "moov";
  }
  void TearDown() override { std::filesystem::remove(path); }
  int Open() {
    const int descriptor = ::open(path.c_str(), O_RDWR);
    EXPECT_GE(descriptor, 0);
    return descriptor;
  }
  std::string path;
};

TEST_F(FileLocks, ReadersShareAndAWriterWaitsForThem) {
  const int first = Open(), second = Open(), third = Open();
  Tessel::ReadLock a, b;
  EXPECT_EQ(a.Acquire(first, 0ms), FileError::kNone);
  EXPECT_EQ(b.Acquire(second, 0ms), FileError::kNone);
  EXPECT_TRUE(a.Held() && b.Held());
  Tessel::FileLock writer;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(writer.Acquire(third, 100ms), FileError::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_FALSE(writer.Held());
  a.Release();
  EXPECT_EQ(writer.Acquire(third, 50ms), FileError::kBusy) << "one reader is left";
  b.Release();
  EXPECT_EQ(writer.Acquire(third, 0ms), FileError::kNone);
  EXPECT_TRUE(writer.Held());
  writer.Release();
  for (int descriptor : {first, second, third}) ::close(descriptor);
}

TEST_F(FileLocks, ReadersWaitForAWriterExceptOnItsOwnThread) {
  const int mine = Open(), reading = Open();
  Tessel::FileLock writer;
  ASSERT_EQ(writer.Acquire(mine, 0ms), FileError::kNone);
  // The writer's own thread: its read passes, holding nothing.
  Tessel::ReadLock own;
  EXPECT_EQ(own.Acquire(reading, 0ms), FileError::kNone);
  EXPECT_FALSE(own.Held());
  // Another thread waits, then gives up; once the writer lets go it reads.
  // The writer lets go only once the other thread has given up, and the
  // other thread's second wait starts before that, so neither step depends
  // on how soon a loaded machine runs the thread.
  FileError waited = FileError::kNone, after = FileError::kBusy;
  bool heldAfter = false;
  std::promise<void> gaveUp;
  std::thread other([&] {
    Tessel::ReadLock theirs;
    waited = theirs.Acquire(reading, 100ms);
    gaveUp.set_value();
    after = theirs.Acquire(reading, 5000ms);
    heldAfter = theirs.Held();
  });
  gaveUp.get_future().wait();
  std::this_thread::sleep_for(50ms);
  writer.Release();
  other.join();
  EXPECT_EQ(waited, FileError::kBusy);
  EXPECT_EQ(after, FileError::kNone);
  EXPECT_TRUE(heldAfter);
  // Released, the writer no longer counts as this thread's: its reads
  // take the lock like any other.
  Tessel::ReadLock again;
  EXPECT_EQ(again.Acquire(reading, 0ms), FileError::kNone);
  EXPECT_TRUE(again.Held());
  again.Release();
  ::close(mine);
  ::close(reading);
}

}  // namespace
