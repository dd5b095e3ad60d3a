#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"
#include "media/movie/Movie.h"
#include "media/movie/MovieSource.h"
#include "media/movie/UserData.h"
#include "media/movie/UserDataBoxes.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "plugin/hostsdk/UserDataRecord.h"

namespace reelwick::tool {
namespace {

namespace sel = reelwick::sel;

// The item as hex, sixteen bytes a line, with its printable text beside.
void PrintItem(const std::vector<std::uint8_t>& item) {
  for (std::size_t line = 0; line < item.size(); line += 16) {
    std::ostringstream hex, text;
    for (std::size_t i = line; i < line + 16; ++i) {
      if (i < item.size()) {
        hex << std::hex << std::setw(2) << std::setfill('0') << int{item[i]} << ' ';
        text << ((item[i] >= 0x20 && item[i] < 0x7F) ? static_cast<char>(item[i]) : '.');
      } else {
        hex << "   ";
      }
    }
    std::cout << std::hex << std::setw(6) << std::setfill('0') << line << std::dec << "  " << hex.str() << " "
              << text.str() << "\n";
  }
}

}  // namespace

// Writing an item is the write side's (WriteCommands.cpp); the command line
// is one, so reading and writing share the name.
int SetUserDataItem(const CommandLine& line);

namespace {

// Text when every byte reads as host text (Latin-1, with tabs and line
// ends); anything else, such as a length-prefixed item, as hex.
bool IsText(const std::vector<std::uint8_t>& item) {
  for (std::uint8_t c : item) {
    const bool printable = (c >= 0x20 && c < 0x7F) || c >= 0xA0 || c == '\t' || c == '\n' || c == '\r';
    if (!printable) return false;
  }
  return true;
}

std::string HexText(const std::vector<std::uint8_t>& item) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(item.size() * 2);
  for (std::uint8_t c : item) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0xF]);
  }
  return hex;
}

// A key name as stored: UTF-8 when it is that, else each byte a Latin-1
// character.
Json HostTextOrUtf8(const std::string& text) {
  const Json asIs(text);
  try {
    (void)asIs.dump();
    return asIs;
  } catch (const Json::exception&) {
    return HostText(text);
  }
}

}  // namespace

// A type on the command line: four characters (each a byte; '©' as the
// terminal sends it, in UTF-8, is the byte 0xA9), or "#N", the number of a
// key of the movie's keyed metadata, which a host asks for as that type.
bool ParseItemType(const std::string& text, std::uint32_t& type) {
  if (text.size() > 1 && text[0] == '#') {
    std::uint32_t number = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9' || number > 0xFFFFFF / 10) return false;
      number = number * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (number == 0 || number > 0xFFFFFF) return false;
    type = number;
    return true;
  }
  std::vector<std::uint32_t> chars;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      chars.push_back(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() && (text[i + 1] & 0xC0) == 0x80) {
      const std::uint32_t decoded = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      // A character past one byte cannot stand in a four-character code;
      // such a text is taken byte for byte.
      if (decoded > 0xFF) return false;
      chars.push_back(decoded);
      ++i;
    } else {
      chars.push_back(c);
    }
  }
  if (chars.size() != 4) return false;
  type = 0;
  for (std::uint32_t c : chars) type = (type << 8) | c;
  return true;
}

namespace {

bool ParseType(const std::string& text, std::uint32_t& type) { return ParseItemType(text, type); }

// A type as the listing and the answers show it: the four characters (a
// byte past 0x7F as its Latin-1 character), or "#N" for a key's number.
Json TypeText(std::uint32_t type) {
  if (type != 0 && (type >> 24) == 0) return Json("#" + std::to_string(type));
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>((type >> shift) & 0xFF));
  return HostText(text);
}

