#include "media/write/MovieFlattener.h"

#include <algorithm>

#include "media/audio/SoundFormat.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DataReferenceBoxes.h"
#include "media/movie/FileFailure.h"
#include "media/movie/HeaderBoxes.h"
#include "media/movie/TimeCode.h"
#include "media/write/BoxBuilder.h"
#include "media/write/MovieBoxWriter.h"
#include "media/write/TableExtraction.h"
#include "media/write/WritableFile.h"
#include "media/movie/WideInt.h"

namespace media {

namespace {

constexpr std::uint64_t kCopyPiece = 8u << 20;

// One track as it goes into the new file.
struct FlatTrack {
  const Track* track = nullptr;
  SampleTable::Tables tables;            // offsets relative to the media data
  std::vector<std::uint64_t> sources;    // each chunk's offset in its own file
  std::vector<const DataReference*> from;  // each chunk's data reference
  std::vector<std::uint64_t> bytes;      // each chunk's size
  std::vector<double> times;             // each chunk's start in seconds
  // Each chunk's bytes when they are not the source's (empty: copied).
  std::vector<std::vector<std::uint8_t>> replaced;
  std::vector<Edit> edits;
  std::vector<DataReference> references;
  std::vector<std::vector<std::uint8_t>> descriptions;
};

// The media times the track's edits show, as [first, end) in media units.
bool UsedMediaRange(const Track& track, std::int64_t& first, std::int64_t& end) {
  const std::int32_t movieScale = track.movie ? track.movie->TimeScale() : track.media.timeScale;
  const std::int32_t mediaScale = track.media.timeScale;
  bool any = false;
  for (const auto& edit : track.EffectiveEdits()) {
    if (edit.mediaTime < 0 || edit.trackDuration <= 0) continue;
    std::int64_t length = 1;
    if (edit.rate != 0) {
      Wide span = static_cast<Wide>(edit.trackDuration) * mediaScale * edit.rate;
      Wide divisor = static_cast<Wide>(movieScale) * 0x10000;
      length = static_cast<std::int64_t>((span + divisor - 1) / divisor);
    }
    std::int64_t editEnd = edit.mediaTime + std::max<std::int64_t>(length, 1);
    first = any ? std::min(first, edit.mediaTime) : edit.mediaTime;
    end = any ? std::max(end, editEnd) : editEnd;
    any = true;
  }
  return any;
}

// Packets of compressed sound decoded before the first one heard: each
// leans on those before it (AAC's overlap, MP3's bit reservoir), so a copy
// that starts at the first packet its edit plays would play that packet
// wrong, and one whose edit starts inside its priming would lose the
// priming's skip altogether. Formats read natively, and those that carry
// their state from the very first packet, keep none.
std::uint32_t SoundPrerollPackets(const Media& media) {
  if (media.handlerType != FourCC("soun") || media.descriptions.empty()) return 0;
  audio::SoundFormat format;
  const auto scale = static_cast<std::uint32_t>(std::max<std::int32_t>(media.timeScale, 0));
  if (audio::ParseSoundFormat(media.descriptions.front(), format, scale) != err::kNone) return 0;
  if (format.codecId == 0 || format.preroll <= 0) return 0;
  return static_cast<std::uint32_t>(format.preroll);
}

Result Prepare(const Movie& movie, const Track& track, bool mp4, FlatTrack& out) {
  const Media& media = track.media;
  const SampleTable& table = media.samples;
  out.track = &track;
  out.edits = track.EffectiveEdits();
  out.references = {SelfDataReference(mp4 ? FourCC("url ") : FourCC("alis"))};
  out.descriptions = media.descriptions;
  for (auto& description : out.descriptions) {
    if (description.size() >= 16) PutU16(description.data() + 14, 1);
  }
  std::int64_t usedFirst = 0, usedEnd = 0;
  std::uint32_t firstSample = 0, lastSample = 0;
  if (table.SampleCount() > 0 && UsedMediaRange(track, usedFirst, usedEnd)) {
    usedFirst = std::max<std::int64_t>(usedFirst, 0);
    usedEnd = std::min<std::int64_t>(usedEnd, table.TotalDuration());
    if (usedEnd > usedFirst) {
      firstSample = table.SampleNumberAtTime(usedFirst);
      lastSample = table.SampleNumberAtTime(usedEnd - 1);
      // Edits name display times: with reordered pictures the picture
      // shown at the kept start may be decoded before the sample whose
      // decode time that is, and must be kept too.
      if (table.HasDisplayOffsets()) {
        const std::uint32_t shown = table.PreviousDisplayedSample(usedFirst, true);
        if (shown != 0 && shown < firstSample) firstSample = shown;
      }
      // Pictures decode from the sync sample before them; reordered
      // pictures may need the rest of their group.
      if (firstSample != 0 && table.HasSyncTable()) {
        std::uint32_t sync = table.PreviousSync(firstSample);
        if (sync != 0) firstSample = sync;
      }
      if (const std::uint32_t preroll = SoundPrerollPackets(media); firstSample != 0 && preroll != 0) {
        firstSample = firstSample > preroll ? firstSample - preroll : 1;
      }
      if (lastSample != 0 && table.HasDisplayOffsets() && table.HasSyncTable()) {
        std::uint32_t next = table.NextSync(lastSample + 1);
        lastSample = next != 0 ? next - 1 : table.SampleCount();
      } else if (lastSample != 0 && table.HasDisplayOffsets()) {
        lastSample = table.SampleCount();
      }
    }
  }
  if (firstSample == 0 || lastSample < firstSample) {
    // Nothing of the media is shown: the track stays, empty.
    out.tables = SampleTable::Tables{};
    for (auto& edit : out.edits) edit.mediaTime = -1;
    return err::kNone;
  }
  // A timecode track whose kept range starts inside its first sample
  // (a copy that cut the head) gets that sample anew, holding the frame
  // number of the kept start, and its edit starts at media time 0: readers
  // that take the sample's value and ignore where the edit starts then
  // read the same start as those that follow the edit.
  std::int64_t cut = 0;
  std::vector<std::uint8_t> startSample;
  if (media.handlerType == FourCC("tmcd")) {
    SampleEntry first;
    const std::int64_t into = usedFirst - table.DecodeTimeOf(firstSample);
    std::int32_t frame = 0;
    if (into > 0 && table.SampleAt(firstSample, first) && first.size == 4 && into < first.duration &&
        TimeCodeAtTime(media, usedFirst, &frame, nullptr, nullptr, nullptr) == err::kNone) {
      cut = into;
      startSample.resize(4);
      PutU32(startSample.data(), static_cast<std::uint32_t>(frame));
    }
  }
  const std::int64_t shift = table.DecodeTimeOf(firstSample) + cut;
  for (auto& edit : out.edits) {
    if (edit.mediaTime >= 0) edit.mediaTime -= shift;
  }
  SampleTable::Tables& t = out.tables;
  t.hasSyncTable = table.HasSyncTable();
  bool anyOffset = false;
  std::uint32_t currentChunk = 0;
  std::uint32_t currentDescription = 0;
  std::uint32_t inChunk = 0;
  std::uint64_t chunkBytes = 0;
  std::uint64_t relative = 0;
  // Sizes are listed only once they differ.
  std::vector<std::uint32_t> sizes;
  bool sameSize = true;
  std::uint32_t firstSize = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> shapes;
  auto closeChunk = [&]() {
    if (inChunk == 0) return;
    shapes.push_back({inChunk, currentDescription});
    out.bytes.push_back(chunkBytes);
    relative += chunkBytes;
  };
  for (std::uint32_t n = firstSample; n <= lastSample; ++n) {
    SampleEntry entry;
    if (!table.SampleAt(n, entry)) return err::kInvalidMedia;
    if (n == firstSample) firstSize = entry.size;
    const DataReference* reference = media.DataReferenceFor(entry.descriptionIndex);
    if (!reference) return err::kBadDataRefIndex;
    if (reference->resolveResult != err::kNone || !reference->file) return err::kCouldNotResolveDataRef;
    // A sample written anew is a chunk of its own.
    const bool anew = n == firstSample && cut > 0;
    bool contiguous = inChunk > 0 && !anew && out.replaced.back().empty() && out.from.back() == reference &&
                      entry.chunk == currentChunk && entry.descriptionIndex == currentDescription &&
                      out.sources.back() + chunkBytes == entry.offset;
    if (!contiguous) {
      closeChunk();
      t.chunkOffsets.push_back(relative);
      out.sources.push_back(entry.offset);
      out.from.push_back(reference);
      out.times.push_back(static_cast<double>(entry.decodeTime) / media.timeScale);
      out.replaced.push_back(anew ? startSample : std::vector<std::uint8_t>{});
      currentChunk = entry.chunk;
      currentDescription = entry.descriptionIndex;
      inChunk = 0;
      chunkBytes = 0;
    }
    if (anew) entry.duration -= static_cast<std::uint32_t>(cut);
    ++inChunk;
    chunkBytes += entry.size;
    if (sameSize && entry.size != firstSize) {
      sameSize = false;
      sizes.assign(n - firstSample, firstSize);
    }
    if (!sameSize) sizes.push_back(entry.size);
    if (!t.times.empty() && t.times.back().duration == entry.duration) {
      ++t.times.back().count;
    } else {
      t.times.push_back({1, entry.duration});
    }
    anyOffset = anyOffset || entry.displayOffset != 0;
    if (!t.displayOffsets.empty() && t.displayOffsets.back().offset == entry.displayOffset) {
      ++t.displayOffsets.back().count;
    } else {
      t.displayOffsets.push_back({1, entry.displayOffset});
    }
    if (t.hasSyncTable && entry.sync) t.syncSamples.push_back(n - firstSample + 1);
  }
  closeChunk();
  if (!anyOffset) t.displayOffsets.clear();
  t.sampleCount = lastSample - firstSample + 1;
  if (sameSize && firstSize != 0) {
    t.constantSize = firstSize;
  } else {
    if (sameSize) sizes.assign(t.sampleCount, firstSize);
    t.sizes = std::move(sizes);
  }
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (!t.chunks.empty() && t.chunks.back().samplesPerChunk == shapes[i].first &&
        t.chunks.back().descriptionIndex == shapes[i].second) {
      continue;
    }
    t.chunks.push_back({static_cast<std::uint32_t>(i + 1), shapes[i].first, shapes[i].second});
  }
  (void)movie;
  return err::kNone;
}

std::vector<std::uint8_t> FileType(const Movie& movie) {
  FileTypeFields type;
  if (IsMpeg4Family(movie)) {
    type = {movie.fileInfo.majorBrand, kMpeg4MinorVersion, movie.fileInfo.compatibleBrands};
  } else {
    type = {kQuickTimeBrand, kQuickTimeMinorVersion, {kQuickTimeBrand}};
  }
  BoxBuilder b;
  WriteFileTypeBox(b, type);
  return std::move(b.Data());
}

// True when writing `path` would replace a file the movie reads from: its
// own, or one its samples come from. The copy would be read while it is
// written over, and the input would be gone.
bool ReadsFrom(const Movie& movie, const std::string& path) {
  auto same = [&](const std::shared_ptr<DataFile>& file) { return file && SameFile(file->Path(), path); };
  if (same(movie.file)) return true;
  for (const auto& track : movie.tracks) {
    for (const auto& reference : track->media.dataReferences) {
      if (same(reference.file)) return true;
    }
  }
  return false;
}

// A run of the new file's media data: bytes of one source file (which the
// chunks of several tracks may share) or bytes made anew.
struct Block {
  const DataReference* from = nullptr;
  std::uint64_t start = 0, end = 0;  // in the source file
  const std::vector<std::uint8_t>* bytes = nullptr;
  double time = 0;
};

// Places every chunk in the new media data and answers the runs to write
// in order, with their total size. Chunks interleave by time, so the file
// plays from front to back; bytes that chunks of several tracks take from
// the same place of the same file (a DV stream's picture and sound both
// are its frames) are written once, and each chunk points at that copy.
std::vector<Block> LayOut(std::vector<FlatTrack>& flat, std::uint64_t& dataSize) {
  struct Piece {
    std::size_t track;
    std::size_t chunk;
    double time;
    std::size_t block;
  };
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    for (std::size_t c = 0; c < flat[i].bytes.size(); ++c) pieces.push_back({i, c, flat[i].times[c], 0});
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.time < b.time; });

  // The copied pieces by file and place, to join those that overlap.
  std::vector<std::size_t> byPlace;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (flat[pieces[p].track].replaced[pieces[p].chunk].empty()) byPlace.push_back(p);
  }
  auto fileOf = [&](const Piece& piece) { return flat[piece.track].from[piece.chunk]->file.get(); };
  auto startOf = [&](const Piece& piece) { return flat[piece.track].sources[piece.chunk]; };
  auto endOf = [&](const Piece& piece) { return startOf(piece) + flat[piece.track].bytes[piece.chunk]; };
  std::stable_sort(byPlace.begin(), byPlace.end(), [&](std::size_t a, std::size_t b) {
    const DataFile* fa = fileOf(pieces[a]);
    const DataFile* fb = fileOf(pieces[b]);
    if (fa != fb) return std::less<const DataFile*>()(fa, fb);
    return startOf(pieces[a]) < startOf(pieces[b]);
  });
  std::vector<Block> blocks;
  for (std::size_t k = 0; k < byPlace.size(); ++k) {
    Piece& piece = pieces[byPlace[k]];
    const bool joins = !blocks.empty() && k > 0 && fileOf(pieces[byPlace[k - 1]]) == fileOf(piece) &&
                       startOf(piece) < blocks.back().end;
    if (joins) {
      blocks.back().end = std::max(blocks.back().end, endOf(piece));
      blocks.back().time = std::min(blocks.back().time, piece.time);
    } else {
      blocks.push_back({flat[piece.track].from[piece.chunk], startOf(piece), endOf(piece), nullptr, piece.time});
    }
    piece.block = blocks.size() - 1;
  }
  for (auto& piece : pieces) {
    const auto& bytes = flat[piece.track].replaced[piece.chunk];
    if (bytes.empty()) continue;
    blocks.push_back({nullptr, 0, bytes.size(), &bytes, piece.time});
    piece.block = blocks.size() - 1;
  }

  // The runs in time order, and each chunk at its place in its run.
  std::vector<std::size_t> order(blocks.size());
  for (std::size_t b = 0; b < order.size(); ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return blocks[a].time < blocks[b].time; });
  std::vector<std::uint64_t> position(blocks.size());
  dataSize = 0;
  for (std::size_t b : order) {
    position[b] = dataSize;
    dataSize += blocks[b].end - blocks[b].start;
  }
  for (const auto& piece : pieces) {
    const Block& block = blocks[piece.block];
    const std::uint64_t within = block.bytes ? 0 : startOf(piece) - block.start;
    flat[piece.track].tables.chunkOffsets[piece.chunk] = position[piece.block] + within;
  }
  std::vector<Block> ordered;
  ordered.reserve(blocks.size());
  for (std::size_t b : order) ordered.push_back(blocks[b]);
  return ordered;
}

}  // namespace

