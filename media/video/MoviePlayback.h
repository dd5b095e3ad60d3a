#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/Result.h"

namespace media {
class GWorld;
class Movie;
class Track;
}  // namespace media

namespace media::video {

class TrackPictures;

// What the engine keeps of one movie between draws: each video track's
// pictures (its decoders, kept open so sequential frames decode on) and its
// conversion into worlds. Made on the movie's first draw and kept as long
// as the movie (Movie::playback).
class MoviePlayback {
 public:
  MoviePlayback();
  ~MoviePlayback();
  MoviePlayback(const MoviePlayback&) = delete;
  MoviePlayback& operator=(const MoviePlayback&) = delete;

  // Draws the picture of `movie` at its current time into `world`: its
  // enabled video tracks from the back (the largest layer number) to the
  // front, each track's picture at the media time its edits give, scaled
  // (and turned by quarter turns) into the rectangle its matrix and the
  // movie's put it in. A track in an empty edit or past its end draws
  // nothing; what no picture covers is opaque black. Pictures replace what
  // is under them, alpha included, as the toolbox's default copy mode does.
  // Every picture is decoded and every conversion made ready before the
  // first pixel is written, so an error (the decoder's: err::kNoCodec,
  // err::kCodec, err::kCodecBadData or the file's; or the converter's)
  // leaves the world exactly as it was.
  Result Draw(const Movie& movie, GWorld& world);

  // The pictures of `track` once a draw has opened them; null before.
  const TrackPictures* PicturesOf(const Track& track) const;

 private:
  struct TrackState;
  TrackState& StateOf(const Track& track);
  std::vector<std::unique_ptr<TrackState>> tracks_;
  // Kept between draws so that a frame allocates nothing of its own.
  std::vector<const Track*> order_;
  std::vector<TrackState*> shown_;
};

// The drawing of MoviesTask: the movie's picture at its current time into
// the offscreen world it is pointed at. A movie pointed at a window port or
// at nothing, or not active, draws nothing and answers err::kNone.
Result DrawMovie(Movie& movie);

}  // namespace media::video
