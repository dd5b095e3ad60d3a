// The user-data boxes' one read and one write: the item list, the entries
// of a text item, the 'data' value of an 'ilst' item, the opening of a
// 'meta' box and the keys of a keyed list, with what each reader refuses;
// and the catalog of every item in its place that the reader keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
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

// A 'keys' payload (after its box header) of `count` and the given keys.
std::vector<std::uint8_t> KeysPayload(std::uint32_t count, const std::vector<std::vector<std::uint8_t>>& keys) {
  std::vector<std::uint8_t> out = Cat({U32(0), U32(count)});
  for (const auto& key : keys) out.insert(out.end(), key.begin(), key.end());
  return out;
}
std::vector<std::uint8_t> Key(const char* name) {
  return Cat({U32(static_cast<std::uint32_t>(8 + std::string(name).size())), Text("mdta"), Text(name)});
}

TEST(KeysBox, WholeKeysAndNothingMore) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
    bool ok;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"two keys", KeysPayload(2, {Key("com.apple.quicktime.make"), Key("b")}), true,
       {"com.apple.quicktime.make", "b"}},
      {"no keys", KeysPayload(0, {}), true, {}},
      {"an empty name", KeysPayload(1, {Cat({U32(8), Text("mdta")})}), true, {""}},
      // The count says more than the bytes hold: one key short, or a count
      // no box could hold, refused before anything is set aside for it.
      {"a count one past the keys", KeysPayload(3, {Key("a"), Key("b")}), false, {}},
      {"a count no box could hold", KeysPayload(0xFFFFFFFF, {Key("a")}), false, {}},
      {"a count one short of the keys", KeysPayload(1, {Key("a"), Key("b")}), false, {}},
      {"a key smaller than its head", KeysPayload(2, {Cat({U32(7), Text("mdta")}), Key("b")}), false, {}},
      {"a key running past the box", KeysPayload(1, {Cat({U32(20), Text("mdta"), Text("abc")})}), false, {}},
      {"cut before the count", U32(0), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MetadataKey> keys;
    ASSERT_EQ(ReadKeysBox(c.payload, keys), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(keys.empty());
      continue;
    }
    ASSERT_EQ(keys.size(), c.keys.size());
    std::vector<std::pair<std::uint32_t, std::string>> again;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].nameSpace, FourCC("mdta"));
      EXPECT_EQ(std::string(keys[i].name.begin(), keys[i].name.end()), c.keys[i]) << "key " << i;
      again.emplace_back(keys[i].nameSpace, c.keys[i]);
    }
    // Written back, the same box.
    BoxBuilder b;
    WriteKeysBox(b, again);
    EXPECT_EQ(b.Data(), Box("keys", c.payload));
  }
}

// An item of a keyed or an ordinary 'ilst': its type, then 'data' boxes.
std::vector<std::uint8_t> ListItem(std::uint32_t type, std::initializer_list<std::vector<std::uint8_t>> parts) {
  const auto payload = Cat(parts);
  return Cat({U32(static_cast<std::uint32_t>(payload.size() + 8)), U32(type), payload});
}
std::vector<std::uint8_t> TextValue(const char* text, std::uint32_t locale = 0) {
  return Built([&](BoxBuilder& b) {
    const std::size_t data = b.Open(FourCC("data"));
    b.U32(kItemDataUtf8);
    b.U32(locale);
    b.Bytes(Text(text));
    b.Close(data);
  });
}
// A QuickTime 'meta' (no full-box opening) with an 'mdta' handler.
std::vector<std::uint8_t> KeyedMeta(const std::vector<std::uint8_t>& keysPayload, const std::vector<std::uint8_t>& items) {
  return Box("meta", Cat({Box("hdlr", Cat({U32(0), U32(0), Text("mdta"), Zeros(13)})), Box("keys", keysPayload),
                          Box("ilst", items)}));
}

std::unique_ptr<Movie> OpenWith(const std::string& name, const std::vector<std::vector<std::uint8_t>>& moovChildren) {
  MovieSpec spec;
  spec.frames = 3;
  spec.movieFirst = false;  // the movie box grows after the samples
  auto file = MakeMovie(spec);
  for (const auto& child : moovChildren) file = AppendToBox(file, {FourCC("moov")}, child);
  std::unique_ptr<Movie> movie;
  EXPECT_EQ(OpenMovie(WriteScratch(name, file), 0, movie), err::kNone);
  return movie;
}

constexpr std::uint32_t kMake = 0xA96D616B;  // '©mak'
constexpr std::uint32_t kDay = 0xA9646179;   // '©day'
constexpr std::uint32_t kLocation = 0xA978797A;  // '©xyz'