namespace {

Result WriteFlattened(const Movie& movie, const std::string& path, bool movieFirst) {
  if (path.empty()) return err::kBadFileName;
  if (ReadsFrom(movie, path)) return Failed(err::kDuplicateFileName, path, "choosing the destination");
  const bool mp4 = IsMpeg4Family(movie);
  std::vector<FlatTrack> flat(movie.tracks.size());
  std::uint64_t dataSize = 0;
  for (std::size_t i = 0; i < movie.tracks.size(); ++i) {
    if (Result r = Prepare(movie, *movie.tracks[i], mp4, flat[i]); r != err::kNone) return r;
  }
  std::vector<Block> blocks = LayOut(flat, dataSize);

  const std::vector<std::uint8_t> ftyp = FileType(movie);
  const bool wideData = dataSize + 8 > 0xFFFFFFFFull;
  const std::uint64_t dataHeader = wideData ? 16 : 8;
  MovieLayout layout;
  for (auto& track : flat) {
    layout[track.track] = TrackLayout{&track.tables, &track.references, &track.edits, &track.descriptions};
  }
  const bool wideOffsets = ftyp.size() + dataHeader + dataSize > 0xFFFFFFFFull;
  SourceBoxes kept;
  if (movie.file) {
    if (Result r = ReadSourceBoxes(*movie.file, kept); r != err::kNone) return r;
  }
  // The movie box's size does not depend on the offsets' values, only on
  // their width, so it can be measured before the offsets are known.
  const std::uint64_t moovSize = BuildMovieBox(movie, layout, wideOffsets || dataSize > 0xFFFFFFFFull, &kept).size();
  const std::uint64_t dataStart = ftyp.size() + (movieFirst ? moovSize : 0) + dataHeader;
  for (auto& track : flat) {
    for (auto& offset : track.tables.chunkOffsets) offset += dataStart;
  }
  std::vector<std::uint8_t> moov = BuildMovieBox(movie, layout, wideOffsets || dataSize > 0xFFFFFFFFull, &kept);
  if (moov.size() != moovSize) return err::kIO;

  // Written under no name (or a short one of its own) and named `path`
  // only when whole: a file already there stays intact until then, and a
  // failure or a kill leaves nothing behind.
  WritableFile file;
  if (Result r = file.CreateReplacement(path); r != err::kNone) return r;
  auto fail = [&](Result r) {
    file.Close();
    return r;
  };
  std::uint64_t at = 0;
  auto put = [&](std::span<const std::uint8_t> bytes) {
    Result r = file.Write(at, bytes);
    at += bytes.size();
    return r;
  };
  if (Result r = put(ftyp); r != err::kNone) return fail(r);
  if (movieFirst) {
    if (Result r = put(moov); r != err::kNone) return fail(r);
  }
  BoxBuilder head;
  if (wideData) {
    head.U32(1);
    head.U32(FourCC("mdat"));
    head.U64(dataSize + 16);
  } else {
    head.U32(static_cast<std::uint32_t>(dataSize + 8));
    head.U32(FourCC("mdat"));
  }
  if (Result r = put(head.Data()); r != err::kNone) return fail(r);
  std::vector<std::uint8_t> buffer;
  for (const Block& block : blocks) {
    if (block.bytes) {
      if (Result r = put(*block.bytes); r != err::kNone) return fail(r);
      continue;
    }
    std::uint64_t source = block.start;
    while (source < block.end) {
      std::uint64_t count = std::min(block.end - source, kCopyPiece);
      buffer.resize(static_cast<std::size_t>(count));
      if (Result r = block.from->file->Read(source, buffer); r != err::kNone) return fail(r);
      if (Result r = put(buffer); r != err::kNone) return fail(r);
      source += count;
    }
  }
  if (!movieFirst) {
    if (Result r = put(moov); r != err::kNone) return fail(r);
  }
  if (Result r = file.Sync(); r != err::kNone) return fail(r);
  if (Result r = file.Commit(); r != err::kNone) return fail(r);
  return err::kNone;
}

// A name that ends in ".dv", in any case.
bool NamesDVStream(const std::string& path) {
  if (path.size() < 3) return false;
  const std::string end = path.substr(path.size() - 3);
  return end[0] == '.' && (end[1] == 'd' || end[1] == 'D') && (end[2] == 'v' || end[2] == 'V');
}

// A raw DV stream of the frames the movie's picture track shows, each as
// it is in the source: a DV stream is its frames back to back, so the kept
// frames are the whole of the copy (their sound is inside them).
Result WriteRawDV(const Movie& movie, const std::string& path) {
  if (ReadsFrom(movie, path)) return Failed(err::kDuplicateFileName, path, "choosing the destination");
  const Track* video = movie.IndTrackType(1, FourCC("vide"), kMovieTrackMediaType);
  if (!video) return err::kInvalidTrack;
  FlatTrack flat;
  if (Result r = Prepare(movie, *video, false, flat); r != err::kNone) return r;
  WritableFile file;
  if (Result r = file.CreateReplacement(path); r != err::kNone) return r;
  auto fail = [&](Result r) {
    file.Close();
    return r;
  };
  std::uint64_t at = 0;
  std::vector<std::uint8_t> buffer;
  for (std::size_t c = 0; c < flat.bytes.size(); ++c) {
    std::uint64_t source = flat.sources[c];
    for (std::uint64_t remaining = flat.bytes[c]; remaining > 0;) {
      const std::uint64_t count = std::min(remaining, kCopyPiece);
      buffer.resize(static_cast<std::size_t>(count));
      if (Result r = flat.from[c]->file->Read(source, buffer); r != err::kNone) return fail(r);
      if (Result r = file.Write(at, buffer); r != err::kNone) return fail(r);
      at += count;
      source += count;
      remaining -= count;
    }
  }
  if (Result r = file.Sync(); r != err::kNone) return fail(r);
  if (Result r = file.Commit(); r != err::kNone) return fail(r);
  return err::kNone;
}

}  // namespace

Result FlattenMovie(const Movie& movie, const std::string& path, bool movieFirst) {
  // A copy of a raw DV stream under a DV stream's name is a DV stream, not
  // a movie file under a name that says otherwise.
  const bool rawDV = movie.fileInfo.rawDVStream && NamesDVStream(path);
  const Result result = rawDV ? WriteRawDV(movie, path) : WriteFlattened(movie, path, movieFirst);
  // A failure that was not a file operation's is the copy's own.
  if (result != err::kNone && LastFileFailure().code != result) Failed(result, path, "writing the copy");
  return result;
}

}  // namespace media
