#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// Room the host gives the extension list at the end of its format record. The
// host's own description leaves the list open-ended; the plug-in never writes
// more than this, so a list that would grow past it loses whole extensions
// from its end rather than running over the host's memory.
inline constexpr std::size_t kFormatExtensionCapacity = 256;

// param2 of SelGetIndFormat.
struct FormatRecord {
  std::uint32_t format;  // +0, four-character code
  std::uint32_t flags;   // +4
  std::uint32_t word2;   // +8, the host's
  char name[256];        // +12, zero-terminated
  char shortName[32];    // +268, zero-terminated
  char extensions[kFormatExtensionCapacity];  // +300, each followed by one zero byte
};
REELWICK_PIN_OFFSET(FormatRecord, flags, 4);
REELWICK_PIN_OFFSET(FormatRecord, name, 12);
REELWICK_PIN_OFFSET(FormatRecord, shortName, 268);
REELWICK_PIN_OFFSET(FormatRecord, extensions, 300);
REELWICK_PIN_SIZE(FormatRecord, 300 + kFormatExtensionCapacity);

#pragma pack(pop)

}  // namespace reelwick::host