// A keyed list is read with its keys into the catalog only: its numbers
// never pass for user-data types, so they are not saved into 'udta' as
// items of types 1, 2, ...; the 'udta' items stand beside it in their place.
TEST(MetaBox, KeyedItemsTakeTheirKeysAndStayOutOfTheUserData) {
  const auto keys = KeysPayload(3, {Key("com.apple.quicktime.make"), Key("com.apple.quicktime.location.ISO6709"),
                                    Key("com.example.count")});
  const auto items = Cat({ListItem(2, {TextValue("+12.3456-045.6789/")}),
                          ListItem(1, {TextValue("Acme"), TextValue("Akme", 0x00001234)}),
                          ListItem(3, {Box("data", Cat({U32(22), U32(0), U16(7)}))})});
  auto movie = OpenWith("keyed.mov", {KeyedMeta(keys, items),
                                      Box("udta", Box("\xA9" "day", Cat({U16(4), U16(0), Text("1999")})))});
  ASSERT_TRUE(movie);
  struct Want {
    MetadataPlace place;
    std::uint32_t type;
    std::string key;
    std::uint32_t kind;
    std::uint32_t locale;
    std::vector<std::uint8_t> value;
  };
  const Want want[] = {
      {MetadataPlace::kUserData, kDay, "", 0, 0, Cat({U16(4), U16(0), Text("1999")})},
      {MetadataPlace::kMovieKeys, 2, "com.apple.quicktime.location.ISO6709", 1, 0, Text("+12.3456-045.6789/")},
      {MetadataPlace::kMovieKeys, 1, "com.apple.quicktime.make", 1, 0, Text("Acme")},
      {MetadataPlace::kMovieKeys, 1, "com.apple.quicktime.make", 1, 0x1234, Text("Akme")},
      {MetadataPlace::kMovieKeys, 3, "com.example.count", 22, 0, U16(7)},
  };
  const auto& listed = movie->metadata.items;
  ASSERT_EQ(listed.size(), std::size(want));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed[i].place, want[i].place);
    EXPECT_EQ(listed[i].type, want[i].type);
    EXPECT_EQ(listed[i].key, want[i].key);
    EXPECT_EQ(listed[i].hasData, listed[i].place != MetadataPlace::kUserData);
    EXPECT_EQ(listed[i].kind, want[i].kind);
    EXPECT_EQ(listed[i].locale, want[i].locale);
    EXPECT_EQ(listed[i].value, want[i].value);
    if (IsKeyedPlace(listed[i].place)) {
      EXPECT_EQ(listed[i].keyNamespace, FourCC("mdta"));
    }
  }
  EXPECT_TRUE(movie->metadata.refused.empty());
  // The user data (what a save writes) holds its own item alone.
  ASSERT_EQ(movie->userData.Items().size(), 1u);
  EXPECT_EQ(movie->userData.Items()[0].type, kDay);

  // A host's request: a key's number, or the classic type of a known key;
  // the first value of a key answers.
  const auto& catalog = movie->metadata;
  EXPECT_EQ(catalog.FindKeyed(1), &listed[2]);
  EXPECT_EQ(catalog.FindKeyed(2), &listed[1]);
  EXPECT_EQ(catalog.FindKeyed(3), &listed[4]);
  EXPECT_EQ(catalog.FindKeyed(kMake), &listed[2]);
  EXPECT_EQ(catalog.FindKeyed(kLocation), &listed[1]);
  EXPECT_EQ(catalog.FindKeyed(4), nullptr);        // past the keys
  EXPECT_EQ(catalog.FindKeyed(0), nullptr);
  EXPECT_EQ(catalog.FindKeyed(kDay), nullptr);     // no creation-date key
  EXPECT_EQ(catalog.FindKeyed(FourCC("mdta")), nullptr);
}

