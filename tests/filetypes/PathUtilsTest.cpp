/*
 * Pins down path normalising, prefix stripping, extension lookup, file reading and UTF-16
 * conversion on a POSIX system, where paths use forward slashes yet still get the Windows
 * long-path prefix. The tests share no state, and the file test creates and removes its own file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/quillon/Utf.h"
#include "platform/tessel/File.h"
#include "platform/tessel/PathUtils.h"
#include "platform/tessel/StringUtils.h"

namespace {

using namespace Tessel::PathUtils;

TEST(PathUtilsTest, NormalisedPathsAreAbsoluteLexicallyNormalAndPrefixed) {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::u16string here = quillon::utility::UTF8to16(cwd);
  // A relative path is resolved against the working directory, ".." stops at the root, an existing
  // prefix is not doubled, and an empty path stays empty.
  const struct {
    std::u16string in;
    std::u16string out;
  } kCases[] = {
      {u"/a/b/c.mov", u"\\\\?\\/a/b/c.mov"},
      {u"/a//b/./c.mov", u"\\\\?\\/a/b/c.mov"},
      {u"/a/b/../c.mov", u"\\\\?\\/a/c.mov"},
      {u"/../../c.mov", u"\\\\?\\/c.mov"},
      {u"/", u"\\\\?\\/"},
      {u"\\\\?\\/a/./b", u"\\\\?\\/a/b"},
      {u"x.mov", u"\\\\?\\" + here + u"/x.mov"},
      {u"", u""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ToNormalizedPath(c.in), c.out) << quillon::utility::UTF16to8(c.in);
  }
}

TEST(PathUtilsTest, StripUncUndoesTheLongForm) {
  EXPECT_EQ(Win::StripUNC(u"\\\\?\\/a/b.mov"), u"/a/b.mov");
  EXPECT_EQ(Win::StripUNC(u"\\\\?\\UNC\\server\\share\\b.mov"), u"\\\\server\\share\\b.mov");
  EXPECT_EQ(Win::StripUNC(u"/a/b.mov"), u"/a/b.mov");
  EXPECT_EQ(Win::StripUNC(u""), u"");
}

TEST(PathUtilsTest, ExtensionIsTheLastComponentsTextAfterItsLastDot) {
  // Both slashes separate components, so the dot in "/a.d/b" does not count. A leading dot does:
  // ".hidden" gives "hidden".
  const struct {
    std::u16string in;
    std::u16string out;
  } kCases[] = {
      {u"/a/b.mov", u"mov"}, {u"/a.d/b", u""},       {u"/a/b.tar.MP4", u"MP4"},
      {u"/a/b.", u""},       {u"/a/.hidden", u"hidden"}, {u"c:\\x.y\\b.3gpp", u"3gpp"},
  };
  for (const auto& c : kCases) EXPECT_EQ(GetExtensionPart(c.in), c.out) << quillon::utility::UTF16to8(c.in);
}

TEST(TesselFileTest, ReadsSeeksAndReportsSize) {
  const std::string name = ::testing::TempDir() + "tessel_file_test.bin";
  {
    // The enclosing block closes the stream, so all 3000 bytes are on disk before the file is
    // opened for reading.
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < 3000; ++i) out.put(static_cast<char>(i & 0xFF));
  }
  Tessel::File file;
  ASSERT_TRUE(file.Open(quillon::utility::UTF8to16(name), Tessel::File::kRead));
  EXPECT_EQ(file.SizeOnDisk(), 3000u);
  // Ten bytes remain from here, so the 64-byte read succeeds with a count of 10.
  ASSERT_TRUE(file.SetFilePointer(2990));
  unsigned char buffer[64];
  std::uint32_t actual = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, &actual));
  EXPECT_EQ(actual, 10u);
  EXPECT_EQ(buffer[0], 2990 & 0xFF);
  // Seeking past the end is allowed, and reading there succeeds with a count of 0, so callers must
  // check the count to notice the end.
  ASSERT_TRUE(file.SetFilePointer(5000));
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, &actual));
  EXPECT_EQ(actual, 0u);
  file.Close();
  EXPECT_FALSE(file.Read(buffer, 1, &actual));
  std::remove(name.c_str());

  Tessel::File missing;
  EXPECT_FALSE(missing.Open(u"/no/such/dir/file.mov", Tessel::File::kRead));
  // The explicit length keeps the embedded zero; the path must be refused, not cut to "/tmp/a".
  EXPECT_FALSE(missing.Open(std::u16string(u"/tmp/a\0b", 8), Tessel::File::kRead));
  EXPECT_EQ(missing.SizeOnDisk(), 0u);
}

TEST(TesselStringTest, MultibyteConversionIsUtf8Here) {
  EXPECT_EQ(Tessel::MakeStdString(u"QuickTime \u00e9"), "QuickTime \xc3\xa9");
  EXPECT_EQ(Tessel::StringUtils::Unicode16ToCodePageMultiByte(u"\u00e9"), "\xc3\xa9");
  // Naming code page 1252 yields an empty string, even for plain ASCII.
  EXPECT_EQ(Tessel::StringUtils::Unicode16ToCodePageMultiByte(u"a", 1252), "");
}

}  // namespace
