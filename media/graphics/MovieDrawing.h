#pragma once
#include <cstddef>

#include "media/graphics/GraphicsPort.h"

namespace media {

class Movie;

// Where a movie draws: the port and device it was last pointed at. The
// movie model itself knows nothing of drawing, so the engine keeps the
// pairing beside it, keyed by the movie.
struct MovieDrawingTarget {
  GraphicsPort* port = nullptr;
  GraphicsDevice* device = nullptr;
};

// Points the movie at a port and device. A null port means the current
// port at the time of the call, as in the toolbox; a null device, the main
// device. A null movie is ignored.
void SetMovieDrawingTarget(const Movie* movie, GraphicsPort* port, GraphicsDevice* device);
// The movie's target; both null for a movie never pointed anywhere.
MovieDrawingTarget GetMovieDrawingTarget(const Movie* movie);
// Forgets a movie that is being disposed of, so a later movie at the same
// address does not inherit its target. A movie disposed of without this is
// still told apart by its data file, and its entry is dropped later.
void ForgetMovieDrawingTarget(const Movie* movie);
// Movies with a remembered target (for tests of the table's size).
std::size_t MovieDrawingTargetCount();
// Points every movie drawing into `port` at nothing (the port is going).
void DetachPort(const GraphicsPort* port);

}  // namespace media
