#pragma once
#include <cstdint>

namespace reelwick {

// Whether a DV frame is to be treated as a 525-line (NTSC) frame. The
// header's 50/60 flag (bit 7 of byte 3) says 625 lines, but a frame of that
// flag that is shorter than a 625-line frame (144000 bytes) can only hold
// 525-line data, so it counts as 525 lines. A null or empty frame is not a
// 525-line frame, nor is one too short to hold byte 3.
bool Is525LineFrame(const std::uint8_t* frame, std::int32_t size);

}  // namespace reelwick
