// The user-data boxes' one read and one write: the item list, the entries
// of a text item, the 'data' value of an 'ilst' item and the opening of a
// 'meta' box, with what each reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/movie/UserDataBoxes.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

struct Entry {
  std::int16_t region;
  std::string text;
};

TEST(TextItem, WholeEntriesAndNothingMore) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> item;
    bool ok;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"one entry", Cat({U16(5), U16(0), Text("Hello")}), true, {{0, "Hello"}}},
      {"two entries, regions kept", Cat({U16(2), U16(4), Text("Hi"), U16(3), U16(0x15C7), Text("Hey")}), true,
       {{4, "Hi"}, {0x15C7, "Hey"}}},
      {"an empty text", Cat({U16(0), U16(0)}), true, {{0, ""}}},
      {"a region with the top bit set", Cat({U16(1), U16(0x8001), Text("x")}), true, {{-32767, "x"}}},
      // A size one short leaves a byte over; one long runs past the item.
      {"a size one short of its text", Cat({U16(4), U16(0), Text("Hello")}), false, {}},
      {"a size one past its text", Cat({U16(6), U16(0), Text("Hello")}), false, {}},
      {"trailing bytes after the last entry", Cat({U16(5), U16(0), Text("Hello"), Text("abc")}), false, {}},
      {"an entry head cut short", Cat({U16(5), U16(0), Text("Hello"), U16(0)}), false, {}},
      {"no entry at all", {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextEntry> entries;
    ASSERT_EQ(ReadTextItem(c.item, entries), c.ok);
    if (!c.ok) continue;
    ASSERT_EQ(entries.size(), c.entries.size());
    BoxBuilder rebuilt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].region, c.entries[i].region) << "entry " << i;
      EXPECT_EQ(std::string(entries[i].text.begin(), entries[i].text.end()), c.entries[i].text) << "entry " << i;
      WriteTextEntry(rebuilt, entries[i].region, entries[i].text);
    }
    // Written back entry by entry, the same bytes.
    EXPECT_EQ(rebuilt.Data(), c.item);
  }
}

TEST(UserDataBox, ItemsReadBackAsWritten) {
  UserData list;
  list.Add(0xA96E616D, Cat({U16(5), U16(0), Text("Hello")}));  // '©nam'
  list.Add(FourCC("XYZW"), Text("raw"));
  list.Add(FourCC("empt"), {});
  BoxBuilder b;
  WriteUserDataBox(b, list);
  const auto want = Box("udta", Cat({Box("\xA9nam", Cat({U16(5), U16(0), Text("Hello")})), Box("XYZW", Text("raw")),
                                     Box("empt", {})}));
  EXPECT_EQ(b.Data(), want);
  const UserData back = ReadUserDataBox(std::span(b.Data()).subspan(8));
  ASSERT_EQ(back.Items().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Items()[i].type, list.Items()[i].type) << "item " << i;
    EXPECT_EQ(back.Items()[i].data, list.Items()[i].data) << "item " << i;
  }
  // The list a timecode description carries is the same items, unwrapped.
  EXPECT_EQ(list.Serialize(), std::vector<std::uint8_t>(want.begin() + 8, want.end()));
}

TEST(UserDataBox, ListsEndAtATerminatorOrACutItem) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    std::size_t items;
  };
  const Case cases[] = {
      {"a zero word after the items", Cat({Box("abcd", Text("x")), U32(0)}), 1},
      {"an item running past the list", Cat({Box("abcd", Text("x")), U32(400), Text("efgh")}), 1},
      {"an item smaller than its header", Cat({Box("abcd", Text("x")), U32(7), Text("efgh"), Box("ijkl", {})}), 1},
      {"a header cut short", Cat({Box("abcd", Text("x")), U32(8)}), 1},
      {"an item exactly its header", Cat({Box("abcd", {}), Box("efgh", Text("y"))}), 2},
      {"nothing", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadUserDataBox(c.payload).Items().size(), c.items);
  }
}

