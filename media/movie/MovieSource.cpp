/*
 * Turns a path into a Movie, either by opening what the file holds or by wrapping raw samples in a
 * new movie. Opening tries ReadMovieFile first, then the registered sources in registration order;
 * only err::kNotAMovieFile moves the search on, and any other result ends it. The source list is
 * shared by the whole process behind one mutex. The OpenMovie overloads also record their result
 * through SetMoviesError, while BuildMovie only returns its own.
 */
#include "media/movie/MovieSource.h"

#include <algorithm>
#include <mutex>

#include "media/movie/ByteReader.h"
#include "media/movie/MovieReader.h"
#include "platform/quillon/Utf.h"

namespace media {

namespace {

// Keeps the caller's pointer, not a copy of the text, so the name must outlive the list.
struct Source {
  const char* name;
  MovieSourceOpen open;
};

// A function-local static is built on first use, so registration works even from another file's
// static initialiser.
std::mutex& SourcesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<Source>& Sources() {
  static std::vector<Source> sources;
  return sources;
}

// UTF-16 to UTF-8; false for an unpaired surrogate.
bool ToUtf8(const std::u16string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Skips the low half, which the next pass would otherwise reject as unpaired.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    quillon::utility::AppendUtf8(out, c);
  }
  return true;
}

Result Open(const std::string& path, std::int32_t flags, std::unique_ptr<Movie>& out) {
  out.reset();
  // A C-style file call would stop at an embedded NUL and could open a different file.
  if (path.empty() || path.find('\0') != std::string::npos) return err::kBadFileName;
  std::shared_ptr<DataFile> file;
  Result result = err::kNone;
  {
    // The movie box is read under the file's shared lock: a save into the
    // file by another program (or thread) is then wholly before the read
    // or wholly after it, so the reader finds the old movie or the new
    // one, never a file between the two.
    Tessel::ReadLock lock;
    result = DataFile::Open(path, file, lock);
    if (result != err::kNone) return result;
    result = ReadMovieFile(file, flags, out);
  }
  if (result != err::kNotAMovieFile) return result;
  std::vector<Source> sources;
  {
    // Copying the list lets the sources run without the mutex, so one that registers another
    // source does not deadlock.
    std::lock_guard<std::mutex> guard(SourcesLock());
    sources = Sources();
  }
  for (const auto& source : sources) {
    result = source.open(path, flags, out);
    if (result != err::kNotAMovieFile) return result;
    // Drops anything a declining source left behind before the next one is tried.
    out.reset();
  }
  return err::kNotAMovieFile;
}

}  // namespace

Result OpenMovie(const std::string& path, std::int32_t flags, std::unique_ptr<Movie>& out) {
  Result result = Open(path, flags, out);
  SetMoviesError(result);
  return result;
}

Result OpenMovie(const std::u16string& path, std::int32_t flags, std::unique_ptr<Movie>& out) {
  out.reset();
  std::string utf8;
  if (!ToUtf8(path, utf8)) {
    // The UTF-8 overload is not reached on this path, so the error is recorded here.
    SetMoviesError(err::kBadFileName);
    return err::kBadFileName;
  }
  return OpenMovie(utf8, flags, out);
}

void RegisterMovieSource(const char* name, MovieSourceOpen open) {
  if (!open) return;
  std::lock_guard<std::mutex> guard(SourcesLock());
  Sources().push_back({name, open});
}

