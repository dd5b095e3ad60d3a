// The walk over a box's children, as the readers of the movie box make it:
// in memory (BoxIterator over a payload already read) and from the file
// (ReadChildBox, header by header). Both must list the same children and
// end the same way on every layout, so a box read either way means one
// thing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/DataFile.h"
#include "tests/support/FileBytes.h"
#include "tests/write/BoxLayouts.h"
#include "tests/write/WriteSupport.h"

namespace reelwick::writetest {
namespace {

namespace err = media::err;
using media::FourCC;

struct Child {
  std::uint32_t type;
  std::uint64_t at;  // from the start of the parent's payload
  std::uint64_t size;
  std::uint32_t headerSize;
  bool toEnd;
};

struct ChildCase {
  const char* what;
  std::vector<std::uint8_t> payload;
  std::vector<Child> children;
  media::Result error;  // err::kNone when the walk ends cleanly
};

std::vector<std::uint8_t> Then(std::vector<std::uint8_t> bytes, const std::vector<std::uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

const std::uint32_t kTkhd = FourCC("tkhd");
const std::uint32_t kFree = FourCC("free");
const std::uint32_t kMdat = FourCC("mdat");

std::vector<ChildCase> Cases() {
  const auto first = Layout({Whole("tkhd", 8)});
  return {
      {"children that fill the payload", Layout({Whole("tkhd", 8), Whole("free", 0)}),
       {{kTkhd, 0, 16, 8, false}, {kFree, 16, 8, 8, false}}, err::kNone},
      {"zero padding shorter than a header", Then(first, {0, 0, 0, 0}), {{kTkhd, 0, 16, 8, false}}, err::kNone},
      {"other bytes shorter than a header", Then(first, {0, 0, 1}), {{kTkhd, 0, 16, 8, false}}, err::kInvalidMovie},
      {"a zero terminator", Then(Then(first, std::vector<std::uint8_t>(8, 0)), Layout({Whole("free", 0)})),
       {{kTkhd, 0, 16, 8, false}}, err::kNone},
      {"a 64-bit size", Layout({{1, kMdat, 24, 8}, Whole("free", 0)}),
       {{kMdat, 0, 24, 16, false}, {kFree, 24, 8, 8, false}}, err::kNone},
      {"a 64-bit header cut by the parent's end", Then(first, {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0}),
       {{kTkhd, 0, 16, 8, false}}, err::kInvalidMovie},
      {"size 0 runs to the parent's end", Layout({Whole("tkhd", 8), {0, kFree, 0, 8}}),
       {{kTkhd, 0, 16, 8, false}, {kFree, 16, 16, 8, true}}, err::kNone},
      {"a child that overruns the parent", Layout({Whole("tkhd", 8), {100, kFree, 0, 8}}),
       {{kTkhd, 0, 16, 8, false}}, err::kInvalidMovie},
      {"a size below the header's", Layout({{7, kFree, 0, 8}}), {}, err::kInvalidMovie},
      {"a type that is not printable", Layout({{12, 0x01020304, 0, 4}}), {{0x01020304, 0, 12, 8, false}},
       err::kNone},
      {"an empty payload", {}, {}, err::kNone},
  };
}

// Where the payload lies in the file, after bytes that are no header, and
// with bytes after it that a reader must not take as the payload's.
constexpr std::uint64_t kPayloadAt = 100;

TEST(ChildBoxTest, MemoryAndFileWalksAgree) {
  TempDir dir;
  for (const ChildCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    std::vector<Child> fromMemory;
    media::BoxIterator children(c.payload, kPayloadAt);
    media::Box box;
    while (children.Next(box)) {
      fromMemory.push_back({box.type, box.offset - kPayloadAt, box.size, box.headerSize, box.toEnd});
      // The payload handed out is the child's own bytes.
      EXPECT_EQ(box.payload.data(), c.payload.data() + (box.offset - kPayloadAt) + box.headerSize);
      EXPECT_EQ(box.payload.size(), box.size - box.headerSize);
    }
    EXPECT_EQ(children.Error(), c.error);

    std::vector<std::uint8_t> file(kPayloadAt, 0x33);
    file.insert(file.end(), c.payload.begin(), c.payload.end());
    file.insert(file.end(), 24, 0x44);
    const std::string path = dir.Path("parent");
    testfiles::WriteBytes(path, file);
    std::shared_ptr<media::DataFile> data;
    ASSERT_EQ(media::DataFile::Open(path, data), err::kNone);
    std::vector<Child> fromFile;
    const std::uint64_t end = kPayloadAt + c.payload.size();
    media::Result last = err::kNone;
    for (std::uint64_t at = kPayloadAt; (last = media::ReadChildBox(*data, at, end, box)) == err::kNone;
         at += box.size) {
      fromFile.push_back({box.type, box.offset - kPayloadAt, box.size, box.headerSize, box.toEnd});
    }
    EXPECT_EQ(last, c.error == err::kNone ? err::kEndOfFile : c.error);

    for (const auto* walk : {&fromMemory, &fromFile}) {
      SCOPED_TRACE(walk == &fromMemory ? "in memory" : "from the file");
      ASSERT_EQ(walk->size(), c.children.size());
      for (std::size_t i = 0; i < walk->size(); ++i) {
        SCOPED_TRACE("child " + std::to_string(i));
        EXPECT_EQ((*walk)[i].type, c.children[i].type);
        EXPECT_EQ((*walk)[i].at, c.children[i].at);
        EXPECT_EQ((*walk)[i].size, c.children[i].size);
        EXPECT_EQ((*walk)[i].headerSize, c.children[i].headerSize);
        EXPECT_EQ((*walk)[i].toEnd, c.children[i].toEnd);
      }
    }
  }
}

}  // namespace
}  // namespace reelwick::writetest
