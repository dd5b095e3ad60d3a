#pragma once
#include <cstdint>
#include <span>

#include "media/engine/Result.h"
#include "media/video/VideoCodecSetup.h"

namespace media::video {

// Samples of the stored picture formats ('2vuy' and 'v210' rows, DV frames)
// have one size for the picture their description states. A sample of
// another size is not that picture: drawn anyway it becomes stripes, or the
// first bytes of it a picture of another size. Answers err::kCodecBadData
// for such a sample, 0 otherwise (and for every compressed format, whose
// sizes vary). Rows may be longer than the picture's by at most
// kStoredRowPadding bytes or a quarter of the row, as writers align them or
// store a picture a little wider than it is shown.
Result CheckStoredSample(const VideoCodecSetup& setup, std::span<const std::uint8_t> sample);

constexpr std::uint32_t kStoredRowPadding = 128;

}  // namespace media::video
