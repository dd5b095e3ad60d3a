#pragma once
#include <ostream>
#include <string>

namespace media {

// The box tree of a QuickTime or MPEG-4 file: one line per box with its
// offset, size and type, children indented. 0 on success, else a 16-bit
// movie-toolbox error code (the tree printed so far stays printed).
int PrintAtoms(const std::string& path, std::ostream& out);

// The engine's view of a movie: tracks, media types, time scales,
// durations, sample and description counts, codecs and edits. 0 on
// success, else a 16-bit movie-toolbox error code.
int PrintTracks(const std::string& path, std::ostream& out);

}  // namespace media
