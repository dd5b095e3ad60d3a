#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/movie/Movie.h"
#include "plugin/hostsdk/FileOperationRecord.h"
#include "plugin/movie/CheckExtension.h"
#include "plugin/movie/FileOperation.h"
#include "plugin/quicktime/Movies.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

std::int32_t Operate(Reelwick* object, const std::string& source, const std::string& target, bool move) {
  const std::u16string from = U16(source);
  const std::u16string to = U16(target);
  host::FileOperationRecord record{};
  record.object = object;
  record.sourcePath = from.c_str();
  record.targetPath = to.c_str();
  record.moveFile = move ? 1 : 0;
  return SelFileOperation(&record);
}

TEST(CheckExtension, MpegFourAndThreeGppInAnyCase) {
  StartPlugin();
  const struct {
    const char16_t* path;
    std::int32_t answer;
  } cases[] = {
      {u"/media/clip.MP4", 20}, {u"/media/a.3GP", 20}, {u"/media/b.mp4", 20}, {u"/media/c.3gp", 20},
      {u"/media/a.3gpp", 0},    {u"/media/a.m4v", 0},  {u"/media/noextension", 0}, {u"/media/dir.mp4/clip", 0},
      {u"", 0},
  };
  for (const auto& c : cases) {
    Reelwick object;
    object.path = c.path;
    EXPECT_EQ(SelCheckExtension(&object, nullptr), c.answer) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
  }
  EXPECT_EQ(SelCheckExtension(nullptr, nullptr), 0);
}

// A copy leaves the source and makes the importer work on the target; a
// move takes the file away from the source.
TEST(FileOperation, CopyAndMoveFollowTheFile) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov", "source.mov");
  const auto bytes = ReadBytes(source);
  Importer importer(source);
  const std::string copy = dir.Path("copy.mov");
  ASSERT_EQ(Operate(importer.get(), source, copy, false), 0);
  EXPECT_EQ(ReadBytes(copy), bytes);
  EXPECT_EQ(ReadBytes(source), bytes);
  ASSERT_NE(importer->movie, nullptr);
  EXPECT_EQ(importer->movie->path, copy);
  // The importer's path stays the one it was opened with.
  EXPECT_EQ(importer->path, U16(source));

  const std::string moved = dir.Path("moved.mov");
  ASSERT_EQ(Operate(importer.get(), copy, moved, true), 0);
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(ReadBytes(moved), bytes);
  ASSERT_NE(importer->movie, nullptr);
  EXPECT_EQ(importer->movie->path, moved);
  EXPECT_EQ(FrameMd5(moved), FrameMd5(source));
}

// Moving onto a path that cannot be written: 14, nothing is left at the
// target and the importer works on the source again.
TEST(FileOperation, FailedMoveReopensTheSource) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov", "source.mov");
  Importer importer(source);
  const std::string target = dir.Path("missing-dir/target.mov");
  EXPECT_EQ(Operate(importer.get(), source, target, true), 14);
  EXPECT_FALSE(std::filesystem::exists(target));
  ASSERT_NE(importer->movie, nullptr);
  EXPECT_EQ(importer->movie->path, source);
  EXPECT_TRUE(std::filesystem::exists(source));
  // A failed copy goes the same way: the file left at the target before
  // is removed and the importer is back on the source.
  const std::string blocked = dir.Path("blocked");
  std::filesystem::create_directories(blocked + "/inner");
  EXPECT_EQ(Operate(importer.get(), source, blocked, false), 14);
  ASSERT_NE(importer->movie, nullptr);
  EXPECT_EQ(importer->movie->path, source);
}

// A file moved to its target that does not open there as a movie is moved
// back, never removed: it is the only copy.
TEST(FileOperation, MovedFileThatDoesNotOpenIsMovedBack) {
  TempDir dir;
  const std::string movieFile = dir.Copy("dv_pal.mov", "movie.mov");
  const std::string notes = dir.Path("notes.txt");
  std::ofstream(notes) << "not a movie";
  Importer importer(movieFile);
  const std::string target = dir.Path("notes-moved.txt");
  EXPECT_EQ(Operate(importer.get(), notes, target, true), 14);
  EXPECT_TRUE(std::filesystem::exists(notes));
  EXPECT_FALSE(std::filesystem::exists(target));
  // A copy that does not open is removed; the source stays.
  EXPECT_EQ(Operate(importer.get(), notes, target, false), 14);
  EXPECT_TRUE(std::filesystem::exists(notes));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Without an importer object: a copy just copies (14 when it cannot), a
// move is refused with 4; an importer without a movie answers 14.
TEST(FileOperation, WithoutObjectOrMovie) {
  TempDir dir;
  const std::string source = dir.Copy("dv_pal.mov", "source.mov");
  EXPECT_EQ(Operate(nullptr, source, dir.Path("plain.mov"), false), 0);
  EXPECT_EQ(ReadBytes(dir.Path("plain.mov")), ReadBytes(source));
  EXPECT_EQ(Operate(nullptr, source, dir.Path("nowhere/plain.mov"), false), 14);
  EXPECT_EQ(Operate(nullptr, source, dir.Path("moved.mov"), true), 4);
  EXPECT_TRUE(std::filesystem::exists(source));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("moved.mov")));

  StartPlugin();
  Reelwick empty;
  empty.path = U16(source);
  EXPECT_EQ(Operate(&empty, source, dir.Path("empty.mov"), false), 14);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("empty.mov")));
}

}  // namespace
}  // namespace reelwick::writetest
