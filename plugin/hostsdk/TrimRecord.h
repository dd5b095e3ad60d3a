#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param2 of SelTrimFile: the span to keep, in host time units of timeBase
// per second, and the new file's path (NUL-terminated UTF-16). param1 is a
// PathRecord naming the source file.
struct TrimRecord {
  void* object;                     // +0: the importer object
  std::uint32_t word1;
  std::int32_t trimStart;           // +8
  std::int32_t trimEnd;             // +12
  std::uint32_t word4[2];
  const char16_t* destinationPath;  // +24
  std::int32_t timeBase;            // +28
};
REELWICK_PIN_OFFSET(TrimRecord, trimStart, 8);
REELWICK_PIN_OFFSET(TrimRecord, trimEnd, 12);
REELWICK_PIN_OFFSET(TrimRecord, destinationPath, 24);
REELWICK_PIN_OFFSET(TrimRecord, timeBase, 28);
REELWICK_PIN_SIZE(TrimRecord, 32);

#pragma pack(pop)

}  // namespace reelwick::host
