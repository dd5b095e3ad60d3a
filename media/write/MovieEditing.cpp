/*
 * Edits a movie in memory: adds and removes tracks, gives them media and samples, and changes
 * their edit lists. A new track is built in steps: NewTrack, NewTrackMedia, AddMediaSamples, and
 * then InsertMediaIntoTrack, without which the samples exist but are not shown. Calls that change
 * tracks or edits go through KeepEdits first, so that stored edits and durations are in the
 * movie's current time scale. Added samples live in a temporary edit data file, which the media's
 * first data reference points to.
 */
#include "media/write/MovieEditing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <unistd.h>

#include "media/movie/ByteReader.h"
#include "media/movie/DataReferenceBoxes.h"
#include "media/movie/Descriptions.h"
#include "media/write/TableExtraction.h"
#include "media/write/WritableFile.h"
#include "media/movie/WideInt.h"
#include "platform/quillon/PathText.h"

namespace media {

namespace {

std::string HandlerNameFor(std::uint32_t type) {
  switch (type) {
    case FourCC("vide"):
      return "Video Media Handler";
    case FourCC("soun"):
      return "Sound Media Handler";
    case FourCC("tmcd"):
      return "Time Code Media Handler";
    case FourCC("text"):
      return "Text Media Handler";
    default:
      return "Media Handler";
  }
}

// A name for an edit data file nobody else uses, in the system's
// temporary directory. A process killed while it made one leaves its file
// behind, and process ids come round again, so a name is taken only when no
// file has it yet.
std::string EditDataPath() {
  // The counter keeps names apart within the process. The random engine is not thread-safe, so it
  // is drawn from under the mutex.
  static std::atomic<std::uint32_t> counter{0};
  static std::mutex randomMutex;
  static std::mt19937_64 random{std::random_device{}()};
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) directory = "/tmp";
  std::filesystem::path path;
  // The tries are limited so that the loop ends; after 64 names the last one is returned.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::uint64_t salt = 0;
    {
      std::lock_guard<std::mutex> lock(randomMutex);
      salt = random();
    }
    path = directory / ("reelwick-edit-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
                        std::to_string(salt));
    if (!std::filesystem::exists(path, error)) break;
  }
  return quillon::utility::Utf8OfPath(path);
}

// Writes `bytes` into a new edit data file and opens it for reading; the
// name is removed at once, the open file lives as long as its readers.
Result MakeEditData(std::span<const std::uint8_t> bytes, std::shared_ptr<DataFile>& out) {
  std::string path = EditDataPath();
  WritableFile file;
  // Returns before the unlink below, so a file this call did not create is not removed.
  if (Result r = file.CreateNew(path); r != err::kNone) return r;
  Result r = file.Write(0, bytes);
  file.Close();
  // Opened before the name goes, as it can't be found by path afterwards. When the write failed
  // this is skipped, but the new file is still removed.
  if (r == err::kNone) r = DataFile::Open(path, out);
  ::unlink(path.c_str());
  return r;
}

// A track outside a movie counts in its media's scale, which makes conversions between the two one
// to one.
std::int32_t MovieScale(const Track& track) {
  return track.movie ? track.movie->TimeScale() : track.media.timeScale;
}

// The edit list with a boundary at `time` (movie scale); returns the index
// of the first edit at or after it.
std::size_t SplitAt(std::vector<Edit>& edits, std::int64_t time, std::int32_t movieScale, std::int32_t mediaScale) {
  // Example at movie scale 600 and media scale 30000: one edit of 600 units from media time 0 at
  // normal rate, split at 200, becomes a head of 200 and a tail of 400 that starts at media time
  // 10000, and the result is 1. A time at or past the end splits nothing and gives edits.size().
  std::int64_t start = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    std::int64_t end = start + edits[i].trackDuration;
    if (time == start) return i;
    if (time > start && time < end) {
      Edit head = edits[i];
      Edit tail = edits[i];
      head.trackDuration = time - start;
      tail.trackDuration = end - time;
      // An empty edit (media time -1) and an edit at rate 0 do not move through the media, so
      // their tail keeps the head's media time.
      if (tail.mediaTime >= 0 && tail.rate != 0) {
        // The media the head plays is skipped in the tail, at the edit's rate.
        Wide advance = static_cast<Wide>(head.trackDuration) * mediaScale * tail.rate;
        // The rate is a 16.16 fixed-point number, hence the 0x10000. The product of three factors
        // can pass 64 bits, so it is formed in Wide and narrowed after the division, which drops
        // any fraction.
        tail.mediaTime += static_cast<std::int64_t>(advance / (static_cast<Wide>(movieScale) * 0x10000));
      }
      edits[i] = head;
      edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
      return i + 1;
    }
    start = end;
  }
  return edits.size();
}

}  // namespace

