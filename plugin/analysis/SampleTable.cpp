#include "plugin/analysis/SampleTable.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "plugin/entry/Reelwick.h"
#include "plugin/hostsdk/AnalysisRecord.h"
#include "plugin/hostsdk/ReturnCodes.h"
#include "plugin/quicktime/Environment.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {
namespace {

// The most entries whose byte count the record's 32-bit field can state.
constexpr std::int64_t kMostEntries = std::numeric_limits<std::int32_t>::max() / sizeof(host::SampleTableEntry);

}  // namespace

std::int32_t SelGetSampleTable(Reelwick* object, void* /*param1*/, void* param2) {
  Tessel::CriticalSectionLock lock(GlobalCriticalSection());
  auto* record = static_cast<host::SampleTableRecord*>(param2);
  if (object == nullptr || object->movie == nullptr || record == nullptr) return rc::kNoVideoSamples;
  qt::Track track = qt::GetMovieIndTrackType(object->movie, 1, qt::VideoMediaType, qt::movieTrackMediaType);
  qt::Media media = track != nullptr ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return rc::kNoVideoSamples;

  std::int64_t step = object->frameDuration;
  const qt::TimeScale movieScale = qt::GetMovieTimeScale(object->movie);
  const qt::TimeScale mediaScale = qt::GetMediaTimeScale(media);
  if (movieScale != mediaScale && mediaScale > 0) {
    qt::TimeRecord converted{step, movieScale, nullptr};
    qt::ConvertTimeScale(&converted, mediaScale);
    step = converted.value;
  }

  // The table is read whole before anything is written: a host sizes its
  // array by the call without one, and the record says nothing of how large
  // the array is, so both calls must come to the same table, and the array
  // gets exactly the entries the byte count states.
  std::vector<host::SampleTableEntry> table;
  bool anyFrames = false;
  qt::TimeValue time = 0;
  while (static_cast<std::int64_t>(table.size()) < kMostEntries) {
    std::int32_t size = 0, samples = 0;
    qt::TimeValue sampleTime = 0, duration = 0;
    std::int16_t flags = 0;
    if (qt::GetMediaSampleReference(media, nullptr, &size, time, &sampleTime, &duration, nullptr, nullptr, 1,
                                    &samples, &flags) != qt::noErr) {
      break;
    }
    // Without a frame duration there are no frames to count samples in.
    const std::int64_t frames = step > 0 ? (std::int64_t{duration} + step / 2) / step : 0;
    if (frames != 0) anyFrames = true;
    std::uint32_t word = static_cast<std::uint32_t>(frames) & ~host::kSampleTableSyncBit;
    if ((flags & qt::mediaSampleNotSync) == 0) word |= host::kSampleTableSyncBit;
    table.push_back({word, size});
    const std::int64_t next = std::int64_t{sampleTime} + std::int64_t{duration} * samples;
    // A table that does not move on, or runs past what a time value holds,
    // ends here rather than listing one sample for ever.
    if (next <= time || next > std::numeric_limits<qt::TimeValue>::max()) break;
    time = static_cast<qt::TimeValue>(next);
  }
  // A table whose every sample rounds to no frames (a file not described
  // yet has no frame duration) lists nothing, with an array or without.
  if (!anyFrames) table.clear();
  const std::int64_t count = static_cast<std::int64_t>(table.size());
  record->byteCount = static_cast<std::int32_t>(count * static_cast<std::int64_t>(sizeof(host::SampleTableEntry)));
  if (record->entries != nullptr && count > 0) std::copy(table.begin(), table.end(), record->entries);
  return count > 0 ? rc::kSuccess : rc::kNoVideoSamples;
}

}  // namespace reelwick
