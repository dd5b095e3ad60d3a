#include "media/dv/DVStreamMovie.h"

#include "media/dv/DVSampleDescriptions.h"

namespace media::dv {

std::vector<TrackSource> DVStreamTracks(const DVStream& stream) {
  const DVStreamFormat& format = stream.Format();
  auto framesOf = [&](TrackSource& track) {
    track.timeScale = format.timeScale;
    track.uniformCount = stream.FrameCount();
    track.uniformOffset = 0;
    track.uniformSize = format.frameSize;
    track.uniformDuration = static_cast<std::uint32_t>(format.frameDuration);
  };

  std::vector<TrackSource> tracks;
  TrackSource video;
  video.mediaType = FourCC("vide");
  video.description = MakeDVImageDescription(format);
  video.width = format.displayWidth;
  video.height = format.displayHeight;
  framesOf(video);
  tracks.push_back(std::move(video));

  if (format.audio) {
    TrackSource sound;
    sound.mediaType = FourCC("soun");
    sound.description = MakeDVSoundDescription(*format.audio);
    sound.volume = 0x100;
    framesOf(sound);
    tracks.push_back(std::move(sound));
  }
  return tracks;
}

Result OpenDVStreamMovie(const std::string& path, std::int32_t /*flags*/,
                         std::unique_ptr<Movie>& out) {
  // A raw stream names no other file, so the creation flags change nothing.
  std::unique_ptr<DVStream> stream;
  if (const Result result = DVStream::Open(path, stream); result != err::kNone) return result;
  return BuildMovie(path, stream->Format().timeScale, DVStreamTracks(*stream), out);
}

namespace {
// Joins the movie sources when the engine's library is loaded.
const bool kRegistered = (RegisterMovieSource("DV stream", &OpenDVStreamMovie), true);
}  // namespace

}  // namespace media::dv