TEST(MetaBox, KeyedListInTheMovieIsAskedBeforeOneInUserData) {
  const auto movieOwn = KeyedMeta(KeysPayload(1, {Key("com.apple.quicktime.model")}), ListItem(1, {TextValue("Own")}));
  // ffmpeg writes its keyed 'meta' in 'udta', as a full box.
  const auto inUserData = Box("meta", Cat({U32(0), Box("hdlr", Cat({U32(0), U32(0), Text("mdta"), Zeros(13)})),
                                           Box("keys", KeysPayload(2, {Key("com.apple.quicktime.make"),
                                                                       Key("com.apple.quicktime.model")})),
                                           Box("ilst", Cat({ListItem(1, {TextValue("Maker")}),
                                                            ListItem(2, {TextValue("Inner")})}))}));
  auto movie = OpenWith("two-keyed.mov", {Box("udta", inUserData), movieOwn});
  ASSERT_TRUE(movie);
  const auto& catalog = movie->metadata;
  const MetadataItem* model = catalog.FindKeyed(0xA96D6F64);  // '©mod'
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->place, MetadataPlace::kMovieKeys);
  EXPECT_EQ(model->value, Text("Own"));
  const MetadataItem* first = catalog.FindKeyed(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, Text("Own"));
  // Only 'udta' has a second key and a make.
  ASSERT_NE(catalog.FindKeyed(2), nullptr);
  EXPECT_EQ(catalog.FindKeyed(2)->place, MetadataPlace::kUserDataKeys);
  EXPECT_EQ(catalog.FindKeyed(2)->value, Text("Inner"));
  ASSERT_NE(catalog.FindKeyed(kMake), nullptr);
  EXPECT_EQ(catalog.FindKeyed(kMake)->value, Text("Maker"));
  EXPECT_EQ(movie->userData.Count(1), 0);
  EXPECT_EQ(movie->userData.Count(2), 0);
}

// What is wrong in a keyed list is refused and noted, the rest of it and
// of the movie is read as ever.
TEST(MetaBox, DamagedKeyedListsAreRefusedAndTheMovieStillOpens) {
  const auto twoKeys = KeysPayload(2, {Key("com.apple.quicktime.make"), Key("com.apple.quicktime.model")});
  const auto good = ListItem(2, {TextValue("Model")});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    std::vector<std::uint8_t> items;
    std::vector<std::string> kept;  // the values read, in order
    std::string refusal;            // a part of the one note
  };
  const Case cases[] = {
      {"a count past the keys' bytes", KeysPayload(9, {Key("com.apple.quicktime.make")}),
       Cat({ListItem(1, {TextValue("Make")})}), {}, "'keys' box does not hold"},
      {"an item naming a key past the keys", twoKeys, Cat({ListItem(3, {TextValue("Lost")}), good}), {"Model"},
       "item key 3 names a key past the 2 keys"},
      {"an item numbered zero", twoKeys, Cat({ListItem(0, {TextValue("Lost")}), good}), {"Model"},
       "item key 0 names a key past"},
      {"a 'data' box cut inside its locale", twoKeys, Cat({ListItem(1, {Box("data", Cat({U32(1), U16(0)}))}), good}),
       {"Model"}, "the value of item key 1 is cut short"},
      {"a 'data' box running past its item", twoKeys,
       Cat({ListItem(1, {Cat({U32(40), Text("data"), U32(1), U32(0), Text("Ma")})}), good}), {"Model"},
       "the value of item key 1 is cut short"},
      {"a second value cut, the first whole", twoKeys,
       Cat({ListItem(1, {TextValue("Make"), Box("data", U16(1))}), good}), {"Model"}, "item key 1 is cut short"},
      {"an item running past the list", twoKeys, Cat({good, U32(400), U32(1), TextValue("Make")}), {"Model"},
       "the item list ends in an item cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto movie = OpenWith("damaged-keys.mov",
                          {KeyedMeta(c.keys, c.items), Box("udta", Box("\xA9" "day", Cat({U16(4), U16(0), Text("1999")})))});
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->TrackCount(), 1);
    std::string day;
    EXPECT_EQ(movie->userData.GetText(kDay, 1, 0, day), err::kNone);
    EXPECT_EQ(day, "1999");
    std::vector<std::string> kept;
    for (const auto& item : movie->metadata.items) {
      if (item.place == MetadataPlace::kMovieKeys) kept.emplace_back(item.value.begin(), item.value.end());
    }
    EXPECT_EQ(kept, c.kept);
    ASSERT_EQ(movie->metadata.refused.size(), 1u);
    EXPECT_EQ(movie->metadata.refused[0].place, MetadataPlace::kMovieKeys);
    EXPECT_NE(movie->metadata.refused[0].reason.find(c.refusal), std::string::npos)
        << movie->metadata.refused[0].reason;
  }
}

