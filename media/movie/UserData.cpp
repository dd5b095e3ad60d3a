/*
 * Holds a list of typed user-data items that can be searched and edited, and turns a metadata
 * catalog into lines people can read. Text items stay as raw bytes in the list and are split by
 * ReadTextItem when they are asked for or edited; edits note the item's type in changed_. For a
 * listing, ListMetadata sends a value with a 'data' box to ValueLine and a 'udta' text entry to
 * EntryLine. Both work out the language, pick a decoder and fall back to the stored bytes through
 * TextOrBytes when decoding fails.
 */
#include "media/movie/UserData.h"

#include <algorithm>
#include <iterator>

#include "media/movie/MovieErrors.h"
#include "media/movie/UserDataBoxes.h"
#include "media/write/BoxBuilder.h"
#include "platform/quillon/Utf.h"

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

// Walks the items and counts a type only when it is first met: for types A, B, A, C, index 3 gives
// C. An index below 1 matches nothing, since the count is at least 1 when compared.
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

// The pointer leads into items_, so adding or removing items can make it invalid.
const UserData::Item* UserData::Find(std::uint32_t type, std::int32_t index) const {
  if (index < 1) return nullptr;
  std::int32_t seen = 0;
  for (const auto& item : items_) {
    if (item.type == type && ++seen == index) return &item;
  }
  return nullptr;
}

Result UserData::GetText(std::uint32_t type, std::int32_t index, std::int16_t region, std::string& out) const {
  // Cleared first, so a failed lookup leaves an empty string rather than the caller's old text.
  out.clear();
  const Item* item = Find(type, index);
  if (!item) return err::kUserDataItemNotFound;
  std::vector<TextEntry> entries;
  if (!ReadTextItem(item->data, entries)) return err::kUserDataItemNotFound;
  // All entries are tried for the exact region before the English fallback, so a true region 0
  // entry wins even when an 'eng' entry stands ahead of it. The bytes are copied as stored, with
  // no conversion.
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
    // Five bits a letter, counted from 'a' = 1: e, n, g are 5, 14, 7, and (5 << 10) | (14 << 5) |
    // 7 = 0x15C7.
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
  items_.push_back({type, std::move(data), false});
  NoteChange(type);
}

// Unlike Add, this does not note a change, so filling the list from an item list does not by
// itself make Changed report the type.
void UserData::AddFromItemList(std::uint32_t type, std::vector<std::uint8_t> data) {
  items_.push_back({type, std::move(data), true});
}

bool UserData::Changed(std::uint32_t type) const {
  return std::find(changed_.begin(), changed_.end(), type) != changed_.end();
}

// Keeps each type once, however often its items are edited.
void UserData::NoteChange(std::uint32_t type) {
  if (!Changed(type)) changed_.push_back(type);
}

Result UserData::AddText(std::uint32_t type, std::int32_t index, std::int16_t region,
                         std::span<const std::uint8_t> text) {
  // The entry's size field has 16 bits, hence the limit on the text. With two items of the type,
  // indexes 1 to 3 pass, and 3 appends a new item. Nothing is modified before this check.
  if (index < 1 || index > Count(type) + 1 || text.size() > 0xFFFF) return err::kParam;
  if (index == Count(type) + 1) {
    BoxBuilder entry;
    WriteTextEntry(entry, region, text);
    items_.push_back({type, std::move(entry.Data()), false});
    NoteChange(type);
    return err::kNone;
  }
  // Cannot be null here: the index is at least 1 and, with the append case gone, at most the
  // count.
  Item* item = const_cast<Item*>(Find(type, index));
  std::vector<TextEntry> entries;
  BoxBuilder rebuilt;
  // The entries view the bytes of item->data, so that vector must stay as it is until they have
  // been written to `rebuilt`. An item that does not parse as text loses its old bytes and ends up
  // with the new entry alone.
  if (ReadTextItem(item->data, entries)) {
    for (const auto& old : entries) {
      if (old.region != region) WriteTextEntry(rebuilt, old.region, old.text);
    }
  }
  // The new entry goes last, even when it replaces one that stood earlier in the item.
  WriteTextEntry(rebuilt, region, text);
  item->data = std::move(rebuilt.Data());
  // Edited, it is no longer the item list's value as read.
  item->fromItemList = false;
  NoteChange(type);
  return err::kNone;
}

