#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/GuardBytes.h"
#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"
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
int SetUserDataItem(const Arguments& args);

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

int UserData(const Arguments& args) {
  for (const auto& arg : args) {
    if (arg == "--set-text" || arg == "--set-file") return SetUserDataItem(args);
  }
  FileCommandLine line;
  std::string message;
  if (!ParseFileCommandLine(args, {}, {"--json"}, line, message, true)) return Fail("userdata", message, kExitUsage);
  // The item type comes last, after every file.
  if (line.files.size() < 2) return Fail("userdata", "needs a file and an item type", kExitUsage);
  const std::string typeText = line.files.back();
  line.files.pop_back();
  line.file = line.files.front();
  if (typeText.size() != 4) return Fail("userdata", "an item type is four characters, not \"" + typeText + "\"", kExitUsage);
  std::uint32_t type = 0;
  for (char c : typeText) type = (type << 8) | static_cast<unsigned char>(c);

  return RunOnEachDescribedFile("userdata", line, [&](refhost::HostSession& session, DescribedFile& file,
                                                     const FileTurn& turn) {
    // As a host: ask for the size, then for the item in a buffer that big.
    refhost::Guarded<host::UserDataRecord> guardedRecord("the user-data record");
    host::UserDataRecord& record = *guardedRecord;
    record.object = file.Object();
    record.itemType = type;
    std::vector<std::uint8_t> item;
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
    if (line.Has("--json")) {
      Json answer;
      if (turn.named) answer["file"] = turn.name;
      answer["describeResult"] = file.DescribeResult();
      answer["result"] = result;
      answer["type"] = HostText(typeText);
      if (result == 0) {
        answer["size"] = item.size();
        if (IsText(item)) {
          answer["text"] = HostText(std::string(item.begin(), item.end()));
        } else {
          answer["hex"] = HexText(item);
        }
      }
      PrintJson(answer);
    } else {
      std::cout << "describe result: " << file.DescribeResult() << "\n"
                << "item '" << typeText << "': result " << result;
      if (result == 0) std::cout << ", " << item.size() << " bytes";
      std::cout << "\n";
      if (result == 0) PrintItem(item);
    }
    if (result != 0) {
      return Fail("userdata", turn.name + ": item '" + typeText + "' was not read " + DescribeCode(result));
    }
    return 0;
  });
}

const CommandRegistrar kRegistrar({"userdata", "FILE... TYPE [--set-text TEXT | --set-file PATH] [--json] [--app-type N]",
                                   "print a movie user-data item as the plug-in hands it to the host, or write one",
                                   &UserData});

}  // namespace
}  // namespace reelwick::tool
