/*
 * Copies samples of opened tracks, one at a time, into a new track whose size and time scale come
 * from the first run alone.
 */
#include "tests/video/TrackBuilding.h"

#include "media/write/MovieEditing.h"

namespace reelwick::videotest {

media::Track* AppendRuns(media::Movie& movie, const std::vector<Run>& runs) {
  if (runs.empty() || runs[0].from == nullptr) return nullptr;
  media::Track* track = media::NewTrack(movie, runs[0].from->width, runs[0].from->height, 0);
  if (track == nullptr ||
      media::NewTrackMedia(*track, media::FourCC("vide"), runs[0].from->media.timeScale) != media::err::kNone)
    return nullptr;
  for (const Run& run : runs) {
    const media::Media& source = run.from->media;
    const std::vector<std::uint8_t>& description = run.description.empty() ? source.descriptions[0] : run.description;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t n = 1; n <= source.SampleCount(); ++n) {
      media::SampleEntry entry;
      if (!source.samples.SampleAt(n, entry) || source.ReadSample(entry, bytes) != media::err::kNone) return nullptr;
      // If the first run has 30 samples, firstNotSync on the second leaves sample 31 of the new
      // track without its sync flag.
      const bool sync = entry.sync && !(n == 1 && run.firstNotSync);
      // Durations go in unconverted, so each run needs the first run's time scale to keep its
      // speed.
      if (media::AddMediaSamples(track->media, bytes, entry.size, 1, entry.duration, description, sync, nullptr) !=
          media::err::kNone)
        return nullptr;
    }
  }
  return track;
}

}  // namespace reelwick::videotest
