#include "media/write/MovieStorage.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DataFile.h"
#include "media/movie/FileFailure.h"
#include "media/movie/MovieReader.h"
#include "media/write/BoxBuilder.h"
#include "media/write/FileWalk.h"
#include "media/write/MovieBoxWriter.h"
#include "media/write/SourceBoxes.h"
#include "media/write/TableExtraction.h"

namespace media {

namespace {

// How long a save waits for another writer of the file to finish: a save
// takes milliseconds, so this much means the other has stalled.
constexpr std::chrono::milliseconds kLockPatience{5000};

// Where the samples of the movie now in the file end: bytes past it (and
// past that movie's box) belong to nothing a reader uses.
std::uint64_t ReferencedEnd(const std::string& path, std::uint64_t moovEnd) {
  std::shared_ptr<DataFile> file;
  if (DataFile::Open(path, file) != err::kNone) return ~0ull;
  std::unique_ptr<Movie> visible;
  if (ReadMovieFile(file, kNewMovieDontResolveDataRefs, visible) != err::kNone) return ~0ull;
  std::uint64_t end = moovEnd;
  for (const auto& track : visible->tracks) {
    const Media& media = track->media;
    for (std::uint32_t n = 1; n <= media.SampleCount(); ++n) {
      SampleEntry entry;
      if (!media.samples.SampleAt(n, entry)) break;
      const DataReference* reference = media.DataReferenceFor(entry.descriptionIndex);
      if (reference && !reference->selfContained) continue;
      end = std::max(end, entry.offset + entry.size);
    }
  }
  return end;
}

// A reference whose samples an edit added: it stands for the movie's own
// file, but the bytes still wait in the edit's own data file.
bool IsEditData(const DataReference& reference, const Movie& movie) {
  return reference.selfContained && reference.file && reference.file != movie.file;
}

bool HasEditData(const Media& media, const Movie& movie) {
  return std::any_of(media.dataReferences.begin(), media.dataReferences.end(),
                     [&](const DataReference& r) { return IsEditData(r, movie); });
}

// Undo log: the bytes each header write replaced, put back in reverse
// order when a later step fails, and the tail appended. Only bytes still as
// this save left them are put back or cut: the file is locked against
// other savers, but a program that takes no lock may have written since,
// and its bytes are not this save's to remove.
struct Journal {
  struct Entry {
    std::uint64_t offset;
    std::vector<std::uint8_t> old;
    std::vector<std::uint8_t> written;
  };
  std::vector<Entry> entries;
  std::uint64_t appendAt = 0;
  std::span<const std::uint8_t> tail;  // appended at appendAt, once grew
  bool grew = false;

  Result Patch(WritableFile& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    Entry entry{offset, std::vector<std::uint8_t>(bytes.size()), std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    if (Result r = file.Read(offset, entry.old); r != err::kNone) return r;
    // Kept before the write, which may have changed some bytes when it fails.
    entries.push_back(std::move(entry));
    return file.Write(offset, bytes);
  }

  void Undo(WritableFile& file) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      std::vector<std::uint8_t> now(it->old.size());
      if (file.Read(it->offset, now) != err::kNone) continue;
      // Each byte as it was or as this save wrote it (a write that failed
      // half way leaves some of each); any other byte is someone else's.
      bool ours = true;
      for (std::size_t i = 0; i < now.size() && ours; ++i) ours = now[i] == it->old[i] || now[i] == it->written[i];
      if (ours) file.Write(it->offset, it->old);
    }
    if (grew && TailIsOurs(file)) file.Truncate(appendAt);
    file.Sync();
  }

  // The file ends within what this save appended, and holds it as written.
  bool TailIsOurs(const WritableFile& file) const {
    std::uint64_t size = 0;
    if (file.Size(size) != err::kNone || size < appendAt || size - appendAt > tail.size()) return false;
    std::vector<std::uint8_t> now;
    for (std::uint64_t at = appendAt; at < size;) {
      const std::uint64_t piece = std::min<std::uint64_t>(size - at, 1u << 20);
      now.resize(static_cast<std::size_t>(piece));
      if (file.Read(at, now) != err::kNone) return false;
      if (!std::equal(now.begin(), now.end(), tail.begin() + static_cast<std::ptrdiff_t>(at - appendAt))) return false;
      at += piece;
    }
    return true;
  }
};

// The first movie box of the file, which readers take, must be the one the
// movie was read from; otherwise another writer has saved since.
Result CheckStillCurrent(const Movie& movie, const WritableFile& file, const Box& firstMovie) {
  const MovieBoxStamp& read = movie.fileInfo.movieBox;
  if (read.offset != firstMovie.offset || read.size != firstMovie.size) return err::kStaleEditState;
  std::shared_ptr<DataFile> now;
  if (Result r = DataFile::Open(file.Path(), now); r != err::kNone) return r;
  MovieBoxStamp stamp;
  if (Result r = StampMovieBox(*now, firstMovie.offset, stamp); r != err::kNone) return r;
  return stamp == read ? err::kNone : err::kStaleEditState;
}

}  // namespace

