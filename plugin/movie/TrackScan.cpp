/*
 * Walks a movie's tracks once, in index order from 1, and records on the object which video and
 * sound tracks to use. The movie is stopped first, and its time scale is set after the walk. Only
 * the two has-flags are reset here: track indices, the audio count and the time scale build on
 * what the object already holds, so an index that is not zero is kept.
 */
#include "plugin/movie/TrackScan.h"

#include <algorithm>

#include "plugin/hostsdk/FourCC.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {
namespace {

constexpr std::int32_t kMaxAudioTracks = 31;
constexpr qt::TimeScale kMinimumMovieTimeScale = 600;

}  // namespace

TrackScanResult ScanTracks(Reelwick& object) {
  TrackScanResult result;
  qt::Movie movie = object.movie;
  object.hasVideo = false;
  object.hasAudio = false;
  if (movie == nullptr) return result;
  qt::StopMovie(movie);

  const std::int32_t count = qt::GetMovieTrackCount(movie);
  for (std::int32_t i = 1; i <= count; ++i) {
    qt::Track track = qt::GetMovieIndTrack(movie, i);
    if (track == nullptr) continue;
    qt::Media media = qt::GetTrackMedia(track);
    if (media == nullptr) continue;
    qt::OSType type = 0;
    qt::GetMediaHandlerDescription(media, &type, nullptr, nullptr);

    if (type == QTFourCC("MPEG")) {
      object.hasAudio = false;
      if (object.videoTrackIndex == 0) object.videoTrackIndex = i;
      result.isMpegFile = true;
    } else if (type == QTFourCC("qd3d")) {
      result.has3DTrack = true;
    } else if (type == QTFourCC("soun")) {
      object.hasAudio = true;
      // A disabled or silent track still sets hasAudio, but is not chosen or listed.
      if (qt::GetTrackEnabled(track) && qt::GetTrackVolume(track) != 0) {
        if (object.audioTrackIndex == 0) object.audioTrackIndex = i;
        if (object.audioTrackCount >= 0 && object.audioTrackCount < kMaxAudioTracks) {
          object.audioTracks[object.audioTrackCount++] = i;
        }
      }
    } else if (type == QTFourCC("text")) {
      qt::Track video = object.videoTrackIndex != 0 ? qt::GetMovieIndTrack(movie, object.videoTrackIndex) : nullptr;
      if (video != nullptr && qt::GetTrackReference(video, QTFourCC("chap"), 1) != nullptr) {
        qt::SetTrackEnabled(track, false);
      }
    } else if (type == QTFourCC("vide")) {
      if (qt::GetTrackEnabled(track) && object.videoTrackIndex == 0) object.videoTrackIndex = i;
      object.movieTimeScale = std::max(object.movieTimeScale, qt::GetMediaTimeScale(media));
    }
  }

  // Doubling zero would never end, hence the test. A scale of 25 goes 50, 100, 200, 400, 800,
  // while 30000 stays as it is.
  if (object.movieTimeScale > 0) {
    while (object.movieTimeScale < kMinimumMovieTimeScale) object.movieTimeScale *= 2;
    qt::SetMovieTimeScale(movie, object.movieTimeScale);
  }
  return result;
}

}  // namespace reelwick
