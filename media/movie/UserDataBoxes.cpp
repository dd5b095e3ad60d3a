/*
 * Reads the bytes of user-data and metadata boxes into item lists, text entries and catalog items,
 * checking sizes against the bytes at hand. ReadMetaItems does the largest part: it finds where
 * the children start, reads the 'keys' box if there is one, and only then walks 'ilst', whose item
 * types may be numbers into those keys. What it cannot accept is recorded as a refusal beside the
 * items it keeps. Text entries view the input bytes, which must outlive them, while list and
 * catalog items own copies.
 */
#include "media/movie/UserDataBoxes.h"

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"

#include <string>

namespace media {

namespace {
constexpr std::size_t kItemHeaderSize = 8;
}  // namespace

UserData ReadUserDataBox(std::span<const std::uint8_t> payload) {
  UserData out;
  ByteReader reader(payload);
  // Fewer than eight bytes cannot hold a header, so a short tail such as a closing 32-bit zero is
  // passed over.
  while (reader.Remaining() >= kItemHeaderSize) {
    const std::uint32_t size = reader.U32();
    const std::uint32_t type = reader.U32();
    // The size counts the header, so 20 means 12 bytes of data. Testing for less than 8 first
    // keeps the subtraction from wrapping. A bad size ends the walk, and the items before it are
    // kept.
    if (size < kItemHeaderSize || size - kItemHeaderSize > reader.Remaining()) break;
    const auto data = reader.Bytes(size - kItemHeaderSize);
    out.Add(type, std::vector<std::uint8_t>(data.begin(), data.end()));
  }
  return out;
}

bool ReadTextItem(std::span<const std::uint8_t> item, std::vector<TextEntry>& out) {
  out.clear();
  ByteReader reader(item);
  while (reader.Remaining() >= kTextEntryHeadSize) {
    const std::uint16_t size = reader.U16();
    const std::int16_t region = reader.S16();
    const auto text = reader.Bytes(size);
    // Entries read before the cut one remain in `out`, so callers must go by the result.
    if (!reader.Ok()) return false;
    out.push_back({region, text});
  }
  // The bytes 00 03 00 00 61 62 63 give one entry, region 0 and "abc". Stray bytes after the last
  // entry, or no entry at all, mean the item is not text.
  return reader.Remaining() == 0 && !out.empty();
}

bool ReadItemDataBox(std::span<const std::uint8_t> payload, ItemData& out) {
  ByteReader r(payload);
  // Only the low 24 bits are the kind; the top byte is dropped.
  const std::uint32_t kind = r.U32() & 0x00FFFFFF;
  const std::uint32_t locale = r.U32();
  if (!r.Ok()) return false;
  out.kind = kind;
  out.locale = locale;
  out.value = r.Rest();
  return true;
}

std::size_t MetaChildrenStart(std::span<const std::uint8_t> payload) {
  // A first word of zero is taken as version and flags, with the children after it. A word that is
  // not zero is the size of the first child, which then starts at 0.
  return payload.size() >= kFullBoxHeaderSize && GetU32(payload.data()) == 0 ? kFullBoxHeaderSize : 0;
}

bool ReadKeysBox(std::span<const std::uint8_t> payload, std::vector<MetadataKey>& out) {
  out.clear();
  ByteReader r(payload);
  r.Skip(kFullBoxHeaderSize);
  const std::uint32_t count = r.U32();
  // Every key is at least its head: a count past that cannot be true, and
  // is refused before anything is reserved for it.
  if (!r.Ok() || count > r.Remaining() / kKeyHeadSize) return false;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t size = r.U32();
    const std::uint32_t nameSpace = r.U32();
    // The size includes the key's own head, so a smaller one would wrap the subtraction below.
    if (!r.Ok() || size < kKeyHeadSize) break;
    const auto name = r.Bytes(size - kKeyHeadSize);
    if (!r.Ok()) break;
    out.push_back({nameSpace, name});
  }
  // All or nothing: items name keys by position, so a partial list could not be relied on to match
  // them.
  if (out.size() != count || r.Remaining() != 0) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

// An item in a note: by its key's number in a keyed list, else its code.
std::string ItemName(std::uint32_t type, bool keyed) {
  if (keyed) return "key " + std::to_string(type);
  std::string name = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<unsigned char>(type >> shift);
    // Bytes outside printable ASCII become '?', so a type starting with 0xA9 such as '©nam' reads
    // '?nam'.
    name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return name + "'";
}

// The name of a freeform ('----') item: the text of its 'name' box, after
// that box's version and flags.
std::string FreeformName(const Box& item) {
  Box name;
  if (!FindChild(item.payload, item.offset + item.headerSize, FourCC("name"), name) ||
      name.payload.size() < kFullBoxHeaderSize) {
    return {};
  }
  return std::string(name.payload.begin() + kFullBoxHeaderSize, name.payload.end());
}

}  // namespace

