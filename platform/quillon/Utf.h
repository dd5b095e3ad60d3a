#pragma once
#include <string>
#include <string_view>

namespace quillon::utility {

// Malformed input (a stray continuation byte, an unpaired surrogate, an
// overlong or out-of-range sequence) becomes U+FFFD rather than being dropped,
// so a bad name still shows where the damage is.
std::u16string UTF8to16(std::string_view text);
// Appends one code point (at most U+10FFFF; the caller decides what a bad
// one becomes) in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
std::string UTF16to8(std::u16string_view text);

}  // namespace quillon::utility