// Builds one track per source over the samples already in the file. `out` is set only at the end,
// so a failure in any source discards the whole movie.
Result BuildMovie(const std::string& path, std::int32_t movieTimeScale, std::vector<TrackSource> sources,
                  std::unique_ptr<Movie>& out) {
  out.reset();
  if (movieTimeScale <= 0) return err::kParam;
  std::shared_ptr<DataFile> file;
  Result result = DataFile::Open(path, file);
  if (result != err::kNone) return result;
  auto movie = std::make_unique<Movie>();
  movie->file = file;
  movie->path = path;
  movie->SetStoredTimeScale(movieTimeScale);
  std::uint32_t id = 1;
  for (auto& source : sources) {
    auto& description = source.description;
    // The description must begin with its own size, and the 16-byte minimum keeps the write at
    // offset 14 in bounds.
    if (source.timeScale <= 0 || description.size() < 16 || GetU32(description.data()) != description.size()) {
      return err::kInvalidMedia;
    }
    PutU16(description.data() + 14, 1);  // the one data reference: this file
    auto track = std::make_unique<Track>();
    track->movie = movie.get();
    track->id = id++;
    track->enabled = true;
    track->volume = source.volume;
    // Dimensions are 16.16 fixed point: 640 becomes 0x02800000.
    track->width = static_cast<std::int32_t>(source.width) << 16;
    track->height = static_cast<std::int32_t>(source.height) << 16;
    Media& media = track->media;
    media.track = track.get();
    media.handlerType = source.mediaType;
    media.handlerManufacturer = FourCC("appl");
    media.handlerName = source.mediaType == FourCC("soun") ? "Apple Sound Media Handler"
                                                           : "Apple Video Media Handler";
    media.timeScale = source.timeScale;
    media.descriptions.push_back(std::move(description));
    ResolveDataReferences(media, *movie, true);

    SampleTable::Tables tables;
    tables.chunks.push_back({1, 1, 1});
    std::uint32_t expected = 0;
    if (!source.samples.empty()) {
      const auto& samples = source.samples;
      expected = static_cast<std::uint32_t>(samples.size());
      tables.sampleCount = expected;
      bool uniformSize = std::all_of(samples.begin(), samples.end(),
                                     [&](const TrackSource::Sample& s) { return s.size == samples.front().size; });
      // A constantSize of 0 means that sizes are listed one by one, so samples that are all empty
      // take the list too.
      if (uniformSize && samples.front().size != 0) {
        tables.constantSize = samples.front().size;
      } else {
        tables.sizes.reserve(samples.size());
      }
      tables.chunkOffsets.reserve(samples.size());
      for (std::uint32_t i = 0; i < samples.size(); ++i) {
        const auto& sample = samples[i];
        if (tables.constantSize == 0) tables.sizes.push_back(sample.size);
        tables.chunkOffsets.push_back(sample.offset);
        // Equal neighbouring durations share a run: 100, 100, 50 becomes {2, 100}, {1, 50}.
        if (!tables.times.empty() && tables.times.back().duration == sample.duration) {
          ++tables.times.back().count;
        } else {
          tables.times.push_back({1, sample.duration});
        }
        if (!sample.sync) tables.hasSyncTable = true;
      }
      // The table is needed only if some sample is not sync. Numbers count from 1, so sync samples
      // at indexes 0 and 3 are stored as 1 and 4.
      if (tables.hasSyncTable) {
        for (std::uint32_t i = 0; i < samples.size(); ++i) {
          if (samples[i].sync) tables.syncSamples.push_back(i + 1);
        }
      }
    } else if (source.uniformCount > 0) {
      if (source.uniformSize == 0) return err::kInvalidMedia;
      expected = source.uniformCount;
      tables.sampleCount = expected;
      tables.constantSize = source.uniformSize;
      // All samples form one contiguous chunk, so a single offset is enough.
      tables.chunks[0].samplesPerChunk = expected;
      tables.chunkOffsets.push_back(source.uniformOffset);
      tables.times.push_back({expected, source.uniformDuration});
    }
    result = SampleTable::Build(std::move(tables), 1, file->Size(), media.samples);
    if (result != err::kNone) return result;
    // Refuses a table whose sample count differs from what the source supplied, even if Build
    // succeeded.
    if (media.samples.SampleCount() != expected) return err::kInvalidMedia;
    media.declaredDuration = media.samples.TotalDuration();
    movie->tracks.push_back(std::move(track));
  }
  // The loop leaves `id` one past the last used: two tracks give 3.
  movie->nextTrackId = id;
  movie->declaredDuration = movie->Duration();
  out = std::move(movie);
  return err::kNone;
}

}  // namespace media
