#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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

int UserData(const Arguments& args) {
  for (const auto& arg : args) {
    if (arg == "--set-text" || arg == "--set-file") return SetUserDataItem(args);
  }
  HostOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) == 0) {
      std::string message;
      if (!ParseHostOption(args, i, options, message)) return Fail("userdata", message, kExitUsage);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return Fail("userdata", "needs a file and an item type", kExitUsage);
  const std::string& file = positional[0];
  const std::string& typeText = positional[1];
  if (typeText.size() != 4) return Fail("userdata", "an item type is four characters, not \"" + typeText + "\"", kExitUsage);
  std::uint32_t type = 0;
  for (char c : typeText) type = (type << 8) | static_cast<unsigned char>(c);
  ApplyHostOptions(options);

  refhost::HostSession session;
  if (!StartPlugin(session, "userdata")) return kExitFailed;
  std::vector<std::uint8_t> item;
  std::int32_t result = 0;
  std::int32_t described = 0;
  {
    // As a host: open, describe, then ask.
    DescribedFile opened(session, AbsolutePath(file));
    if (opened.Object() == nullptr) {
      session.Shutdown();
      return FailOpen("userdata", file, opened.OpenResult());
    }
    described = opened.DescribeResult();
    host::UserDataRecord record{};
    record.object = opened.Object();
    record.itemType = type;
    const std::int32_t sized = session.Call(sel::SelGetUserData, nullptr, &record);
    result = sized;
    if (sized == 0 && record.itemSize > 0) {
      item.resize(static_cast<std::size_t>(record.itemSize));
      record.itemBuffer = item.data();
      result = session.Call(sel::SelGetUserData, nullptr, &record);
      item.resize(result == 0 ? static_cast<std::size_t>(record.itemSize) : 0);
    }
  }
  session.Shutdown();

  std::cout << "describe result: " << described << "\n"
            << "item '" << typeText << "': result " << result;
  if (result == 0) std::cout << ", " << item.size() << " bytes";
  std::cout << "\n";
  if (result == 0) PrintItem(item);
  if (result != 0) return Fail("userdata", file + ": item '" + typeText + "' was not read " + DescribeCode(result));
  return 0;
}

const CommandRegistrar kRegistrar({"userdata", "FILE TYPE [--set-text TEXT | --set-file PATH] [--app-type N]",
                                   "print a movie user-data item as the plug-in hands it to the host, or write one",
                                   &UserData});

}  // namespace
}  // namespace reelwick::tool
