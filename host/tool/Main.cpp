// reelwick: the reference host as a command-line tool. Every command drives
// the plug-in module through its entry point, as an editing host would.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/HostSession.h"
#include "plugin/hostsdk/FormatRecord.h"
#include "plugin/hostsdk/Selectors.h"
#include "platform/vlt/Application.h"

namespace {

using reelwick::refhost::HostSession;
using reelwick::refhost::PluginModule;

void PrintUsage(std::ostream& out) {
  out << "usage: reelwick COMMAND [ARGS]\n"
         "\n"
         "commands:\n"
         "  startup     start the plug-in and print what it tells the host\n"
         "  formats     list the file formats the plug-in claims, as the host gets them\n"
         "  help        print this text\n"
         "\n"
         "environment:\n"
         "  REELWICK_PLUGIN    the plug-in module to load (default: ../lib/reelwick.so beside the tool)\n"
         "  REELWICK_DEBUG_DB  a file of key=value lines for the host's debug database\n"
         "  REELWICK_PREF_DIR  the host's preference folder (the rule files live two levels above it)\n";
}

// Options every command takes, for the host's own settings.
struct HostOptions {
  int appType = 1;
  bool multipleSequences = false;
};

bool ParseHostOption(const std::vector<std::string>& args, std::size_t& i, HostOptions& options,
                     std::string& message) {
  const std::string& arg = args[i];
  if (arg == "--app-type" || arg == "--multiple-sequences") {
    if (i + 1 >= args.size()) {
      message = arg + " needs a value";
      return false;
    }
    const std::string value = args[++i];
    if (arg == "--app-type") {
      try {
        options.appType = std::stoi(value);
      } catch (...) {
        message = "--app-type needs a number, not \"" + value + "\"";
        return false;
      }
    } else if (value == "on" || value == "off") {
      options.multipleSequences = value == "on";
    } else {
      message = "--multiple-sequences takes on or off, not \"" + value + "\"";
      return false;
    }
    return true;
  }
  message = "unknown option " + arg;
  return false;
}

int Startup(const std::vector<std::string>& args) {
  HostOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string message;
    if (!ParseHostOption(args, i, options, message)) {
      std::cerr << "reelwick startup: " << message << "\n";
      return 2;
    }
  }
  VLT::SetApplicationType(static_cast<VLT::ApplicationType>(options.appType));
  VLT::Feature::SetMultipleSequences(options.multipleSequences);

  HostSession session;
  std::string message;
  if (!session.Load(PluginModule::DefaultPath(), message)) {
    std::cerr << "reelwick: " << message << "\n";
    return 1;
  }
  const std::int32_t result = session.Startup();
  const auto& caps = session.Capabilities();
  std::cout << "startup result: " << result << (result == 0 ? " (started)" : " (the movie engine did not start)")
            << "\n"
            << "capabilities: +8=" << caps.at8 << " +48=" << caps.at48 << " +56=" << caps.at56
            << " +68=" << caps.at68 << " +72=" << caps.at72 << "\n";
  const std::int32_t shutdown = session.Shutdown();
  std::cout << "shutdown result: " << shutdown << "\n";
  return result == 0 ? 0 : 1;
}

// The host's four-character codes keep their first character in the most
// significant byte, as the format record carries them.
std::string CodeText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return text;
}

// A host-record text field that may lack its terminator.
std::string BoundedText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

int Formats(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "reelwick formats: takes no arguments\n";
    return 2;
  }
  HostSession session;
  std::string message;
  if (!session.Load(PluginModule::DefaultPath(), message)) {
    std::cerr << "reelwick: " << message << "\n";
    return 1;
  }
  if (const std::int32_t started = session.Startup(); started != 0) {
    std::cerr << "reelwick: the plug-in did not start (code " << started << ")\n";
    return 1;
  }
  std::int32_t index = 0;
  std::int32_t result = 0;
  // The host asks by index until the plug-in answers past the end; a bound
  // keeps a misbehaving module from looping forever.
  for (; index < 64; ++index) {
    reelwick::host::FormatRecord record{};
    result = session.Call(reelwick::sel::SelGetIndFormat, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)),
                          &record);
    if (result != 0) break;
    std::cout << "format " << index << ": '" << CodeText(record.format) << "' flags 0x" << std::hex << record.flags
              << std::dec << "\n"
              << "  name:       " << BoundedText(record.name, sizeof record.name) << "\n"
              << "  short name: " << BoundedText(record.shortName, sizeof record.shortName) << "\n"
              << "  extensions:";
    const char* end = record.extensions + sizeof record.extensions;
    for (const char* p = record.extensions; p < end && *p != '\0';) {
      const std::string extension = BoundedText(p, static_cast<std::size_t>(end - p));
      std::cout << " " << extension;
      p += extension.size() + 1;
    }
    std::cout << "\n";
  }
  std::cout << "end of list: code " << result << " at index " << index << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(std::cerr);
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "help" || command == "--help" || command == "-h") {
    PrintUsage(std::cout);
    return 0;
  }
  if (command == "startup") return Startup(args);
  if (command == "formats") return Formats(args);
  std::cerr << "reelwick: unknown command \"" << command << "\"\n";
  PrintUsage(std::cerr);
  return 2;
}
