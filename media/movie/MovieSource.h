#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/Movie.h"

namespace media {

// Opens the movie at `path` (UTF-8 or UTF-16). QuickTime and MPEG-4 family
// files are read first; when the file is not one (err::kNotAMovieFile) each
// registered movie source is asked in turn. `flags` are creation flags:
// kNewMovieDontResolveDataRefs leaves references to other files unopened.
// Codes: err::kBadFileName (empty path, NUL inside, not UTF-16),
// err::kFileNotFound, err::kIO, err::kNotAMovieFile, err::kInvalidMovie,
// err::kFeatureUnsupported (compressed movie boxes), err::kMemFull.
// Fragmented MPEG-4 files open with their fragments merged.
Result OpenMovie(const std::string& path, std::int32_t flags, std::unique_ptr<Movie>& out);
Result OpenMovie(const std::u16string& path, std::int32_t flags, std::unique_ptr<Movie>& out);

// A reader of another kind of file (raw DV streams). It answers
// err::kNotAMovieFile for "not mine"; any other code is the open's answer.
using MovieSourceOpen = Result (*)(const std::string& path, std::int32_t flags, std::unique_ptr<Movie>& out);
// Registered from a static registrar in the source's own file; sources are
// asked in registration order.
void RegisterMovieSource(const char* name, MovieSourceOpen open);

// A track handed to BuildMovie by a source that parsed a file itself.
struct TrackSource {
  std::uint32_t mediaType = 0;  // 'vide', 'soun'
  std::int32_t timeScale = 0;   // media time scale
  // One sample description as stored in a file (size, format, ..., big-endian).
  std::vector<std::uint8_t> description;
  struct Sample {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t duration = 0;
    bool sync = true;
  };
  // Either every sample listed...
  std::vector<Sample> samples;
  // ...or, when samples is empty, `uniformCount` samples of one size and
  // duration lying back to back from `uniformOffset`.
  std::uint32_t uniformCount = 0;
  std::uint64_t uniformOffset = 0;
  std::uint32_t uniformSize = 0;
  std::uint32_t uniformDuration = 0;
  std::uint16_t width = 0;  // track dimensions (pictures)
  std::uint16_t height = 0;
  std::int16_t volume = 0;  // 0x0100 for sound
};

// Builds a movie over `path` (whose file holds every sample) from parsed
// tracks: no edit lists, each track plays its whole media from time 0.
// err::kInvalidMedia when a track's samples do not fit the file or its
// description is malformed.
Result BuildMovie(const std::string& path, std::int32_t movieTimeScale, std::vector<TrackSource> tracks,
                  std::unique_ptr<Movie>& out);

}  // namespace media