// The listing's lines: a text entry's region says its language and so its
// encoding; a 'data' value's kind says whether it is text. What does not
// decode is shown as the bytes it is.
TEST(MetadataListing, TextByLanguageAndKindAndBytesOtherwise) {
  auto udta = [](std::uint32_t type, std::vector<std::uint8_t> value) {
    MetadataItem item;
    item.type = type;
    item.value = std::move(value);
    return item;
  };
  auto valued = [](std::uint32_t kind, std::uint32_t locale, std::vector<std::uint8_t> value) {
    MetadataItem item;
    item.place = MetadataPlace::kMovieKeys;
    item.type = 1;
    item.hasData = true;
    item.kind = kind;
    item.locale = locale;
    item.value = std::move(value);
    return item;
  };
  const std::uint16_t eng = 0x15C7, fra = ((6 << 10) | (18 << 5) | 1);  // 'eng', 'fra' packed
  struct Case {
    const char* name;
    MetadataItem item;
    std::vector<std::tuple<bool, std::string, std::string, std::string>> lines;  // text?, text or hex, language, encoding
  };
  const Case cases[] = {
      {"Mac English, Mac Roman", udta(kDay, Cat({U16(6), U16(0), Text("Caf\x8E 1")})),
       {{true, "Caf\xC3\xA9 1", "eng", "Mac Roman"}}},
      {"Mac German", udta(kDay, Cat({U16(2), U16(2), Text("\x9A\xA7")})), {{true, "\xC3\xB6\xC3\x9F", "deu", "Mac Roman"}}},
      {"unspecified region", udta(kDay, Cat({U16(1), U16(0x7FFF), Text("x")})), {{true, "x", "und", "Mac Roman"}}},
      {"Mac Japanese: another script", udta(kDay, Cat({U16(2), U16(11), Text("\x82\xA0")})),
       {{false, "82a0", "mac:11", ""}}},
      {"packed English, UTF-8", udta(kDay, Cat({U16(3), U16(eng), Text("\xC3\xA9t")})), {{true, "\xC3\xA9t", "eng", "UTF-8"}}},
      {"packed French, UTF-16 with a mark", udta(kDay, Cat({U16(6), U16(fra), Text("\xFE\xFF"), U16(0xE9), U16('a')})),
       {{true, "\xC3\xA9" "a", "fra", "UTF-16"}}},
      {"packed, bytes that are not UTF-8", udta(kDay, Cat({U16(2), U16(eng), Text("\xC3(")})),
       {{false, "c328", "eng", ""}}},
      {"two entries, two lines", udta(kDay, Cat({U16(2), U16(0), Text("en"), U16(2), U16(1), Text("fr")})),
       {{true, "en", "eng", "Mac Roman"}, {true, "fr", "fra", "Mac Roman"}}},
      {"not a text type", udta(FourCC("TAGS"), Cat({U16(2), U16(0), Text("ab")})), {{false, "00020000" "6162", "", ""}}},
      {"a text type that is no list of entries", udta(kDay, Text("plain")), {{false, "706c61696e", "", ""}}},
      {"UTF-8 value, any language", valued(1, 0, Text("Acme")), {{true, "Acme", "und", "UTF-8"}}},
      {"UTF-8 value, packed English", valued(1, eng, Text("Acme")), {{true, "Acme", "eng", "UTF-8"}}},
      {"UTF-8 value, Mac French", valued(1, 0x00550001, Text("Acme")), {{true, "Acme", "fra", "UTF-8"}}},
      {"UTF-16 value", valued(2, 0, Cat({U16('H'), U16(0x00E9)})), {{true, "H\xC3\xA9", "und", "UTF-16"}}},
      {"UTF-16 value with a lone surrogate", valued(2, 0, Cat({U16(0xD800), U16('a')})), {{false, "d8000061", "und", ""}}},
      {"UTF-16 value, a pair", valued(2, 0, Cat({U16(0xD83D), U16(0xDE00)})), {{true, "\xF0\x9F\x98\x80", "und", "UTF-16"}}},
      {"a number", valued(22, 0, U16(7)), {{false, "0007", "und", ""}}},
      {"an overlong UTF-8 form", valued(1, 0, Text("\xC0\xAF")), {{false, "c0af", "und", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetadataCatalog catalog;
    catalog.items.push_back(c.item);
    const auto lines = ListMetadata(catalog);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& [isText, shown, language, encoding] = c.lines[i];
      EXPECT_EQ(lines[i].item, &catalog.items[0]);
      EXPECT_EQ(lines[i].isText, isText);
      if (isText) {
        EXPECT_EQ(lines[i].text, shown);
        EXPECT_EQ(lines[i].encoding, encoding);
      } else {
        std::string hex;
        for (std::uint8_t b : lines[i].bytes) {
          static const char kDigits[] = "0123456789abcdef";
          hex += kDigits[b >> 4];
          hex += kDigits[b & 15];
        }
        EXPECT_EQ(hex, shown);
      }
      EXPECT_EQ(lines[i].language, language);
    }
  }
  // A 'meta' kept among the 'udta' items is no item of its own.
  MetadataCatalog withMeta;
  withMeta.items.push_back(udta(FourCC("meta"), Zeros(12)));
  EXPECT_TRUE(ListMetadata(withMeta).empty());
}

}  // namespace
}  // namespace media::test
