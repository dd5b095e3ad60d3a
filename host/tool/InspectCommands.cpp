// The engine's own view of a file, beside what the plug-in tells a host:
// the box tree and the tracks as the movie engine reads them.
#include <iostream>

#include "host/tool/ToolSupport.h"
#include "media/inspect/Inspect.h"

namespace reelwick::tool {
namespace {

int RunInspector(const char* command, const Arguments& args, int (*print)(const std::string&, std::ostream&)) {
  if (args.empty()) return Fail(command, "needs a file", kExitUsage);
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') return Fail(command, "unknown option " + arg, kExitUsage);
  }
  int code = 0;
  for (const std::string& file : args) {
    if (args.size() > 1) std::cout << "file: " << file << "\n";
    const int result = print(file, std::cout);
    std::cout.flush();
    if (result != 0) code = Fail(command, file + ": the movie engine answered " + DescribeCode(result), ExitFor(result));
  }
  return code;
}

int Atoms(const Arguments& args) { return RunInspector("atoms", args, &media::PrintAtoms); }
int Tracks(const Arguments& args) { return RunInspector("tracks", args, &media::PrintTracks); }

const CommandRegistrar kAtoms({"atoms", "FILE...", "print the file's box tree with offsets and sizes", &Atoms});
const CommandRegistrar kTracks({"tracks", "FILE...",
                                "print the movie engine's view: tracks, media, time scales, samples, codecs, edits",
                                &Tracks});

}  // namespace
}  // namespace reelwick::tool