Result MovieStorage::Open(const std::string& path, std::unique_ptr<MovieStorage>& out) {
  out.reset();
  auto storage = std::unique_ptr<MovieStorage>(new MovieStorage());
  if (Result r = storage->file_.OpenExisting(path); r != err::kNone) return r;
  if (Result r = storage->file_.Lock(kLockPatience); r != err::kNone) return r;
  out = std::move(storage);
  return err::kNone;
}

Result MovieStorage::Update(Movie& movie) {
  const Result result = Save(movie);
  // A failure that was not a file operation's is the save's own.
  if (result != err::kNone && LastFileFailure().code != result) Failed(result, file_.Path(), "saving the movie");
  return result;
}

Result MovieStorage::Save(Movie& movie) {
  if (!file_.IsOpen()) return err::kIO;
  if (!movie.file || !SameFile(movie.file->Path(), file_.Path())) return err::kParam;
  std::uint64_t fileSize = 0;
  if (Result r = file_.Size(fileSize); r != err::kNone) return r;
  FileWalk walk = WalkFile(file_, fileSize);
  auto firstMovie = std::find_if(walk.boxes.begin(), walk.boxes.end(),
                                 [](const Box& b) { return b.type == FourCC("moov"); });
  // A file without a movie box (a raw DV stream) has nowhere to save one.
  if (firstMovie == walk.boxes.end()) return err::kNotAMovieFile;
  // A fragmented file keeps samples in its fragments, which a movie box
  // that describes every sample would count twice.
  for (const auto& box : walk.boxes) {
    if (box.type == FourCC("moof")) return err::kFeatureUnsupported;
  }
  if (Result r = CheckStillCurrent(movie, file_, *firstMovie); r != err::kNone) {
    return Failed(r, file_.Path(), "checking that the file still holds the movie it read");
  }

  Journal journal;
  std::uint64_t appendAt = fileSize;
  if (walk.lastRunsToEnd) {
    // A last box that runs to the end would swallow whatever follows it;
    // give it its real size first (the same box, said explicitly).
    const Box& last = walk.boxes.back();
    if (last.headerSize != 8 || last.size > 0xFFFFFFFFull) return err::kInvalidMovie;
    std::uint8_t size[4];
    PutU32(size, static_cast<std::uint32_t>(last.size));
    if (Result r = journal.Patch(file_, last.offset, size); r != err::kNone) {
      journal.Undo(file_);
      return r;
    }
  } else if (!walk.clean) {
    // Bytes after the last whole box: left over from a save cut short, or
    // the cut end of a file. They may be written over only when nothing the
    // movie in the file uses lies in them.
    std::uint64_t moovEnd = firstMovie->offset + firstMovie->size;
    if (ReferencedEnd(file_.Path(), moovEnd) > walk.end) return err::kInvalidMovie;
    appendAt = walk.end;
  }

  // Samples edits added: copied chunk by chunk into a new media data box
  // at the end, their tables pointing at the copies.
  std::vector<std::uint8_t> mediaData;
  const std::uint64_t mediaDataStart = appendAt + 16;  // after a 64-bit box header
  std::map<const Track*, SampleTable::Tables> movedTables;
  std::map<const Track*, std::vector<DataReference>> movedReferences;
  for (const auto& track : movie.tracks) {
    Media& media = track->media;
    if (!HasEditData(media, movie)) continue;
    SampleTable::Tables tables = ExtractTables(media.samples);
    std::vector<ChunkSpan> spans = ChunkSpans(tables);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const DataReference* reference = media.DataReferenceFor(spans[i].descriptionIndex);
      if (!reference || !IsEditData(*reference, movie)) continue;
      if (spans[i].byteCount > (1ull << 30) || mediaData.size() > (1ull << 31)) return err::kMemFull;
      std::size_t at = mediaData.size();
      mediaData.resize(at + static_cast<std::size_t>(spans[i].byteCount));
      if (Result r = reference->file->Read(spans[i].offset, std::span(mediaData).subspan(at, spans[i].byteCount));
          r != err::kNone) {
        return r;
      }
      tables.chunkOffsets[i] = mediaDataStart + at;
    }
    // The references that stood for edit data now stand for this file.
    std::vector<DataReference> references = media.dataReferences;
    for (auto& reference : references) {
      if (IsEditData(reference, movie)) reference.file = movie.file;
    }
    movedTables[track.get()] = std::move(tables);
    movedReferences[track.get()] = std::move(references);
  }
  MovieLayout layout;
  for (auto& [track, tables] : movedTables) layout[track].tables = &tables;
  SourceBoxes source;
  if (Result r = ReadSourceBoxes(*movie.file, source); r != err::kNone) return r;
  std::vector<std::uint8_t> moov = BuildMovieBox(movie, layout, false, &source);

  // Where the new movie box goes: a free box with a short header that it
  // fills exactly or leaves room for another free box in, else the end.
  std::uint64_t moovAt = appendAt;
  const Box* region = nullptr;
  if (mediaData.empty()) {
    for (const auto& box : walk.boxes) {
      if ((box.type != FourCC("free") && box.type != FourCC("skip")) || box.headerSize != 8) continue;
      if (box.size == moov.size() || box.size >= moov.size() + 8) {
        region = &box;
        moovAt = box.offset;
        break;
      }
    }
  }

  Result result = err::kNone;
  auto fail = [&](Result r) {
    journal.Undo(file_);
    return r;
  };
  std::vector<std::uint8_t> tail;  // the undo compares against it
  if (!region) {
    // Appended: the media data box and the movie box after everything else.
    if (!mediaData.empty()) {
      BoxBuilder head;
      head.U32(1);
      head.U32(FourCC("mdat"));
      head.U64(mediaData.size() + 16);
      tail = std::move(head.Data());
      tail.insert(tail.end(), mediaData.begin(), mediaData.end());
    }
    moovAt = appendAt + tail.size();
    tail.insert(tail.end(), moov.begin(), moov.end());
    journal.grew = true;
    journal.appendAt = appendAt;
    journal.tail = tail;
    if (appendAt < fileSize) {
      if ((result = file_.Truncate(appendAt)) != err::kNone) return fail(result);
    }
    if ((result = file_.Write(appendAt, tail)) != err::kNone) return fail(result);
    if ((result = file_.Sync()) != err::kNone) return fail(result);
  } else {
    // Into free space: the body first, under the free box's header, then
    // the header that makes it a movie box.
    if (region->size > moov.size()) {
      std::uint8_t rest[8];
      PutU32(rest, static_cast<std::uint32_t>(region->size - moov.size()));
      PutU32(rest + 4, FourCC("free"));
      if ((result = journal.Patch(file_, region->offset + moov.size(), rest)) != err::kNone) return fail(result);
    }
    if ((result = journal.Patch(file_, region->offset + 8, std::span(moov).subspan(8))) != err::kNone) {
      return fail(result);
    }
    if ((result = file_.Sync()) != err::kNone) return fail(result);
    if ((result = journal.Patch(file_, region->offset, std::span(moov).first(8))) != err::kNone) return fail(result);
    if ((result = file_.Sync()) != err::kNone) return fail(result);
  }

  // Check that a reader walking the file reaches the new box whole before
  // the old one is given up.
  std::uint64_t newSize = 0;
  if ((result = file_.Size(newSize)) != err::kNone) return fail(result);
  FileWalk after = WalkFile(file_, newSize);
  bool reachable = std::any_of(after.boxes.begin(), after.boxes.end(), [&](const Box& b) {
    return b.type == FourCC("moov") && b.offset == moovAt && b.size == moov.size();
  });
  if (!reachable) return fail(err::kIO);

  // Give up every older movie box, the one readers take (the first) last.
  std::uint8_t freeType[4];
  PutU32(freeType, FourCC("free"));
  std::vector<const Box*> old;
  for (const auto& box : walk.boxes) {
    if (box.type == FourCC("moov") && box.offset != moovAt) old.push_back(&box);
  }
  std::sort(old.begin(), old.end(), [](const Box* a, const Box* b) { return a->offset > b->offset; });
  for (const Box* box : old) {
    if ((result = journal.Patch(file_, box->offset + 4, freeType)) != err::kNone) return fail(result);
  }
  if ((result = file_.Sync()) != err::kNone) return fail(result);

  // The movie now reads from the saved file, and names the box it is in.
  std::shared_ptr<DataFile> reopened;
  if (DataFile::Open(file_.Path(), reopened) != err::kNone) return err::kNone;
  StampMovieBox(*reopened, moovAt, movie.fileInfo.movieBox);
  for (const auto& track : movie.tracks) {
    Media& media = track->media;
    auto moved = movedTables.find(track.get());
    if (moved != movedTables.end()) {
      SampleTable rebuilt;
      if (SampleTable::Build(moved->second, static_cast<std::uint32_t>(media.descriptions.size()), 0, rebuilt) ==
          err::kNone) {
        media.samples = std::move(rebuilt);
      }
    }
    for (auto& reference : media.dataReferences) {
      if (reference.selfContained && (reference.file == movie.file || IsEditData(reference, movie))) {
        reference.file = reopened;
        reference.resolveResult = err::kNone;
      }
    }
  }
  movie.file = reopened;
  return err::kNone;
}

}  // namespace media
