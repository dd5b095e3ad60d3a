#pragma once
#include <iosfwd>

#include "host/tool/CommandTable.h"

// The tool's help, as `reelwick help` and `reelwick CMD --help` print it and
// as the man page says it: all are written from one table (each command's
// options, details and examples, the units, the environment and the exit
// codes), so they cannot tell different stories.
namespace reelwick::tool {

// Every command with its synopsis, the units, environment and exit codes.
void PrintUsage(std::ostream& out);
// One command: its synopsis, what it does, each option, what else to know
// and examples; `reelwick help CMD` and `reelwick CMD --help` print this.
void PrintCommandHelp(const CommandDef& command, std::ostream& out);
// All of it as a troff man page (section 1), with EXAMPLES.
void PrintManPage(std::ostream& out);

}  // namespace reelwick::tool
