#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "media/movie/Movie.h"
#include "media/write/MovieBoxWriter.h"
#include "media/write/MovieEditing.h"
#include "media/write/MovieStorage.h"
#include "media/write/WriteSteps.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

using media::FourCC;

// The new movie a save in a child process is meant to write: a user-data
// item, or a timecode track whose sample goes into the file with it.
void Edit(media::Movie& movie, bool timecode) {
  const std::string text = "written by the child";
  movie.userData.Add(FourCC("wrtr"), std::vector<std::uint8_t>(text.begin(), text.end()));
  if (timecode) AddTimecodeTrack(movie);
}

class SaveCrash : public ::testing::TestWithParam<bool> {};

// A child process saves a movie and is killed right before write step N;
// for every N the file then opens with exactly the old movie or exactly
// the new one, and both outcomes occur.
TEST_P(SaveCrash, KilledProcessLeavesTheOldOrTheNewMovie) {
  const bool timecode = GetParam();
  TempDir dir;
  const std::string expectedOld = [&] {
    const std::string path = dir.Copy("dv_pal.mov", "reference.mov");
    auto image = MovieImage(path);
    return std::string(image.begin(), image.end());
  }();
  // The new movie as an uninterrupted save in this process writes it.
  std::string expectedNew;
  {
    const std::string path = dir.Copy("dv_pal.mov", "saved.mov");
    auto movie = OpenMovie(path);
    ASSERT_TRUE(movie);
    Edit(*movie, timecode);
    std::unique_ptr<media::MovieStorage> storage;
    ASSERT_EQ(media::MovieStorage::Open(path, storage), media::err::kNone);
    ASSERT_EQ(storage->Update(*movie), media::err::kNone);
    auto image = MovieImage(path);
    expectedNew.assign(image.begin(), image.end());
  }
  ASSERT_NE(expectedNew, expectedOld);
  int sawOld = 0, sawNew = 0;
  for (std::int32_t step = 1; step <= 14; ++step) {
    const std::string path = dir.Copy("dv_pal.mov", "crash.mov");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      media::testing::SetWriteStepHook([step](std::int32_t now) {
        if (now == step) ::raise(SIGKILL);
      });
      media::testing::ResetWriteSteps();
      auto movie = OpenMovie(path);
      if (!movie) ::_exit(3);
      Edit(*movie, timecode);
      std::unique_ptr<media::MovieStorage> storage;
      if (media::MovieStorage::Open(path, storage) != media::err::kNone) ::_exit(4);
      ::_exit(storage->Update(*movie) == media::err::kNone ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(killed || finished) << "step " << step << " status " << status;
    auto image = MovieImage(path);
    const std::string now(image.begin(), image.end());
    ASSERT_FALSE(now.empty()) << "step " << step;
    if (now == expectedOld) {
      ++sawOld;
      EXPECT_TRUE(killed) << "a finished save must leave the new movie";
    } else {
      EXPECT_EQ(now, expectedNew) << "step " << step;
      ++sawNew;
    }
    // ffprobe reads the file whichever it holds.
    EXPECT_EQ(FrameMd5(path), FrameMd5(Fixture("dv_pal.mov"))) << "step " << step;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// A file that holds a second, older movie box after the one readers take
// (left by a writer that appended its movie and was stopped before it gave
// the old one up). A save killed at any step must leave the first movie box
// a reader finds to be the movie the save read or the one it wrote, never
// that older one: the box readers find is the last one given up.
TEST(SaveCrashOverAStaleMovie, ReadersNeverFindTheOlderBox) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov", "source.mov");
  std::vector<std::uint8_t> file = ReadBytes(source);
  {
    auto movie = OpenMovie(source);
    ASSERT_TRUE(movie);
    const std::string text = "an older movie";
    movie->userData.Add(FourCC("stal"), std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::vector<std::uint8_t> stale = ImageOf(*movie);
    file.insert(file.end(), stale.begin(), stale.end());
  }
  auto write = [&](const std::string& name) {
    const std::string path = dir.Path(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
  };
  auto found = [](const std::string& path) {
    auto movie = OpenMovie(path);
    if (!movie) return std::string("no movie");
    if (movie->userData.Count(FourCC("stal")) > 0) return std::string("the older movie");
    return std::string(movie->userData.Count(FourCC("wrtr")) > 0 ? "new" : "old");
  };
  ASSERT_EQ(found(write("check.mov")), "old");
  int sawOld = 0, sawNew = 0;
  for (std::int32_t step = 1; step <= 14; ++step) {
    const std::string path = write("crash.mov");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      media::testing::SetWriteStepHook([step](std::int32_t now) {
        if (now == step) ::raise(SIGKILL);
      });
      media::testing::ResetWriteSteps();
      auto movie = OpenMovie(path);
      if (!movie) ::_exit(3);
      Edit(*movie, false);
      std::unique_ptr<media::MovieStorage> storage;
      if (media::MovieStorage::Open(path, storage) != media::err::kNone) ::_exit(4);
      ::_exit(storage->Update(*movie) == media::err::kNone ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "step " << step << " status " << status;
    const std::string now = found(path);
    ASSERT_TRUE(now == "old" || now == "new") << "step " << step << ": a reader finds " << now;
    (now == "old" ? sawOld : sawNew)++;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, SaveCrash, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& which) {
                           return std::string(which.param ? "TimecodeTrack" : "UserDataItem");
                         });

}  // namespace
}  // namespace reelwick::writetest
