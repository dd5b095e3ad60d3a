#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Tessel {

// UTF-16 to the platform's 8-bit text. Here the system's multibyte code page
// is UTF-8, so that is what the 8-bit text is; a text that cannot be encoded
// (an unpaired surrogate) gets U+FFFD in its place.
std::string MakeStdString(std::u16string_view text);

namespace StringUtils {

// The code page that means "the system's multibyte code page".
inline constexpr std::uint32_t kSystemCodePage = 0;

// UTF-16 to a multibyte code page; only the system code page (UTF-8 on this
// platform) and UTF-8 itself (65001) are known. Other code pages give an
// empty text, which every caller treats as a failed conversion.
std::string Unicode16ToCodePageMultiByte(std::u16string_view text, std::uint32_t codePage = kSystemCodePage);

// The other way: multibyte text of a code page (the system's, or UTF-8) to
// UTF-16. Bytes that are not valid UTF-8 become U+FFFD; an unknown code
// page gives an empty text.
std::u16string CodePageMultiByteToUnicode16(std::string_view text, std::uint32_t codePage = kSystemCodePage);

}  // namespace StringUtils
}  // namespace Tessel
