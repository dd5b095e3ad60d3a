#pragma once
#include <cstdint>
#include <memory>

#include "media/engine/Result.h"
#include "media/movie/DataFile.h"
#include "media/movie/Movie.h"

namespace media {

// Reads the QuickTime or MPEG-4 movie in `file`: the top-level boxes are
// walked from the file, the children of the movie box that describe the
// movie are read into memory (sizes checked against the file first; free
// space and unknown boxes are passed over unread) and parsed with every
// reader bounded by its box. The movie's fileInfo.movieBox records which
// movie box it came from.
// A track whose boxes are malformed, or that lacks a mandatory box, is left
// out; the movie itself fails only when its own header is unusable.
// err::kNotAMovieFile: not a box-structured file, or no movie box;
// err::kInvalidMovie: the movie box is cut or its header is bad;
// err::kFeatureUnsupported: a compressed movie box. Movie fragments
// ('moof' after the movie box, declared by 'mvex') are merged into the
// sample tables of their tracks, in file order; a fragment that cannot be
// read fails the open with err::kInvalidMovie.
Result ReadMovieFile(const std::shared_ptr<DataFile>& file, std::int32_t flags, std::unique_ptr<Movie>& out);

// The stamp of the movie box at `offset` in `file`, as a reader records it
// for the movie it reads there: a save compares it with the movie's own to
// know that the file still holds the movie the save was made from.
// err::kInvalidMovie when no whole movie box starts there.
Result StampMovieBox(const DataFile& file, std::uint64_t offset, MovieBoxStamp& out);

// Resolves a media's data references against the movie's file (self
// references) or the files they name, unless `resolve` is false.
void ResolveDataReferences(Media& media, const Movie& movie, bool resolve);

}  // namespace media
