#pragma once
#include <iosfwd>

namespace reelwick::tool {

// `reelwick --version`: the tool's and the module's version, the module it
// loads, the movie engine's version and the FFmpeg libraries in use. Returns
// the exit code: a module that does not load is a failure, since nothing
// else the tool does would work either.
int PrintVersion(std::ostream& out);

}  // namespace reelwick::tool
