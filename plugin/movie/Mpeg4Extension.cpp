#include "plugin/movie/Mpeg4Extension.h"

#include <cctype>
#include <string>

#include "platform/tessel/PathUtils.h"

namespace reelwick {

bool HasMpeg4Extension(std::u16string_view path) {
  std::u16string extension = Tessel::PathUtils::GetExtensionPart(path);
  // The C library lowers single bytes; a unit past ASCII cannot be part of
  // the names looked for, so it is left as it is rather than handed over.
  for (char16_t& unit : extension) {
    if (unit < 0x80) unit = static_cast<char16_t>(std::tolower(static_cast<unsigned char>(unit)));
  }
  for (const std::u16string_view family : {u"mp4", u"3gp", u"3g2"}) {
    if (extension.find(family) != std::u16string::npos) return true;
  }
  return false;
}

}  // namespace reelwick
