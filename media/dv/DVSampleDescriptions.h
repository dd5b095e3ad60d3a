#pragma once
#include <cstdint>
#include <vector>

#include "media/dv/DVStreamFormat.h"

namespace media::dv {

// The sample descriptions of a DV stream's tracks, each one `stsd` entry as a
// movie file stores it (big-endian), so the stream's tracks describe
// themselves exactly as they would inside a QuickTime movie.

// The image description of the video: the stream's codec and display size,
// 24-bit depth, no colour table, and QuickTime's name for the codec. No
// pixel aspect ratio extension: DV's ratio follows from the system and the
// display format the frames carry.
std::vector<std::uint8_t> MakeDVImageDescription(const DVStreamFormat& format);

// A version 0 sound description of DV audio ('dvca'): rate, channels and the
// 16-bit samples it decodes to.
std::vector<std::uint8_t> MakeDVSoundDescription(const DVAudioFormat& audio);

// QuickTime's name for each DV codec, as the image description carries it.
const char* DVCompressorName(const DVStreamFormat& format);

inline constexpr std::uint32_t kDVAudioFormat = FourCC("dvca");

}  // namespace media::dv
