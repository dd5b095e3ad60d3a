#include "plugin/video/NativeDecodeCheck.h"

#include "platform/tessel/PathUtils.h"
#include "plugin/entry/Reelwick.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/video/CodecSets.h"

namespace reelwick {

bool NativeDecodeCheck(Reelwick& object, std::u16string_view path, qt::Movie movie, std::uint32_t codec,
                       std::int32_t rateScale) {
  if (object.legacyCodecsAndGamma) return false;
  const std::u16string normalized = Tessel::PathUtils::ToNormalizedPath(path);
  const bool native = IsNativeCodec(codec);
  if (Tessel::PathUtils::GetExtensionPart(normalized) != u"mov" && native) return true;
  if (!native || object.forceBGRA) return false;

  object.preferBGRA = false;
  qt::Track videoTrack = nullptr;
  std::int32_t videoTracks = 0;
  const std::int32_t trackCount = qt::GetMovieTrackCount(movie);
  for (std::int32_t i = 1; i <= trackCount; ++i) {
    qt::Track track = qt::GetMovieIndTrack(movie, i);
    qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
    if (media == nullptr) continue;
    qt::OSType type = 0;
    qt::GetMediaHandlerDescription(media, &type, nullptr, nullptr);
    if (type == qt::VideoMediaType) {
      ++videoTracks;
      videoTrack = track;
    }
  }
  if (videoTracks != 1) return false;

  if (object.codedWidth != object.width || object.codedHeight != object.height) {
    object.forceBGRA = true;
    return false;
  }

  qt::Media media = qt::GetTrackMedia(videoTrack);
  std::int16_t referenceCount = 0;
  if (qt::GetMediaDataRefCount(media, &referenceCount) != qt::noErr) return true;
  for (std::int16_t i = 1; i <= referenceCount; ++i) {
    qt::OSType type = 0;
    std::int32_t attributes = 0;
    if (qt::GetMediaDataRef(media, i, nullptr, &type, &attributes) != qt::noErr) break;
    // Frames in another file: the importer reading the movie's own file
    // would read the wrong bytes.
    if (type == qt::AliasDataHandlerSubType && attributes != 1) {
      object.forceBGRA = true;
      object.preferBGRA = true;
      return false;
    }
  }

  // Without a rate there is no scale to convert from; nothing shows that
  // the track outlasts its media.
  if (rateScale <= 0) return true;
  qt::TimeRecord duration;
  duration.value = qt::GetTrackDuration(videoTrack);
  duration.scale = rateScale;
  const std::int64_t trackDuration = duration.value;
  const qt::TimeScale mediaScale = qt::GetMediaTimeScale(media);
  const std::int64_t mediaDuration = qt::GetMediaDuration(media);
  qt::ConvertTimeScale(&duration, mediaScale);
  if (duration.value <= mediaDuration) return true;
  // Writers round a track's duration up to the movie's time scale (the
  // ffmpeg command stores a 1500/2997 s media as a track of 501/1000 s), and
  // rescaling the movie rounds it again, by up to half a unit of the new
  // scale. A track that outlasts its media by less than that is missing no
  // frame: its every frame is stored.
  const qt::TimeScale movieScale = qt::GetMovieTimeScale(movie);
  const std::int32_t storedScale = object.storedMovieTimeScale > 0 ? object.storedMovieTimeScale : movieScale;
  if (mediaScale > 0 && movieScale > 0 && storedScale > 0) {
    const double excess = static_cast<double>(trackDuration) / rateScale - static_cast<double>(mediaDuration) / mediaScale;
    if (excess < 1.0 / storedScale + 0.5 / movieScale) return true;
  }
  object.forceBGRA = true;
  object.preferBGRA = true;
  return false;
}

}  // namespace reelwick
