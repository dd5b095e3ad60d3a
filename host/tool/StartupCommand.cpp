/*
 * Runs the plug-in through one start and stop and prints what came back. Startup applies the host
 * options, opens a session, starts the plug-in in it, then reports the start result, five
 * capability fields and the shutdown result as JSON or plain text. The static registrar at the end
 * ties the function to its command name.
 */
#include <iostream>

#include "host/tool/JsonOutput.h"
#include "host/tool/ToolSupport.h"

namespace reelwick::tool {
namespace {

int Startup(const CommandLine& line) {
  const bool json = line.Has("--json");
  ApplyHostOptions(line.host);

  refhost::HostSession session;
  std::int32_t result = 0;
  // A false return ends the command before anything is printed here. A nonzero result is
  // different: the report and the shutdown still follow, and the exit code then tells of the
  // failure.
  if (!StartPlugin(session, "startup", &result)) return kExitFailed;
  const auto& caps = session.Capabilities();
  if (json) {
    // The capability fields carry the record's own names: their offsets.
    Json answer;
    answer["result"] = result;
    answer["capabilities"] = {{"at8", caps.at8}, {"at48", caps.at48}, {"at56", caps.at56}, {"at68", caps.at68},
                              {"at72", caps.at72}};
    // Shutdown runs before printing so that its result goes into the same object; it does not
    // affect the exit code.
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

const CommandRegistrar kRegistrar({.name = "startup",
                                   .fewest = 0,
                                   .most = 0,
                                   .summary = "start the plug-in and print what it tells the host",
                                   .options = {{"--json", "", "one JSON object a line instead of the plain form"}},
                                   .hostOptions = true,
                                   .details = "The capabilities are the start-up record's fields the plug-in "
                                              "writes, by their offsets (+8, +48, +56, +68, +72).",
                                   .examples = {{"startup", "starts the plug-in, writing its rule files when "
                                                            "there are none, and stops it again"}},
                                   .run = &Startup});

}  // namespace
}  // namespace reelwick::tool
