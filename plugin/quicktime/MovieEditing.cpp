/*
 * Checks the arguments of movie-editing calls and passes them on to the media library, which makes
 * the change. Null objects are turned away here, because the library calls take references.
 * Results go through Answer, so the caller can read them from GetMoviesError even when the call
 * itself returns a pointer or nothing. A new track is built in order: NewMovieTrack,
 * NewTrackMedia, AddMediaSample, then InsertMediaIntoTrack. FlattenMovieDataToDataRef writes a
 * movie to a file and opens that copy.
 */
#include "plugin/quicktime/MovieEditing.h"

#include <span>
#include <vector>

#include "media/movie/Descriptions.h"
#include "media/movie/Movie.h"
#include "media/write/MovieEditing.h"
#include "media/write/MovieFlattener.h"
#include "plugin/quicktime/Movies.h"

namespace reelwick::qt {

namespace {

OSErr Answer(OSErr result) {
  media::SetMoviesError(result);
  return result;
}

// The span borrows the handle's memory, so it must not be used after the handle is resized or
// disposed of. A null handle, or one whose master pointer is null, gives an empty span.
std::span<const std::uint8_t> BytesOf(Handle handle) {
  if (!handle || !*handle) return {};
  return {reinterpret_cast<const std::uint8_t*>(*handle), static_cast<std::size_t>(GetHandleSize(handle))};
}

}  // namespace

Track NewMovieTrack(Movie movie, Fixed width, Fixed height, std::int16_t trackVolume) {
  // The comma operator runs Answer first and drops its value, so the error is recorded and the
  // function still returns null.
  if (!movie) return Answer(invalidMovie), nullptr;
  Track track = media::NewTrack(*movie, width, height, trackVolume);
  Answer(track ? noErr : memFullErr);
  return track;
}

Media NewTrackMedia(Track track, OSType mediaType, TimeScale timeScale, Handle dataRef, OSType) {
  if (!track) return Answer(invalidTrack), nullptr;
  if (dataRef) return Answer(media::err::kFeatureUnsupported), nullptr;
  // The library reports an error code, not a pointer. The media handed back is a member of the
  // track, so it lives only as long as the track and is not freed by itself.
  OSErr result = media::NewTrackMedia(*track, mediaType, timeScale);
  Answer(result);
  return result == noErr ? &track->media : nullptr;
}

void DisposeMovieTrack(Track track) {
  if (!track || !track->movie) return void(Answer(invalidTrack));
  Answer(media::DisposeTrack(*track->movie, track));
}

OSErr BeginMediaEdits(Media media) {
  if (!media) return Answer(invalidMedia);
  // The empty test has to come first, since front() on an empty vector is undefined. Only the
  // first data reference is looked at.
  if (media->dataReferences.empty() || !media->dataReferences.front().selfContained) {
    return Answer(media::err::kFeatureUnsupported);
  }
  return Answer(noErr);
}

// Nothing is closed or written here, and BeginMediaEdits leaves no state behind for this call to
// undo.
OSErr EndMediaEdits(Media media) { return Answer(media ? noErr : invalidMedia); }

OSErr AddMediaSample(Media media, Handle dataIn, std::int32_t dataInOffset, std::uint32_t size,
                     TimeValue durationPerSample, SampleDescriptionHandle sampleDescription,
                     std::int32_t numberOfSamples, std::int16_t sampleFlags, TimeValue* sampleTime) {
  // Set before any check, so a failed call leaves -1 and not a stale time.
  if (sampleTime) *sampleTime = -1;
  if (!media) return Answer(invalidMedia);
  auto data = BytesOf(dataIn);
  auto description = BytesOf(sampleDescription);
  // The sum is made in 64 bits, so a large offset plus a large size cannot wrap round and pass.
  // The count is known to be positive before it is used as a divisor. With size 12 and 3 samples
  // each sample gets 4 bytes; size 10 with 3 samples leaves a remainder and is refused.
  if (dataInOffset < 0 || numberOfSamples <= 0 || durationPerSample < 0 || description.empty() ||
      static_cast<std::uint64_t>(dataInOffset) + size > data.size() ||
      size % static_cast<std::uint32_t>(numberOfSamples) != 0) {
    return Answer(paramErr);
  }
  auto stored = media::ToStoredDescription(media->handlerType, description);
  std::int64_t first = 0;
  OSErr result = media::AddMediaSamples(*media, data.subspan(static_cast<std::size_t>(dataInOffset), size),
                                        size / static_cast<std::uint32_t>(numberOfSamples),
                                        static_cast<std::uint32_t>(numberOfSamples),
                                        static_cast<std::uint32_t>(durationPerSample), stored,
                                        (sampleFlags & mediaSampleNotSync) == 0, &first);
  if (result == noErr && sampleTime) *sampleTime = static_cast<TimeValue>(first);
  return Answer(result);
}

OSErr SetMediaSampleDescription(Media media, std::int32_t index, SampleDescriptionHandle description) {
  if (!media) return Answer(invalidMedia);
  auto bytes = BytesOf(description);
  if (bytes.empty()) return Answer(paramErr);
  return Answer(media::SetSampleDescription(*media, index, media::ToStoredDescription(media->handlerType, bytes)));
}

OSErr InsertMediaIntoTrack(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                           Fixed mediaRate) {
  if (!track) return Answer(invalidTrack);
  return Answer(media::InsertMediaIntoTrack(*track, trackStart, mediaTime, mediaDuration, mediaRate));
}

OSErr AddTrackReference(Track track, Track refTrack, OSType refType, std::int32_t* addedIndex) {
  if (addedIndex) *addedIndex = 0;
  // Both tracks must belong to the same movie; the movies are compared by pointer.
  if (!track || !refTrack || track->movie != refTrack->movie) return Answer(invalidTrack);
  return Answer(media::AddTrackReference(*track, *refTrack, refType, addedIndex));
}

OSErr DeleteMovieSegment(Movie movie, TimeValue startTime, TimeValue duration) {
  if (!movie) return Answer(invalidMovie);
  return Answer(media::DeleteMovieSegment(*movie, startTime, duration));
}

Movie FlattenMovieDataToDataRef(Movie movie, std::int32_t movieFlattenFlags, Handle dataRef, OSType dataRefType,
                                OSType, ScriptCode, std::int32_t) {
  if (!movie) return Answer(invalidMovie), nullptr;
  if (!dataRef) return Answer(paramErr), nullptr;
  if (dataRefType != AliasDataHandlerSubType) return Answer(media::err::kNoHandler), nullptr;
  std::string path = DataReferencePath(dataRef, dataRefType);
  if (path.empty()) return Answer(media::err::kInvalidDataRef), nullptr;
  // Of the flatten flags only this one is read.
  bool movieFirst = (movieFlattenFlags & flattenForceMovieResourceBeforeMovieData) != 0;
  OSErr result = media::FlattenMovie(*movie, path, movieFirst);
  if (result != noErr) return Answer(result), nullptr;
  Movie flattened = nullptr;
  // Flags of 0 leave newMovieActive out, so the copy opens inactive. If opening fails, flattened
  // stays null although FlattenMovie has already succeeded.
  result = NewMovieFromDataRef(&flattened, 0, nullptr, dataRef, dataRefType);
  Answer(result);
  return flattened;
}

}  // namespace reelwick::qt
