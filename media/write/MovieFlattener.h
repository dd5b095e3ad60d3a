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
// in the folder of `path` without a name of its own, flushed, and named
// `path` only when complete, so an existing file there stays whole until
// then and a failure leaves nothing behind. A `path` the movie reads from
// (its own file, or one its samples lie in) is refused with
// err::kDuplicateFileName before anything is written.
Result FlattenMovie(const Movie& movie, const std::string& path, bool movieFirst);

}  // namespace media
