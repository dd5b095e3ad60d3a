#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Fills the host's 188-byte DV information record (at `record`, which need
// not be aligned) with the recording date and time of one DV frame. Answers
// 0, or 3 when the frame does not tell the time or the date; the record is
// written only on success.
std::int32_t ReadDVInfo(const std::uint8_t* frame, std::int32_t frameSize, void* record);

// The DV information selector: param2 is the importer, param1 the host's
// 188-byte block. 0 with the record filled from the first frame of the video
// track; 5 without a video track, with a codec that is not DV or when that
// frame cannot be read; 3 when the frame does not tell the date and time.
// The block is written only on success.
std::int32_t SelGetDVInfo(Reelwick* importer, void* record);

}  // namespace reelwick
