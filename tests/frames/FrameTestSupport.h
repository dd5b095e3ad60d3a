#pragma once
#include <cstdint>
#include <string>

#include "tests/describe/DescribeSupport.h"

namespace reelwick::frametest {

// The four characters of a host pixel format (first character in the least
// significant byte).
inline std::string FormatName(std::uint32_t format) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
  return text;
}

using describetest::AppTypeScope;

}  // namespace reelwick::frametest