// Makes the current time scale the stored one, along with the edits as they are now. The declared
// duration is counted in the old file scale, so it is converted before that scale is replaced:
// 1200 at scale 600 becomes 2000 at 1000.
void KeepEdits(Movie& movie) {
  if (movie.fileTimeScale != movie.TimeScale()) {
    movie.declaredDuration = Movie::ConvertTime(movie.declaredDuration, movie.fileTimeScale, movie.TimeScale());
  }
  for (auto& track : movie.tracks) {
    if (track->hasEditList) track->storedEdits = track->edits;
  }
  movie.SetStoredTimeScale(movie.TimeScale());
}

// The movie owns the track; the returned pointer is good until the track is removed. Null means
// that memory ran out.
Track* NewTrack(Movie& movie, std::int32_t width, std::int32_t height, std::int16_t volume) {
  KeepEdits(movie);
  auto track = std::unique_ptr<Track>(new (std::nothrow) Track());
  if (!track) return nullptr;
  // The ID has to be above both the stored next ID and every track in use, and never 0: with a
  // stored 3 and tracks 1 and 5 the new track gets 6, and the next ID becomes 7.
  std::uint32_t id = std::max<std::uint32_t>(movie.nextTrackId, 1);
  for (const auto& other : movie.tracks) id = std::max(id, other->id + 1);
  track->id = id;
  movie.nextTrackId = id + 1;
  track->width = width;
  track->height = height;
  track->volume = volume;
  track->movie = &movie;
  track->media.track = track.get();
  // A new track shows nothing until media is inserted into it.
  track->hasEditList = true;
  Track* made = track.get();
  movie.tracks.push_back(std::move(track));
  return made;
}

// Works once per track: a handler type other than 0 means the media is already set up.
Result NewTrackMedia(Track& track, std::uint32_t mediaType, std::int32_t timeScale) {
  if (timeScale <= 0 || track.media.handlerType != 0) return err::kParam;
  Media& media = track.media;
  media.handlerType = mediaType;
  media.handlerManufacturer = FourCC("appl");
  media.handlerName = HandlerNameFor(mediaType);
  media.timeScale = timeScale;
  media.language = 0;
  DataReference self = SelfDataReference(FourCC("alis"));
  if (track.movie) {
    // Sharing the movie's own file marks the media as having no edit data yet; AddMediaSamples
    // compares the two pointers to tell.
    self.file = track.movie->file;
    self.path = track.movie->path;
    self.resolveResult = self.file ? err::kNone : err::kCouldNotResolveDataRef;
  }
  media.dataReferences = {std::move(self)};
  return err::kNone;
}

Result DisposeTrack(Movie& movie, Track* track) {
  std::int32_t index = movie.IndexOf(track);
  if (index == 0) return err::kInvalidTrack;
  KeepEdits(movie);
  // Read now, because the erase below destroys the track. IndexOf counts from 1, with 0 for a
  // track that is not in this movie.
  std::uint32_t id = track->id;
  movie.tracks.erase(movie.tracks.begin() + (index - 1));
  for (auto& other : movie.tracks) {
    for (auto it = other->references.begin(); it != other->references.end();) {
      auto& ids = it->second;
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
      // A reference type left without IDs is removed as well, so no empty entry stays behind.
      it = ids.empty() ? other->references.erase(it) : std::next(it);
    }
  }
  return err::kNone;
}

