// reelwick: the reference host as a command-line tool. Every command drives
// the plug-in module through its entry point, as an editing host would.
#include <iostream>
#include <string>
#include <vector>

#include "host/tool/HelpText.h"
#include "host/tool/ToolSupport.h"
#include "host/tool/VersionText.h"
#include "platform/win32/CommandLine.h"

int main(int argc, char** argv) {
  using namespace reelwick::tool;
  if (argc < 2) {
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  const std::vector<std::string> all = reelwick::platform::Utf8Arguments(argc, argv);
  const std::string name = all[1];
  const Arguments args(all.begin() + 2, all.end());
  if (name == "help" || name == "--help" || name == "-h") {
    // --man is how the build writes the man page from this same table.
    if (args.size() == 1 && args[0] == "--man") {
      PrintManPage(std::cout);
    } else if (args.size() == 1) {
      const CommandDef* command = FindCommand(args[0]);
      if (command == nullptr) return Fail("help", "no command \"" + args[0] + "\" (reelwick help lists them)", kExitUsage);
      PrintCommandHelp(*command, std::cout);
    } else if (args.empty()) {
      PrintUsage(std::cout);
    } else {
      return Fail("help", "takes one command, not also \"" + args[1] + "\"", kExitUsage);
    }
    return 0;
  }
  if (name == "--version" && args.empty()) return PrintVersion(std::cout);
  const CommandDef* command = FindCommand(name);
  if (command == nullptr) {
    std::cerr << "reelwick: unknown command \"" << name << "\"\n";
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  if (AsksForHelp(*command, args)) {
    PrintCommandHelp(*command, std::cout);
    return 0;
  }
  CommandLine line;
  std::string message;
  if (!ParseCommandLine(*command, args, line, message)) return Fail(command->name.c_str(), message, kExitUsage);
  return command->run(line);
}
