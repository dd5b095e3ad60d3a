// Two writers of one file: the lock they share, the check that the file
// still holds the movie a save was made from, and an undo that removes
// only what the save itself wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "media/movie/FileFailure.h"
#include "media/movie/Movie.h"
#include "media/write/MovieStorage.h"
#include "media/write/WriteSteps.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using media::FourCC;

// A second storage of the file, in this process or another, waits while
// the first holds the lock and answers the busy code once it gave up
// waiting; it gets the file as soon as the first lets go.
TEST(WriterLock, SecondWriterWaitsThenAnswersBusy) {
  TempDir dir;
  const std::string path = dir.Copy("dv_pal.mov");
  const auto bytes = ReadBytes(path);
  std::unique_ptr<media::MovieStorage> first;
  ASSERT_EQ(media::MovieStorage::Open(path, first), media::err::kNone);

  // Another process is kept out, and so is a second open in this one
  // (both wait at once, to keep the test short).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<media::MovieStorage> other;
    ::_exit(media::MovieStorage::Open(path, other) == media::err::kFileBusy ? 0 : 1);
  }
  std::unique_ptr<media::MovieStorage> second;
  media::ClearFileFailure();
  EXPECT_EQ(media::MovieStorage::Open(path, second), media::err::kFileBusy);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(media::LastFileFailure().code, media::err::kFileBusy);
  EXPECT_EQ(media::LastFileFailure().step, "locking");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Readers are not held up: the movie opens while the lock is held.
  EXPECT_TRUE(OpenMovie(path));

  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.reset();
  });
  EXPECT_EQ(media::MovieStorage::Open(path, second), media::err::kNone);
  release.join();
  EXPECT_EQ(ReadBytes(path), bytes);
}

// A movie read before another writer saved is not saved over that save:
// the answer is the stale code and the file keeps every byte the other
// writer left. Both ways the file can change under it are covered: a save
// that moved the movie box, and one that rewrote it in place at the same
// size (a writer that takes no lock, or a box reused from free space).
TEST(WriterLock, SaveOfAMovieReadBeforeAnotherSaveWritesNothing) {
  enum class Other { kSavedElsewhere, kRewroteInPlace };
  for (Other other : {Other::kSavedElsewhere, Other::kRewroteInPlace}) {
    SCOPED_TRACE(other == Other::kSavedElsewhere ? "saved elsewhere" : "rewrote in place");
    TempDir dir;
    const std::string path = dir.Copy("dv_pal.mov");
    auto late = OpenMovie(path);
    ASSERT_TRUE(late);
    if (other == Other::kSavedElsewhere) {
      auto early = OpenMovie(path);
      ASSERT_TRUE(early);
      early->userData.Add(FourCC("frst"), Text("saved first"));
      ASSERT_EQ(Save(*early, path), media::err::kNone);
    } else {
      // One byte of the movie header's preferred volume, changed in place.
      auto bytes = ReadBytes(path);
      const std::size_t header = late->fileInfo.movieBox.offset + 8;
      ASSERT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(header + 4),
                            bytes.begin() + static_cast<std::ptrdiff_t>(header + 8)),
                "mvhd");
      const std::size_t at = header + 32;
      bytes[at] ^= 0x01;
      std::FILE* f = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, static_cast<long>(at), SEEK_SET);
      std::fputc(bytes[at], f);
      std::fclose(f);
    }
    const auto after = ReadBytes(path);
    late->userData.Add(FourCC("late"), Text("saved second"));
    media::ClearFileFailure();
    EXPECT_EQ(Save(*late, path), media::err::kStaleEditState);
    EXPECT_EQ(media::LastFileFailure().code, media::err::kStaleEditState);
    EXPECT_EQ(ReadBytes(path), after);
    // Read again, the same change saves.
    auto fresh = OpenMovie(path);
    ASSERT_TRUE(fresh);
    fresh->userData.Add(FourCC("late"), Text("saved second"));
    EXPECT_EQ(Save(*fresh, path), media::err::kNone);
    auto saved = OpenMovie(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->userData.Count(FourCC("late")), 1);
    EXPECT_EQ(saved->userData.Count(FourCC("frst")), other == Other::kSavedElsewhere ? 1 : 0);
  }
}

// A save that fails undoes only what is still as it left it. A program
// that takes no lock may write meanwhile: bytes it appended after the
// save's tail are not cut, and bytes it wrote over a header the save had
// patched are not put back.
TEST(WriterLock, UndoLeavesBytesItDidNotWrite) {
  // The save appends its media data and movie box (write step 1), flushes
  // them (2), turns the old movie box into free space (3) and flushes (4).
  struct Case {
    const char* name;
    std::int32_t step;  // the other program writes just before it, and it fails
    bool append;        // else it writes over the old movie box's type
  };
  for (const Case& c : {Case{"appended after the tail", 3, true}, Case{"wrote over a patched type", 4, false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Copy("dv_pal.mov");
    const auto original = ReadBytes(path);
    const std::vector<std::uint8_t> theirs = c.append ? Text("appended by a program that takes no lock") : Text("skip");
    auto movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    const std::uint64_t typeAt = movie->fileInfo.movieBox.offset + 4;
    ASSERT_TRUE(AddTimecodeTrack(*movie));
    media::testing::SetWriteStepHook([&](std::int32_t step) {
      if (step != c.step) return;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (c.append ? O_APPEND : 0));
      ASSERT_GE(fd, 0);
      const ssize_t put = c.append ? ::write(fd, theirs.data(), theirs.size())
                                   : ::pwrite(fd, theirs.data(), theirs.size(), static_cast<off_t>(typeAt));
      ASSERT_EQ(put, static_cast<ssize_t>(theirs.size()));
      ::close(fd);
    });
    media::testing::FailWriteStep(c.step);
    const media::Result result = Save(*movie, path);
    media::testing::SetWriteStepHook(nullptr);
    media::testing::ResetWriteSteps();
    EXPECT_EQ(result, media::err::kIO);
    const auto now = ReadBytes(path);
    if (c.append) {
      ASSERT_GE(now.size(), original.size() + theirs.size());
      EXPECT_TRUE(std::equal(original.begin(), original.end(), now.begin()));
      EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), now.end() - static_cast<std::ptrdiff_t>(theirs.size())));
      // The file reads as before, and ffmpeg reads it.
      EXPECT_EQ(MovieImage(path), MovieImage(Fixture("dv_pal.mov")));
      EXPECT_EQ(FrameMd5(path), FrameMd5(Fixture("dv_pal.mov")));
    } else {
      // The save's own tail is gone; the other program's four bytes stay.
      auto expected = original;
      std::copy(theirs.begin(), theirs.end(), expected.begin() + static_cast<std::ptrdiff_t>(typeAt));
      EXPECT_EQ(now, expected);
    }
  }
}

}  // namespace
}  // namespace reelwick::writetest
