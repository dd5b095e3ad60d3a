#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/engine/Result.h"

namespace media {

// A user-data list: typed items kept exactly as stored in the file
// (big-endian payloads, without their 8-byte box header). Items whose type
// starts with 0xA9 ('©'), and 'name' items, hold text entries: (text size 16,
// language or region code 16, text bytes), with no terminating zero.
class UserData {
 public:
  struct Item {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
  };

  // Reads the items of a 'udta' payload (ReadUserDataBox).
  static UserData Parse(std::span<const std::uint8_t> payload);

  const std::vector<Item>& Items() const { return items_; }
  bool Empty() const { return items_.empty(); }
  // Number of items of `type`.
  std::int32_t Count(std::uint32_t type) const;
  // Number of distinct item types, and the type at `index` (1-based) in
  // first-seen order (0 when out of range).
  std::int32_t CountTypes() const;
  std::uint32_t IndType(std::int32_t index) const;
  // The `index`-th (1-based) item of `type`; nullptr when there is none.
  const Item* Find(std::uint32_t type, std::int32_t index) const;
  // The text of the `index`-th item of `type` whose language or region is
  // `region` (for region 0, English, also text marked with the ISO codes
  // 'eng' or 'und' or as unspecified); err::kUserDataItemNotFound when there
  // is none.
  Result GetText(std::uint32_t type, std::int32_t index, std::int16_t region, std::string& out) const;

  // Editing, for lists a caller builds (a timecode source reference).
  void Add(std::uint32_t type, std::vector<std::uint8_t> data);
  // Adds a text entry to the `index`-th item of `type` (a new item when
  // index is one past the count), replacing an entry of the same region.
  Result AddText(std::uint32_t type, std::int32_t index, std::int16_t region, std::span<const std::uint8_t> text);
  Result Remove(std::uint32_t type, std::int32_t index);
  // The list as a 'udta' payload (items with their box headers;
  // WriteUserDataItems).
  std::vector<std::uint8_t> Serialize() const;

 private:
  std::vector<Item> items_;
};

// One entry of a text item: its language or region code and its text
// (read by ReadTextItem in UserDataBoxes.h).
struct TextEntry {
  std::int16_t region = 0;
  std::span<const std::uint8_t> text;
};

// Every metadata item a movie holds, with where it lives, as read from the
// file. The user-data list above is what the engine edits and saves (it
// holds the 'udta' items and, merged in, the text of an MPEG-4 'ilst');
// this catalog is only read: it keeps each item in its own place, and it
// is the only home of the keyed items of a 'meta' box ('keys' beside
// 'ilst', what phones and cameras write, and ffmpeg with
// use_metadata_tags), whose item types are key numbers, not codes.
enum class MetadataPlace : std::uint8_t {
  kUserData,          // moov/udta
  kUserDataItemList,  // moov/udta/meta/ilst
  kMovieItemList,     // moov/meta/ilst
  kUserDataKeys,      // moov/udta/meta/keys
  kMovieKeys,         // moov/meta/keys
};
// "udta", "udta/meta/ilst", "moov/meta/ilst", "udta/meta/keys",
// "moov/meta/keys".
const char* MetadataPlaceName(MetadataPlace place);
inline bool IsKeyedPlace(MetadataPlace place) {
  return place == MetadataPlace::kUserDataKeys || place == MetadataPlace::kMovieKeys;
}

struct MetadataItem {
  MetadataPlace place = MetadataPlace::kUserData;
  // The item's type as stored: a four-character code, or in a keyed list
  // the 1-based number of its key.
  std::uint32_t type = 0;
  // Keyed items: the key's namespace (normally 'mdta') and name.
  std::uint32_t keyNamespace = 0;
  std::string key;
  // Items of an item list or a keyed list: the 'data' box's kind and its
  // locale word (country 16, language 16). A 'udta' item has neither.
  bool hasData = false;
  std::uint32_t kind = 0;
  std::uint32_t locale = 0;
  // 'udta': the item's bytes as stored; otherwise the 'data' box's value.
  std::vector<std::uint8_t> value;
};

// Something in a 'meta' box that was refused while the rest was kept.
struct MetadataRefusal {
  MetadataPlace place = MetadataPlace::kUserData;
  std::string reason;
};

struct MetadataCatalog {
  std::vector<MetadataItem> items;
  std::vector<MetadataRefusal> refused;

  // The keyed item a host names with a user-data type (the first when a
  // key has several values): a type whose top byte is zero is a key number
  // (the type the file stores the item under), in the movie's own 'meta'
  // before one in 'udta'; a classic user-data type names the well-known
  // key that means the same (ClassicTypeOfKey). nullptr when none does.
  const MetadataItem* FindKeyed(std::uint32_t type) const;
};

// The user-data type that QuickTime has always used for what a well-known
// key of the 'mdta' namespace holds ('©mak' for "com.apple.quicktime.make",
// '©xyz' for its ISO 6709 location, ...); 0 for other keys.
std::uint32_t ClassicTypeOfKey(std::string_view key);
// True for a type that names a key by its number rather than a code.
inline bool IsKeyNumber(std::uint32_t type) { return type != 0 && (type >> 24) == 0; }

// One line of a listing of the catalog: a text entry of a 'udta' text item,
// or one value of an item list, decoded for people to read.
struct MetadataLine {
  const MetadataItem* item = nullptr;
  bool isText = false;
  std::string text;      // UTF-8, when isText
  std::string language;  // ISO 639-2 code ("eng", "und"), or "mac:N" for an unlisted Mac code
  std::string encoding;  // "UTF-8", "UTF-16", "Mac Roman"
  std::vector<std::uint8_t> bytes;  // the value as stored, when not text
};
std::vector<MetadataLine> ListMetadata(const MetadataCatalog& catalog);

}  // namespace media
