#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/analysis/TimeFormat.h"

// Display of a movie time value as a frame count, a clock or a drop-frame
// clock, as the host's time display flags ask. Each text is NUL-terminated and
// cut to the capacity given (and to kTimeValueTextSize), never written past it.
namespace reelwick {

// v counts rate->scale units per second; flags are TimeFormat bits. A rate
// with a zero scale or unit gives an empty text, a kind other than the four
// gives "----".
void FormatTimeValue(std::int32_t v, const RateRecord* rate, std::uint32_t flags, char* text,
                     std::size_t capacity);

// v frames at r frames per second as [-][H][H:]MM:SS:FF with the given
// separator; the hours appear only with ShowHoursTens / ShowHoursUnits, hours
// and minutes not at all with NoHoursMinutes, and the frames take as many
// digits as r needs (2 up to 100, 3 up to 1000, 4 up to 10000, else 5).
void FormatClock(std::int32_t v, std::int32_t r, std::uint32_t flags, char separator, char* text,
                 std::size_t capacity);

// Drops leading ' ', '0', ':' and ';' in place, keeping at least the last
// character: "00:00:05:10" becomes "5:10", "00:00:00:00" becomes "0".
void TrimLeadingZeros(char* text, std::size_t capacity);

}  // namespace reelwick
