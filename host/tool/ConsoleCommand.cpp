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
int Console(const CommandLine& line) {
  // The host reads its preference folder from the environment when it
  // loads the plug-in; the command line wins over an inherited value.
  if (const std::string* prefs = line.Value("--prefs")) setenv("REELWICK_PREF_DIR", prefs->c_str(), 1);
  const std::string& name = line.files.front();
  std::vector<std::u16string> commandArgs;
  for (std::size_t i = 1; i < line.files.size(); ++i) commandArgs.push_back(quillon::utility::UTF8to16(line.files[i]));
  ApplyHostOptions(line.host);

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

const CommandRegistrar kRegistrar(
    {.name = "console",
     .arguments = "NAME [ARGS]",
     .most = kMany,
     .missing = "needs the name of a console command",
     .summary = "run a host console command of the plug-in (qt.listdeep, qt.listgamma)",
     .options = {{"--prefs", "DIR", "the host's preference folder, instead of REELWICK_PREF_DIR (the rule files "
                                    "are read and written two levels above it, in Common)"}},
     .hostOptions = true,
     // Before the name an option is the tool's; after it, the console
     // command's own argument.
     .restAfter = 1,
     .details = "qt.listdeep lists the codecs the deep colour rules let decode at 16 bits a component, "
                "qt.listgamma those whose gamma is managed.",
     .examples = {{"console qt.listdeep", "the deep colour rules the plug-in built from its rule file"}},
     .run = &Console});

}  // namespace
}  // namespace reelwick::tool