// What the plug-in hands the host for `type`: the result and the bytes.
std::int32_t ReadItem(refhost::HostSession& session, DescribedFile& file, std::uint32_t type,
                      std::vector<std::uint8_t>& item) {
  // As a host: ask for the size, then for the item in a buffer that big,
  // with the host's guard bytes after the record and the buffer.
  refhost::Guarded<host::UserDataRecord> guardedRecord("the user-data record");
  host::UserDataRecord& record = *guardedRecord;
  record.object = file.Object();
  record.itemType = type;
  item.clear();
  std::int32_t result = session.Call(sel::SelGetUserData, nullptr, &record);
  if (result == 0 && record.itemSize > 0) {
    refhost::Guarded<std::uint8_t> buffer("the user-data item buffer", static_cast<std::size_t>(record.itemSize));
    record.itemBuffer = buffer.Get();
    result = session.Call(sel::SelGetUserData, nullptr, &record);
    if (result == 0) {
      item.assign(buffer.Get(),
                  buffer.Get() + std::min(buffer.Count(), static_cast<std::size_t>(std::max(record.itemSize, 0))));
    }
  }
  return result;
}

// Reads the item `resolve` names in each file (false: the file has none
// such, said in `why`) and prints it as the host gets it.
int ReadEach(const FileCommandLine& line, const std::string& typeText,
             const std::function<bool(DescribedFile&, std::uint32_t&, std::string&)>& resolve) {
  return RunOnEachDescribedFile("userdata", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    std::uint32_t type = 0;
    std::string why;
    if (!resolve(file, type, why)) return Fail("userdata", turn.name + ": " + why);
    std::vector<std::uint8_t> item;
    const std::int32_t result = ReadItem(session, file, type, item);
    const std::string shown = TypeText(type).get<std::string>();
    // A text item's entries (a '©' type, or 'name'): each text with its
    // language and encoding, as the bytes alone do not say.
    std::vector<media::MetadataLine> entries;
    std::vector<media::TextEntry> stored;
    if (result == 0 && ((type >> 24) == 0xA9 || type == media::FourCC("name")) &&
        media::ReadTextItem(item, stored)) {
      for (const auto& one : stored) entries.push_back(media::DescribeTextEntry(one));
    }
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["describeResult"] = file.DescribeResult();
      answer["result"] = result;
      answer["type"] = TypeText(type);
      if (result == 0) {
        answer["size"] = item.size();
        if (!entries.empty()) {
          answer["hex"] = HexText(item);
          Json list = Json::array();
          for (const media::MetadataLine& entry : entries) {
            Json one = {{"language", entry.language}};
            if (entry.isText) {
              one["text"] = entry.text;
              one["encoding"] = entry.encoding;
            } else {
              one["hex"] = HexText(entry.bytes);
            }
            list.push_back(std::move(one));
          }
          answer["entries"] = std::move(list);
        } else if (IsText(item)) {
          answer["text"] = HostText(std::string(item.begin(), item.end()));
        } else {
          answer["hex"] = HexText(item);
        }
      }
      PrintJson(answer);
    } else {
      std::cout << "describe result: " << file.DescribeResult() << "\n"
                << "item '" << shown << "': result " << result;
      if (result == 0) std::cout << ", " << item.size() << " bytes";
      // The entries stay on this line (quoted as JSON strings, so a line
      // end in a text cannot pass for a line of the dump below).
      for (const media::MetadataLine& entry : entries) {
        std::cout << ", text (" << entry.language;
        if (entry.isText) {
          std::cout << ", " << entry.encoding << ") " << Json(entry.text).dump(-1, ' ', false, Json::error_handler_t::replace);
        } else {
          std::cout << ") hex " << HexText(entry.bytes);
        }
      }
      std::cout << "\n";
      if (result == 0) PrintItem(item);
    }
    if (result != 0) {
      return Fail("userdata", turn.name + ": item '" + typeText + "' was not read " + DescribeCode(result));
    }
    return 0;
  });
}

// A key name is the engine's to look up (a host knows only types): the
// number of the key in the file's keyed metadata, which the plug-in is
// then asked for as a host would.
int ReadByKey(const FileCommandLine& line, const std::string& key) {
  return ReadEach(line, key, [&](DescribedFile& file, std::uint32_t& type, std::string& why) {
    std::unique_ptr<media::Movie> movie;
    if (const int result = media::OpenMovie(file.Path(), 0, movie); result != 0) {
      why = "the movie engine answered " + DescribeCode(result);
      return false;
    }
    for (media::MetadataPlace place : {media::MetadataPlace::kMovieKeys, media::MetadataPlace::kUserDataKeys}) {
      for (const auto& item : movie->metadata.items) {
        if (item.place == place && item.key == key) {
          type = item.type;
          return true;
        }
      }
    }
    why = "no key \"" + key + "\" in its keyed metadata";
    return false;
  });
}

