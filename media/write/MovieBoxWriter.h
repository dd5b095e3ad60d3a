#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "media/movie/Movie.h"
#include "media/write/SourceBoxes.h"

namespace media {

// What a writer changes about one track when it writes the movie box: the
// sample tables (samples that moved), the data references (a flattened
// copy refers only to itself) and the edits (when the media was cut).
// Null members keep the track's own.
struct TrackLayout {
  const SampleTable::Tables* tables = nullptr;
  const std::vector<DataReference>* references = nullptr;
  const std::vector<Edit>* edits = nullptr;
  const std::vector<std::vector<std::uint8_t>>* descriptions = nullptr;
};
using MovieLayout = std::map<const Track*, TrackLayout>;

// The movie as a complete 'moov' box: header, tracks (header, edits,
// references, user data, media with its header, handler, media
// information, data references and sample tables) and user data, in the
// movie's current time scale. QuickTime files get QuickTime's handler
// boxes; files of the MPEG-4 family their own form. `wideOffsets` writes
// 64-bit chunk offsets everywhere. With `source` (the boxes of the movie
// box the movie was read from), what the model does not hold is put back:
// times, media headers and the boxes the writer does not make; boxes that
// describe samples one by one only where the layout keeps the samples.
std::vector<std::uint8_t> BuildMovieBox(const Movie& movie, const MovieLayout& layout, bool wideOffsets,
                                        const SourceBoxes* source = nullptr);

// True when the movie's file is of the MPEG-4 family (an 'ftyp' whose major
// brand is not QuickTime's).
bool IsMpeg4Family(const Movie& movie);

}  // namespace media
