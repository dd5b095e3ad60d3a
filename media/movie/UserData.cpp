#include "media/movie/UserData.h"

#include <algorithm>

#include "media/movie/MovieErrors.h"
#include "media/movie/UserDataBoxes.h"
#include "media/write/BoxBuilder.h"

namespace media {

UserData UserData::Parse(std::span<const std::uint8_t> payload) { return ReadUserDataBox(payload); }

std::int32_t UserData::Count(std::uint32_t type) const {
  return static_cast<std::int32_t>(
      std::count_if(items_.begin(), items_.end(), [type](const Item& item) { return item.type == type; }));
}

std::int32_t UserData::CountTypes() const {
  std::vector<std::uint32_t> seen;
  for (const auto& item : items_) {
    if (std::find(seen.begin(), seen.end(), item.type) == seen.end()) seen.push_back(item.type);
  }
  return static_cast<std::int32_t>(seen.size());
}

std::uint32_t UserData::IndType(std::int32_t index) const {
  std::vector<std::uint32_t> seen;
  for (const auto& item : items_) {
    if (std::find(seen.begin(), seen.end(), item.type) == seen.end()) {
      seen.push_back(item.type);
      if (static_cast<std::int32_t>(seen.size()) == index) return item.type;
    }
  }
  return 0;
}

const UserData::Item* UserData::Find(std::uint32_t type, std::int32_t index) const {
  if (index < 1) return nullptr;
  std::int32_t seen = 0;
  for (const auto& item : items_) {
    if (item.type == type && ++seen == index) return &item;
  }
  return nullptr;
}

Result UserData::GetText(std::uint32_t type, std::int32_t index, std::int16_t region, std::string& out) const {
  out.clear();
  const Item* item = Find(type, index);
  if (!item) return err::kUserDataItemNotFound;
  std::vector<TextEntry> entries;
  if (!ReadTextItem(item->data, entries)) return err::kUserDataItemNotFound;
  for (const auto& entry : entries) {
    if (entry.region == region) {
      out.assign(entry.text.begin(), entry.text.end());
      return err::kNone;
    }
  }
  // Region 0 is English. Writers that keep ISO 639 codes mark English text
  // 'eng', or 'und' and 0x7FFF when they do not say: take those as English
  // too rather than lose the text.
  if (region == 0) {
    constexpr std::int16_t kPackedEnglish = 0x15C7;    // 'eng'
    constexpr std::int16_t kPackedUndefined = 0x55C4;  // 'und'
    constexpr std::int16_t kUnspecified = 0x7FFF;
    for (const auto& entry : entries) {
      if (entry.region == kPackedEnglish || entry.region == kPackedUndefined || entry.region == kUnspecified) {
        out.assign(entry.text.begin(), entry.text.end());
        return err::kNone;
      }
    }
  }
  return err::kUserDataItemNotFound;
}

void UserData::Add(std::uint32_t type, std::vector<std::uint8_t> data) {
  items_.push_back({type, std::move(data)});
}

Result UserData::AddText(std::uint32_t type, std::int32_t index, std::int16_t region,
                         std::span<const std::uint8_t> text) {
  if (index < 1 || index > Count(type) + 1 || text.size() > 0xFFFF) return err::kParam;
  if (index == Count(type) + 1) {
    BoxBuilder entry;
    WriteTextEntry(entry, region, text);
    items_.push_back({type, std::move(entry.Data())});
    return err::kNone;
  }
  Item* item = const_cast<Item*>(Find(type, index));
  std::vector<TextEntry> entries;
  BoxBuilder rebuilt;
  if (ReadTextItem(item->data, entries)) {
    for (const auto& old : entries) {
      if (old.region != region) WriteTextEntry(rebuilt, old.region, old.text);
    }
  }
  WriteTextEntry(rebuilt, region, text);
  item->data = std::move(rebuilt.Data());
  return err::kNone;
}

Result UserData::Remove(std::uint32_t type, std::int32_t index) {
  std::int32_t seen = 0;
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->type == type && ++seen == index) {
      items_.erase(it);
      return err::kNone;
    }
  }
  return err::kUserDataItemNotFound;
}

std::vector<std::uint8_t> UserData::Serialize() const {
  BoxBuilder out;
  WriteUserDataItems(out, *this);
  return std::move(out.Data());
}

}  // namespace media