// Later items of the same type move down by one index, so a caller removing several should work
// from the highest index or keep asking for the same one. An index below 1 is reported as not
// found.
Result UserData::Remove(std::uint32_t type, std::int32_t index) {
  std::int32_t seen = 0;
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->type == type && ++seen == index) {
      items_.erase(it);
      NoteChange(type);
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

namespace media {

const char* MetadataPlaceName(MetadataPlace place) {
  switch (place) {
    case MetadataPlace::kUserData:
      return "udta";
    case MetadataPlace::kUserDataItemList:
      return "udta/meta/ilst";
    case MetadataPlace::kMovieItemList:
      return "moov/meta/ilst";
    case MetadataPlace::kUserDataKeys:
      return "udta/meta/keys";
    case MetadataPlace::kMovieKeys:
      return "moov/meta/keys";
  }
  // Reached only by a value outside the enumerators; a place added to the enum needs its own case
  // above.
  return "?";
}

namespace {

constexpr std::uint32_t kMdtaNamespace = FourCC("mdta");

// Apple's keys for what its classic user-data items hold.
struct ClassicKey {
  const char* key;
  std::uint32_t type;
};
// Two keys, displayname and title, share one type. A search by that type therefore takes whichever
// item comes first in the catalog, not the order of this table.
constexpr ClassicKey kClassicKeys[] = {
    {"com.apple.quicktime.make", 0xA96D616B},         // '©mak'
    {"com.apple.quicktime.model", 0xA96D6F64},        // '©mod'
    {"com.apple.quicktime.software", 0xA9737772},     // '©swr'
    {"com.apple.quicktime.creationdate", 0xA9646179}, // '©day'
    {"com.apple.quicktime.location.ISO6709", 0xA978797A},  // '©xyz'
    {"com.apple.quicktime.displayname", 0xA96E616D},  // '©nam'
    {"com.apple.quicktime.title", 0xA96E616D},        // '©nam'
    {"com.apple.quicktime.artist", 0xA9415254},       // '©ART'
    {"com.apple.quicktime.author", 0xA9617574},       // '©aut'
    {"com.apple.quicktime.comment", 0xA9636D74},      // '©cmt'
    {"com.apple.quicktime.description", 0xA9646573},  // '©des'
    {"com.apple.quicktime.copyright", 0xA9637079},    // '©cpy'
    {"com.apple.quicktime.album", 0xA9616C62},        // '©alb'
    {"com.apple.quicktime.director", 0xA9646972},     // '©dir'
    {"com.apple.quicktime.producer", 0xA9707264},     // '©prd'
    {"com.apple.quicktime.genre", 0xA967656E},        // '©gen'
    {"com.apple.quicktime.information", 0xA9696E66},  // '©inf'
    {"com.apple.quicktime.keywords", 0xA96B6579},     // '©key'
};

}  // namespace

std::uint32_t ClassicTypeOfKey(std::string_view key) {
  for (const auto& known : kClassicKeys) {
    // The whole key must match, letter case included.
    if (key == known.key) return known.type;
  }
  return 0;
}

const MetadataItem* MetadataCatalog::FindKeyed(std::uint32_t type) const {
  // ClassicTypeOfKey gives 0 for a key it does not know, so without this test type 0 would match
  // the first 'mdta' item with an unknown key.
  if (type == 0) return nullptr;
  // The movie's own 'meta' is where QuickTime writes keyed metadata; one in
  // 'udta' is asked only when the movie's holds no such item.
  for (MetadataPlace place : {MetadataPlace::kMovieKeys, MetadataPlace::kUserDataKeys}) {
    for (const auto& item : items) {
      if (item.place != place) continue;
      // A key number has meaning only within its own 'keys' list: number 3 may name one key in the
      // movie's 'meta' and another in 'udta'. A classic type is compared through the key's name
      // instead, and only in the 'mdta' namespace.
      if (IsKeyNumber(type) ? item.type == type
                            : item.keyNamespace == kMdtaNamespace && ClassicTypeOfKey(item.key) == type) {
        return &item;
      }
    }
  }
  return nullptr;
}

namespace {

// Mac OS Roman, bytes 0x80 to 0xFF, as Unicode code points.
constexpr std::uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

std::string FromMacRoman(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Bytes below 0x80 are ASCII and keep their value; the rest index the table, so 0x8E takes entry
  // 14, U+00E9.
  for (std::uint8_t b : bytes) quillon::utility::AppendUtf8(out, b < 0x80 ? b : kMacRoman[b - 0x80]);
  return out;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    std::size_t extra = 0;
    std::uint32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      c = b & 0x07;
    } else {
      // A continuation byte with no lead before it, or a byte from 0xF8 up, cannot start a
      // character.
      return false;
    }
    // The character needs extra + 1 bytes, so having only `extra` left means it is cut. This keeps
    // the loop below inside the span.
    if (bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the number of continuation bytes and catches overlong forms: C0 80
    // decodes to 0, below 0x80, and is refused, while E2 82 AC gives 0x20AC, above 0x800, and
    // passes.
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Big-endian UTF-16 (a byte-order mark first may say little-endian);
// false when it is cut or a surrogate is unpaired.
bool FromUtf16(std::span<const std::uint8_t> bytes, std::string& out) {
  // On failure `out` may keep the characters decoded so far; the callers here drop them through
  // TextOrBytes.
  out.clear();
  if (bytes.size() % 2 != 0) return false;
  bool little = false;
  std::size_t i = 0;
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    little = bytes[0] == 0xFF;
    // The mark only sets the byte order and is not part of the text.
    i = 2;
  }
  auto unit = [&](std::size_t at) {
    return little ? static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8))
                  : static_cast<std::uint32_t>((bytes[at] << 8) | bytes[at + 1]);
  };
  for (; i < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    // A low surrogate met here has no high one before it, because a valid pair is consumed whole
    // below.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
      // skips the low half, on top of the loop's own.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    quillon::utility::AppendUtf8(out, c);
  }
  return true;
}

// The Macintosh language codes of the Roman script, the ones whose text is
// Mac OS Roman, with their ISO 639-2 codes; the others need a script's own
// table and are shown as bytes.
const char* MacRomanLanguage(std::uint16_t code) {
  static const char* const kRoman[] = {"eng", "fra", "deu", "ita", "nld", "swe", "spa", "dan", "por", "nor"};
  // The code is the index in the table, 0 for "eng" to 9 for "nor", so the order must not change.
  if (code < std::size(kRoman)) return kRoman[code];
  switch (code) {
    case 13:
      return "fin";
    case 15:
      return "isl";
    case 16:
      return "mlt";
    case 17:
      return "tur";
    case 18:
      return "hrv";
    default:
      return nullptr;
  }
}

// An ISO 639-2 code packed into 15 bits, five bits a letter less 0x60.
bool UnpackLanguage(std::uint16_t packed, std::string& out) {
  // 0x15C7 splits into 5, 14 and 7, "eng". A group of 0 or above 26 is no letter and fails,
  // possibly with earlier letters left in `out`, so callers put "und" in its place.
  out.clear();
  for (int shift = 10; shift >= 0; shift -= 5) {
    const int letter = (packed >> shift) & 0x1F;
    if (letter < 1 || letter > 26) return false;
    out.push_back(static_cast<char>(0x60 + letter));
  }
  return true;
}

// Makes the line a raw-bytes one, wiping text and encoding that a failed decode may have left. The
// language stays as set.
void TextOrBytes(MetadataLine& line, std::span<const std::uint8_t> bytes) {
  line.isText = false;
  line.text.clear();
  line.encoding.clear();
  line.bytes.assign(bytes.begin(), bytes.end());
}

// A 'udta' text entry: its region below 0x400 (or 0x7FFF, unspecified) is a
// Macintosh language, whose text is in that language's script; above, a
// packed ISO language, whose text is UTF-8 (UTF-16 with a byte-order mark).
MetadataLine EntryLine(const MetadataItem& item, const TextEntry& entry) {
  MetadataLine line;
  line.item = &item;
  // Taken as unsigned so that a negative region does not fall below 0x400. A packed code cannot
  // fall there either, as its first letter is at least 1 << 10.
  const auto code = static_cast<std::uint16_t>(entry.region);
  if (code < 0x400 || code == 0x7FFF) {
    const char* language = code == 0x7FFF ? "und" : MacRomanLanguage(code);
    // Code 11, for example, has no name here and is shown as "mac:11" with its bytes.
    line.language = language ? language : "mac:" + std::to_string(code);
    if (!language) {
      TextOrBytes(line, entry.text);
      return line;
    }
    line.isText = true;
    line.encoding = "Mac Roman";
    line.text = FromMacRoman(entry.text);
    return line;
  }
  if (!UnpackLanguage(code, line.language)) line.language = "und";
  const auto& t = entry.text;
  if (t.size() >= 2 && ((t[0] == 0xFE && t[1] == 0xFF) || (t[0] == 0xFF && t[1] == 0xFE))) {
    // `text` holds the result only when this succeeds; otherwise the line is reset to bytes at the
    // end.
    line.isText = FromUtf16(t, line.text);
    line.encoding = "UTF-16";
  } else {
    line.isText = IsUtf8(t);
    line.encoding = "UTF-8";
    if (line.isText) line.text.assign(t.begin(), t.end());
  }
  if (!line.isText) TextOrBytes(line, t);
  return line;
}

// The kinds of a 'data' value that are text.
constexpr std::uint32_t kKindUtf8 = 1, kKindUtf16 = 2, kKindUtf8Sort = 4, kKindUtf16Sort = 5;

MetadataLine ValueLine(const MetadataItem& item) {
  MetadataLine line;
  line.item = &item;
  // The low half of the locale is the language; the country in the high half is not shown. The
  // 0x7FFF code needs no case of its own, since it fails to unpack and becomes "und".
  const auto language = static_cast<std::uint16_t>(item.locale & 0xFFFF);
  if (language == 0) {
    line.language = "und";  // the value is for any language
  } else if (language < 0x400) {
    const char* mac = MacRomanLanguage(language);
    line.language = mac ? mac : "mac:" + std::to_string(language);
  } else if (!UnpackLanguage(language, line.language)) {
    line.language = "und";
  }
  // The kind alone chooses the decoder here, whatever the language. Other kinds leave isText false
  // and are listed as bytes.
  if (item.kind == kKindUtf8 || item.kind == kKindUtf8Sort) {
    line.encoding = "UTF-8";
    line.isText = IsUtf8(item.value);
    if (line.isText) line.text.assign(item.value.begin(), item.value.end());
  } else if (item.kind == kKindUtf16 || item.kind == kKindUtf16Sort) {
    line.encoding = "UTF-16";
    line.isText = FromUtf16(item.value, line.text);
  }
  if (!line.isText) TextOrBytes(line, item.value);
  return line;
}

}  // namespace

