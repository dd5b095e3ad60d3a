#include <gtest/gtest.h>

#include <csignal>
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

INSTANTIATE_TEST_SUITE_P(Changes, SaveCrash, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& which) {
                           return std::string(which.param ? "TimecodeTrack" : "UserDataItem");
                         });

}  // namespace
}  // namespace reelwick::writetest
