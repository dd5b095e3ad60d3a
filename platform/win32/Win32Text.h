#pragma once
#ifdef _WIN32
#include <string>
#include <string_view>

namespace reelwick::win32 {

// UTF-8 to UTF-16 and back through the system's own conversions; a byte
// sequence that is not UTF-8 turns into replacement characters, never into
// another file's name.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace reelwick::win32
#endif
