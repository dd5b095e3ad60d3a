#pragma once
#include <cstdint>

namespace reelwick {

class Reelwick;

// Writes a start timecode, a reel name and a comment into the object's
// movie file (param2, a host::TimecodeRecord; param1 is not read): with
// trackStartText, a timecode track in place of the one the movie had (one
// sample holding the start frame, lasting the whole movie, referred to by
// every other track) and, with trackReelName, that track's reel name; and
// the texts '©TIM', '©TSC', '©TSZ', '©REL' and '©COM' of the movie's user
// data. A second copy of the movie is changed and saved into the file; it
// then becomes the object's movie (with the old time scale, the tracks
// chosen again over it) and the DV pull-down is read and kept. Answers 0
// when the file was written or there was nothing to write, 2 when it could
// not be: then neither the file nor the object changed.
std::int32_t SelSetTimecode(Reelwick* object, void* param1, void* param2);

}  // namespace reelwick
