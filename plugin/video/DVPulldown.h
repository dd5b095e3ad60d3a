#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Whether the DV video carries 24p pull-down, and how: from the movie's
// 'vd42' item (12 bytes: found, advanced, phase, as 32-bit values in the
// order the plug-in stored them) when it has one, else from the first
// frame's pull-down pack. Sets dvPulldownFound, dvPulldownAdvanced and
// dvPulldownPhase; does nothing for codecs outside DV. With `write`, what
// the first frame said is kept in 'vd42' for the next time (see
// StoreDVPulldown); values that came from 'vd42' are not written again.
void ReadDVPulldown(Reelwick& object, bool write);

// Keeps the pull-down values of a first-frame parse as the movie's 'vd42'
// item, through the user-data writer (which saves the movie file and makes
// the saved copy the object's movie; under the editing host it writes
// nothing).
void StoreDVPulldown(Reelwick& object);

// The host's pull-down code for the DV pull-down phase (0 when unknown).
std::int32_t PulldownCode(bool advanced, std::int32_t phase);

}  // namespace reelwick
