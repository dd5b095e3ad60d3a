#pragma once
#include <cstdint>
#include <span>
#include <string>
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

}  // namespace media
