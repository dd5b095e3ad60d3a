#pragma once
#include <cstdint>
#include <span>

#include "media/video/VideoCodecSetup.h"

namespace media::video {

// libavcodec's JPEG decoder takes an image less than three quarters as tall
// as the size it was opened with for one field of an interlaced picture,
// and waits for the next image to make the other field: stored one image a
// sample under a description that states too large a size, every picture
// would be two samples woven together, shown for the first of them, and the
// second would show none. Where a sample of the description holds one image
// only, the decoder is opened at that image's own size, so each sample is
// its own picture; a sample that holds both fields (two images) keeps the
// description's size, which is how interlaced JPEG movies are stored.
void FitJpegSetup(std::span<const std::uint8_t> sample, VideoCodecSetup& setup);

// The size of the first JPEG image in `bytes`, from its frame header; false
// when none is found. `images` receives how many images start in `bytes`
// (their start-of-image markers outside any segment's payload).
bool JpegImageSize(std::span<const std::uint8_t> bytes, int& width, int& height, int& images);

}  // namespace media::video