TEST(ItemDataBox, KindAndValueAndACutBox) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    bool ok;
    std::uint32_t kind;
    std::vector<std::uint8_t> value;
  };
  const Case cases[] = {
      {"UTF-8 text", Cat({U32(kItemDataUtf8), U32(0), Text("Title")}), true, kItemDataUtf8, Text("Title")},
      // The first word's top byte is a version, not part of the kind.
      {"a version before the kind", Cat({U32(0x01000015), U32(0), U16(7)}), true, 0x15, U16(7)},
      {"a locale is passed over", Cat({U32(13), U32(0x00010002), Text("jpg")}), true, 13, Text("jpg")},
      {"an empty value", Cat({U32(1), U32(0)}), true, 1, {}},
      {"cut inside the locale", Cat({U32(1), U16(0)}), false, 0, {}},
      {"cut inside the kind", U16(1), false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ItemData data;
    ASSERT_EQ(ReadItemDataBox(c.payload, data), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(data.kind, c.kind);
    EXPECT_EQ(std::vector<std::uint8_t>(data.value.begin(), data.value.end()), c.value);
    BoxBuilder b;
    WriteItemDataBox(b, data.kind, data.value);
    ItemData back;
    ASSERT_TRUE(ReadItemDataBox(std::span(b.Data()).subspan(8), back));
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_EQ(std::vector<std::uint8_t>(back.value.begin(), back.value.end()), c.value);
  }
}

TEST(MetaBox, ChildrenStartAfterAFullBoxOpeningOnly) {
  const auto hdlr = Box("hdlr", Zeros(25));
  EXPECT_EQ(MetaChildrenStart(Cat({U32(0), hdlr})), 4u);  // MPEG-4: version and flags first
  EXPECT_EQ(MetaChildrenStart(hdlr), 0u);                 // QuickTime: children at once
  EXPECT_EQ(MetaChildrenStart(U16(0)), 0u);
}

// A movie's 'ilst' metadata reaches its user data: text values as text
// items, others as they are; an item whose 'data' box is cut, or whose
// type the user data already holds, is passed over.
TEST(MetaBox, ItemListValuesJoinTheMovieUserData) {
  auto item = [](const char* type, std::uint32_t kind, std::vector<std::uint8_t> value) {
    return Box(type, Built([&](BoxBuilder& b) { WriteItemDataBox(b, kind, value); }));
  };
  const auto ilst = Box("ilst", Cat({item("\xA9nam", kItemDataUtf8, Text("Title")), item("covr", 13, Text("jpg")),
                                     Box("\xA9" "ART", Box("data", U32(1))), item("\xA9" "day", kItemDataUtf8,
                                                                                   Text("2024"))}));
  auto udta = Box("udta", Cat({Box("\xA9" "day", Cat({U16(4), U16(0), Text("1999")})),
                               Box("meta", Cat({U32(0), Box("hdlr", Cat({U32(0), U32(0), Text("mdirappl"), Zeros(9)})),
                                                ilst}))}));
  MovieSpec spec;
  spec.frames = 2;
  spec.movieFirst = false;  // the movie box grows after the samples
  const auto file = AppendToBox(MakeMovie(spec), {FourCC("moov")}, udta);
  ASSERT_FALSE(file.empty());
  std::unique_ptr<Movie> movie;
  ASSERT_EQ(OpenMovie(WriteScratch("item-list.mov", file), 0, movie), err::kNone);
  std::string text;
  ASSERT_EQ(movie->userData.GetText(0xA96E616D, 1, 0, text), err::kNone);
  EXPECT_EQ(text, "Title");
  ASSERT_NE(movie->userData.Find(FourCC("covr"), 1), nullptr);
  EXPECT_EQ(movie->userData.Find(FourCC("covr"), 1)->data, Text("jpg"));
  EXPECT_EQ(movie->userData.Count(0xA9415254), 0);  // '©ART', its 'data' cut
  EXPECT_EQ(movie->userData.Count(0xA9646179), 1);  // '©day': the user data's own
  ASSERT_EQ(movie->userData.GetText(0xA9646179, 1, 0, text), err::kNone);
  EXPECT_EQ(text, "1999");
}

}  // namespace
}  // namespace media::test
