// The engine's own view of a file, beside what the plug-in tells a host:
// the box tree and the tracks as the movie engine reads them.
#include <iostream>

#include "host/tool/ToolSupport.h"
#include "media/inspect/Inspect.h"

namespace reelwick::tool {
namespace {

int RunInspector(const char* command, const Arguments& args, int (*print)(const std::string&, std::ostream&)) {
  if (args.size() != 1) return Fail(command, "takes one FILE", kExitUsage);
  const int result = print(args[0], std::cout);
  std::cout.flush();
  if (result != 0) return Fail(command, args[0] + ": the movie engine answered " + DescribeCode(result));
  return 0;
}

int Atoms(const Arguments& args) { return RunInspector("atoms", args, &media::PrintAtoms); }
int Tracks(const Arguments& args) { return RunInspector("tracks", args, &media::PrintTracks); }

const CommandRegistrar kAtoms({"atoms", "FILE", "print the file's box tree with offsets and sizes", &Atoms});
const CommandRegistrar kTracks({"tracks", "FILE",
                                "print the movie engine's view: tracks, media, time scales, samples, codecs, edits",
                                &Tracks});

}  // namespace
}  // namespace reelwick::tool