// Adds `count` samples of the same size and duration as one chunk. The tables are taken apart,
// extended and built anew, and `sampleTime` receives the media time of the first new sample.
Result AddMediaSamples(Media& media, std::span<const std::uint8_t> data, std::uint32_t size, std::uint32_t count,
                       std::uint32_t duration, std::span<const std::uint8_t> description, bool sync,
                       std::int64_t* sampleTime) {
  if (count == 0 || description.size() < kDescriptionHeaderSize) return err::kParam;
  // Multiplied in 64 bits, so a product that wraps at 32 bits cannot pass for the right length.
  if (static_cast<std::uint64_t>(size) * count != data.size()) return err::kParam;
  if (media.dataReferences.empty() || !media.dataReferences[0].selfContained) return err::kFeatureUnsupported;
  DataReference& reference = media.dataReferences[0];
  const Movie* movie = media.track ? media.track->movie : nullptr;
  // True once an earlier call has put an edit file in place of the movie's own. Samples that still
  // lie in the movie's file cannot be added to, since one reference cannot name two files.
  bool editData = reference.file && movie && reference.file != movie->file;
  if (media.SampleCount() > 0 && !editData) return err::kFeatureUnsupported;

  // The description: an equal one is reused, else it is added.
  std::vector<std::uint8_t> stored(description.begin(), description.end());
  // The size and the data reference index are set before the comparison, so descriptions that
  // differ in just these fields count as equal. Index 1 is the reference the new bytes go to.
  PutU32(stored.data(), static_cast<std::uint32_t>(stored.size()));
  PutU16(stored.data() + 14, 1);
  std::uint32_t descriptionIndex = 0;
  for (std::size_t i = 0; i < media.descriptions.size(); ++i) {
    if (media.descriptions[i] == stored) descriptionIndex = static_cast<std::uint32_t>(i + 1);
  }

  SampleTable::Tables tables = ExtractTables(media.samples);
  // The bytes edits added so far, then the new ones, in a new edit file.
  std::vector<std::uint8_t> bytes;
  if (editData) {
    // The old bytes keep their place at the front, so existing chunk offsets stay valid; the new
    // chunk starts at the old size. Each call therefore copies everything added before.
    bytes.resize(static_cast<std::size_t>(reference.file->Size()));
    if (Result r = reference.file->Read(0, bytes); r != err::kNone) return r;
  }
  std::uint64_t at = bytes.size();
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::shared_ptr<DataFile> file;
  // Nothing in the media has been changed up to here, so a failed read or write leaves it as it
  // was.
  if (Result r = MakeEditData(bytes, file); r != err::kNone) return r;

  if (descriptionIndex == 0) {
    media.descriptions.push_back(std::move(stored));
    descriptionIndex = static_cast<std::uint32_t>(media.descriptions.size());
  }
  std::int64_t start = tables.sampleCount > 0 ? media.samples.TotalDuration() : 0;
  // Sizes per sample when the new ones differ from a constant size.
  if (tables.constantSize != 0 && tables.constantSize != size) {
    tables.sizes.assign(tables.sampleCount, tables.constantSize);
    tables.constantSize = 0;
  }
  if (tables.sampleCount == 0) tables.constantSize = size;
  if (tables.constantSize == 0) tables.sizes.insert(tables.sizes.end(), count, size);
  // Equal durations in a row share one run, so the last run grows where it can.
  if (!tables.times.empty() && tables.times.back().duration == duration) {
    tables.times.back().count += count;
  } else {
    tables.times.push_back({count, duration});
  }
  // An empty table means no offsets at all and may stay empty; a filled one has to cover the new
  // samples too.
  if (!tables.displayOffsets.empty()) tables.displayOffsets.push_back({count, 0});
  // Without a table every sample is a sync sample. The first one that is not forces a table, which
  // must then name all earlier samples: after three sync samples, two others leave 1, 2, 3 listed.
  if (!sync && !tables.hasSyncTable) {
    tables.hasSyncTable = true;
    for (std::uint32_t n = 1; n <= tables.sampleCount; ++n) tables.syncSamples.push_back(n);
  }
  if (tables.hasSyncTable && sync) {
    for (std::uint32_t n = 1; n <= count; ++n) tables.syncSamples.push_back(tables.sampleCount + n);
  }
  std::uint32_t chunk = static_cast<std::uint32_t>(tables.chunkOffsets.size()) + 1;
  tables.chunkOffsets.push_back(at);
  // An entry holds for all chunks up to the next entry, so one is added just when the sample count
  // or the description changes.
  if (tables.chunks.empty() || tables.chunks.back().samplesPerChunk != count ||
      tables.chunks.back().descriptionIndex != descriptionIndex) {
    tables.chunks.push_back({chunk, count, descriptionIndex});
  }
  // Raised last, because the steps above need the old count to number the new samples.
  tables.sampleCount += count;
  SampleTable rebuilt;
  if (Result r = SampleTable::Build(std::move(tables), static_cast<std::uint32_t>(media.descriptions.size()), 0,
                                    rebuilt);
      r != err::kNone) {
    return r;
  }
  // Swapped in together with the file, since the new chunk's offset exists just in the new file.
  media.samples = std::move(rebuilt);
  reference.file = std::move(file);
  reference.resolveResult = err::kNone;
  if (sampleTime) *sampleTime = start;
  return err::kNone;
}

// Descriptions count from 1. The size field is set to the real length, while the data reference
// index stays as the caller gave it.
Result SetSampleDescription(Media& media, std::int32_t index, std::span<const std::uint8_t> description) {
  if (index < 1 || index > media.DescriptionCount()) return err::kInvalidSampleDescIndex;
  if (description.size() < kDescriptionHeaderSize) return err::kParam;
  std::vector<std::uint8_t> stored(description.begin(), description.end());
  PutU32(stored.data(), static_cast<std::uint32_t>(stored.size()));
  media.descriptions[static_cast<std::size_t>(index - 1)] = std::move(stored);
  return err::kNone;
}

