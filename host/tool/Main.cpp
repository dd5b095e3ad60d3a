// reelwick: the reference host as a command-line tool. Every command drives
// the plug-in module through its entry point, as an editing host would.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/HostSession.h"
#include "platform/vlt/Application.h"

namespace {

using reelwick::refhost::HostSession;
using reelwick::refhost::PluginModule;

void PrintUsage(std::ostream& out) {
  out << "usage: reelwick COMMAND [ARGS]\n"
         "\n"
         "commands:\n"
         "  startup     start the plug-in and print what it tells the host\n"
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
  std::cerr << "reelwick: unknown command \"" << command << "\"\n";
  PrintUsage(std::cerr);
  return 2;
}
