#include <iostream>

#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"

namespace reelwick::tool {
namespace {

int Startup(const Arguments& args) {
  HostOptions options;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
      continue;
    }
    std::string message;
    if (!ParseHostOption(args, i, options, message)) return Fail("startup", message, kExitUsage);
  }
  ApplyHostOptions(options);

  refhost::HostSession session;
  std::int32_t result = 0;
  if (!StartPlugin(session, "startup", &result)) return kExitFailed;
  const auto& caps = session.Capabilities();
  if (json) {
    // The capability fields carry the record's own names: their offsets.
    Json answer;
    answer["result"] = result;
    answer["capabilities"] = {{"at8", caps.at8}, {"at48", caps.at48}, {"at56", caps.at56}, {"at68", caps.at68},
                              {"at72", caps.at72}};
    answer["shutdownResult"] = session.Shutdown();
    PrintJson(answer);
    return result == 0 ? 0 : kExitFailed;
  }
  std::cout << "startup result: " << result << (result == 0 ? " (started)" : " (the movie engine did not start)")
            << "\n"
            << "capabilities: +8=" << caps.at8 << " +48=" << caps.at48 << " +56=" << caps.at56
            << " +68=" << caps.at68 << " +72=" << caps.at72 << "\n";
  std::cout << "shutdown result: " << session.Shutdown() << "\n";
  return result == 0 ? 0 : kExitFailed;
}

const CommandRegistrar kRegistrar({"startup", "[--json] [--app-type N] [--multiple-sequences on|off]",
                                   "start the plug-in and print what it tells the host", &Startup});

}  // namespace
}  // namespace reelwick::tool
