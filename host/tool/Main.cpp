// reelwick: the reference host as a command-line tool. Every command drives
// the plug-in module through its entry point, as an editing host would.
#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "host/tool/ToolSupport.h"

namespace {

void PrintUsage(std::ostream& out) {
  auto commands = reelwick::tool::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
  out << "usage: reelwick COMMAND [ARGS]\n\ncommands:\n";
  for (const auto& command : commands) {
    out << "  " << command.name << (*command.usage ? " " : "") << command.usage << "\n"
        << "      " << command.summary << "\n";
  }
  out << "  help\n      print this text\n"
         "\n"
         "environment:\n"
         "  REELWICK_PLUGIN    the plug-in module to load (default: ../lib/reelwick.so beside the tool)\n"
         "  REELWICK_DEBUG_DB  a file of key=value lines for the host's debug database\n"
         "  REELWICK_PREF_DIR  the host's preference folder (the rule files live two levels above it)\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(std::cerr);
    return reelwick::tool::kExitUsage;
  }
  const std::string name = argv[1];
  const reelwick::tool::Arguments args(argv + 2, argv + argc);
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(std::cout);
    return 0;
  }
  for (const auto& command : reelwick::tool::Commands()) {
    if (name == command.name) return command.run(args);
  }
  std::cerr << "reelwick: unknown command \"" << name << "\"\n";
  PrintUsage(std::cerr);
  return reelwick::tool::kExitUsage;
}
