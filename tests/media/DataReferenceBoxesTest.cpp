// The data reference box's one read and one write: which entries name the
// movie's own file, what the reader refuses, and that what the writer makes
// reads back as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/movie/DataReferenceBoxes.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

std::vector<std::uint8_t> Payload(std::uint32_t count, std::vector<std::uint8_t> entries) {
  return Cat({U32(0), U32(count), entries});
}

std::vector<std::uint8_t> Entry(const char* type, std::uint32_t flags, std::vector<std::uint8_t> data = {}) {
  return Box(type, Cat({U32(flags & 0xFFFFFF), data}));
}

struct Expected {
  std::uint32_t type;
  std::uint32_t flags;
  bool selfContained;
  std::vector<std::uint8_t> data;
};

void ExpectReferences(const std::vector<DataReference>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << "entry " << i;
    EXPECT_EQ(got[i].flags, want[i].flags) << "entry " << i;
    EXPECT_EQ(got[i].selfContained, want[i].selfContained) << "entry " << i;
    EXPECT_EQ(got[i].data, want[i].data) << "entry " << i;
  }
}

TEST(DataReferenceBox, ReadsEachEntryAndRefusesWhatThePayloadCannotHold) {
  const auto url = Cat({Text("file:///media/take.mov"), std::vector<std::uint8_t>{0}});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    Result result;
    std::vector<Expected> references;
  };
  const Case cases[] = {
      {"a self alias", Payload(1, Entry("alis", 1)), err::kNone, {{FourCC("alis"), 1, true, {}}}},
      {"a self URL", Payload(1, Entry("url ", 1)), err::kNone, {{FourCC("url "), 1, true, {}}}},
      {"an external URL", Payload(1, Entry("url ", 0, url)), err::kNone, {{FourCC("url "), 0, false, url}}},
      // Only the lowest bit says "this file"; other bits say nothing of it.
      {"other flag bits without the self bit", Payload(1, Entry("alis", 0xFFFFFE, Text("rec"))), err::kNone,
       {{FourCC("alis"), 0xFFFFFE, false, Text("rec")}}},
      {"the self bit among others", Payload(1, Entry("alis", 0x000103)), err::kNone,
       {{FourCC("alis"), 0x103, true, {}}}},
      {"a self entry that still carries data", Payload(1, Entry("url ", 1, url)), err::kNone,
       {{FourCC("url "), 1, true, url}}},
      {"two entries in order", Payload(2, Cat({Entry("url ", 0, url), Entry("alis", 1)})), err::kNone,
       {{FourCC("url "), 0, false, url}, {FourCC("alis"), 1, true, {}}}},
      {"the version is passed over", Payload(1, Box("alis", U32(0x05000001))), err::kNone,
       {{FourCC("alis"), 1, true, {}}}},
      {"no entries", Payload(0, {}), err::kNone, {}},
      // Bytes enough for two entries by the count, but only one entry in them.
      {"one entry more than given", Payload(2, Entry("alis", 1, Zeros(12))), err::kInvalidDataRef, {}},
      // A count no payload of this size could hold is refused before any
      // entry is looked at.
      {"a count the payload cannot hold", Payload(0x10000000, Entry("alis", 1)), err::kInvalidDataRef, {}},
      {"two entries' count over one entry's bytes", Payload(2, Box("alis", Cat({U32(1), Zeros(8)}))),
       err::kInvalidDataRef, {}},
      {"an entry without its flags", Payload(1, Box("alis", U16(0))), err::kInvalidDataRef, {}},
      {"an entry that runs past the box", Payload(1, Cat({U32(40), Text("alis"), U32(1)})), err::kInvalidDataRef, {}},
      {"no count", U32(0), err::kInvalidDataRef, {}},
      {"nothing at all", {}, err::kInvalidDataRef, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DataReference> references(1);
    references[0].type = FourCC("left");
    const Result result = ReadDataReferenceBox(c.payload, references);
    EXPECT_EQ(result, c.result);
    if (c.result == err::kNone) {
      ExpectReferences(references, c.references);
    } else {
      // A refused box leaves what the caller had.
      ASSERT_EQ(references.size(), 1u);
      EXPECT_EQ(references[0].type, FourCC("left"));
    }
  }
}

// What the writer makes is byte for byte what a file of the layout holds,
// and reads back as written.
TEST(DataReferenceBox, WritesEntriesThatReadBackAsWritten) {
  DataReference external;
  external.type = FourCC("url ");
  external.flags = 0;
  external.data = Cat({Text("media.mov"), std::vector<std::uint8_t>{0}});
  DataReference odd;
  odd.type = FourCC("alis");
  odd.flags = 0x000102;
  odd.data = Text("abc");
  struct Case {
    const char* name;
    std::vector<DataReference> references;
    std::vector<std::uint8_t> box;
    std::vector<Expected> back;
  };
  const Case cases[] = {
      {"a self alias", {SelfDataReference(FourCC("alis"))}, Box("dref", Payload(1, Entry("alis", 1))),
       {{FourCC("alis"), 1, true, {}}}},
      {"a self URL", {SelfDataReference(FourCC("url "))}, Box("dref", Payload(1, Entry("url ", 1))),
       {{FourCC("url "), 1, true, {}}}},
      {"an external URL and an alias with data",
       {external, odd},
       Box("dref", Payload(2, Cat({Entry("url ", 0, external.data), Entry("alis", 0x102, Text("abc"))}))),
       {{FourCC("url "), 0, false, external.data}, {FourCC("alis"), 0x102, false, Text("abc")}}},
      {"no entries", {}, Box("dref", Payload(0, {})), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxBuilder b;
    WriteDataReferenceBox(b, c.references);
    EXPECT_EQ(b.Data(), c.box);
    std::vector<DataReference> back;
    ASSERT_EQ(ReadDataReferenceBox(std::span(b.Data()).subspan(8), back), err::kNone);
    ExpectReferences(back, c.back);
  }
}

}  // namespace
}  // namespace media::test