// The bytes the plug-in hands over for a listed item of an item list or a
// keyed list: its text as one text entry of the language 'und' (UTF-8),
// else its value.
std::vector<std::uint8_t> HandedOver(const media::MetadataItem& item) {
  if ((item.kind == 1 || item.kind == 4) && item.value.size() <= 0xFFFF) {
    std::vector<std::uint8_t> entry = {static_cast<std::uint8_t>(item.value.size() >> 8),
                                       static_cast<std::uint8_t>(item.value.size()),
                                       static_cast<std::uint8_t>(media::kUndeterminedLanguage >> 8),
                                       static_cast<std::uint8_t>(media::kUndeterminedLanguage & 0xFF)};
    entry.insert(entry.end(), item.value.begin(), item.value.end());
    return entry;
  }
  return item.value;
}

// Byte-order fixed items reach the host turned; the listing shows them as
// stored, so their answer is matched by its size alone.
bool IsTurnedType(std::uint32_t type) {
  return type == media::FourCC("Fiel") || type == media::FourCC("FIEL") || type == media::FourCC("ALFA");
}

// `text` (UTF-8) followed by spaces to `width` characters.
std::string Padded(const std::string& text, std::size_t width) {
  const auto characters = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  return characters >= width ? text : text + std::string(width - characters, ' ');
}

int ListAll(const FileCommandLine& line) {
  return RunOnEachDescribedFile("userdata", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    // Where each item lives is the engine's knowledge (the host asks by
    // type only), so the list comes from the engine's reading of the file;
    // each item's request is the type with which the plug-in, asked as a
    // host asks, hands over that very item.
    std::unique_ptr<media::Movie> movie;
    const int result = media::OpenMovie(file.Path(), 0, movie);
    Json items = Json::array();
    Json refused = Json::array();
    std::vector<std::string> plain;
    if (result == 0) {
      // Only the first 'udta' item of a type reaches the host.
      std::vector<const media::MetadataItem*> firsts;
      for (const auto& item : movie->metadata.items) {
        if (item.place != media::MetadataPlace::kUserData) continue;
        if (std::none_of(firsts.begin(), firsts.end(), [&](const auto* f) { return f->type == item.type; })) {
          firsts.push_back(&item);
        }
      }
      for (const media::MetadataLine& listed : media::ListMetadata(movie->metadata)) {
        const media::MetadataItem& item = *listed.item;
        Json entry;
        entry["place"] = media::MetadataPlaceName(item.place);
        const bool keyed = media::IsKeyedPlace(item.place);
        entry["type"] = keyed ? TypeText(item.keyNamespace) : TypeText(item.type);
        if (keyed || !item.key.empty()) entry["key"] = HostTextOrUtf8(item.key);
        // The requests that reach this item.
        std::vector<std::uint32_t> requests = {item.type};
        if (keyed) {
          if (const std::uint32_t classic = media::ClassicTypeOfKey(item.key); classic != 0) {
            requests.push_back(classic);
          }
        }
        Json reached = Json::array();
        for (std::uint32_t request : requests) {
          std::vector<std::uint8_t> answer;
          if (ReadItem(session, file, request, answer) != 0) continue;
          bool same = false;
          if (item.hasData) {
            same = answer == HandedOver(item);
          } else {
            same = std::find(firsts.begin(), firsts.end(), &item) != firsts.end() &&
                   (IsTurnedType(item.type) ? answer.size() == item.value.size() : answer == item.value);
          }
          if (same) reached.push_back(TypeText(request));
        }
        entry["request"] = reached;
        std::string value;
        if (listed.isText) {
          entry["text"] = listed.text;
          entry["language"] = listed.language;
          entry["encoding"] = listed.encoding;
          value = listed.text;
        } else {
          entry["hex"] = HexText(listed.bytes);
          value = "hex " + HexText(listed.bytes);
        }
        std::ostringstream row;
        std::string requestText;
        for (const auto& r : reached) requestText += (requestText.empty() ? "" : ",") + r.get<std::string>();
        row << Padded(media::MetadataPlaceName(item.place), 16) << " " << Padded(entry["type"].get<std::string>(), 6)
            << " ";
        if (entry.contains("key")) row << entry["key"].get<std::string>() << " ";
        row << "[" << (requestText.empty() ? "-" : requestText) << "] ";
        if (listed.isText) row << "(" << listed.language << ", " << listed.encoding << ") ";
        row << value;
        plain.push_back(row.str());
        items.push_back(std::move(entry));
      }
      for (const auto& refusal : movie->metadata.refused) {
        refused.push_back({{"place", media::MetadataPlaceName(refusal.place)}, {"reason", refusal.reason}});
      }
    }
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["describeResult"] = file.DescribeResult();
      answer["result"] = result;
      answer["items"] = std::move(items);
      if (!refused.empty()) answer["refused"] = std::move(refused);
      PrintJson(answer);
    } else {
      std::cout << "describe result: " << file.DescribeResult() << "\n"
                << "items: " << plain.size() << "\n";
      for (const auto& row : plain) std::cout << row << "\n";
      for (const auto& refusal : movie ? movie->metadata.refused : std::vector<media::MetadataRefusal>{}) {
        std::cout << "refused in " << media::MetadataPlaceName(refusal.place) << ": " << refusal.reason << "\n";
      }
    }
    if (result != 0) {
      return Fail("userdata", turn.name + ": the movie engine answered " + DescribeCode(result), ExitFor(result));
    }
    return 0;
  });
}

