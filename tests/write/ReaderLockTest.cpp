// Readers of a file and a save into it never meet halfway: a reader holds
// the file's shared lock while it reads the movie box, a save holds the
// writer lock from before its read to after its last write, and the
// writer's own reads of the file pass its own lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "media/movie/DataFile.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieReader.h"
#include "media/movie/MovieSource.h"
#include "media/write/MovieStorage.h"
#include "media/write/WriteSteps.h"
#include "platform/tessel/FileLock.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using media::FourCC;
using namespace std::chrono_literals;

bool HasItem(const media::Movie& movie) { return movie.userData.Count(FourCC("wrtr")) > 0; }

// A save of a new item, as another thread of the host makes it.
media::Result SaveItem(const std::string& path) {
  std::unique_ptr<media::MovieStorage> storage;
  if (media::Result r = media::MovieStorage::Open(path, storage); r != media::err::kNone) return r;
  std::unique_ptr<media::Movie> movie;
  if (media::Result r = media::OpenMovie(path, 0, movie); r != media::err::kNone) return r;
  movie->userData.Add(FourCC("wrtr"), {'n', 'e', 'w'});
  return storage->Update(*movie);
}

// A reader that opened the file before a save began reads its movie box
// after it: the save waits for the reader, which therefore finds the old
// movie where it looked, not a file whose old box is gone and whose new
// one lies past the size it saw.
TEST(ReaderLock, ASaveWaitsForAReaderOfTheMovieBox) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  std::shared_ptr<media::DataFile> file;
  Tessel::ReadLock lock;
  ASSERT_EQ(media::DataFile::Open(path, file, lock), media::err::kNone);
  EXPECT_TRUE(lock.Held());
  const auto before = ReadBytes(path);
  std::atomic<bool> saved{false};
  media::Result saveResult = media::err::kIO;
  std::thread writer([&] {
    saveResult = SaveItem(path);
    saved = true;
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(saved.load()) << "the save did not wait for the reader";
  EXPECT_EQ(ReadBytes(path), before) << "the file changed under the reader";
  std::unique_ptr<media::Movie> movie;
  EXPECT_EQ(media::ReadMovieFile(file, 0, movie), media::err::kNone);
  ASSERT_TRUE(movie);
  EXPECT_FALSE(HasItem(*movie));
  lock.Release();
  writer.join();
  EXPECT_EQ(saveResult, media::err::kNone);
  ASSERT_EQ(media::OpenMovie(path, 0, movie), media::err::kNone);
  EXPECT_TRUE(HasItem(*movie));
}

// A reader that comes while a save runs (here held at the step that gives
// the old movie box up) waits for it, and sees the file as the save left
// it, its size included.
TEST(ReaderLock, AReaderWaitsForASaveAndSeesItWhole) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  std::atomic<bool> readerStarted{false};
  std::atomic<int> steps{0};
  media::testing::SetWriteStepHook([&](std::int32_t) {
    ++steps;
    // Each step of the save waits a little while the reader is started.
    std::this_thread::sleep_for(20ms);
  });
  std::unique_ptr<media::MovieStorage> storage;
  ASSERT_EQ(media::MovieStorage::Open(path, storage), media::err::kNone);
  media::Result opened = media::err::kIO;
  bool sawItem = false;
  std::thread reader([&] {
    readerStarted = true;
    std::unique_ptr<media::Movie> movie;
    opened = media::OpenMovie(path, 0, movie);
    sawItem = movie && HasItem(*movie);
  });
  while (!readerStarted) std::this_thread::yield();
  std::this_thread::sleep_for(50ms);
  std::unique_ptr<media::Movie> movie;
  // The writer's own read of the file passes its own lock.
  ASSERT_EQ(media::OpenMovie(path, 0, movie), media::err::kNone);
  movie->userData.Add(FourCC("wrtr"), {'n', 'e', 'w'});
  ASSERT_EQ(storage->Update(*movie), media::err::kNone);
  EXPECT_GT(steps.load(), 1);
  storage.reset();
  reader.join();
  media::testing::SetWriteStepHook(nullptr);
  EXPECT_EQ(opened, media::err::kNone);
  EXPECT_TRUE(sawItem) << "the reader read before the save ended";
}

// Another process's reader is held off the same way, and a reader gives
// up waiting on a writer that keeps the lock: it reads without it.
TEST(ReaderLock, OtherProcessesWaitAndAStalledWriterIsNotWaitedForEver) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  std::unique_ptr<media::MovieStorage> storage;
  ASSERT_EQ(media::MovieStorage::Open(path, storage), media::err::kNone);
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  Tessel::ReadLock lock;
  // This thread is the file's writer: its reads pass without the lock.
  EXPECT_EQ(lock.Acquire(descriptor, 0ms), Tessel::FileError::kNone);
  EXPECT_FALSE(lock.Held());
  // Another thread of this process waits, then gives up.
  std::thread([&] {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.Acquire(descriptor, 200ms), Tessel::FileError::kBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_FALSE(lock.Held());
  }).join();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // (On a thread of its own: the forking thread's list of the writer
    // locks it holds came along with the fork.)
    bool busy = false;
    std::thread([&] {
      const int other = ::open(path.c_str(), O_RDONLY);
      Tessel::ReadLock theirs;
      busy = theirs.Acquire(other, 100ms) == Tessel::FileError::kBusy;
    }).join();
    ::_exit(busy ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  storage.reset();
  // Without the writer this thread is a reader like any other.
  EXPECT_EQ(lock.Acquire(descriptor, 200ms), Tessel::FileError::kNone);
  EXPECT_TRUE(lock.Held());
  // Readers share the lock.
  const int second = ::open(path.c_str(), O_RDONLY);
  Tessel::ReadLock another;
  EXPECT_EQ(another.Acquire(second, 0ms), Tessel::FileError::kNone);
  EXPECT_TRUE(another.Held());
  another.Release();
  lock.Release();
  ::close(second);
  ::close(descriptor);
}

}  // namespace
}  // namespace reelwick::writetest