// What plays at or after trackStart moves later by the length inserted. A mediaTime of -1 inserts
// an empty edit, and a rate of 0 holds on one media time.
Result InsertMediaIntoTrack(Track& track, std::int64_t trackStart, std::int64_t mediaTime,
                            std::int64_t mediaDuration, std::int32_t rate) {
  if (trackStart < 0 || mediaTime < -1 || mediaDuration <= 0 || rate < 0 || track.media.timeScale <= 0) {
    return err::kParam;
  }
  if (track.movie) KeepEdits(*track.movie);
  std::vector<Edit> edits = track.EffectiveEdits();
  std::int32_t movieScale = MovieScale(track);
  std::int64_t length = 0;
  for (const auto& edit : edits) length += edit.trackDuration;
  // A start past the track's end is reached with an empty edit: inserting at 900 into a track of
  // 600 adds a gap of 300 first.
  if (trackStart > length) edits.push_back({trackStart - length, -1, 0x10000});
  std::size_t at = SplitAt(edits, trackStart, movieScale, track.media.timeScale);
  Edit inserted;
  inserted.trackDuration = Movie::ConvertTime(mediaDuration, track.media.timeScale, movieScale);
  // Double rate halves the time taken: 60000 media units at 30000 are 1200 at movie scale 600, and
  // 600 at rate 0x20000. A rate of 0 is left out, as it would divide by zero.
  if (rate != 0 && rate != 0x10000) inserted.trackDuration = inserted.trackDuration * 0x10000 / rate;
  inserted.mediaTime = mediaTime;
  inserted.rate = rate;
  edits.insert(edits.begin() + static_cast<std::ptrdiff_t>(at), inserted);
  track.edits = edits;
  // KeepEdits stored the list as it was before this insertion, so the new one is stored again.
  track.storedEdits = edits;
  track.hasEditList = true;
  return err::kNone;
}

// Each target is listed once per type, and `index` counts from 1: with IDs 4 and 7 present, adding
// 7 gives 2.
Result AddTrackReference(Track& track, const Track& to, std::uint32_t type, std::int32_t* index) {
  if (&track == &to || to.id == 0) return err::kInvalidTrack;
  auto& ids = track.references[type];
  auto found = std::find(ids.begin(), ids.end(), to.id);
  if (found == ids.end()) {
    ids.push_back(to.id);
    // Looked up anew, because push_back may move the IDs and leave the old iterator invalid.
    found = ids.end() - 1;
  }
  if (index) *index = static_cast<std::int32_t>(found - ids.begin()) + 1;
  return err::kNone;
}

// Cuts the same span out of every track and closes the gap; the media and its samples stay, just
// the edits change.
Result DeleteMovieSegment(Movie& movie, std::int64_t start, std::int64_t duration) {
  if (start < 0 || duration < 0) return err::kParam;
  if (duration == 0) return err::kNone;
  KeepEdits(movie);
  const std::int64_t end = start + duration;
  for (auto& track : movie.tracks) {
    std::vector<Edit> edits = track->EffectiveEdits();
    std::int32_t mediaScale = track->media.timeScale > 0 ? track->media.timeScale : movie.TimeScale();
    std::size_t from = SplitAt(edits, start, movie.TimeScale(), mediaScale);
    // The second split lies later than the first, so `from` stays valid. Deleting 200 to 500 from
    // one edit of 1000 gives pieces of 200, 300 and 500; the middle one goes and 700 remain. For a
    // track that ends before `start` both indexes are the end, and nothing is erased.
    std::size_t to = SplitAt(edits, end, movie.TimeScale(), mediaScale);
    if (to > from) edits.erase(edits.begin() + static_cast<std::ptrdiff_t>(from), edits.begin() + static_cast<std::ptrdiff_t>(to));
    // Empty edits left at the end show nothing; drop them.
    while (!edits.empty() && edits.back().mediaTime < 0) edits.pop_back();
    track->edits = edits;
    track->storedEdits = edits;
    track->hasEditList = true;
  }
  return err::kNone;
}

// The fixed part is cut or filled with zeros to exactly kTimeCodeDescriptionSize, so the source's
// items always begin at the same offset.
std::vector<std::uint8_t> WithSourceReference(std::span<const std::uint8_t> native, const UserData& source) {
  std::vector<std::uint8_t> out(native.begin(), native.begin() + std::min(native.size(), kTimeCodeDescriptionSize));
  out.resize(kTimeCodeDescriptionSize, 0);
  std::vector<std::uint8_t> items = source.Serialize();
  out.insert(out.end(), items.begin(), items.end());
  // The size field is in the processor's order in this form.
  std::uint32_t size = static_cast<std::uint32_t>(out.size());
  std::memcpy(out.data(), &size, 4);
  return out;
}

}  // namespace media
