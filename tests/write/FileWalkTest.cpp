// The walk a save makes over a file's top-level boxes, on hand-made
// layouts, through the box-header reader every file reader shares: the
// same answers whether the bytes are read as a movie file, as a file being
// saved, or from memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/movie/Box.h"
#include "media/write/FileWalk.h"
#include "tests/support/FileBytes.h"
#include "tests/write/BoxLayouts.h"
#include "tests/write/ByteSources.h"

namespace reelwick::writetest {
namespace {

namespace err = media::err;
using media::FourCC;

// A box the walk should list. The size counts the header, so offset + size is where the next box
// starts; the header is 16 bytes when a 64-bit size follows the type, else 8.
struct Listed {
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint32_t headerSize;
};

// The walk's expected answers for one layout. end is where the last listed box ends, 0 if there is
// none, and clean holds when that is also the file's size. lastRunsToEnd can be true for a size-0
// box that is not listed, as with the unprintable type.
struct WalkCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::vector<Listed> boxes;
  std::uint64_t end;
  bool clean;
  bool lastRunsToEnd;
  // What the shared reader answers where the walk stopped short of the
  // end, and the size it states there when it answers err::kNone.
  media::Result stopRead = err::kNone;
  std::uint64_t stopSize = 0;
};

const std::uint32_t kFtyp = FourCC("ftyp");
const std::uint32_t kMoov = FourCC("moov");
const std::uint32_t kMdat = FourCC("mdat");
const std::uint32_t kFree = FourCC("free");

// The sizes sit at the edges of what fits. The box of size 33 starts at 16 in a 48-byte file,
// where only 32 bytes are left. The size with its upper half set is 2^32 + 36: a reader that kept
// only the low 32 bits would see 36, exactly the 16 + 20 bytes present, and would wrongly go on to
// the moov after it.
std::vector<WalkCase> Cases() {
  // 8 bytes of header and 8 of payload, so a walk that stops at the second box ends at 16.
  const Piece ftyp = Whole("ftyp", 8);
  return {
      {"boxes that end at the file's end", Layout({ftyp, Whole("moov", 40), Whole("free", 0)}),
       {{kFtyp, 0, 16, 8}, {kMoov, 16, 48, 8}, {kFree, 64, 8, 8}}, 72, true, false},
      {"a 64-bit size", Layout({ftyp, {1, kMdat, 16 + 20, 20}, Whole("moov", 8)}),
       {{kFtyp, 0, 16, 8}, {kMdat, 16, 36, 16}, {kMoov, 52, 16, 8}}, 68, true, false},
      {"a 64-bit size of a box that is only its header", Layout({ftyp, {1, kMdat, 16, 0}}),
       {{kFtyp, 0, 16, 8}, {kMdat, 16, 16, 16}}, 32, true, false},
      {"a 64-bit size whose upper half is set", Layout({ftyp, {1, kMdat, (1ull << 32) + 36, 20}, Whole("moov", 8)}),
       {{kFtyp, 0, 16, 8}}, 16, false, false, err::kNone, (1ull << 32) + 36},
      {"a size-0 last box", Layout({ftyp, {0, kMdat, 0, 100}}),
       {{kFtyp, 0, 16, 8}, {kMdat, 16, 108, 8}}, 124, true, true},
      {"a size-0 box is the last one walked", Layout({ftyp, {0, kMoov, 0, 8}, Whole("free", 8)}),
       {{kFtyp, 0, 16, 8}, {kMoov, 16, 32, 8}}, 48, true, true},
      {"a size-0 box whose type is not printable", Layout({ftyp, {0, 0x00000001, 0, 8}}),
       {{kFtyp, 0, 16, 8}}, 16, false, true, err::kNone, 16},
      {"a header cut short", Layout({ftyp}, 5), {{kFtyp, 0, 16, 8}}, 16, false, false, err::kInvalidMovie},
      {"a 64-bit header cut short", [&] {
         // Size 1 and the type, then only 4 of the 8 bytes of the 64-bit size: the file ends at
         // 28, the header would end at 32.
         auto bytes = Layout({ftyp});
         PutBig(bytes, 1, 4);
         PutBig(bytes, kMdat, 4);
         PutBig(bytes, 0, 4);
         return bytes;
       }(),
       {{kFtyp, 0, 16, 8}}, 16, false, false, err::kInvalidMovie},
      {"a size below the header's", Layout({ftyp, {4, kFree, 0, 8}}), {{kFtyp, 0, 16, 8}}, 16, false, false,
       err::kInvalidMovie},
      {"a 64-bit size below its header's", Layout({ftyp, {1, kMdat, 12, 8}}), {{kFtyp, 0, 16, 8}}, 16, false, false,
       err::kInvalidMovie},
      {"a box that runs past the end", Layout({ftyp, {1000, kMoov, 0, 24}}), {{kFtyp, 0, 16, 8}}, 16, false, false,
       err::kNone, 1000},
      {"a box one byte past the end", Layout({ftyp, {33, kMoov, 0, 24}}), {{kFtyp, 0, 16, 8}}, 16, false, false,
       err::kNone, 33},
      {"a type that is not printable", Layout({ftyp, {16, 0x01020304, 0, 8}, Whole("moov", 8)}),
       {{kFtyp, 0, 16, 8}}, 16, false, false, err::kNone, 16},
      {"a user-data style type", Layout({ftyp, Whole("\xA9" "nam", 4)}),
       {{kFtyp, 0, 16, 8}, {0xA96E616D, 16, 12, 8}}, 28, true, false},
      {"bytes after the last whole box", Layout({ftyp, Whole("moov", 8)}, 20),
       {{kFtyp, 0, 16, 8}, {kMoov, 16, 16, 8}}, 32, false, false, err::kNone, 0x22222222},
      {"an empty file", {}, {}, 0, true, false},
  };
}

class FileWalkTest : public ::testing::TestWithParam<SourceKind> {};

TEST_P(FileWalkTest, ListsTheWholeBoxesAndStopsAtTheFirstThatIsNot) {
  TempDir dir;
  for (const WalkCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("layout");
    testfiles::WriteBytes(path, c.bytes);
    // Declared inside the loop, so one case's source is released before the next case rewrites the
    // same path.
    OpenedSource opened;
    ASSERT_EQ(GetParam().open(path, opened), err::kNone);
    const media::ByteSource& source = *opened.source;

    const media::FileWalk walk = media::WalkFile(source, c.bytes.size());
    // Fatal on a mismatch, because the loop below indexes walk.boxes by the expected count.
    ASSERT_EQ(walk.boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      SCOPED_TRACE("box " + std::to_string(i));
      EXPECT_EQ(walk.boxes[i].type, c.boxes[i].type);
      EXPECT_EQ(walk.boxes[i].offset, c.boxes[i].offset);
      EXPECT_EQ(walk.boxes[i].size, c.boxes[i].size);
      EXPECT_EQ(walk.boxes[i].headerSize, c.boxes[i].headerSize);
    }
    EXPECT_EQ(walk.end, c.end);
    EXPECT_EQ(walk.clean, c.clean);
    EXPECT_EQ(walk.lastRunsToEnd, c.lastRunsToEnd);

    // The reader only states what a header says, while the walk also judges whether the box fits
    // and its type is printable. A box of size 1000 in a 48-byte file thus reads with kNone and
    // size 1000 though the walk left it out; a size of 4, less than the header itself, is refused
    // by the reader too.
    if (walk.end < c.bytes.size()) {
      media::Box box;
      EXPECT_EQ(media::ReadTopLevelBox(source, walk.end, box), c.stopRead);
      if (c.stopRead == err::kNone) {
        EXPECT_EQ(box.size, c.stopSize);
      }
    }
  }
}

// A save walks the size it took, though the file may have grown since:
// nothing past that size is listed, nor stretches a box of size 0.
TEST_P(FileWalkTest, KeepsToTheSizeItIsGiven) {
  TempDir dir;
  const Piece ftyp = Whole("ftyp", 8);
  struct Bounded {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint64_t size;
    std::vector<Listed> boxes;
    bool lastRunsToEnd;
  };
  // Each size is smaller than the file. At 64 the size-0 mdat gets 64 - 16 = 48 bytes, not the 108
  // the file holds. At 21 only 5 bytes follow ftyp, too few for a header, so mdat is not listed.
  // The moov ends at 64, one byte past 63.
  const Bounded cases[] = {
      {"a size-0 box ends at the size", Layout({ftyp, {0, kMdat, 0, 100}}), 64,
       {{kFtyp, 0, 16, 8}, {kMdat, 16, 48, 8}}, true},
      {"less than a header left of a size-0 box", Layout({ftyp, {0, kMdat, 0, 100}}), 21, {{kFtyp, 0, 16, 8}},
       false},
      {"a box that ends past the size", Layout({ftyp, Whole("moov", 40)}), 63, {{kFtyp, 0, 16, 8}}, false},
  };
  for (const Bounded& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("layout");
    testfiles::WriteBytes(path, c.bytes);
    OpenedSource opened;
    ASSERT_EQ(GetParam().open(path, opened), err::kNone);
    const media::FileWalk walk = media::WalkFile(*opened.source, c.size);
    ASSERT_EQ(walk.boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(walk.boxes[i].offset, c.boxes[i].offset);
      EXPECT_EQ(walk.boxes[i].size, c.boxes[i].size);
    }
    // Needs at least one expected box in every case, since back() on an empty vector is undefined.
    EXPECT_EQ(walk.end, c.boxes.back().offset + c.boxes.back().size);
    EXPECT_EQ(walk.clean, walk.end == c.size);
    EXPECT_EQ(walk.lastRunsToEnd, c.lastRunsToEnd);
  }
}

// The reader answers for the box at each offset the walk passed, and
// nothing at the size or past it.
TEST_P(FileWalkTest, ReaderStatesEachHeaderItPasses) {
  TempDir dir;
  const std::string path = dir.Path("layout");
  // The boxes lie at 0 to 16, 16 to 36 (a 16-byte header and 4 bytes) and 36 to 56. The last one
  // states size 0, and the reader must answer with the 20 bytes it covers and toEnd set.
  testfiles::WriteBytes(path, Layout({Whole("ftyp", 8), {1, kMdat, 16 + 4, 4}, {0, kMoov, 0, 12}}));
  OpenedSource opened;
  ASSERT_EQ(GetParam().open(path, opened), err::kNone);
  const media::ByteSource& source = *opened.source;
  struct Expected {
    std::uint64_t offset;
    std::uint32_t type;
    std::uint64_t size;
    std::uint32_t headerSize;
    bool toEnd;
  };
  for (const Expected& e : {Expected{0, kFtyp, 16, 8, false}, Expected{16, kMdat, 20, 16, false},
                            Expected{36, kMoov, 20, 8, true}}) {
    SCOPED_TRACE(e.offset);
    media::Box box;
    ASSERT_EQ(media::ReadTopLevelBox(source, e.offset, box), err::kNone);
    EXPECT_EQ(box.offset, e.offset);
    EXPECT_EQ(box.type, e.type);
    EXPECT_EQ(box.size, e.size);
    EXPECT_EQ(box.headerSize, e.headerSize);
    EXPECT_EQ(box.toEnd, e.toEnd);
  }
  media::Box box;
  // The end of the file gets the same answer as a damaged header, so a caller has to compare the
  // offset with the size to know that a walk is finished.
  EXPECT_EQ(media::ReadTopLevelBox(source, source.Size(), box), err::kInvalidMovie);
  EXPECT_EQ(media::ReadTopLevelBox(source, source.Size() + 8, box), err::kInvalidMovie);
}

INSTANTIATE_TEST_SUITE_P(EachSource, FileWalkTest,
                         ::testing::Values(kMemorySource, kDataFileSource, kWritableFileSource), SourceKindName);

}  // namespace
}  // namespace reelwick::writetest
