#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/dv/DVStream.h"
#include "media/engine/Result.h"
#include "media/movie/MovieSource.h"

namespace media::dv {

// The tracks a raw DV stream becomes: one 'vide' track whose samples are the
// frames, and, when the frames carry audio, one 'soun' track describing it
// whose samples are the same frames (the audio lies inside them). Both use
// the stream's own time base: 2997 units a second on the 525-line system,
// 25 on the 625-line one.
std::vector<TrackSource> DVStreamTracks(const DVStream& stream);

// Opens the raw DV stream at `path` as a movie whose time scale is the
// stream's. err::kNotAMovieFile when the file is not a DV stream, so that
// open-by-path can go on to other readers; the codes of DVStream::Open
// otherwise. Registered as a movie source, so OpenMovie reaches it.
Result OpenDVStreamMovie(const std::string& path, std::int32_t flags, std::unique_ptr<Movie>& out);

}  // namespace media::dv
