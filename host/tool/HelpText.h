#pragma once
#include <iosfwd>

// The tool's help, as `reelwick help` prints it and as the man page says
// it: both are written from one table (the registered commands, the
// environment and the exit codes), so they cannot tell different stories.
namespace reelwick::tool {

void PrintUsage(std::ostream& out);
// The same text as a troff man page (section 1).
void PrintManPage(std::ostream& out);

}  // namespace reelwick::tool
