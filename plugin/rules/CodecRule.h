#pragma once
#include <cstdint>

namespace reelwick {

// One row of a codec rule set, and the key a query matches rows against.
// Codes are four-character codes with the first character in the most
// significant byte. In a key, vendor '****' means any vendor and versionLow -1
// any version; a key's status is not consulted.
struct CodecRule {
  std::int32_t codec = 0;
  std::int32_t vendor = 0x2A2A2A2A;
  std::int32_t platform = 0;
  std::int32_t direction = 0;
  std::int32_t versionLow = -1;
  std::int32_t versionHigh = -1;
  std::int32_t status = 1;
};

}  // namespace reelwick
