// Every kind of byte source answers a read the same way: the movie file
// being read, the file being saved, a DV stream and bytes in memory. Each
// is opened on a copy of a real DV stream (which all four can hold) and
// checked against the bytes of that file read without the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/write/ByteSources.h"

namespace reelwick::writetest {
namespace {

namespace err = media::err;

constexpr const char* kStream = "dv_pal.dv";

// Where a read starts: from the start, or from the size (negative before
// it, positive past it); an offset from the start is taken as unsigned, so
// -4 is four below the largest offset there is.
struct ReadCase {
  const char* what;
  bool fromEnd;
  std::int64_t at;
  std::uint64_t length;  // kRest: up to the size
  media::Result expected;
};
constexpr std::uint64_t kRest = ~0ull;

const ReadCase kReads[] = {
    {"the whole source", false, 0, kRest, err::kNone},
    {"a range inside", false, 1000, 4096, err::kNone},
    {"the first byte", false, 0, 1, err::kNone},
    {"the last byte", true, -1, 1, err::kNone},
    {"the last eight bytes", true, -8, kRest, err::kNone},
    {"a range across the end", true, -10, 20, err::kEndOfFile},
    {"one byte at the size", true, 0, 1, err::kEndOfFile},
    {"a range past the end", true, 100, 8, err::kEndOfFile},
    {"nothing, inside", false, 5, 0, err::kNone},
    {"nothing, at the size", true, 0, 0, err::kNone},
    {"nothing, past the end", true, 1, 0, err::kEndOfFile},
    {"a range whose end wraps around", false, -4, 8, err::kEndOfFile},
    {"a range beyond any file", false, std::numeric_limits<std::int64_t>::max(), 1, err::kEndOfFile},
};

class ByteSourceTest : public ::testing::TestWithParam<SourceKind> {};

TEST_P(ByteSourceTest, ReadsExactlyTheRangeOrAnswersWhy) {
  TempDir dir;
  const std::string path = dir.Copy(kStream);
  const std::vector<std::uint8_t> expected = ReadBytes(path);
  ASSERT_GT(expected.size(), 8192u);
  OpenedSource opened;
  ASSERT_EQ(GetParam().open(path, opened), err::kNone);
  const media::ByteSource& source = *opened.source;
  ASSERT_EQ(source.Size(), expected.size());

  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.what);
    const std::uint64_t size = expected.size();
    const std::uint64_t offset = c.fromEnd ? size + static_cast<std::uint64_t>(c.at) : static_cast<std::uint64_t>(c.at);
    const std::uint64_t length = c.length == kRest ? size - offset : c.length;
    // Filled with a value the file does not hold there, so a read that
    // leaves bytes out is seen.
    std::vector<std::uint8_t> got(static_cast<std::size_t>(length), 0xA5);
    ASSERT_EQ(source.Read(offset, got), c.expected);
    if (c.expected != err::kNone) continue;
    const auto from = expected.begin() + static_cast<std::ptrdiff_t>(offset);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), from, from + static_cast<std::ptrdiff_t>(length)));
  }
}

INSTANTIATE_TEST_SUITE_P(EachSource, ByteSourceTest,
                         ::testing::Values(kMemorySource, kDataFileSource, kWritableFileSource, kDVStreamSource),
                         SourceKindName);

// The sources that read a file, which can change under them.
class FileSourceTest : public ::testing::TestWithParam<SourceKind> {};

// A file cut after it was opened (a capture being trimmed, a file copied
// over) answers err::kEndOfFile for what is gone and keeps what is left.
TEST_P(FileSourceTest, FileCutAfterOpeningAnswersEndOfFile) {
  TempDir dir;
  const std::string path = dir.Copy(kStream);
  const std::vector<std::uint8_t> expected = ReadBytes(path);
  OpenedSource opened;
  ASSERT_EQ(GetParam().open(path, opened), err::kNone);
  const media::ByteSource& source = *opened.source;
  const std::uint64_t cut = expected.size() / 2 + 3;
  std::filesystem::resize_file(path, cut);

  std::vector<std::uint8_t> got(64);
  EXPECT_EQ(source.Read(cut - 64, got), err::kNone);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + static_cast<std::ptrdiff_t>(cut - 64)));
  EXPECT_EQ(source.Read(cut - 32, got), err::kEndOfFile);
  EXPECT_EQ(source.Read(cut, got), err::kEndOfFile);
  EXPECT_EQ(source.Read(expected.size() - 64, got), err::kEndOfFile);
  // A source that keeps the size it was opened with, and a writer's file,
  // which answers the size the file has now.
  const bool current = std::string(GetParam().name) == kWritableFileSource.name;
  EXPECT_EQ(source.Size(), current ? cut : expected.size());
}

// Positions past 4 GiB reach their bytes (a sparse file, so nothing of
// that size is written): a position cut to 32 bits would read the start.
TEST_P(FileSourceTest, ReadsPastFourGigabytes) {
  TempDir dir;
  const std::string path = dir.Copy(kStream);
  const std::uint64_t at = (1ull << 32) + 17;
  const std::vector<std::uint8_t> marker = {'f', 'a', 'r', ' ', 'o', 'u', 't'};
  {
    std::error_code error;
    std::filesystem::resize_file(path, at + 4096, error);
    if (error) GTEST_SKIP() << "the scratch file system takes no file of 4 GiB: " << error.message();
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(reinterpret_cast<const char*>(marker.data()), static_cast<std::streamsize>(marker.size()));
    ASSERT_TRUE(file.good());
  }
  OpenedSource opened;
  ASSERT_EQ(GetParam().open(path, opened), err::kNone);
  std::vector<std::uint8_t> got(marker.size());
  ASSERT_EQ(opened.source->Read(at, got), err::kNone);
  EXPECT_EQ(got, marker);
}

INSTANTIATE_TEST_SUITE_P(EachFile, FileSourceTest,
                         ::testing::Values(kDataFileSource, kWritableFileSource, kDVStreamSource), SourceKindName);

// A DV stream's frame reads keep their own answer for a frame the cut
// took: err::kIO, as for any read that fails.
TEST(DVStreamSourceTest, FrameCutAfterOpeningAnswersIO) {
  TempDir dir;
  const std::string path = dir.Copy(kStream);
  std::unique_ptr<media::dv::DVStream> stream;
  ASSERT_EQ(media::dv::DVStream::Open(path, stream), err::kNone);
  ASSERT_GE(stream->FrameCount(), 2u);
  std::filesystem::resize_file(path, stream->FrameOffset(1) + 100);
  std::vector<std::uint8_t> frame;
  EXPECT_EQ(stream->ReadFrame(0, frame), err::kNone);
  EXPECT_EQ(stream->ReadFrame(1, frame), err::kIO);
}

}  // namespace
}  // namespace reelwick::writetest
