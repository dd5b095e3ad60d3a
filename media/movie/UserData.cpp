#include "media/movie/UserData.h"

#include <algorithm>

#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"

namespace media {

UserData UserData::Parse(std::span<const std::uint8_t> payload) {
  UserData out;
  ByteReader reader(payload);
  while (reader.Remaining() >= 8) {
    std::uint32_t size = reader.U32();
    std::uint32_t type = reader.U32();
    if (size < 8 || size - 8 > reader.Remaining()) break;
    auto data = reader.Bytes(size - 8);
    out.items_.push_back({type, std::vector<std::uint8_t>(data.begin(), data.end())});
  }
  return out;
}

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

bool ParseTextEntries(std::span<const std::uint8_t> item, std::vector<TextEntry>& out) {
  out.clear();
  ByteReader reader(item);
  while (reader.Remaining() >= 4) {
    std::uint16_t size = reader.U16();
    std::int16_t region = reader.S16();
    auto text = reader.Bytes(size);
    if (!reader.Ok()) return false;
    out.push_back({region, text});
  }
  return reader.Remaining() == 0 && !out.empty();
}

Result UserData::GetText(std::uint32_t type, std::int32_t index, std::int16_t region, std::string& out) const {
  out.clear();
  const Item* item = Find(type, index);
  if (!item) return err::kUserDataItemNotFound;
  std::vector<TextEntry> entries;
  if (!ParseTextEntries(item->data, entries)) return err::kUserDataItemNotFound;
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
  std::vector<std::uint8_t> entry(4 + text.size());
  PutU16(entry.data(), static_cast<std::uint16_t>(text.size()));
  PutU16(entry.data() + 2, static_cast<std::uint16_t>(region));
  std::copy(text.begin(), text.end(), entry.begin() + 4);
  if (index == Count(type) + 1) {
    items_.push_back({type, std::move(entry)});
    return err::kNone;
  }
  Item* item = const_cast<Item*>(Find(type, index));
  std::vector<TextEntry> entries;
  std::vector<std::uint8_t> rebuilt;
  if (ParseTextEntries(item->data, entries)) {
    for (const auto& old : entries) {
      if (old.region == region) continue;
      std::uint8_t head[4];
      PutU16(head, static_cast<std::uint16_t>(old.text.size()));
      PutU16(head + 2, static_cast<std::uint16_t>(old.region));
      rebuilt.insert(rebuilt.end(), head, head + 4);
      rebuilt.insert(rebuilt.end(), old.text.begin(), old.text.end());
    }
  }
  rebuilt.insert(rebuilt.end(), entry.begin(), entry.end());
  item->data = std::move(rebuilt);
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
  std::vector<std::uint8_t> out;
  for (const auto& item : items_) {
    std::uint8_t head[8];
    PutU32(head, static_cast<std::uint32_t>(item.data.size() + 8));
    PutU32(head + 4, item.type);
    out.insert(out.end(), head, head + 8);
    out.insert(out.end(), item.data.begin(), item.data.end());
  }
  return out;
}

}  // namespace media
