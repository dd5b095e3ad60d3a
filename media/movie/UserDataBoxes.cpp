#include "media/movie/UserDataBoxes.h"

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/write/BoxBuilder.h"

#include <algorithm>
#include <iterator>

#include <string>

namespace media {

namespace {
constexpr std::size_t kItemHeaderSize = 8;
}  // namespace

UserData ReadUserDataBox(std::span<const std::uint8_t> payload) {
  UserData out;
  ByteReader reader(payload);
  while (reader.Remaining() >= kItemHeaderSize) {
    const std::uint32_t size = reader.U32();
    const std::uint32_t type = reader.U32();
    if (size < kItemHeaderSize || size - kItemHeaderSize > reader.Remaining()) break;
    const auto data = reader.Bytes(size - kItemHeaderSize);
    out.Add(type, std::vector<std::uint8_t>(data.begin(), data.end()));
  }
  out.ForgetChanges();  // as read: nothing changed yet
  return out;
}

bool ReadTextItem(std::span<const std::uint8_t> item, std::vector<TextEntry>& out) {
  out.clear();
  ByteReader reader(item);
  while (reader.Remaining() >= kTextEntryHeadSize) {
    const std::uint16_t size = reader.U16();
    const std::int16_t region = reader.S16();
    const auto text = reader.Bytes(size);
    if (!reader.Ok()) return false;
    out.push_back({region, text});
  }
  return reader.Remaining() == 0 && !out.empty();
}

bool ReadItemDataBox(std::span<const std::uint8_t> payload, ItemData& out) {
  ByteReader r(payload);
  const std::uint32_t kind = r.U32() & 0x00FFFFFF;
  const std::uint32_t locale = r.U32();
  if (!r.Ok()) return false;
  out.kind = kind;
  out.locale = locale;
  out.value = r.Rest();
  return true;
}

std::size_t MetaChildrenStart(std::span<const std::uint8_t> payload) {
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
    if (!r.Ok() || size < kKeyHeadSize) break;
    const auto name = r.Bytes(size - kKeyHeadSize);
    if (!r.Ok()) break;
    out.push_back({nameSpace, name});
  }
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
  if (!keyed) out.itemLists.push_back(place);
  BoxIterator items(ilst.payload, ilst.offset + ilst.headerSize);
  Box item;
  while (items.Next(item)) {
    MetadataItem entry;
    entry.place = place;
    entry.type = item.type;
    if (keyed) {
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
    for (auto& one : values) out.items.push_back(std::move(one));
  }
  if (items.Error() != err::kNone) {
    out.refused.push_back({place, "the item list ends in an item cut short"});
  }
  return keyed;
}

namespace {

bool InItemList(const MetadataCatalog& catalog, std::uint32_t type) {
  return std::any_of(catalog.items.begin(), catalog.items.end(), [&](const MetadataItem& item) {
    return item.type == type &&
           (item.place == MetadataPlace::kUserDataItemList || item.place == MetadataPlace::kMovieItemList);
  });
}

bool InUserDataBox(const MetadataCatalog& catalog, std::uint32_t type) {
  return std::any_of(catalog.items.begin(), catalog.items.end(), [&](const MetadataItem& item) {
    return item.type == type && item.place == MetadataPlace::kUserData;
  });
}

// The '©' text tags item lists define (what AtomicParsley, libquicktime
// and iTunes read there); other '©' items, such as the timecode texts the
// plug-in writes, are 'udta' items only.
bool IsListTextTag(std::uint32_t type) {
  static constexpr std::uint32_t kTags[] = {
      0xA96E616D, 0xA9415254, 0xA9616C62, 0xA9636D74, 0xA9646179, 0xA967656E,  // nam ART alb cmt day gen
      0xA9746F6F, 0xA9777274, 0xA9677270, 0xA96C7972, 0xA9646573,              // too wrt grp lyr des
  };
  return std::find(std::begin(kTags), std::end(kTags), type) != std::end(kTags);
}

const ItemListChange* ChangeOf(const ItemListChanges& changes, std::uint32_t type) {
  for (const auto& change : changes) {
    if (change.type == type) return &change;
  }
  return nullptr;
}

// A box's bytes, header included.
std::span<const std::uint8_t> RawBox(const Box& box) {
  return std::span<const std::uint8_t>(box.payload.data() - box.headerSize, box.headerSize + box.payload.size());
}

// The 'data' box that holds `item` in an item list, whose old 'data' box
// (if any) was `old`.
void WriteChangedValue(BoxBuilder& b, const UserData::Item& item, const ItemData* old) {
  std::vector<TextEntry> entries;
  std::string text;
  const std::size_t data = b.Open(FourCC("data"));
  if (ReadTextItem(item.data, entries) && TextEntryText(entries.front(), text)) {
    b.U32(kItemDataUtf8);
    b.U32(old ? old->locale : 0);
    b.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } else {
    // Not a text item: its bytes are the value, as the reader hands an
    // item list's other values over.
    b.U32(old ? old->kind : 0);
    b.U32(old ? old->locale : 0);
    b.Bytes(item.data);
  }
  b.Close(data);
}

void WriteChangedItem(BoxBuilder& b, const Box& item, const UserData::Item& now) {
  const std::size_t box = b.Open(item.type);
  BoxIterator children(item.payload, item.offset + item.headerSize);
  Box child;
  bool written = false;
  while (children.Next(child)) {
    if (child.type != FourCC("data")) {
      b.Bytes(RawBox(child));
      continue;
    }
    if (written) continue;  // the other values (other locales) give way to the one written
    ItemData old;
    WriteChangedValue(b, now, ReadItemDataBox(child.payload, old) ? &old : nullptr);
    written = true;
  }
  if (!written) WriteChangedValue(b, now, nullptr);
  b.Close(box);
}

}  // namespace

void WriteNewItemList(BoxBuilder& b, const ItemListChanges& changes) {
  const std::size_t meta = b.OpenFull(FourCC("meta"), 0, 0);
  // The handler of an iTunes-style list: 'mdir', made by 'appl'.
  const std::size_t hdlr = b.OpenFull(FourCC("hdlr"), 0, 0);
  b.U32(0);
  b.U32(FourCC("mdir"));
  b.U32(FourCC("appl"));
  b.U32(0);
  b.U32(0);
  b.U8(0);
  b.Close(hdlr);
  const std::size_t list = b.Open(FourCC("ilst"));
  for (const auto& change : changes) {
    if (!change.create || !change.item) continue;
    const std::size_t added = b.Open(change.type);
    WriteChangedValue(b, *change.item, nullptr);
    b.Close(added);
  }
  b.Close(list);
  b.Close(meta);
}

ItemListChanges ItemListChangesOf(const UserData& userData, const MetadataCatalog& catalog, bool mpeg4) {
  ItemListChanges changes;
  // Where the file keeps its item list (the first one read). An MPEG-4
  // file without any metadata box gets one in 'udta', as its family's
  // writers make it.
  const bool anyMeta = !catalog.itemLists.empty() || InUserDataBox(catalog, FourCC("meta")) ||
                       std::any_of(catalog.items.begin(), catalog.items.end(),
                                   [](const MetadataItem& item) { return IsKeyedPlace(item.place); });
  const bool haveList = !catalog.itemLists.empty();
  const bool create = !haveList && mpeg4 && !anyMeta;
  const MetadataPlace listPlace = haveList ? catalog.itemLists.front() : MetadataPlace::kUserDataItemList;
  for (std::uint32_t type : userData.ChangedTypes()) {
    if (type == FourCC("----")) continue;
    if (!InItemList(catalog, type)) {
      // A new '©' text item of a file whose metadata is an item list joins
      // that list: its readers (libquicktime, AtomicParsley) look there
      // alone. Other new items are 'udta' items.
      const UserData::Item* first = nullptr;
      for (const auto& item : userData.Items()) {
        if (item.type == type) {
          first = &item;
          break;
        }
      }
      std::vector<TextEntry> entries;
      if ((haveList || create) && first && IsListTextTag(type) && !InUserDataBox(catalog, type) &&
          ReadTextItem(first->data, entries)) {
        changes.push_back({type, first, true, listPlace, create});
      }
      continue;
    }
    const UserData::Item* first = nullptr;
    bool asRead = false;
    for (const auto& item : userData.Items()) {
      if (item.type != type) continue;
      if (!first) first = &item;
      asRead = asRead || item.fromItemList;
    }
    // The list's own value is still there: only other items of the type
    // were added beside it, and those are 'udta' items.
    if (asRead) continue;
    changes.push_back({type, first, false, MetadataPlace::kUserData, false});
  }
  return changes;
}

bool WrittenIntoUserDataBox(const UserData::Item& item, const ItemListChanges& changes,
                            const MetadataCatalog& catalog) {
  if (item.fromItemList) return false;
  const ItemListChange* change = ChangeOf(changes, item.type);
  return !(change && change->item && !InUserDataBox(catalog, item.type));
}

bool RewriteMetaBox(std::span<const std::uint8_t> meta, MetadataPlace place, const ItemListChanges& changes,
                    std::vector<std::uint8_t>& out) {
  if (changes.empty()) return false;
  BoxIterator top(meta, 0);
  Box box;
  if (!top.Next(box) || box.type != FourCC("meta")) return false;
  const std::size_t skip = MetaChildrenStart(box.payload);
  const auto children = box.payload.subspan(skip);
  const std::uint64_t base = box.headerSize + skip;
  Box keys;
  if (FindChild(children, base, FourCC("keys"), keys)) return false;
  Box ilst;
  if (!FindChild(children, base, FourCC("ilst"), ilst)) return false;
  bool any = false;
  {
    BoxIterator items(ilst.payload, ilst.offset + ilst.headerSize);
    Box item;
    while (items.Next(item)) any = any || ChangeOf(changes, item.type) != nullptr;
  }
  for (const auto& change : changes) any = any || (change.append && change.place == place);
  if (!any) return false;

  BoxBuilder b;
  const std::size_t metaAt = b.Open(FourCC("meta"));
  b.Bytes(box.payload.first(skip));  // a full box's version and flags
  BoxIterator walk(children, base);
  Box child;
  std::size_t childrenDone = 0;
  while (walk.Next(child)) {
    if (child.type != FourCC("ilst") || child.offset != ilst.offset) {
      b.Bytes(RawBox(child));
      childrenDone = walk.Position();
      continue;
    }
    const std::size_t list = b.Open(FourCC("ilst"));
    BoxIterator items(ilst.payload, ilst.offset + ilst.headerSize);
    Box item;
    std::size_t done = 0;
    while (items.Next(item)) {
      const ItemListChange* change = ChangeOf(changes, item.type);
      if (!change || change->append) {
        b.Bytes(RawBox(item));
      } else if (change->item) {
        WriteChangedItem(b, item, *change->item);
      }
      done = items.Position();
    }
    for (const auto& change : changes) {
      if (!change.append || change.place != place || !change.item) continue;
      const std::size_t added = b.Open(change.type);
      WriteChangedValue(b, *change.item, nullptr);
      b.Close(added);
    }
    // Whatever the list holds past its last whole item (a terminator, or
    // the rest of a damaged list) stays too.
    b.Bytes(ilst.payload.subspan(done));
    b.Close(list);
    childrenDone = walk.Position();
  }
  b.Bytes(children.subspan(childrenDone));
  b.Close(metaAt);
  out = std::move(b.Data());
  return true;
}

}  // namespace media
