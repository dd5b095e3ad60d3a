#pragma once
#include <cstdint>
#include <functional>

#include "plugin/quicktime/Types.h"

namespace reelwick {

struct DVAspectRatio {
  std::uint32_t numerator;
  std::uint32_t denominator;
};

// The plug-in's own copies of the media foundation's DV pixel aspect ratios,
// taken when the module is loaded.
extern const DVAspectRatio kDVAspectNTSC;
extern const DVAspectRatio kDVAspectNTSCWide;
extern const DVAspectRatio kDVAspectPAL;
extern const DVAspectRatio kDVAspectPALWide;

// Reads the DV media sample at a media time and points `bytes` and `size`
// at it; false when there is no such sample or it cannot be read. The bytes
// stay valid until the next call or until the reader is destroyed, so frames
// are parsed where they lie.
using DVSampleReader =
    std::function<bool(std::int32_t mediaTime, const std::uint8_t** bytes, std::int32_t* size)>;

// The pixel aspect ratio a DV track's frames ask for, from the display
// format of up to its first ten frames: the wide ratio when all frames but
// at most one are 16:9 full frame, the normal one when all but at most one
// are 4:3, for the system that `codec` names ('dvc ' 525 lines, 'dvcp' and
// 'dvpp' 625 lines). Writes nothing and answers false when no such majority
// exists or the codec is not DV.
//
// Frames are read at media times 0, 1, 2, ..., or 0, 100, 200, ... when the
// media's time scale is 2997 (QuickTime's NTSC DV, a frame every 100). The
// reading stops at the first frame that cannot be read or parsed; a frame
// that is read but does not parse counts as the last frame that did.
bool DecideDVPixelAspectRatio(std::uint32_t codec, std::int32_t mediaTimeScale, const DVSampleReader& read,
                              std::uint32_t* denominator, std::uint32_t* numerator);

// DecideDVPixelAspectRatio over the movie's first video track, reading its
// media samples. Writes nothing when the movie has no video track or media,
// the codec is not DV, or the frames do not agree.
void DetectDVPixelAspectRatio(qt::Movie movie, qt::OSType codec, std::uint32_t* denominator,
                              std::uint32_t* numerator);

}  // namespace reelwick
