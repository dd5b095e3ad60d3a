#pragma once
#include <cstddef>
#include <cstdint>

namespace reelwick {

// Rate codes of a timecode value: the nominal frames per second it counts.
enum TimecodeRateCode : std::uint8_t {
  kTimecodeRate25 = 0,
  kTimecodeRate30 = 1,
  kTimecodeRate24 = 2,
};

// A position counted in frames since 00:00:00:00. Drop-frame numbering only
// exists at 30 frames per second (29.97 material).
struct TimecodeValue {
  std::int32_t frameCount = 0;
  std::int8_t dropFrame = 0;  // used as a flag: non-zero = drop-frame numbering
  std::uint8_t rateCode = kTimecodeRate30;
};

// A timecode packed one BCD digit group per field, bit 0 being the least
// significant: hours tens 2-3, hours units 4-7, minutes tens 9-11, minutes
// units 12-15, seconds tens 17-19, seconds units 20-23, drop-frame flag 25,
// frames tens 26-27, frames units 28-31. Bits 0-1, 8, 16 and 24 carry
// nothing of ours and are left as they were.
using TimecodeWord = std::uint32_t;

constexpr TimecodeWord kTimecodeDropFrameBit = 1u << 25;

// "HH:MM:SS:FF" and its terminating NUL.
constexpr std::size_t kTimecodeTextSize = 12;

// ParseTimecode works on a copy of its text in a buffer of this size; a text
// that does not fit with its NUL is refused.
constexpr std::size_t kTimecodeParseBufferSize = 256;

}  // namespace reelwick
