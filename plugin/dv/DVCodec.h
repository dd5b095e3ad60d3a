#pragma once
#include <cstddef>
#include <cstdint>

namespace reelwick {

// True for the sample description formats that hold whole DV frames:
// 'dvc ' (525 lines) and 'dvcp', 'dvpp' (625 lines).
bool IsDVCodec(std::uint32_t fourcc);

// Whether `size` bytes begin as a DV frame does: the header block of the
// first sequence, then the two subcode and three
// video auxiliary blocks every sequence starts with. A damaged frame in a
// capture (or bytes of anything else) does not, and is not handed over as
// a frame.
bool BeginsDVFrame(const std::uint8_t* bytes, std::size_t size);

}  // namespace reelwick
