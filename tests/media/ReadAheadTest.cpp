// Reads through a read-ahead window against the file's own bytes: reads
// inside the window, straddling its end, backwards, larger than it, past the
// end of the file, from two files in turn, and from a file cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "media/movie/DataFile.h"
#include "media/movie/ReadAhead.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

struct Step {
  int file;  // 0 or 1
  std::uint64_t offset;
  std::size_t size;
  Result result;
  std::uint64_t readsAfter;  // reads of the files so far
};

TEST(ReadAhead, ServesNeighbouringReadsFromOneWindowAndTheRestFromTheFile) {
  const std::vector<std::uint8_t> contents[] = {Pattern(100, 0), Pattern(100, 3)};
  std::shared_ptr<DataFile> files[2];
  ASSERT_EQ(DataFile::Open(WriteScratch("ahead-a.bin", contents[0]), files[0]), err::kNone);
  ASSERT_EQ(DataFile::Open(WriteScratch("ahead-b.bin", contents[1]), files[1]), err::kNone);
  ReadAhead ahead(16);
  const Step steps[] = {
      {0, 0, 4, err::kNone, 1},         // fills [0, 16)
      {0, 4, 12, err::kNone, 1},        // ends where the window ends
      {0, 12, 8, err::kNone, 2},        // straddles its end: [12, 28)
      {0, 27, 1, err::kNone, 2},        // the window's last byte
      {0, 5, 3, err::kNone, 3},         // backwards: [5, 21)
      {0, 90, 6, err::kNone, 4},        // near the end: [90, 100), no further
      {0, 95, 5, err::kNone, 4},        // the file's last bytes, held
      {0, 96, 5, err::kEndOfFile, 4},   // past the end: nothing is read
      {0, 100, 0, err::kNone, 4},       // nothing at the very end
      {0, 101, 0, err::kEndOfFile, 4},  // nothing after it
      {0, 20, 16, err::kNone, 5},       // as large as the window: straight from the file...
      {0, 92, 2, err::kNone, 5},        // ...which leaves the window as it was
      {1, 92, 2, err::kNone, 6},        // the same offset of another file is not held
      {0, 93, 2, err::kNone, 7},
  };
  for (const Step& step : steps) {
    std::vector<std::uint8_t> got(step.size, 0xEE);
    const Result result = ahead.Read(files[step.file], step.offset, got);
    EXPECT_EQ(result, step.result) << "file " << step.file << " offset " << step.offset << " size " << step.size;
    EXPECT_EQ(ahead.FileReads(), step.readsAfter) << "offset " << step.offset << " size " << step.size;
    if (result == err::kNone) {
      const auto begin = contents[step.file].begin() + static_cast<std::ptrdiff_t>(step.offset);
      EXPECT_EQ(got, std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(step.size)))
          << "offset " << step.offset << " size " << step.size;
    }
  }
  std::vector<std::uint8_t> one(1);
  EXPECT_EQ(ahead.Read(nullptr, 0, one), err::kParam);
}

TEST(ReadAhead, AFileCutShortAnswersEachReadAsTheFileWould) {
  const std::vector<std::uint8_t> contents = Pattern(100, 5);
  const std::string path = WriteScratch("ahead-cut.bin", contents);
  std::shared_ptr<DataFile> file;
  ASSERT_EQ(DataFile::Open(path, file), err::kNone);
  ReadAhead ahead(32);
  std::vector<std::uint8_t> got(4);
  ASSERT_EQ(ahead.Read(file, 0, got), err::kNone);
  // Another program cuts the file after it was opened: a window at 40 or
  // 44 cannot be filled, but the bytes asked for are there and are read as
  // they would be without a window; those past the cut are not.
  std::filesystem::resize_file(path, 50);
  EXPECT_EQ(ahead.Read(file, 40, got), err::kNone);
  EXPECT_EQ(got, std::vector<std::uint8_t>(contents.begin() + 40, contents.begin() + 44));
  EXPECT_EQ(ahead.Read(file, 44, got), err::kNone);
  EXPECT_EQ(got, std::vector<std::uint8_t>(contents.begin() + 44, contents.begin() + 48));
  EXPECT_EQ(ahead.FileReads(), 5u);
  EXPECT_EQ(ahead.Read(file, 48, got), err::kEndOfFile);
  EXPECT_EQ(ahead.Read(file, 60, got), err::kEndOfFile);
  // Bytes before the cut read as ever.
  EXPECT_EQ(ahead.Read(file, 4, got), err::kNone);
  EXPECT_EQ(got, std::vector<std::uint8_t>(contents.begin() + 4, contents.begin() + 8));
}

}  // namespace
}  // namespace media::test
