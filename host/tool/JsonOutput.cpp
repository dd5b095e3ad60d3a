#include "host/tool/JsonOutput.h"

#include <iostream>

namespace reelwick::tool {

Json HostText(const std::string& text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return Json(utf8);
}

void PrintJson(const Json& value) {
  // Every string went in as UTF-8 (HostText or ASCII), so nothing is
  // replaced; the handler only keeps a stray byte from throwing.
  std::cout << value.dump(-1, ' ', true, Json::error_handler_t::replace) << "\n";
}

}  // namespace reelwick::tool
