/*
 * Converts between UTF-16 and 8-bit text through the UTF-8 routines. The code page argument
 * selects no other encoding; it only decides whether a conversion takes place.
 */
#include "platform/tessel/StringUtils.h"

#include "platform/quillon/Utf.h"

namespace Tessel {

std::string MakeStdString(std::u16string_view text) { return quillon::utility::UTF16to8(text); }

namespace StringUtils {

std::string Unicode16ToCodePageMultiByte(std::u16string_view text, std::uint32_t codePage) {
  constexpr std::uint32_t kUtf8CodePage = 65001;
  // An empty input gives an empty text too, so the result alone does not show an unknown page.
  if (codePage != kSystemCodePage && codePage != kUtf8CodePage) return {};
  return quillon::utility::UTF16to8(text);
}

std::u16string CodePageMultiByteToUnicode16(std::string_view text, std::uint32_t codePage) {
  constexpr std::uint32_t kUtf8CodePage = 65001;
  if (codePage != kSystemCodePage && codePage != kUtf8CodePage) return {};
  return quillon::utility::UTF8to16(text);
}

}  // namespace StringUtils
}  // namespace Tessel