int UserData(const CommandLine& given) {
  if (!given.Given("write").empty()) {
    for (const char* reading : {"--key", "--json"}) {
      if (given.Value(reading) != nullptr || given.Has(reading)) {
        return Fail("userdata", std::string(reading) + " is for reading items, not with " + given.Given("write"),
                    kExitUsage);
      }
    }
    return SetUserDataItem(given);
  }
  if (given.Value("--lang") != nullptr) {
    return Fail("userdata", "--lang is the language of --set-text, which writes an item", kExitUsage);
  }
  FileCommandLine line = given;
  if (const std::string* key = line.Value("--key")) {
    return ReadByKey(line, *key);
  }
  // The item type comes last, after every file; without one, every item
  // is listed.
  std::uint32_t type = 0;
  if (line.files.size() >= 2 && ParseType(line.files.back(), type)) {
    const std::string typeText = line.files.back();
    line.files.pop_back();
    line.file = line.files.front();
    return ReadEach(line, typeText, [type](DescribedFile&, std::uint32_t& out, std::string&) {
      out = type;
      return true;
    });
  }
  return ListAll(line);
}

const CommandRegistrar kRegistrar(
    {.name = "userdata",
     .arguments = "FILE... [TYPE]",
     .most = kMany,
     .missing = "needs a file",
     .summary = "list every user-data and metadata item with its place, print one as the plug-in hands it to the "
                "host, or write one",
     .options = {{"--key", "NAME", "the keyed metadata item of that key (com.apple.quicktime.make, ...), asked for by "
                                   "its number as a host asks"},
                 {"--set-text", "TEXT", "write TEXT as the item TYPE of the one FILE (a '\xC2\xA9' type as a text "
                                        "item)", "write"},
                 {"--lang", "CODE", "the language of --set-text, an ISO 639-2 code (und by default)"},
                 {"--set-file", "PATH", "write the bytes of PATH as the item TYPE", "write"},
                 {"--json", "", "one JSON object a line instead of the plain form"}},
     .hostOptions = true,
     .details = "TYPE is four characters ('\xC2\xA9' counts as one), after \"--\" for a type such as '----'; "
                "#N names a keyed item by its number. Without a type, every item the movie holds is listed in file "
                "order, with its place, the types a host reaches it by, and its text or bytes. The editing "
                "application (--app-type 1, the default) does not let the plug-in write user data: writes need "
                "--app-type 2.",
     .examples = {{"userdata clip.mov", "every item with its place, type and text"},
                  {"userdata clip.mov \xC2\xA9" "cmt --set-text \"Shot on a Tuesday\" --app-type 2",
                   "writes a comment item"},
                  {"userdata clip.mov \xC2\xA9" "swr", "the '\xC2\xA9" "swr' item (the program that wrote the "
                                                      "file) as the plug-in hands it to the host"}},
     .run = &UserData});

}  // namespace
}  // namespace reelwick::tool
