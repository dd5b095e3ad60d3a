#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "media/movie/UserData.h"

namespace media {

// User data ('udta', in the movie box or in a track) is a list of items,
// each a box whose type names it; text items hold entries of (text size 16,
// language or region code 16, text bytes) with no terminating zero. Files
// of the MPEG-4 family keep metadata in 'meta'/'ilst' instead: each item of
// the list a box holding a 'data' box of (kind 32, locale 32, value). This
// is the one place those layouts are spelled out, for the reader, the
// movie-box writer and the user-data editing.
//
// QuickTime's own metadata ('meta' with an 'mdta' handler, what phones and
// cameras write) names its items by key: a 'keys' box lists the keys, each
// (size 32, namespace 32, name bytes), after a full-box opening and a
// count, and each item of the 'ilst' beside it takes as its type the
// 1-based number of its key.

// The text size and the region code of a text entry.
constexpr std::size_t kTextEntryHeadSize = 2 + 2;
// A 'data' box's kind and locale, before its value.
constexpr std::size_t kItemDataHeadSize = 4 + 4;
// The kind of a 'data' value that is UTF-8 text.
constexpr std::uint32_t kItemDataUtf8 = 1;

// Reads the items of a 'udta' payload. A trailing 32-bit zero (which some
// writers append) and a cut last item end the list without error.
UserData ReadUserDataBox(std::span<const std::uint8_t> payload);

// Writes the items, each with its box header, into any builder with U32 and
// Bytes: a 'udta' payload, or the user data a timecode description carries.
template <typename Builder>
void WriteUserDataItems(Builder& b, const UserData& userData) {
  for (const auto& item : userData.Items()) {
    b.U32(static_cast<std::uint32_t>(item.data.size() + 8));
    b.U32(item.type);
    b.Bytes(item.data);
  }
}

// Writes a whole 'udta' box into any builder with Open and Close too.
template <typename Builder>
void WriteUserDataBox(Builder& b, const UserData& userData) {
  const std::size_t udta = b.Open(FourCC("udta"));
  WriteUserDataItems(b, userData);
  b.Close(udta);
}

// The entries of a text item; false when the item is not wholly a list of
// entries (bytes left after the last one, an entry running past the item,
// or no entry at all). The entries' texts point into `item`.
bool ReadTextItem(std::span<const std::uint8_t> item, std::vector<TextEntry>& out);

// Appends one text entry (at most 0xFFFF bytes of text) into any builder
// with U16 and Bytes.
template <typename Builder>
void WriteTextEntry(Builder& b, std::int16_t region, std::span<const std::uint8_t> text) {
  b.U16(static_cast<std::uint16_t>(text.size()));
  b.U16(static_cast<std::uint16_t>(region));
  b.Bytes(text);
}

// The payload of an 'ilst' item's 'data' box: its kind (the low 24 bits of
// the first word) and its value, pointing into the payload.
struct ItemData {
  std::uint32_t kind = 0;
  std::uint32_t locale = 0;  // country 16, language 16; 0 for any
  std::span<const std::uint8_t> value;
};
// False when the payload is cut before the value.
bool ReadItemDataBox(std::span<const std::uint8_t> payload, ItemData& out);

template <typename Builder>
void WriteItemDataBox(Builder& b, std::uint32_t kind, std::span<const std::uint8_t> value) {
  const std::size_t data = b.Open(FourCC("data"));
  b.U32(kind & 0xFFFFFF);
  b.U32(0);  // locale: any
  b.Bytes(value);
  b.Close(data);
}

// Where the children of a 'meta' payload start: MPEG-4 writes 'meta' as a
// full box, QuickTime without version and flags. A zero first word is a
// full box's version and flags, as no child box is zero bytes long.
std::size_t MetaChildrenStart(std::span<const std::uint8_t> payload);

// One key of a 'keys' box; the name points into the payload.
struct MetadataKey {
  std::uint32_t nameSpace = 0;
  std::span<const std::uint8_t> name;
};
// The size and namespace of a key, before its name.
constexpr std::size_t kKeyHeadSize = 4 + 4;

// Reads a 'keys' payload. False, with `out` empty, when the box is not
// wholly its count of keys: a count more keys than its bytes can hold, a
// key smaller than its head or running past the box, or bytes left over.
bool ReadKeysBox(std::span<const std::uint8_t> payload, std::vector<MetadataKey>& out);

template <typename Builder>
void WriteKeysBox(Builder& b, const std::vector<std::pair<std::uint32_t, std::string>>& keys) {
  const std::size_t box = b.OpenFull(FourCC("keys"), 0, 0);
  b.U32(static_cast<std::uint32_t>(keys.size()));
  for (const auto& [nameSpace, name] : keys) {
    b.U32(static_cast<std::uint32_t>(kKeyHeadSize + name.size()));
    b.U32(nameSpace);
    b.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  }
  b.Close(box);
}

// Reads the items of a 'meta' payload (its item list, keyed by its 'keys'
// when it has one) into the catalog, in the places of a 'meta' inside
// 'udta' or in the movie box. What is refused is noted there and passed
// over: a 'keys' box that does not hold its count refuses the whole keyed
// list (its item types mean nothing without it); an item whose key number
// is past the keys, or whose 'data' box is cut, refuses that item alone.
// Returns whether the list was keyed.
bool ReadMetaItems(std::span<const std::uint8_t> payload, std::uint64_t payloadOffset, bool inUserData,
                   MetadataCatalog& out);

}  // namespace media