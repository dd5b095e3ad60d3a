#pragma once
#include <cstdint>

namespace reelwick {

// Fills the host's 188-byte DV information record (at `record`, which need
// not be aligned) with the recording date and time of one DV frame. Answers
// 0, or 3 when the frame does not tell the time or the date; the record is
// written only on success.
std::int32_t ReadDVInfo(const std::uint8_t* frame, std::int32_t frameSize, void* record);

}  // namespace reelwick
