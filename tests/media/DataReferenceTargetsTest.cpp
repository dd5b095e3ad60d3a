// The files a movie's data references point at: which path each kind of
// reference names, and what the movie check answers for targets that can
// and cannot serve, on real files, folders, pipes and devices made here.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "media/movie/DataReferenceTargets.h"
#include "media/movie/FileFailure.h"
#include "media/movie/MovieSource.h"
#include "tests/support/ReferenceMovies.h"

namespace media {
namespace {

using reelwick::testfiles::AliasReference;
using reelwick::testfiles::UrlReference;
using reelwick::testfiles::WriteReferenceMovie;

// Takes a four-character literal only, since the array of five counts the closing NUL. The payload
// is copied byte for byte with nothing appended, which is how the table below gets a URL without
// its terminator and an alias cut short. Every other field of the reference keeps its default.
DataReference OfType(const char (&type)[5], const std::string& data) {
  DataReference reference;
  reference.type = FourCC(type);
  reference.data.assign(data.begin(), data.end());
  return reference;
}

// Compares path strings only, so neither the movie's folder nor the targets have to exist. A
// relative name is joined to the movie's folder as it stands: "../../media/clip.mov" becomes
// "/home/user/edit/../../media/clip.mov", with the dots left in.
TEST(DataReferenceTargets, EachKindOfReferenceNamesItsPath) {
  const std::string movie = "/home/user/edit/ref.mov";
  struct Case {
    const char* what;
    DataReference reference;
    // Empty when the reference names no path.
    std::string expected;
  };
  const Case cases[] = {
      {"a name beside the movie", UrlReference("clip.mov"), "/home/user/edit/clip.mov"},
      {"a relative path out of the folder", UrlReference("../../media/clip.mov"), "/home/user/edit/../../media/clip.mov"},
      {"an absolute path", UrlReference("/srv/media/clip.mov"), "/srv/media/clip.mov"},
      {"a file URL", UrlReference("file:///srv/media/a%20b.mov"), "/srv/media/a b.mov"},
      {"a file URL on localhost", UrlReference("file://localhost/srv/c.mov"), "/srv/c.mov"},
      {"an escaped slash", UrlReference("file:///srv/x%2Fy.mov"), "/srv/x/y.mov"},
      {"a relative escaped name", UrlReference("my%20clip.mov"), "/home/user/edit/my clip.mov"},
      {"an escape cut short stays as it is", UrlReference("clip%2"), "/home/user/edit/clip%2"},
      {"a URL without its terminator", OfType("url ", "clip.mov"), "/home/user/edit/clip.mov"},
      {"a file URL on another host", UrlReference("file://server/share/clip.mov"), ""},
      {"a file URL without a path", UrlReference("file://clip.mov"), ""},
      {"another scheme", UrlReference("http://example.com/clip.mov"), ""},
      {"a data URL", UrlReference("data:video/quicktime;base64,AAAA"), ""},
      {"an escaped NUL", UrlReference("clip.mov%00.txt"), ""},
      {"an escaped NUL in a file URL", UrlReference("file:///srv/clip%00"), ""},
      {"an empty URL", UrlReference(""), ""},
      {"an alias's POSIX path", AliasReference("clip.mov", "/srv/media/clip.mov"), "/srv/media/clip.mov"},
      {"an alias's name beside the movie", AliasReference("clip.mov", ""), "/home/user/edit/clip.mov"},
      {"an alias whose name is a path", AliasReference("../secret.mov", ""), ""},
      {"an alias named ..", AliasReference("..", ""), ""},
      {"an alias whose POSIX path is relative", AliasReference("clip.mov", "media/clip.mov"), ""},
      {"an alias whose POSIX path holds a NUL", AliasReference("clip.mov", std::string("/srv/a\0b", 8)), ""},
      {"an alias too short for its fixed part", OfType("alis", std::string(149, '\1')), ""},
      {"a resource reference", OfType("rsrc", "clip.mov"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReferencedPath(c.reference, movie), c.expected) << c.what;
  }
}

// Gives each test a folder of its own with one good movie, cut copies of it and targets that are
// no regular files. A test calls Reference to put a movie beside them that points at one of them.
class ReferenceTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder = std::filesystem::path(REELWICK_MEDIA_SCRATCH) / ("targets-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, since copy_file, mkfifo
    // and create_symlink all fail on a name that exists.
    std::filesystem::remove_all(folder);
    // Makes the scratch folder and, inside it, a directory that has a movie's name.
    std::filesystem::create_directories(folder / "folder.mov");
    source = (folder / "source.mov").string();
    std::filesystem::copy_file(std::string(REELWICK_FIXTURES) + "/dv_pal.mov", source);
    const auto size = std::filesystem::file_size(source);
    std::filesystem::copy_file(source, folder / "short.mov");
    std::filesystem::resize_file(folder / "short.mov", size / 2);
    // Copies that end exactly where the last sample does, and one byte
    // before.
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(source, 0, movie), err::kNone);
    // The highest offset plus size over the samples of all tracks, numbered from 1. With samples
    // at 100 of size 50 and at 140 of size 5 it is 150, so exact.mov would get 150 bytes and
    // byte-short.mov 149.
    std::uint64_t end = 0;
    for (const auto& track : movie->tracks) {
      for (std::uint32_t n = 1; n <= track->media.SampleCount(); ++n) {
        SampleEntry sample;
        ASSERT_TRUE(track->media.samples.SampleAt(n, sample));
        end = std::max<std::uint64_t>(end, sample.offset + sample.size);
      }
    }
    // The fixture must have bytes after its last sample. Otherwise the resize to the sample end
    // would cut nothing and exact.mov would test no more than source.mov does.
    ASSERT_LT(end, size);
    std::filesystem::copy_file(source, folder / "exact.mov");
    std::filesystem::resize_file(folder / "exact.mov", end);
    std::filesystem::copy_file(source, folder / "byte-short.mov");
    std::filesystem::resize_file(folder / "byte-short.mov", end - 1);
    ASSERT_EQ(::mkfifo((folder / "pipe.mov").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "pipe.mov", folder / "link-to-pipe.mov");
    std::filesystem::create_symlink(source, folder / "link-to-source.mov");
  }
  // Runs even when an assertion in SetUp fails, so a half-made folder goes too. Links are removed
  // as links, without following them.
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Writes the same ref.mov on each call, replacing the one before, in the folder where relative
  // names are looked up. The check is an EXPECT because ASSERT can't be used in a function that
  // returns a value.
  std::string Reference(const DataReference& reference) {
    const std::string path = (folder / "ref.mov").string();
    EXPECT_TRUE(WriteReferenceMovie(source, reference, path));
    return path;
  }

  std::filesystem::path folder;
  std::string source;
};

// The movie opens either way (its reads fail); the check answers whether
// the enabled tracks can be played, and names the file that cannot serve.
TEST_F(ReferenceTargets, OnlyRegularFilesLargeEnoughServe) {
  struct Case {
    const char* what;
    DataReference reference;
    Result failure;        // the code recorded for the target; kNone: the check passes
    std::string named;     // the path or text the failure names
  };
  const std::string dir = folder.string() + "/";
  const Case cases[] = {
      {"a copy beside the movie", UrlReference("source.mov"), err::kNone, ""},
      {"a symbolic link to a regular file", UrlReference("link-to-source.mov"), err::kNone, ""},
      {"an absolute file URL", UrlReference("file://" + source), err::kNone, ""},
      {"an alias's POSIX path", AliasReference("x.mov", source), err::kNone, ""},
      {"an alias's name", AliasReference("source.mov", ""), err::kNone, ""},
      {"a missing file", UrlReference("missing.mov"), err::kFileNotFound, dir + "missing.mov"},
      {"a folder", UrlReference("folder.mov"), err::kNotAFile, dir + "folder.mov"},
      {"a pipe", UrlReference("pipe.mov"), err::kNotAFile, dir + "pipe.mov"},
      {"a link to a pipe", UrlReference("link-to-pipe.mov"), err::kNotAFile, dir + "link-to-pipe.mov"},
      {"a device", UrlReference("/dev/zero"), err::kNotAFile, "/dev/zero"},
      {"a device by file URL", UrlReference("file:///dev/null"), err::kNotAFile, "/dev/null"},
      {"a file too short for the samples", UrlReference("short.mov"), err::kEndOfFile, dir + "short.mov"},
      {"a file that ends with the last sample", UrlReference("exact.mov"), err::kNone, ""},
      {"a file one byte short of the last sample", UrlReference("byte-short.mov"), err::kEndOfFile,
       dir + "byte-short.mov"},
      {"another machine's file", UrlReference("file://server" + source), err::kCouldNotResolveDataRef,
       "'url ' reference \"file://server" + source + "\""},
      {"an alias whose name is a path", AliasReference("../source.mov", ""), err::kCouldNotResolveDataRef,
       "'alis' reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Reference(c.reference);
    // Started before the open, so the limit covers both the open and the check. Opening a pipe for
    // reading normally blocks until a writer comes, and none ever does here.
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(path, 0, movie), err::kNone);
    // Cleared between the open and the check, so the failure read below was recorded by the check
    // and not by the open or an earlier case.
    ClearFileFailure();
    Track* problem = nullptr;
    const Result checked = CheckDataReferences(*movie, &problem);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "nothing waits";
    if (c.failure == err::kNone) {
      EXPECT_EQ(checked, err::kNone);
      EXPECT_EQ(problem, nullptr);
      continue;
    }
    // The result is the same for every refusal; the reason is in the recorded failure. For the
    // missing file the check returns kCouldNotResolveDataRef and LastFileFailure holds
    // kFileNotFound.
    EXPECT_EQ(checked, err::kCouldNotResolveDataRef);
    // The first track whose samples the target cannot serve: here every
    // track's, but for the file one byte short only the track whose sample
    // lies last in it.
    ASSERT_NE(problem, nullptr);
    // For references that name no path, the expected text describes the reference instead, so it
    // is compared with the recorded failure only.
    if (c.failure != err::kCouldNotResolveDataRef) {
      EXPECT_EQ(problem->media.dataReferences.at(0).path, c.named);
    }
    EXPECT_EQ(LastFileFailure().code, c.failure);
    // Matches the start only: rfind from position 0 finds the text there or nowhere, and more may
    // follow it.
    EXPECT_EQ(LastFileFailure().path.rfind(c.named, 0), 0u) << LastFileFailure().path;
    // No reference to anything but a regular file holds a file open.
    if (c.failure == err::kEndOfFile) continue;
    for (const auto& track : movie->tracks) {
      for (const auto& reference : track->media.dataReferences) EXPECT_EQ(reference.file, nullptr);
    }
  }
}

// Opened without resolving, a reference movie opens nothing it names, and
// the check has nothing to refuse; its samples then cannot be read.
TEST_F(ReferenceTargets, LeftUnresolvedNothingIsOpenedOrChecked) {
  // One target that could serve and one that could not, with the same answers expected for both,
  // so the flag decides and not the target.
  for (const DataReference& reference : {UrlReference("source.mov"), UrlReference("pipe.mov")}) {
    std::unique_ptr<Movie> movie;
    ASSERT_EQ(OpenMovie(Reference(reference), kNewMovieDontResolveDataRefs, movie), err::kNone);
    EXPECT_EQ(CheckDataReferences(*movie), err::kNone);
    const Media& media = movie->IndTrack(1)->media;
    EXPECT_EQ(media.dataReferences.at(0).file, nullptr);
    SampleEntry sample;
    // The sample table is in the reference movie itself, so the lookup works although the bytes it
    // points to can't be read.
    ASSERT_TRUE(media.samples.SampleAt(1, sample));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(media.ReadSample(sample, bytes), err::kCouldNotResolveDataRef);
  }
}

// A disabled track's references are not the movie's to answer for.
TEST_F(ReferenceTargets, OnlyEnabledTracksAreChecked) {
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(Reference(UrlReference("missing.mov")), 0, movie), err::kNone);
  // Shows that the missing target is refused while the tracks are enabled; without this the last
  // line would prove nothing about disabling them.
  ASSERT_NE(CheckDataReferences(*movie), err::kNone);
  // Changed on the open movie, so the second check has to look at the flags as they are now.
  for (auto& track : movie->tracks) track->enabled = false;
  EXPECT_EQ(CheckDataReferences(*movie), err::kNone);
}

}  // namespace
}  // namespace media
