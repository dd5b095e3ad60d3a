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

// Vendor of a key that asks for any vendor: '****'.
constexpr std::int32_t kAnyVendor = 0x2A2A2A2A;
// The highest version a rule file's versionhigh='*' covers. Versions above it
// are never covered by such a row.
constexpr std::int32_t kAllVersions = 0x00FFFFFF;

constexpr std::int32_t kPlatformWindows = 0;
constexpr std::int32_t kPlatformMacIntel = 1;
constexpr std::int32_t kPlatformPowerPC = 2;

constexpr std::int32_t kDirectionDecode = 0;
constexpr std::int32_t kDirectionEncode = 1;

}  // namespace reelwick