// The result tells whether the box has a 'keys' child, not whether reading went well: a refused
// 'keys' box still returns true. Problems are told through out.refused.
bool ReadMetaItems(std::span<const std::uint8_t> payload, std::uint64_t payloadOffset, bool inUserData,
                   MetadataCatalog& out) {
  const std::size_t skip = MetaChildrenStart(payload);
  const auto children = payload.subspan(skip);
  const std::uint64_t base = payloadOffset + skip;
  Box keysBox;
  const bool keyed = FindChild(children, base, FourCC("keys"), keysBox);
  const MetadataPlace place = keyed ? (inUserData ? MetadataPlace::kUserDataKeys : MetadataPlace::kMovieKeys)
                                    : (inUserData ? MetadataPlace::kUserDataItemList : MetadataPlace::kMovieItemList);
  std::vector<MetadataKey> keys;
  if (keyed && !ReadKeysBox(keysBox.payload, keys)) {
    out.refused.push_back({place, "the 'keys' box does not hold the keys it counts; its items are not read"});
    return true;
  }
  Box ilst;
  if (!FindChild(children, base, FourCC("ilst"), ilst)) return keyed;
  BoxIterator items(ilst.payload, ilst.offset + ilst.headerSize);
  Box item;
  while (items.Next(item)) {
    MetadataItem entry;
    entry.place = place;
    entry.type = item.type;
    if (keyed) {
      // Key numbers start at 1: with three keys, types 1 to 3 are accepted while 0 and 4 are
      // refused, and the walk goes on with the next item.
      if (item.type == 0 || item.type > keys.size()) {
        out.refused.push_back({place, "item " + ItemName(item.type, keyed) + " names a key past the " +
                                          std::to_string(keys.size()) + " keys"});
        continue;
      }
      const MetadataKey& key = keys[item.type - 1];
      entry.keyNamespace = key.nameSpace;
      entry.key.assign(key.name.begin(), key.name.end());
    } else if (item.type == FourCC("----")) {
      entry.key = FreeformName(item);
    }
    // An item holds a 'data' box for each of its values (one per locale);
    // beside them may stand others ('itif', 'name', 'mean') that are not
    // values. A value cut short refuses the whole item.
    std::vector<MetadataItem> values;
    bool cut = false;
    BoxIterator walk(item.payload, item.offset + item.headerSize);
    Box data;
    while (walk.Next(data)) {
      if (data.type != FourCC("data")) continue;
      ItemData value;
      if (!ReadItemDataBox(data.payload, value)) {
        cut = true;
        break;
      }
      // Each value becomes a catalog item of its own, sharing the place, type and key set in
      // `entry`.
      MetadataItem one = entry;
      one.hasData = true;
      one.kind = value.kind;
      one.locale = value.locale;
      one.value.assign(value.value.begin(), value.value.end());
      values.push_back(std::move(one));
    }
    if (cut || walk.Error() != err::kNone) {
      out.refused.push_back({place, "the value of item " + ItemName(item.type, keyed) + " is cut short"});
      continue;
    }
    // Values wait in their own list until the whole item has been walked, so a cut item leaves
    // none behind. An item without a 'data' box adds nothing and is not refused.
    for (auto& one : values) out.items.push_back(std::move(one));
  }
  // Items read before the cut stay in the catalog.
  if (items.Error() != err::kNone) {
    out.refused.push_back({place, "the item list ends in an item cut short"});
  }
  return keyed;
}

}  // namespace media
