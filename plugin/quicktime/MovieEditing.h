#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Types.h"

// Editing movies: tracks, media and their samples, edits, references and
// self-contained copies. The edits change the movie in memory; a file
// changes only through UpdateMovieInStorage or FlattenMovieDataToDataRef.
namespace reelwick::qt {

using ScriptCode = std::int16_t;
constexpr ScriptCode smSystemScript = -2;

// FlattenMovieDataToDataRef flags.
constexpr std::int32_t flattenAddMovieToDataFork = 1 << 0;
constexpr std::int32_t flattenForceMovieResourceBeforeMovieData = 1 << 6;

// A new empty track (it shows nothing until media is inserted); width and
// height 16.16, volume 8.8. Null (and the reason in GetMoviesError) on
// failure.
Track NewMovieTrack(Movie movie, Fixed width, Fixed height, std::int16_t trackVolume);
// The track's media of `mediaType` and `timeScale`. Only media in the
// movie's own file is made: a data reference must be null.
Media NewTrackMedia(Track track, OSType mediaType, TimeScale timeScale, Handle dataRef, OSType dataRefType);
void DisposeMovieTrack(Track track);

OSErr BeginMediaEdits(Media media);
OSErr EndMediaEdits(Media media);
// Adds numberOfSamples samples of size / numberOfSamples bytes each from
// the handle's bytes at dataInOffset, each durationPerSample long, with the
// description (standard fields in the processor's order). sampleFlags:
// mediaSampleNotSync for samples that are not sync samples.
OSErr AddMediaSample(Media media, Handle dataIn, std::int32_t dataInOffset, std::uint32_t size,
                     TimeValue durationPerSample, SampleDescriptionHandle sampleDescription,
                     std::int32_t numberOfSamples, std::int16_t sampleFlags, TimeValue* sampleTime);
// Replaces description `index` (standard fields in the processor's order).
OSErr SetMediaSampleDescription(Media media, std::int32_t index, SampleDescriptionHandle description);

OSErr InsertMediaIntoTrack(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                           Fixed mediaRate);
OSErr AddTrackReference(Track track, Track refTrack, OSType refType, std::int32_t* addedIndex);
OSErr DeleteMovieSegment(Movie movie, TimeValue startTime, TimeValue duration);

// Writes the movie as a new self-contained file at the data reference
// (replacing a file there once the new one is complete) and opens it; null
// on failure, with the reason in GetMoviesError. The movie itself is left
// as it was.
Movie FlattenMovieDataToDataRef(Movie movie, std::int32_t movieFlattenFlags, Handle dataRef, OSType dataRefType,
                                OSType creator, ScriptCode scriptTag, std::int32_t createMovieFileFlags);

}  // namespace reelwick::qt
