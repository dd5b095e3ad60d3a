#pragma once
#include <cstdint>
#include <vector>

#include "plugin/quicktime/Types.h"

namespace reelwick {

// Where one frame's stored sample lies in the movie's own file.
struct FrameTableEntry {
  std::int64_t offset = 0;
  std::uint32_t size = 0;
};
using FrameTable = std::vector<FrameTableEntry>;

// Scans the sample table of the movie's track `trackIndex` and maps each of
// `frameCount` frames, `frameDuration` movie time units apart, to the sample
// shown at its time. With `wantTable` the frames' (offset, size) go to
// `table` (replacing what it held). False when the track or media is
// missing, the media has more than one sample description, its samples are
// not in the movie's own file (a reference movie's media, whose offsets
// are another file's), reading the sample table fails, or a table was
// wanted and no frame maps. Without `wantTable` only the track, its media,
// its descriptions and their data reference are checked: nothing is
// scanned.
//
// The cost is one pass over the samples plus, per frame, a binary search
// over the edits and a step through the samples, so hour-long media of many
// edits cost what their sample and edit counts say.
bool BuildFrameTable(qt::Movie movie, std::int32_t trackIndex, std::int32_t frameDuration, std::int32_t frameCount,
                     FrameTable* table, bool wantTable);

}  // namespace reelwick
