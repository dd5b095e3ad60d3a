#pragma once
#include <cstdint>

namespace reelwick {

// The host's display flags for time values. The low 16 bits are the display
// rate in frames per second (0 means 1, 2997 means 30); one kind bit chooses
// how the value is shown, the others refine it.
enum TimeFormat : std::uint32_t {
  TimeFormatRateMask = 0x0000FFFFu,
  TimeFormatFrames = 0x00010000u,     // a plain frame count
  TimeFormatClock = 0x00020000u,      // [H:]MM:SS:FF
  TimeFormatDropFrame = 0x00040000u,  // [H;]MM;SS;FF with drop-frame labels
  TimeFormatRatePlus = 0x00080000u,   // seconds+frames, "12+05"
  TimeFormatKindMask = 0x000F0000u,
  ShowHoursUnits = 0x00100000u,
  ShowHoursTens = 0x00200000u,
  NoHoursMinutes = 0x00800000u,
  TrimLeading = 0x01000000u,
};

}  // namespace reelwick
