#pragma once
#include <string>

#include "media/engine/Result.h"
#include "media/movie/Movie.h"

namespace media {

// Writes `movie` as a new self-contained file at `path`: only the samples
// its edits show (from the sync sample their pictures decode from), every
// track keeping its place in time, all sample data copied into the file's
// one media data box and every reference pointing at the file itself. With
// `movieFirst` the movie box comes before the media data. The file is made
// under a temporary name beside `path`, flushed, and renamed over `path`
// only when complete, so an existing file there stays whole until then.
Result FlattenMovie(const Movie& movie, const std::string& path, bool movieFirst);

}  // namespace media