MetadataLine DescribeTextEntry(const TextEntry& entry) {
  // EntryLine needs an item to point at, so an empty one is lent to it and the pointer is cleared
  // before the line goes out.
  static const MetadataItem kNone;
  MetadataLine line = EntryLine(kNone, entry);
  line.item = nullptr;
  return line;
}

// `utf8` is left untouched when the entry does not decode as text.
bool TextEntryText(const TextEntry& entry, std::string& utf8) {
  MetadataLine line = DescribeTextEntry(entry);
  if (!line.isText) return false;
  utf8 = std::move(line.text);
  return true;
}

// The reverse of UnpackLanguage, for lower-case letters only: "eng" gives 0x15C7. Three letters
// fill 15 bits, so the signed result is never negative. `packed` is written only on success.
bool PackLanguage(std::string_view code, std::int16_t& packed) {
  if (code.size() != 3) return false;
  std::uint16_t value = 0;
  for (char c : code) {
    if (c < 'a' || c > 'z') return false;
    value = static_cast<std::uint16_t>((value << 5) | (c - 0x60));
  }
  packed = static_cast<std::int16_t>(value);
  return true;
}

// The lines point at the catalog's items, so the catalog must outlive them and its item vector
// must not change meanwhile.
std::vector<MetadataLine> ListMetadata(const MetadataCatalog& catalog) {
  std::vector<MetadataLine> lines;
  for (const auto& item : catalog.items) {
    // Tested first because a keyed item's type is a number; the type tests below are meant for
    // 'udta' codes.
    if (item.hasData) {
      lines.push_back(ValueLine(item));
      continue;
    }
    // A 'meta' in 'udta' is not an item of its own: its items are listed
    // in their places.
    if (item.type == FourCC("meta")) continue;
    std::vector<TextEntry> entries;
    const bool textType = (item.type >> 24) == 0xA9 || item.type == FourCC("name");
    // One text item can give several lines, one per entry. An item that does not parse to its last
    // byte falls through and is listed once, as bytes.
    if (textType && ReadTextItem(item.value, entries)) {
      for (const auto& entry : entries) lines.push_back(EntryLine(item, entry));
      continue;
    }
    MetadataLine line;
    line.item = &item;
    TextOrBytes(line, item.value);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace media
