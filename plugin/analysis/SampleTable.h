#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Selector 13: every sample of the movie's first video track, in decode
// order, as {duration in frames (rounded; bit 31 for a sync sample), size}
// entries into the host's SampleTableRecord (param2; param1 is not read).
// Frames count the importer's frame duration in the media's scale. With a
// null entry array only the table's size in bytes is written; with one,
// exactly that many bytes. A table whose every sample rounds to no frames
// counts as empty, with an array or without, so the two calls always agree.
// Answers 0, or 1 without a video track (nothing written) or for an empty
// table (a byte count of 0, and nothing written into the array).
std::int32_t SelGetSampleTable(Reelwick* object, void* param1, void* param2);

}  // namespace reelwick
