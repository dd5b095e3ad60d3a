#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Writes a shortened copy of a movie file under a new path (param1, a
// host::PathRecord, names the source; param2 is a host::TrimRecord). The
// positions, in host units of timeBase per second, are converted into the
// movie's new time scale (the frame rate's scale for a movie with video,
// the sample rate for sound alone); the head up to trimStart is cut, then
// everything from trimEnd of the shortened movie on, so the copy holds the
// trimEnd units that began at trimStart. The copy is self-contained, its
// movie box before its media data. The object is left as it was. Answers 0
// when the new file was written, 2 when anything failed (the source could
// not be opened, no time scale or time base is known, the destination
// could not be named or written); a file already at the destination stays
// whole until the new one replaces it.
std::int32_t SelTrimFile(Reelwick* object, void* param1, void* param2);

}  // namespace reelwick
