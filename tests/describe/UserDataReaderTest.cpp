#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "DescribeSupport.h"
#include "plugin/hostsdk/UserDataRecord.h"
#include "plugin/movie/OpenFile.h"
#include "plugin/movie/UserDataReader.h"

namespace reelwick::describetest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A movie whose user data holds the given items, opened by an object.
class UserDataMovie {
 public:
  explicit UserDataMovie(const std::vector<std::pair<std::uint32_t, Bytes>>& items, const std::string& name) {
    Bytes file = ReadBytes(Fixture("uncompressed_2vuy_sd.mov"));
    AddMovieUserData(file, items);
    const std::string path = TempCopy(file, name);
    path_ = std::u16string(path.begin(), path.end());
    EXPECT_EQ(OpenIfNeeded(object, path_.c_str()), 0);
  }
  ~UserDataMovie() {
    if (object.movie) qt::DisposeMovie(object.movie);
  }
  UserDataMovie(const UserDataMovie&) = delete;
  UserDataMovie& operator=(const UserDataMovie&) = delete;

  std::int32_t Read(std::uint32_t type, void* buffer, std::int32_t& size) {
    host::UserDataRecord record{};
    record.object = &object;
    record.itemType = type;
    record.itemSize = size;
    record.itemBuffer = buffer;
    const std::int32_t result = SelGetUserData(&object, nullptr, &record);
    size = record.itemSize;
    return result;
  }

  Reelwick object;

 private:
  std::u16string path_;
};

