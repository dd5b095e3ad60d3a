#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/Movie.h"

namespace media {

// Edits of the movie model, as the toolbox's editing calls make them. None
// of them touches a file the movie reads from: samples added go into an
// edit data file of their own until MovieStorage saves the movie.

// A new, empty track at the end of the movie (it shows nothing until media
// is inserted into it); nullptr when memory runs out.
Track* NewTrack(Movie& movie, std::int32_t width, std::int32_t height, std::int16_t volume);
// Gives a new track its media: handler type and time scale, with one
// reference to the movie's own file. err::kParam for a scale <= 0 or a
// track that already has media.
Result NewTrackMedia(Track& track, std::uint32_t mediaType, std::int32_t timeScale);
// Removes the track and every reference other tracks make to it.
Result DisposeTrack(Movie& movie, Track* track);

// Adds `count` samples of `size` bytes each from `data` (count * size
// bytes), each lasting `duration` in the media's scale, described by
// `description` (the stored, big-endian form; a description equal to one
// the media has reuses it). *sampleTime receives the media time of the
// first. err::kFeatureUnsupported for a media whose samples already lie in
// another file: edits only add to media they made.
Result AddMediaSamples(Media& media, std::span<const std::uint8_t> data, std::uint32_t size, std::uint32_t count,
                       std::uint32_t duration, std::span<const std::uint8_t> description, bool sync,
                       std::int64_t* sampleTime);
// Replaces description `index` (1-based) with `description` (stored form).
Result SetSampleDescription(Media& media, std::int32_t index, std::span<const std::uint8_t> description);

// Inserts the media from `mediaTime` for `mediaDuration` (media scale) at
// `trackStart` (movie scale) into the track's edits, at `rate` (16.16);
// later edits move back. A start past the track's end leaves an empty edit
// before the insertion.
Result InsertMediaIntoTrack(Track& track, std::int64_t trackStart, std::int64_t mediaTime,
                            std::int64_t mediaDuration, std::int32_t rate);
// Adds a reference of `type` from `track` to `to`; *index receives its
// 1-based place among the track's references of that type.
Result AddTrackReference(Track& track, const Track& to, std::uint32_t type, std::int32_t* index);
// Removes `duration` units of movie time from `start` on in every track;
// what followed moves forward. err::kParam for a negative start or
// duration.
Result DeleteMovieSegment(Movie& movie, std::int64_t start, std::int64_t duration);

// Makes the edits as they stand the stored ones, so a later change of time
// scale starts from them and not from what the file had.
void KeepEdits(Movie& movie);

// The timecode description `native` (standard fields in the processor's
// order, source reference as stored) with `source` as its source
// reference.
std::vector<std::uint8_t> WithSourceReference(std::span<const std::uint8_t> native, const UserData& source);

}  // namespace media
