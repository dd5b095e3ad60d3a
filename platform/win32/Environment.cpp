#include "platform/win32/Environment.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/Win32Text.h"
#endif

namespace reelwick::platform {

std::optional<std::string> EnvironmentVariable(const char* name) {
#ifdef _WIN32
  const std::wstring wideName = win32::Utf8ToWide(name);
  SetLastError(ERROR_SUCCESS);
  DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    // Not set, or set to the empty text (needed is then 1).
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  // The value can change between the calls; ask again until it fits.
  for (;;) {
    const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (got == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (got < value.size()) {
      value.resize(got);
      return win32::WideToUtf8(value);
    }
    value.resize(got);
  }
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

}  // namespace reelwick::platform
