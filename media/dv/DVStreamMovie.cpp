#include "media/dv/DVStreamMovie.h"

#include "media/dv/DVSampleDescriptions.h"

namespace media::dv {

std::vector<TrackSource> DVStreamTracks(const DVStream& stream) {
  const DVStreamFormat& format = stream.Format();
  auto framesOf = [&](TrackSource& track) {
    track.timeScale = format.timeScale;
    track.uniformCount = stream.FrameCount();
    track.uniformOffset = stream.FrameOffset(0);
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
    // Sound media count time in sample frames, as callers converting a
    // sound duration into sample frames expect. Each DV frame stays one
    // sample, lasting the audio the frame holds. Locked 48 kHz audio on the
    // 525-line system repeats 1600, 1602, 1602, 1602, 1602 samples over five
    // frames; other rates get the share of samples the frame's span of time
    // holds. The counts each frame's source pack records (which unlocked
    // audio may vary) are left to the decoder.
    TrackSource sound;
    sound.mediaType = FourCC("soun");
    sound.description = MakeDVSoundDescription(*format.audio);
    sound.volume = 0x100;
    sound.timeScale = static_cast<std::int32_t>(format.audio->sampleRate);
    const std::uint64_t rate = format.audio->sampleRate;
    const auto frameDuration = static_cast<std::uint64_t>(format.frameDuration);
    const bool system525 = format.system == DVSystem::k525Line;
    const bool lockedPattern = system525 && rate == 48000 && format.frameDuration == 100;
    // Samples per frame as numerator / denominator: 30000/1001 frames a
    // second on the 525-line system.
    const std::uint64_t numerator = system525 ? rate * 1001 * frameDuration : rate * frameDuration;
    const std::uint64_t denominator = system525 ? 3000000 : static_cast<std::uint64_t>(format.timeScale);
    constexpr std::uint32_t kLockedPattern[5] = {1600, 1602, 1602, 1602, 1602};
    const std::uint32_t count = stream.FrameCount();
    sound.samples.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      TrackSource::Sample& sample = sound.samples[i];
      sample.offset = stream.FrameOffset(i);
      sample.size = format.frameSize;
      sample.duration = lockedPattern ? kLockedPattern[i % 5]
                                      : static_cast<std::uint32_t>((i + 1) * numerator / denominator -
                                                                   i * numerator / denominator);
    }
    tracks.push_back(std::move(sound));
  }
  return tracks;
}

Result OpenDVStreamMovie(const std::string& path, std::int32_t /*flags*/,
                         std::unique_ptr<Movie>& out) {
  // A raw stream names no other file, so the creation flags change nothing.
  std::unique_ptr<DVStream> stream;
  if (const Result result = DVStream::Open(path, stream); result != err::kNone) return result;
  const Result result = BuildMovie(path, stream->Format().timeScale, DVStreamTracks(*stream), out);
  if (result == err::kNone && out) out->fileInfo.rawDVStream = true;
  return result;
}

namespace {
// Joins the movie sources when the engine's library is loaded.
const bool kRegistered = (RegisterMovieSource("DV stream", &OpenDVStreamMovie), true);
}  // namespace

}  // namespace media::dv
