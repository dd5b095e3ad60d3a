#pragma once
// The program's environment as UTF-8. On Windows the C runtime's getenv
// answers in the ANSI code page, which cannot hold every folder name (a
// plug-in or preference folder named in letters outside it would be
// mangled); the wide environment holds them all. Elsewhere the environment
// is bytes, passed on as they are.
#include <optional>
#include <string>

namespace reelwick::platform {

// The variable's value, or nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace reelwick::platform
