#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace media {

// The box tree of a QuickTime or MPEG-4 file: one line per box with its
// offset, size and type, children indented. 0 on success, else a 16-bit
// movie-toolbox error code (the tree printed so far stays printed).
int PrintAtoms(const std::string& path, std::ostream& out);

// One box of the tree as the walk finds it.
struct AtomEntry {
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool largeSize = false;  // its size is in the 64-bit field
  bool toEnd = false;      // its size field said "to the end of the file"
};

// Told the tree in file order, each box before its children; a note says
// why the walk stopped or skipped (a damaged box, trailing bytes, ...).
class AtomVisitor {
 public:
  virtual ~AtomVisitor() = default;
  virtual void Atom(int depth, const AtomEntry& atom) = 0;
  virtual void Note(int depth, const std::string& text) = 0;
};

// The walk PrintAtoms prints, told to `visitor`. The same result codes;
// a file that does not open, or is no box file at all, is told nothing.
int WalkAtoms(const std::string& path, AtomVisitor& visitor);

// The engine's view of a movie: tracks, media types, time scales,
// durations, sample and description counts, codecs and edits. 0 on
// success, else a 16-bit movie-toolbox error code.
int PrintTracks(const std::string& path, std::ostream& out);

// What a technician compares between tools for each track.
struct TrackSummary {
  std::int32_t index = 0;        // 1-based, in the movie's order
  std::uint32_t id = 0;
  std::uint32_t type = 0;        // the media handler: 'vide', 'soun', 'tmcd', ...
  std::uint32_t codec = 0;       // the first sample description's format, or 0
  bool enabled = false;
  std::int32_t timeScale = 0;    // the media's
  std::int64_t duration = 0;     // the media's, in its time scale
  std::int64_t trackDuration = 0;  // in the movie's time scale, edits applied
  std::int64_t samples = 0;
};

struct MovieSummary {
  std::int32_t timeScale = 0;
  std::int64_t duration = 0;
  std::vector<TrackSummary> tracks;
};

// The summary of the movie PrintTracks prints; the same result codes.
int SummarizeTracks(const std::string& path, MovieSummary& summary);

}  // namespace media
