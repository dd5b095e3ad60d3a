#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

// Tracks: their media, switches, geometry, references and time mapping.
namespace reelwick::qt {

Media GetTrackMedia(Track track);
Movie GetTrackMovie(Track track);
std::int32_t GetTrackID(Track track);
bool GetTrackEnabled(Track track);
void SetTrackEnabled(Track track, bool enabled);
std::int16_t GetTrackVolume(Track track);
std::int16_t GetTrackLayer(Track track);
// In the movie's time scale.
TimeValue GetTrackDuration(Track track);
void GetTrackDimensions(Track track, Fixed* width, Fixed* height);
void GetTrackMatrix(Track track, MatrixRecord* matrix);
// The track matrix followed by the movie matrix.
void GetTrackDisplayMatrix(Track track, MatrixRecord* matrix);
// The track at `index` (1-based) among the track's references of
// `refType`; null when there is none.
Track GetTrackReference(Track track, OSType refType, std::int32_t index);
std::int32_t GetTrackReferenceCount(Track track, OSType refType);
// The media time shown at track time `value` (movie time scale); -1 in an
// empty edit or outside the track.
TimeValue TrackTimeToMediaTime(TimeValue value, Track track);
// For a track whose file ends before the samples its media lists: how much
// media time (media scale) its edits play to where the media now ends,
// exactly as the file's edits state it; -1 for a track that is whole.
TimeValue64 GetCutTrackMediaDuration(Track track);
UserData GetTrackUserData(Track track);

}  // namespace reelwick::qt
