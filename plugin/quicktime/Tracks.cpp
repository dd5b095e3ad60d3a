/*
 * Answers the toolbox's track calls straight from the engine's track object. Each call starts with
 * Check, and for a null track returns null, 0, false or, for the two media times, -1. The media,
 * movie, referenced track and user data handed out are the engine's own objects, not copies.
 */
#include "plugin/quicktime/Tracks.h"

#include "media/movie/Movie.h"
#include "plugin/quicktime/TimeValues.h"

namespace reelwick::qt {

namespace {
// Sets the error on success too, so a code left by an earlier call does not linger.
bool Check(Track track) {
  media::SetMoviesError(track ? noErr : invalidTrack);
  return track != nullptr;
}
}  // namespace

Media GetTrackMedia(Track track) { return Check(track) ? &track->media : nullptr; }
Movie GetTrackMovie(Track track) { return Check(track) ? track->movie : nullptr; }
std::int32_t GetTrackID(Track track) { return Check(track) ? static_cast<std::int32_t>(track->id) : 0; }
bool GetTrackEnabled(Track track) { return Check(track) && track->enabled; }
void SetTrackEnabled(Track track, bool enabled) {
  if (Check(track)) track->enabled = enabled;
}
std::int16_t GetTrackVolume(Track track) { return Check(track) ? track->volume : 0; }
std::int16_t GetTrackLayer(Track track) { return Check(track) ? track->layer : 0; }
TimeValue GetTrackDuration(Track track) { return Check(track) ? ToTimeValue(track->Duration()) : 0; }

// A null track still writes zeros here, whereas the matrix calls below leave the caller's matrix
// as it was.
void GetTrackDimensions(Track track, Fixed* width, Fixed* height) {
  bool ok = Check(track);
  if (width) *width = ok ? track->width : 0;
  if (height) *height = ok ? track->height : 0;
}

void GetTrackMatrix(Track track, MatrixRecord* matrix) {
  if (Check(track) && matrix) *matrix = track->matrix;
}

void GetTrackDisplayMatrix(Track track, MatrixRecord* matrix) {
  if (!Check(track) || !matrix) return;
  *matrix = track->movie ? track->movie->DisplayMatrix(*track) : track->matrix;
}

Track GetTrackReference(Track track, OSType refType, std::int32_t index) {
  return Check(track) ? track->Reference(refType, index) : nullptr;
}

std::int32_t GetTrackReferenceCount(Track track, OSType refType) {
  return Check(track) ? track->ReferenceCount(refType) : 0;
}

// Failure is -1 because 0 is a valid media time.
TimeValue TrackTimeToMediaTime(TimeValue value, Track track) {
  return Check(track) ? ToTimeValue(track->TrackTimeToMediaTime(value)) : -1;
}

TimeValue64 GetCutTrackMediaDuration(Track track) { return Check(track) ? track->cutMediaPlayed : -1; }

UserData GetTrackUserData(Track track) { return Check(track) ? &track->userData : nullptr; }

}  // namespace reelwick::qt
