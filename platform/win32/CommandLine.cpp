/*
 * Splits the wide command line on Windows and converts each piece; argv is copied elsewhere, or
 * when the split fails.
 */
#include "platform/win32/CommandLine.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h: CommandLineToArgvW lives in shellapi.h.
#include <shellapi.h>

#include "platform/win32/Win32Text.h"
#endif

namespace reelwick::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(win32::WideToUtf8(wide[i]));
    LocalFree(wide);
    // A different count means argv was split or altered differently, so argv is used.
    if (count == argc) return arguments;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace reelwick::platform
