#pragma once
#include <string>
#include <string_view>

namespace quillon::utility {

// Malformed input (a stray continuation byte, an unpaired surrogate, an
// overlong or out-of-range sequence) becomes U+FFFD rather than being dropped,
// so a bad name still shows where the damage is.
std::u16string UTF8to16(std::string_view text);
std::string UTF16to8(std::u16string_view text);

}  // namespace quillon::utility
