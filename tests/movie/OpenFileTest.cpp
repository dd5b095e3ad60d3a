#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MovieTestSupport.h"
#include "tests/support/FixtureFiles.h"
#include "host/ReferenceHost.h"
#include "media/movie/Movie.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/movie/OpenFile.h"
#include "plugin/movie/OpenMovieAtPath.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {
namespace {

using testsupport::FixturePath;
using testsupport::MovieFixturePath;
using testsupport::U16;

struct OpenResult {
  std::int32_t code;
  std::int32_t flag;
};

// The importer object as the host holds it across calls; the movie goes back
// to the engine at the end.
class Importer {
 public:
  ~Importer() {
    if (object.movie != nullptr) qt::DisposeMovie(object.movie);
  }
  OpenResult Open(const std::u16string& path, std::int32_t fileRef = 7) {
    host::OpenRecord record{};
    record.path = path.c_str();
    record.object = &object;
    record.fileRef = fileRef;
    std::int32_t flag = -5;
    const std::int32_t code = SelOpenFile(&object, nullptr, &flag, &record);
    return {code, flag};
  }
  Reelwick object;
};

class OpenFileTest : public ::testing::Test {
 protected:
  void TearDown() override { resolveDataRefs = true; }
};

std::vector<std::string> SharedFixtureMovies() {
  std::vector<std::string> out;
  for (const std::string& name : testfiles::FixtureMovieNames(REELWICK_FIXTURES)) {
    out.push_back(std::string(REELWICK_FIXTURES) + "/" + name);
  }
  return out;
}

TEST_F(OpenFileTest, EveryFixtureOpensWithTheFlagSet) {
  const std::vector<std::string> files = SharedFixtureMovies();
  ASSERT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    Importer importer;
    const OpenResult result = importer.Open(U16(file), 1234);
    EXPECT_EQ(result.code, 0) << file;
    EXPECT_EQ(result.flag, 1) << file;
    EXPECT_NE(importer.object.movie, nullptr) << file;
    EXPECT_EQ(importer.object.path, U16(file)) << file;
    EXPECT_EQ(importer.object.fileRef, 1234) << file;
  }
}

TEST_F(OpenFileTest, FailuresAnswerTheEngineCodeSignExtendedAndLeaveTheObjectAsItWas) {
  const std::string notMovie = ::testing::TempDir() + "not_a_movie.mov";
  testsupport::WriteBytes(notMovie, std::vector<std::uint8_t>(4096, 0x41));
  const struct {
    std::string path;
    std::int32_t code;
  } kCases[] = {
      {"/no/such/folder/missing.mov", -43},
      {::testing::TempDir() + "missing.mov", -43},
      {notMovie, -2048},
      // An empty path is a bad name on both paths.
      {"", -37},
  };
  for (const auto& c : kCases) {
    Importer importer;
    importer.object.path = u"earlier";
    const OpenResult result = importer.Open(U16(c.path), 99);
    EXPECT_EQ(result.code, c.code) << c.path;
    EXPECT_EQ(result.flag, 0) << c.path;
    EXPECT_EQ(importer.object.movie, nullptr) << c.path;
    EXPECT_EQ(importer.object.path, u"earlier") << c.path;
    EXPECT_EQ(importer.object.fileRef, 99) << c.path;
  }
}

TEST_F(OpenFileTest, AnOpenMovieIsKeptAndTheFileReferenceUpdated) {
  Importer importer;
  ASSERT_EQ(importer.Open(U16(FixturePath("dv_pal.mov")), 1).code, 0);
  const qt::Movie first = importer.object.movie;
  // The second call names another file: the open movie is what counts.
  const OpenResult again = importer.Open(U16(FixturePath("dv_ntsc.mov")), 2);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.flag, 1);
  EXPECT_EQ(importer.object.movie, first);
  EXPECT_EQ(importer.object.fileRef, 2);
  EXPECT_EQ(importer.object.path, U16(FixturePath("dv_pal.mov")));
}

TEST_F(OpenFileTest, AReopenedMovieGetsItsTimeScaleBack) {
  Importer importer;
  importer.object.movieTimeScale = 800;
  ASSERT_EQ(importer.Open(U16(MovieFixturePath("video_ts25.mov"))).code, 0);
  EXPECT_EQ(qt::GetMovieTimeScale(importer.object.movie), 800);

  Importer fresh;
  ASSERT_EQ(fresh.Open(U16(MovieFixturePath("video_ts25.mov"))).code, 0);
  EXPECT_NE(qt::GetMovieTimeScale(fresh.object.movie), 800);
}

