#include <cstdlib>
#include <iostream>

#include "host/tool/ToolSupport.h"
#include "platform/quillon/Console.h"
#include "platform/quillon/Utf.h"

namespace reelwick::tool {
namespace {

// Runs one of the host console's commands while the plug-in is started, as
// a user typing it into the host's console would; the plug-in's commands
// exist only between start-up and shutdown.
int Console(const Arguments& args) {
  std::string name;
  std::vector<std::u16string> commandArgs;
  HostOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--prefs") {
      if (i + 1 >= args.size()) return Fail("console", "--prefs needs a folder", kExitUsage);
      // The host reads its preference folder from the environment when it
      // loads the plug-in; the command line wins over an inherited value.
      setenv("REELWICK_PREF_DIR", args[++i].c_str(), 1);
    } else if (arg == "--app-type" || arg == "--multiple-sequences") {
      std::string message;
      if (!ParseHostOption(args, i, options, message)) return Fail("console", message, kExitUsage);
    } else if (name.empty()) {
      // Before the name an option is the tool's; after it, the console
      // command's own argument.
      if (arg.size() > 1 && arg[0] == '-') return Fail("console", "unknown option " + arg, kExitUsage);
      name = arg;
    } else {
      commandArgs.push_back(quillon::utility::UTF8to16(arg));
    }
  }
  if (name.empty()) return Fail("console", "needs the name of a console command", kExitUsage);
  ApplyHostOptions(options);

  refhost::HostSession session;
  if (!StartPlugin(session, "console")) return kExitFailed;
  auto& registry = quillon::console::CommandRegistry::Instance();
  quillon::console::OutputStream output(std::cout);
  if (!registry.Run(quillon::utility::UTF8to16(name), commandArgs, output)) {
    std::string known;
    for (const auto& each : registry.Names()) known += " " + quillon::utility::UTF16to8(each);
    return Fail("console", "no console command \"" + name + "\"; the console has:" + known);
  }
  std::cout.flush();
  return 0;
}

const CommandRegistrar kRegistrar({"console", "NAME [ARGS] [--prefs DIR]",
                                   "run a host console command of the plug-in (qt.listdeep, qt.listgamma)",
                                   &Console});

}  // namespace
}  // namespace reelwick::tool
