#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param2 of SelGetIndFormat.
struct FormatRecord {
  std::uint32_t format;  // +0
  std::uint32_t flags;   // +4
  std::uint32_t word2;
  char name[256];        // +12
  char shortName[32];    // +268
  char extensions[1];    // +300, open-ended: the host sizes the record
};
REELWICK_PIN_OFFSET(FormatRecord, flags, 4);
REELWICK_PIN_OFFSET(FormatRecord, name, 12);
REELWICK_PIN_OFFSET(FormatRecord, shortName, 268);
REELWICK_PIN_OFFSET(FormatRecord, extensions, 300);

#pragma pack(pop)

}  // namespace reelwick::host