TEST(SelGetUserData, FixUpsInTheHostsByteOrder) {
  const Bytes fiel = {0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
  const Bytes alfa = {0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0xEE};  // one byte past the fix-up
  Bytes field(18);
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = static_cast<std::uint8_t>(i + 1);
  const Bytes shortFiel = {0x00, 0x02, 0x00, 0x00, 0x00};
  const Bytes shortField(field.begin(), field.begin() + 17);
  const Bytes other = {0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
  UserDataMovie movie({{Code("Fiel"), fiel},
                       {Code("ALFA"), alfa},
                       {Code("FIEL"), field},
                       {Code("Fie2"), other},
                       {Code("vd42"), Bytes(12, 7)}},
                      "fixups.mov");
  // A second movie carries the items that are too short for their fix-up.
  UserDataMovie shorter({{Code("Fiel"), shortFiel}, {Code("FIEL"), shortField}}, "short-fixups.mov");

  struct Case {
    UserDataMovie* movie;
    const char* type;
    Bytes want;
  };
  const Case cases[] = {
      {&movie, "Fiel", {0x02, 0x00, 0x01, 0x00, 0x00, 0x00}},
      {&movie, "ALFA", {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0xEE}},
      {&movie, "FIEL", {4, 3, 2, 1, 6, 5, 10, 9, 8, 7, 14, 13, 12, 11, 18, 17, 16, 15}},
      {&movie, "Fie2", other},  // not a fixed-up type: as stored
      {&shorter, "Fiel", shortFiel},
      {&shorter, "FIEL", shortField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Bytes buffer(64, 0xCC);
    std::int32_t size = static_cast<std::int32_t>(buffer.size());
    ASSERT_EQ(c.movie->Read(Code(*reinterpret_cast<const char(*)[5]>(c.type)), buffer.data(), size), 0);
    ASSERT_EQ(size, static_cast<std::int32_t>(c.want.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), c.want);
    EXPECT_EQ(buffer[static_cast<std::size_t>(size)], 0xCC) << "nothing written past the item";
  }
}

TEST(SelGetUserData, SizesShortBuffersAndMissingItems) {
  UserDataMovie movie({{Code("Fiel"), {0x00, 0x02, 0x00, 0x00, 0x00, 0x01}}}, "sizes.mov");
  Bytes buffer(6, 0xCC);

  // A null buffer, or a zero capacity, asks for the size.
  std::int32_t size = 100;
  EXPECT_EQ(movie.Read(Code("Fiel"), nullptr, size), 0);
  EXPECT_EQ(size, 6);
  size = 0;
  EXPECT_EQ(movie.Read(Code("Fiel"), buffer.data(), size), 0);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(buffer, Bytes(6, 0xCC));

  // One byte short: 5, nothing copied, the capacity left as it was.
  size = 5;
  EXPECT_EQ(movie.Read(Code("Fiel"), buffer.data(), size), 5);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(buffer, Bytes(6, 0xCC));

  size = 6;
  EXPECT_EQ(movie.Read(Code("nope"), buffer.data(), size), 16);
  EXPECT_EQ(size, 6);

  // No movie at all.
  Reelwick empty;
  host::UserDataRecord record{};
  record.itemType = Code("Fiel");
  EXPECT_EQ(SelGetUserData(&empty, nullptr, &record), 16);
  EXPECT_EQ(SelGetUserData(nullptr, nullptr, &record), 16);
  EXPECT_EQ(SelGetUserData(&movie.object, nullptr, nullptr), 16);
}

// Bytes of a box: size, type, payload.
Bytes MakeBox(const char* type, const Bytes& payload) {
  Bytes out = {static_cast<std::uint8_t>((payload.size() + 8) >> 24), static_cast<std::uint8_t>((payload.size() + 8) >> 16),
               static_cast<std::uint8_t>((payload.size() + 8) >> 8), static_cast<std::uint8_t>(payload.size() + 8)};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
Bytes Word(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
Bytes Chars(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The 'meta' of a keyed list (as ffmpeg puts it in 'udta': a full box) of
// the keys, each item numbered by its key and holding one value.
Bytes KeyedMeta(const std::vector<std::string>& keys, const std::vector<std::tuple<std::uint32_t, std::uint32_t, Bytes>>& items) {
  Bytes keyList = Join({Word(0), Word(static_cast<std::uint32_t>(keys.size()))});
  for (const auto& key : keys) keyList = Join({keyList, Word(static_cast<std::uint32_t>(8 + key.size())), Chars("mdta"), Chars(key)});
  Bytes list;
  for (const auto& [number, kind, value] : items) {
    const Bytes data = MakeBox("data", Join({Word(kind), Word(0), value}));
    list = Join({list, Word(static_cast<std::uint32_t>(8 + data.size())), Word(number), data});
  }
  Bytes meta = Join({Word(0), MakeBox("hdlr", Join({Word(0), Word(0), Chars("mdta"), Bytes(13, 0)})),
                     MakeBox("keys", keyList), MakeBox("ilst", list)});
  return meta;
}

Bytes TextEntry(const std::string& text) {
  return Join({{static_cast<std::uint8_t>(text.size() >> 8), static_cast<std::uint8_t>(text.size()), 0, 0}, Chars(text)});
}

// What a phone wrote reaches the host through the same read: by the
// number of its key, or by the classic type of a well-known key; text as
// a text entry as 'ilst' text has always come, numbers as stored. An item
// of the user-data list itself comes first.
TEST(SelGetUserData, KeyedMetadataByKeyNumberAndClassicType) {
  const Bytes meta = KeyedMeta({"com.apple.quicktime.make", "com.apple.quicktime.software", "com.example.count",
                                "com.apple.quicktime.model"},
                               {{1, 1, Chars("Acme")}, {2, 1, Chars("Firmware 2")}, {3, 22, {0x00, 0x07}},
                                {4, 1, Chars("X1")}});
  UserDataMovie movie({{Code("meta"), meta}, {0xA96D6F64, TextEntry("Own model")}}, "keyed.mov");  // '©mod'
  struct Case {
    const char* name;
    std::uint32_t type;
    std::int32_t result;
    Bytes want;
  };
  const Case cases[] = {
      {"key 1", 1, 0, TextEntry("Acme")},
      {"key 2", 2, 0, TextEntry("Firmware 2")},
      {"a number, as stored", 3, 0, {0x00, 0x07}},
      {"'©mak', the make's classic type", 0xA96D616B, 0, TextEntry("Acme")},
      {"'©swr', the software's", 0xA9737772, 0, TextEntry("Firmware 2")},
      {"key 4 by number", 4, 0, TextEntry("X1")},
      // The user data's own '©mod' stands before the model's key.
      {"'©mod' held by the user data", 0xA96D6F64, 0, TextEntry("Own model")},
      {"a number past the keys", 5, 16, {}},
      {"a classic type with no key", 0xA9646179, 16, {}},  // '©day'
      {"number zero", 0, 16, {}},
      {"a number with its top byte set", 0x01000001, 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t size = 0;
    ASSERT_EQ(movie.Read(c.type, nullptr, size), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(size, static_cast<std::int32_t>(c.want.size()));
    Bytes buffer(c.want.size() + 3, 0xCC);
    size = static_cast<std::int32_t>(buffer.size());
    ASSERT_EQ(movie.Read(c.type, buffer.data(), size), 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), c.want);
    // One byte short: refused, the capacity kept.
    size = static_cast<std::int32_t>(c.want.size()) - 1;
    if (size > 0) {
      EXPECT_EQ(movie.Read(c.type, buffer.data(), size), 5);
      EXPECT_EQ(size, static_cast<std::int32_t>(c.want.size()) - 1);
    }
  }
}

}  // namespace
}  // namespace reelwick::describetest
