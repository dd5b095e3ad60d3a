#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param2 of SelGetTimecode (filled) and SelSetTimecode (read). Texts are
// 8-bit and zero-terminated only because the host zeroes the record first;
// a text counts as present when its first byte is non-zero.
struct TimecodeRecord {
  void* object;                     // +0: the importer object
  std::uint32_t word1;
  char startText[18];               // +8
  std::int32_t startTimeScale;      // +26
  std::int32_t startFrameDuration;  // +30
  char trackStartText[18];          // +34
  std::int32_t trackTimeScale;      // +52
  std::int32_t trackFrameDuration;  // +56
  char reelName[40];                // +60
  char trackReelName[40];           // +100
  char comment[256];                // +140
};
REELWICK_PIN_OFFSET(TimecodeRecord, startText, 8);
REELWICK_PIN_OFFSET(TimecodeRecord, startTimeScale, 26);
REELWICK_PIN_OFFSET(TimecodeRecord, startFrameDuration, 30);
REELWICK_PIN_OFFSET(TimecodeRecord, trackStartText, 34);
REELWICK_PIN_OFFSET(TimecodeRecord, trackTimeScale, 52);
REELWICK_PIN_OFFSET(TimecodeRecord, trackFrameDuration, 56);
REELWICK_PIN_OFFSET(TimecodeRecord, reelName, 60);
REELWICK_PIN_OFFSET(TimecodeRecord, trackReelName, 100);
REELWICK_PIN_OFFSET(TimecodeRecord, comment, 140);
REELWICK_PIN_SIZE(TimecodeRecord, 396);

#pragma pack(pop)

}  // namespace reelwick::host