TEST_F(OpenFileTest, RelativeAndUnnormalisedPathsOpen) {
  const std::filesystem::path fixture(FixturePath("dv_pal.mov"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(fixture.parent_path());
  for (const std::string& path : {std::string("dv_pal.mov"), std::string("./../fixtures//dv_pal.mov")}) {
    qt::Movie movie = nullptr;
    EXPECT_EQ(OpenMovieAtPath(U16(path), &movie), 0) << path;
    EXPECT_NE(movie, nullptr) << path;
    if (movie != nullptr) qt::DisposeMovie(movie);
  }
  std::filesystem::current_path(previous);
}


std::string CopyAs(const std::string& source, const std::string& name) {
  const std::string path = ::testing::TempDir() + name;
  testsupport::WriteBytes(path, testsupport::ReadBytes(source));
  return path;
}

TEST_F(OpenFileTest, PlayHintsForEveryFileButTheMpeg4Family) {
  const struct {
    const char* name;
    std::int32_t hints;
  } kCases[] = {
      {"hints.mov", 0x100 | 0x200000}, {"hints.m4v", 0x100 | 0x200000}, {"hints.dv", 0x100 | 0x200000},
      {"hints.MP4", 0},                {"hints.3gpp", 0},               {"hints.3g2", 0},
  };
  for (const auto& c : kCases) {
    const std::string path = CopyAs(FixturePath("dv_pal.mov"), c.name);
    qt::Movie movie = nullptr;
    ASSERT_EQ(OpenMovieAtPath(U16(path), &movie), 0) << c.name;
    EXPECT_EQ(qt::GetMoviePlayHints(movie), c.hints) << c.name;
    qt::DisposeMovie(movie);
  }
}

TEST_F(OpenFileTest, TheDataReferenceIsHandedOverOnlyWhenAskedFor) {
  const std::string path = FixturePath("dv_ntsc.mov");
  qt::Movie movie = nullptr;
  qt::Handle dataRef = nullptr;
  qt::OSType dataRefType = 0;
  ASSERT_EQ(OpenMovieAtPath(U16(path), &movie, &dataRef, &dataRefType), 0);
  ASSERT_NE(dataRef, nullptr);
  EXPECT_EQ(dataRefType, qt::AliasDataHandlerSubType);
  EXPECT_EQ(qt::DataReferencePath(dataRef, dataRefType), std::filesystem::path(path).lexically_normal().string());
  qt::DisposeHandle(dataRef);
  qt::DisposeMovie(movie);

  // A failed open hands over nothing, even when asked.
  dataRef = reinterpret_cast<qt::Handle>(&movie);
  dataRefType = 1;
  EXPECT_EQ(OpenMovieAtPath(u"/no/such/file.mov", &movie, &dataRef, &dataRefType), -43);
  EXPECT_EQ(movie, nullptr);
  EXPECT_EQ(dataRef, nullptr);
  EXPECT_EQ(dataRefType, 0u);
}

// A path the data-reference path refuses as a bad name (an unpaired
// surrogate cannot name a file) is opened again through an
// FSSpec: the normalised path without its four-unit long-path
// prefix, in the multibyte code page, where the surrogate becomes U+FFFD.
TEST_F(OpenFileTest, ABadNameIsRetriedThroughAnFSSpec) {
  CopyAs(FixturePath("dv_pal.mov"), "bad\xEF\xBF\xBDname.mov");
  const std::u16string path = U16(::testing::TempDir() + "bad") + u'\xD800' + u"name.mov";
  qt::Movie movie = nullptr;
  qt::Handle dataRef = nullptr;
  qt::OSType dataRefType = 0;
  ASSERT_EQ(OpenMovieAtPath(path, &movie, &dataRef, &dataRefType), 0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(qt::GetMovieTrackCount(movie), 2);
  EXPECT_EQ(qt::GetMoviePlayHints(movie), 0) << "the retry sets no hints";
  EXPECT_EQ(dataRef, nullptr) << "the retry makes no data reference";
  qt::DisposeMovie(movie);

  // Through the selector the object keeps the path as the host gave it.
  Importer importer;
  const OpenResult result = importer.Open(path);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.flag, 1);
  EXPECT_EQ(importer.object.path, path);

  // A bad name whose retry finds no file answers the retry's code.
  const std::u16string missing = U16(::testing::TempDir() + "gone") + u'\xDC00' + u".mov";
  EXPECT_EQ(OpenMovieAtPath(missing, &movie), -43);
  EXPECT_EQ(movie, nullptr);
}

// The retry's name holds at most 255 bytes: a longer path is cut, so the
// file opened is the one named by the path's first 255 bytes.
TEST_F(OpenFileTest, TheRetryCutsTheNameTo255Bytes) {
  const std::string directory = ::testing::TempDir();
  ASSERT_LT(directory.size() + 10, 255u);
  const std::string name = std::string(255 - directory.size() - 4, 'n') + ".mov";
  const std::string exact = directory + name;
  ASSERT_EQ(exact.size(), 255u);
  CopyAs(FixturePath("dv_pal.mov"), name);
  // Past byte 255: a surrogate that makes the name bad, then more text.
  const std::u16string path = U16(exact) + u'\xD800' + u"tail.mov";
  qt::Movie movie = nullptr;
  ASSERT_EQ(OpenMovieAtPath(path, &movie), 0);
  ASSERT_NE(movie, nullptr);
  qt::DisposeMovie(movie);

  // One byte short of the file's name no longer names it.
  const std::u16string shorter = U16(exact.substr(0, 254)) + u"\xD800" + u"x";
  EXPECT_EQ(OpenMovieAtPath(shorter, &movie), -43);
  std::filesystem::remove(exact);
}

// With the switch off, movies are made with creation flag 4: a reference to
// another file is left unresolved, on the data-reference path and on the
// FSSpec retry alike.
TEST_F(OpenFileTest, ExternalReferencesAreResolvedOnlyWhenTheSwitchSaysSo) {
  const std::string external =
      testsupport::WithExternalReference(MovieFixturePath("video_ts25.mov"), "external.mov", "external_data.mov");
  ASSERT_FALSE(external.empty());
  CopyAs(external, "external\xEF\xBF\xBD.mov");
  const std::u16string plain = U16(external);
  const std::u16string badName = U16(::testing::TempDir() + "external") + u'\xD800' + u".mov";
  for (const bool resolve : {true, false}) {
    for (const std::u16string* path : {&plain, &badName}) {
      resolveDataRefs = resolve;
      qt::Movie movie = nullptr;
      ASSERT_EQ(OpenMovieAtPath(*path, &movie), 0) << resolve;
      ASSERT_EQ(movie->TrackCount(), 1);
      const media::DataReference& reference = movie->tracks[0]->media.dataReferences.at(0);
      EXPECT_FALSE(reference.selfContained);
      EXPECT_EQ(reference.file != nullptr, resolve) << quillon::utility::UTF16to8(*path);
      EXPECT_EQ(reference.resolveResult == 0, resolve) << quillon::utility::UTF16to8(*path);
      qt::DisposeMovie(movie);
    }
  }
}

// Each open fetches the host's suites again: a host may hand out others
// between calls.
TEST_F(OpenFileTest, EveryOpenAcquiresTheSuitesAgain) {
  refhost::ReferenceHost& host = refhost::ReferenceHost::Instance();
  host.Reset();
  static const int kFirst = 1;
  static const int kSecond = 2;
  host.RegisterSuite("Veltrane VPix Suite", 1, &kFirst);
  Importer importer;
  importer.object.SetContext(host.Context());
  ASSERT_EQ(importer.Open(U16(FixturePath("dv_pal.mov"))).code, 0);
  EXPECT_EQ(importer.object.vpixSuite, &kFirst);

  host.UnregisterSuite("Veltrane VPix Suite", 1);
  host.RegisterSuite("Veltrane VPix Suite", 1, &kSecond);
  const OpenResult again = importer.Open(U16(FixturePath("dv_pal.mov")));
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.flag, 1);
  EXPECT_EQ(importer.object.vpixSuite, &kSecond);
  host.Reset();
}

// Whatever a damaged file does to the engine, the selector answers a code
// and a flag that agree, and the object holds a movie only with code 0.
TEST_F(OpenFileTest, CutAndDamagedFilesAnswerACodeThatAgreesWithTheFlag) {
  const std::vector<std::uint8_t> whole = testsupport::ReadBytes(FixturePath("h264_bframes.mp4"));
  ASSERT_GT(whole.size(), 1000u);
  const std::string path = ::testing::TempDir() + "damaged.mp4";
  std::vector<std::size_t> cuts = {0, 1, 7, 8, 9, 16, 24, 100, whole.size() / 3, whole.size() / 2, whole.size() - 1};
  for (std::size_t cut : cuts) {
    testsupport::WriteBytes(path, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    Importer importer;
    const OpenResult result = importer.Open(U16(path));
    EXPECT_EQ(result.flag, result.code == 0 ? 1 : 0) << cut;
    EXPECT_EQ(importer.object.movie != nullptr, result.code == 0) << cut;
    if (result.code != 0) {
      EXPECT_LT(result.code, 0) << cut;
      EXPECT_GE(result.code, -32768) << cut;
    }
  }
  // A folder is not a movie file.
  Importer folder;
  const OpenResult result = folder.Open(U16(::testing::TempDir()));
  EXPECT_LT(result.code, 0);
  EXPECT_EQ(result.flag, 0);
}

}  // namespace
}  // namespace reelwick
