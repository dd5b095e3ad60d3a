#include "plugin/async/FrameTable.h"

#include <algorithm>
#include <cstdint>

#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/Tracks.h"

namespace reelwick {

namespace {

struct SampleTableHolder {
  qt::QTMutableSampleTableRef table = nullptr;
  SampleTableHolder() = default;
  SampleTableHolder(const SampleTableHolder&) = delete;
  SampleTableHolder& operator=(const SampleTableHolder&) = delete;
  ~SampleTableHolder() {
    if (table) qt::QTSampleTableRelease(table);
  }
};

struct Samples {
  std::vector<qt::TimeValue64> decodeTimes;
  FrameTable places;
};

// The attributes of a data reference whose samples are in the movie's own
// file: the self bit, and not the bit of a reference left unresolved.
constexpr std::int32_t kSelfReference = 1;

// Whether the samples of the media's description lie in the movie's own
// file, the only file the asynchronous importer reads. The sample table's
// offsets are offsets into the file the description's data reference
// names: for a reference movie's media (another file, named by URL or by
// alias, resolved or not) they are that file's, and read from this one
// they give another picture's bytes, or none. Such media is not served
// from the file; its frames go through the frame selector, which reads
// each sample where it is.
bool SamplesInOwnFile(qt::Media media) {
  qt::HandleHolder description(qt::NewHandle(0));
  if (description.handle == nullptr) return false;
  qt::GetMediaSampleDescription(media, 1, description.handle);
  if (qt::GetMoviesError() != qt::noErr) return false;
  const auto* header = qt::DescriptionAs<qt::SampleDescription>(description.handle);
  if (header == nullptr) return false;
  qt::OSType type = 0;
  std::int32_t attributes = 0;
  if (qt::GetMediaDataRef(media, header->dataRefIndex, nullptr, &type, &attributes) != qt::noErr) return false;
  return attributes == kSelfReference;
}

// Every sample of the media in decode order, read in pieces as the engine
// hands sample tables out.
bool CollectSamples(qt::Media media, Samples& out) {
  const qt::TimeValue64 total = qt::GetMediaDecodeDuration(media);
  qt::TimeValue64 cursor = 0;
  while (cursor < total) {
    SampleTableHolder copy;
    qt::TimeValue64 start = 0;
    if (qt::CopyMediaMutableSampleTable(media, cursor, &start, 0, total, &copy.table) != qt::noErr ||
        copy.table == nullptr) {
      return false;
    }
    const std::int64_t count = qt::QTSampleTableGetNumberOfSamples(copy.table);
    qt::TimeValue64 t = start;
    for (std::int64_t j = 1; j <= count && t < cursor + total; ++j) {
      out.decodeTimes.push_back(t);
      out.places.push_back(FrameTableEntry{qt::QTSampleTableGetDataOffset(copy.table, j),
                                           static_cast<std::uint32_t>(qt::QTSampleTableGetDataSizePerSample(copy.table, j))});
      t += qt::QTSampleTableGetDecodeDuration(copy.table, j);
    }
    qt::TimeValue64 copied = 0;
    qt::ByteCount used = 0;
    if (qt::QTSampleTableGetProperty(copy.table, qt::kQTPropertyClass_SampleTable,
                                     qt::kQTSampleTablePropertyID_TotalDecodeDuration, sizeof copied, &copied,
                                     &used) != qt::noErr) {
      return false;
    }
    // A piece that covers no time would be asked for again forever.
    if (copied <= 0) return false;
    cursor += copied;
  }
  return true;
}

// The first sample from `from` on whose decode time is `m`, or which starts
// before `m` and is the last or followed by one that starts after it; -1
// when none qualifies. Decode times never decrease, so this is a binary
// search: the first time not below m either equals it or its predecessor
// (when at or after `from`) is the answer.
std::int64_t FindSample(const std::vector<qt::TimeValue64>& times, std::int64_t from, qt::TimeValue64 m) {
  const auto count = static_cast<std::int64_t>(times.size());
  // Frame after frame the answer is the sample just found or the next one:
  // try those two before searching.
  for (std::int64_t j = from; j < from + 2 && j < count; ++j) {
    const auto t = times[static_cast<std::size_t>(j)];
    if (t == m) return j;
    if (t > m) break;
    if (j + 1 == count || times[static_cast<std::size_t>(j + 1)] > m) return j;
  }
  const auto begin = times.begin() + from;
  const auto first = std::lower_bound(begin, times.end(), m);
  if (first != times.end() && *first == m) return first - times.begin();
  if (first == begin) return -1;
  return (first - times.begin()) - 1;
}

}  // namespace

bool BuildFrameTable(qt::Movie movie, std::int32_t trackIndex, std::int32_t frameDuration, std::int32_t frameCount,
                     FrameTable* table, bool wantTable) {
  if (wantTable && table) table->clear();
  qt::Track track = qt::GetMovieIndTrack(movie, trackIndex);
  qt::Media media = track ? qt::GetTrackMedia(track) : nullptr;
  if (media == nullptr) return false;
  if (qt::GetMediaSampleDescriptionCount(media) > 1) return false;
  if (!SamplesInOwnFile(media)) return false;
  // Asked only whether a table can be made, the answer is in the checks
  // above: the engine hands every sample table out in pieces that cover
  // time, so the copy, the per-sample lists and the mapping of every frame
  // would all be made only to be thrown away.
  if (!wantTable) return true;

  Samples samples;
  if (!CollectSamples(media, samples)) return false;

  const bool keep = table != nullptr;
  if (keep) table->reserve(frameCount > 0 ? static_cast<std::size_t>(frameCount) : 0);
  std::int64_t i = 0;
  std::int64_t t = 0;
  for (std::int32_t k = 0; k < frameCount && !samples.decodeTimes.empty(); ++k) {
    if (t > INT32_MAX) break;
    const qt::TimeValue m = qt::TrackTimeToMediaTime(static_cast<qt::TimeValue>(t), track);
    std::int64_t j = FindSample(samples.decodeTimes, i, m);
    if (j < 0) j = FindSample(samples.decodeTimes, 0, m);
    if (j < 0) break;
    i = j;
    if (keep) table->push_back(samples.places[static_cast<std::size_t>(j)]);
    t += frameDuration;
  }
  return table != nullptr && !table->empty();
}

}  // namespace reelwick
