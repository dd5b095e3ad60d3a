// Files written whole under their name: trimmed copies (and the copies of
// the file operation) never leave part of themselves behind, and their
// names may use the whole name limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "media/movie/FileFailure.h"
#include "media/write/MovieFlattener.h"
#include "media/write/WriteSteps.h"
#include "plugin/hostsdk/FileOperationRecord.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/movie/FileOperation.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A destination whose name takes all the 255 bytes a name may have is
// written: nothing longer than it is ever named in its folder.
TEST(ReplacementFile, DestinationNamesUpToTheNameLimit) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  Importer importer(source);
  DescribeAsPicturesAt25(importer);
  for (std::size_t length : {200u, 236u, 250u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".mov";
    const std::string destination = dir.Path(name);
    EXPECT_EQ(Trim(importer, source, destination, 2, 5, 25), 0) << length;
    EXPECT_EQ(Probe(destination, "stream=nb_frames", "v:0"), "5") << length;
    std::filesystem::remove(destination);
  }
  EXPECT_EQ(Names(dir.Path("")), std::set<std::string>{"dv_pal.mov"});
}

// A process killed right before any write step of a flattened copy leaves
// the folder as it was (its copy has no name until it is whole), or, once
// past the last step, the complete copy.
TEST(ReplacementFile, KilledWriterLeavesNothingBehind) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  const std::string destination = dir.Path("copy.mov");
  const auto expected = FrameMd5(source);
  bool sawComplete = false;
  int sawNothing = 0;
  for (std::int32_t step = 1; step <= 40 && !sawComplete; ++step) {
    std::filesystem::remove(destination);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      media::testing::SetWriteStepHook([step](std::int32_t now) {
        if (now == step) ::raise(SIGKILL);
      });
      media::testing::ResetWriteSteps();
      auto movie = OpenMovie(source);
      if (!movie) ::_exit(3);
      ::_exit(media::FlattenMovie(*movie, destination, true) == media::err::kNone ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ASSERT_TRUE(killed || finished) << "step " << step << " status " << status;
    const std::set<std::string> names = Names(dir.Path(""));
    if (names.count("copy.mov")) {
      EXPECT_EQ(names, (std::set<std::string>{"dv_pal.mov", "copy.mov"})) << "step " << step;
      EXPECT_EQ(FrameMd5(destination), expected) << "step " << step;
      sawComplete = finished;
    } else {
      EXPECT_TRUE(killed) << "step " << step;
      EXPECT_EQ(names, std::set<std::string>{"dv_pal.mov"}) << "step " << step;
      ++sawNothing;
    }
  }
  EXPECT_TRUE(sawComplete);
  EXPECT_GE(sawNothing, 3);
}

// Temporary files named by a process that ended (a kill between naming a
// copy and renaming it) are removed the next time a copy is written into
// their folder; those of a running process, ones written in the last
// minute, and files that only look alike stay.
TEST(ReplacementFile, LeftoversOfEndedProcessesAreRemovedAtTheNextWrite) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov");
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string endedName = ".reelwick-" + std::to_string(ended) + "-1.tmp";
  const std::string recentName = ".reelwick-" + std::to_string(ended) + "-2.tmp";
  const std::string runningName = ".reelwick-" + std::to_string(::getppid()) + "-1.tmp";
  const std::string lookAlike = ".reelwick-notes.tmp";
  for (const std::string& name : {endedName, recentName, runningName, lookAlike}) {
    std::FILE* f = std::fopen(dir.Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("part of a copy", f);
    std::fclose(f);
  }
  for (const std::string& name : {endedName, runningName, lookAlike}) {
    std::filesystem::last_write_time(dir.Path(name), std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(1));
  }
  Importer importer(source);
  DescribeAsPicturesAt25(importer);
  ASSERT_EQ(Trim(importer, source, dir.Path("trimmed.mov"), 2, 5, 25), 0);
  EXPECT_EQ(Names(dir.Path("")),
            (std::set<std::string>{"dv_pal.mov", "trimmed.mov", recentName, runningName, lookAlike}));

  // The file operation's copies sweep the same way.
  std::filesystem::last_write_time(dir.Path(recentName),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  const std::u16string from = U16(source);
  const std::u16string to = U16(dir.Path("copied.mov"));
  host::FileOperationRecord copy{};
  copy.sourcePath = from.c_str();
  copy.targetPath = to.c_str();
  EXPECT_EQ(SelFileOperation(&copy), 0);
  EXPECT_EQ(ReadBytes(dir.Path("copied.mov")), ReadBytes(source));
  EXPECT_EQ(Names(dir.Path("")),
            (std::set<std::string>{"dv_pal.mov", "trimmed.mov", "copied.mov", runningName, lookAlike}));
}

}  // namespace
}  // namespace reelwick::writetest
