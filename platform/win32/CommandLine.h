#pragma once
// The program's arguments as UTF-8. On Windows the C runtime's argv is in
// the ANSI code page, which cannot hold every file name; the wide command
// line can. Elsewhere argv is returned as it is.
#include <string>
#include <vector>

namespace reelwick::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace reelwick::platform
