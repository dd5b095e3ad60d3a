#pragma once
#include <cstdint>

namespace reelwick {

// True for the sample description formats that hold whole DV frames:
// 'dvc ' (525 lines) and 'dvcp', 'dvpp' (625 lines).
bool IsDVCodec(std::uint32_t fourcc);

}  // namespace reelwick
