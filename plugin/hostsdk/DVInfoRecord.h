#pragma once
#include <cstdint>

#include "plugin/hostsdk/Layout.h"

namespace reelwick::host {

#pragma pack(push, 1)

// param1 of SelGetDVInfo: the recording date and time of a DV file's first
// frame, as the camera wrote them into the subcode. 188 bytes; the host reads
// it little-endian. Written only when both the date and the time were found.
struct DVInfoRecord {
  std::int32_t day;     // +0, day of the month
  std::int32_t month;   // +4
  std::int32_t year;    // +8, four digits
  std::int32_t hour;    // +12
  std::int32_t minute;  // +16
  double second;        // +20, a whole number of seconds
  std::uint8_t reserved[160];  // +28, written as zeros
};

#pragma pack(pop)

REELWICK_PIN_OFFSET(DVInfoRecord, day, 0);
REELWICK_PIN_OFFSET(DVInfoRecord, month, 4);
REELWICK_PIN_OFFSET(DVInfoRecord, year, 8);
REELWICK_PIN_OFFSET(DVInfoRecord, hour, 12);
REELWICK_PIN_OFFSET(DVInfoRecord, minute, 16);
REELWICK_PIN_OFFSET(DVInfoRecord, second, 20);
REELWICK_PIN_OFFSET(DVInfoRecord, reserved, 28);
REELWICK_PIN_SIZE(DVInfoRecord, 188);
// The record holds no pointers, so its size is the same on every target.
static_assert(sizeof(DVInfoRecord) == 188, "DVInfoRecord must be 188 bytes on every target");
static_assert(sizeof(double) == 8, "the host reads the seconds as an IEEE 754 double");

}  // namespace reelwick::host
