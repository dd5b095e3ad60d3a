#include "media/movie/MovieReader.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/BoxCatalog.h"
#include "media/movie/ByteReader.h"
#include "media/movie/DataReferenceBoxes.h"
#include "media/movie/DataReferenceTargets.h"
#include "media/movie/EditListBox.h"
#include "media/movie/HandlerBox.h"
#include "media/movie/FragmentBoxes.h"
#include "media/movie/HeaderBoxes.h"
#include "media/movie/SampleTableBoxes.h"
#include "media/movie/SoundDescription.h"
#include "media/movie/UserDataBoxes.h"
#include "media/movie/WideInt.h"

namespace media {

namespace {

constexpr std::uint64_t kMaxMovieBox = 1ull << 30;  // a movie box this large is not a movie we can hold

// Samples a movie fragment adds to a track: one run of samples lying back
// to back from dataOffset.
struct FragmentRun {
  std::int64_t decodeTime = -1;  // from the track fragment's 'tfdt', for its first run
  std::uint64_t dataOffset = 0;
  std::uint32_t descriptionIndex = 1;
  std::vector<TrackRunSample> samples;
};
// Track ID -> its runs in file order.
using FragmentRuns = std::map<std::uint32_t, std::vector<FragmentRun>>;

// A sound table that counts the sample frames of fixed packets (IMA 4:1 in
// a version 0 description) gives every frame a stored size of 1, which says
// nothing of the bytes: a chunk of n frames holds its n / framesPerPacket
// packets (the last one whole). The frames whose packets lie within the
// first `limit` bytes of the file, as many as the table has when all do.
std::uint64_t FramesOfPacketsWithin(const SampleTable::Tables& tables, std::uint32_t framesPerPacket,
                                    std::uint32_t bytesPerPacket, std::uint64_t limit) {
  std::uint64_t frames = 0;
  const std::uint64_t chunkCount = tables.chunkOffsets.size();
  for (std::size_t i = 0; i < tables.chunks.size() && frames < tables.sampleCount; ++i) {
    const auto& run = tables.chunks[i];
    const std::uint64_t last = i + 1 < tables.chunks.size()
                                   ? std::min<std::uint64_t>(tables.chunks[i + 1].firstChunk - 1, chunkCount)
                                   : chunkCount;
    for (std::uint64_t chunk = run.firstChunk; chunk >= 1 && chunk <= last && frames < tables.sampleCount; ++chunk) {
      const std::uint64_t n = std::min<std::uint64_t>(run.samplesPerChunk, tables.sampleCount - frames);
      const std::uint64_t offset = tables.chunkOffsets[chunk - 1];
      const std::uint64_t packets = (n + framesPerPacket - 1) / framesPerPacket;
      if (offset <= limit && packets * bytesPerPacket <= limit - offset) {
        frames += n;
        continue;
      }
      const std::uint64_t whole = offset < limit ? (limit - offset) / bytesPerPacket : 0;
      return frames + std::min<std::uint64_t>(n, whole * framesPerPacket);
    }
  }
  return std::min<std::uint64_t>(frames, tables.sampleCount);
}

std::map<std::uint32_t, SampleDefaults> ReadTrackExtends(const Box& mvex) {
  std::map<std::uint32_t, SampleDefaults> out;
  BoxIterator children(mvex.payload, mvex.offset + mvex.headerSize);
  Box box;
  while (children.Next(box)) {
    if (box.type != FourCC("trex")) continue;
    TrackExtends extends;
    if (ReadTrackExtendsBox(box.payload, extends) == err::kNone) out[extends.trackId] = extends.defaults;
  }
  return out;
}

// Reads one 'moof' (its payload in memory, `moofOffset` its first byte in
// the file). `budget` bounds the samples all fragments may add, so a run
// that claims more samples than the file could describe stops the reading.
Result ReadMovieFragment(const Box& moof, const std::map<std::uint32_t, SampleDefaults>& extends,
                         std::uint64_t& budget, FragmentRuns& out) {
  BoxIterator trafs(moof.payload, moof.offset + moof.headerSize);
  Box traf;
  std::uint64_t nextData = moof.offset;  // where a traf without a base offset starts
  while (trafs.Next(traf)) {
    if (traf.type != FourCC("traf")) continue;
    Box tfhd;
    if (!FindChild(traf.payload, traf.offset + traf.headerSize, FourCC("tfhd"), tfhd)) return err::kInvalidMovie;
    TrackFragmentHeader header;
    if (Result result = ReadTrackFragmentHeaderBox(tfhd.payload, header); result != err::kNone) return result;
    auto found = extends.find(header.trackId);
    const SampleDefaults defaults = header.Over(found == extends.end() ? SampleDefaults{} : found->second);
    const std::uint64_t base = header.DataBase(moof.offset, nextData);
    std::int64_t decodeTime = -1;
    Box tfdt;
    std::uint64_t stated = 0;
    if (FindChild(traf.payload, traf.offset + traf.headerSize, FourCC("tfdt"), tfdt) &&
        ReadTrackFragmentDecodeTimeBox(tfdt.payload, stated) == err::kNone && stated <= 0x7FFFFFFFFFFFFFFFull) {
      decodeTime = static_cast<std::int64_t>(stated);
    }
    std::uint64_t at = base;
    BoxIterator children(traf.payload, traf.offset + traf.headerSize);
    Box box;
    while (children.Next(box)) {
      if (box.type != FourCC("trun")) continue;
      TrackRun trun;
      if (Result result = ReadTrackRunBox(box.payload, defaults, budget, trun); result != err::kNone) return result;
      budget -= trun.samples.size();
      if (trun.flags & kRunDataOffset) {
        at = base + static_cast<std::uint64_t>(static_cast<std::int64_t>(trun.dataOffset));
      }
      FragmentRun run;
      run.decodeTime = decodeTime;
      decodeTime = -1;  // later runs of the fragment follow on
      run.dataOffset = at;
      run.descriptionIndex = defaults.descriptionIndex;
      run.samples = std::move(trun.samples);
      for (const auto& sample : run.samples) at += sample.size;
      out[header.trackId].push_back(std::move(run));
    }
    if (children.Error() != err::kNone) return children.Error();
    nextData = at;
  }
  return trafs.Error();
}

// Appends a track's fragment runs to the tables its movie box gave.
void AppendFragments(const std::vector<FragmentRun>& runs, SampleTable::Tables& tables) {
  if (runs.empty()) return;
  // The movie box's times must describe exactly its samples, or the
  // fragment samples would land at the wrong times: then the fragments are
  // left out.
  std::int64_t total = 0;
  std::uint64_t covered = 0;
  for (const auto& time : tables.times) {
    covered += time.count;
    total += static_cast<std::int64_t>(time.count) * time.duration;
  }
  if (covered != tables.sampleCount) return;
  // Fragments give every sample its own size, and may mark samples as not sync.
  if (tables.constantSize != 0) {
    tables.sizes.assign(tables.sampleCount, tables.constantSize);
    tables.constantSize = 0;
  }
  tables.sizes.resize(tables.sampleCount);
  bool anyNonSync = false;
  bool anyOffset = false;
  for (const auto& run : runs) {
    for (const auto& sample : run.samples) {
      anyNonSync = anyNonSync || (sample.flags & kSampleIsNonSync);
      anyOffset = anyOffset || sample.displayOffset != 0;
    }
  }
  if (anyNonSync && !tables.hasSyncTable) {
    tables.hasSyncTable = true;
    for (std::uint32_t n = 1; n <= tables.sampleCount; ++n) tables.syncSamples.push_back(n);
  }
  if (anyOffset) {
    std::uint64_t offsetsCovered = 0;
    for (const auto& run : tables.displayOffsets) offsetsCovered += run.count;
    if (offsetsCovered < tables.sampleCount) {
      tables.displayOffsets.push_back({static_cast<std::uint32_t>(tables.sampleCount - offsetsCovered), 0});
    }
    if (offsetsCovered > tables.sampleCount) {
      // The movie box's table says more than its samples: keep none of it
      // rather than shift every fragment sample's offset.
      tables.displayOffsets.assign(1, {tables.sampleCount, 0});
    }
  }
  // Chunk runs that start past the movie box's chunks describe none of
  // them; the fragments' chunks get runs of their own.
  while (!tables.chunks.empty() && tables.chunks.back().firstChunk > tables.chunkOffsets.size()) {
    tables.chunks.pop_back();
  }
  for (const auto& run : runs) {
    if (run.samples.empty()) continue;
    // A fragment that starts later than the samples before it end: the last
    // of them lasts until it, as the fragment's decode time says.
    if (run.decodeTime > total && tables.sampleCount > 0 && !tables.times.empty()) {
      std::int64_t gap = run.decodeTime - total;
      auto& last = tables.times.back();
      std::int64_t stretched = static_cast<std::int64_t>(last.duration) + gap;
      if (stretched <= 0x7FFFFFFF) {
        if (last.count > 1) {
          --last.count;
          tables.times.push_back({1, static_cast<std::uint32_t>(stretched)});
        } else {
          last.duration = static_cast<std::uint32_t>(stretched);
        }
        total += gap;
      }
    }
    std::uint32_t chunk = static_cast<std::uint32_t>(tables.chunkOffsets.size() + 1);
    tables.chunkOffsets.push_back(run.dataOffset);
    const std::uint32_t perChunk = static_cast<std::uint32_t>(run.samples.size());
    if (tables.chunks.empty() || tables.chunks.back().samplesPerChunk != perChunk ||
        tables.chunks.back().descriptionIndex != run.descriptionIndex) {
      tables.chunks.push_back({chunk, perChunk, run.descriptionIndex});
    }
    for (const auto& sample : run.samples) {
      tables.sizes.push_back(sample.size);
      if (!tables.times.empty() && tables.times.back().duration == sample.duration) {
        ++tables.times.back().count;
      } else {
        tables.times.push_back({1, sample.duration});
      }
      total += sample.duration;
      if (anyOffset) tables.displayOffsets.push_back({1, sample.displayOffset});
      ++tables.sampleCount;
      if (tables.hasSyncTable && !(sample.flags & kSampleIsNonSync)) tables.syncSamples.push_back(tables.sampleCount);
    }
  }
}

// Edits of a track whose media was cut short (the file ends inside its
// samples) end where the media now ends: the track plays what the file
// holds, rather than its last picture or silence for the time that was
// lost. Edits that start past the end go; empty edits before it stay.
// Answers the media time the edits now play (media scale, as the file's
// edits state it), which the movie scale's rounding would blur.
std::int64_t EndEditsAtMediaEnd(std::vector<Edit>& edits, std::int64_t mediaEnd, std::int32_t mediaScale,
                                std::int32_t movieScale) {
  std::int64_t total = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    Edit& edit = edits[i];
    if (edit.mediaTime < 0) continue;
    if (edit.mediaTime >= mediaEnd) {
      edits.resize(i);
      return total;
    }
    if (edit.rate == 0) continue;  // holds one picture, which is there
    // The media this edit plays, at its rate.
    const std::int64_t played = static_cast<std::int64_t>(
        static_cast<Wide>(Movie::ConvertTime(edit.trackDuration, movieScale, mediaScale)) * edit.rate / 0x10000);
    if (edit.rate < 0 || played <= mediaEnd - edit.mediaTime) {
      total += played < 0 ? -played : played;
      continue;
    }
    const Wide left = static_cast<Wide>(mediaEnd - edit.mediaTime) * 0x10000 / edit.rate;
    // Up to a whole unit of the movie's scale, which is often coarser than
    // the media's: stopping short would lose the end of the last sample
    // (most of a millisecond of sound), while the part of a unit past the
    // end shows the last sample, as the time after the end of any track does.
    const Wide length = (left * movieScale + mediaScale - 1) / mediaScale;
    edit.trackDuration = std::max<std::int64_t>(static_cast<std::int64_t>(length), 1);
    edits.resize(i + 1);
    return total + (mediaEnd - edit.mediaTime);
  }
  return total;
}

// A parse of one track; any failure leaves the track out.
class TrackReader {
 public:
  TrackReader(Movie& movie, bool resolve, const FragmentRuns& fragments)
      : movie_(movie), resolve_(resolve), fragments_(fragments) {}

  Result Read(const Box& trak, std::unique_ptr<Track>& out) {
    auto track = std::make_unique<Track>();
    track->movie = &movie_;
    track->media.track = track.get();
    bool haveHeader = false;
    bool haveMedia = false;
    BoxIterator children(trak.payload, trak.offset + trak.headerSize);
    Box box;
    while (children.Next(box)) {
      Result result = err::kNone;
      switch (box.type) {
        case FourCC("tkhd"):
          result = ReadTrackHeader(box, *track);
          haveHeader = result == err::kNone;
          break;
        case FourCC("edts"):
          result = ReadEdits(box, *track);
          break;
        case FourCC("tref"):
          result = ReadReferences(box, *track);
          break;
        case FourCC("mdia"):
          result = ReadMedia(box, *track);
          haveMedia = result == err::kNone;
          break;
        case FourCC("udta"):
          track->userData = ReadUserDataBox(box.payload);
          break;
        default:
          break;
      }
      if (result != err::kNone) return result;
    }
    if (children.Error() != err::kNone) return children.Error();
    if (!haveHeader || !haveMedia) return err::kInvalidTrack;
    if (track->media.samples.DataCut()) {
      track->cutMediaPlayed = track->media.samples.DisplayEnd();
      if (track->hasEditList) {
        track->cutMediaPlayed = EndEditsAtMediaEnd(track->storedEdits, track->media.samples.DisplayEnd(),
                                                   track->media.timeScale, movie_.fileTimeScale);
        track->edits = track->storedEdits;
      }
    }
    out = std::move(track);
    return err::kNone;
  }

 private:
  Result ReadTrackHeader(const Box& box, Track& track) {
    TrackHeaderFields header;
    if (!ReadTrackHeaderBox(box.payload, header) || header.id == 0) return err::kInvalidTrack;
    track.id = header.id;
    track.declaredDuration = header.duration;
    track.layer = header.layer;
    track.alternateGroup = header.alternateGroup;
    track.volume = header.volume;
    track.matrix = header.matrix;
    track.width = header.width;
    track.height = header.height;
    track.enabled = (header.opening.flags & kTrackEnabled) != 0;
    return err::kNone;
  }

  Result ReadEdits(const Box& edts, Track& track) {
    Box elst;
    if (!FindChild(edts.payload, edts.offset + edts.headerSize, FourCC("elst"), elst)) return err::kNone;
    std::vector<Edit> edits;
    if (Result result = ReadEditListBox(elst.payload, edits); result != err::kNone) return result;
    track.storedEdits = std::move(edits);
    track.hasEditList = true;
    track.edits = track.storedEdits;
    return err::kNone;
  }

  Result ReadReferences(const Box& tref, Track& track) {
    ReadTrackReferenceBox(tref.payload, track.references);
    return err::kNone;  // a damaged reference list only loses references
  }

  Result ReadMedia(const Box& mdia, Track& track) {
    Media& media = track.media;
    bool haveHeader = false;
    bool haveHandler = false;
    const Box* minfBox = nullptr;
    Box minf;
    BoxIterator children(mdia.payload, mdia.offset + mdia.headerSize);
    Box box;
    while (children.Next(box)) {
      if (box.type == FourCC("mdhd")) {
        MediaHeaderFields header;
        if (!ReadMediaHeaderBox(box.payload, header) || header.timeScale <= 0) return err::kInvalidMedia;
        media.timeScale = header.timeScale;
        media.declaredDuration = header.duration;
        media.language = header.language;
        media.quality = header.quality;
        haveHeader = true;
      } else if (box.type == FourCC("hdlr") && !haveHandler) {
        if (ReadHandler(box, media) != err::kNone) return err::kInvalidMedia;
        haveHandler = true;
      } else if (box.type == FourCC("minf")) {
        minf = box;
        minfBox = &minf;
      }
    }
    if (children.Error() != err::kNone) return children.Error();
    if (!haveHeader || !haveHandler || !minfBox) return err::kInvalidMedia;
    return ReadMediaInformation(*minfBox, media);
  }

  static Result ReadHandler(const Box& box, Media& media) {
    HandlerFields fields;
    if (Result r = ReadHandlerBox(box.payload, fields); r != err::kNone) return r;
    media.handlerType = fields.subtype;
    media.handlerManufacturer = fields.manufacturer;
    media.handlerName = std::move(fields.name);
    return err::kNone;
  }

  Result ReadMediaInformation(const Box& minf, Media& media) {
    Box dinf;
    if (FindChild(minf.payload, minf.offset + minf.headerSize, FourCC("dinf"), dinf)) {
      Box dref;
      if (FindChild(dinf.payload, dinf.offset + dinf.headerSize, FourCC("dref"), dref)) {
        Result result = ReadDataReferences(dref, media);
        if (result != err::kNone) return result;
      }
    }
    Box stbl;
    if (!FindChild(minf.payload, minf.offset + minf.headerSize, FourCC("stbl"), stbl)) return err::kInvalidMedia;
    return ReadSampleTable(stbl, media);
  }

  Result ReadDataReferences(const Box& dref, Media& media) {
    return ReadDataReferenceBox(dref.payload, media.dataReferences);
  }

  Result ReadSampleTable(const Box& stbl, Media& media) {
    SampleTable::Tables tables;
    bool haveDescriptions = false, haveTimes = false, haveChunks = false, haveSizes = false, haveOffsets = false;
    BoxIterator children(stbl.payload, stbl.offset + stbl.headerSize);
    Box box;
    while (children.Next(box)) {
      Result result = err::kNone;
      switch (box.type) {
        case FourCC("stsd"): {
          std::vector<std::vector<std::uint8_t>> descriptions;
          result = ReadSampleDescriptionBox(box.payload, descriptions);
          for (auto& description : descriptions) media.descriptions.push_back(std::move(description));
          haveDescriptions = true;
          break;
        }
        case FourCC("stts"):
          result = ReadTimeToSampleBox(box.payload, tables.times);
          haveTimes = true;
          break;
        case FourCC("ctts"):
          result = ReadDisplayOffsetBox(box.payload, tables.displayOffsets);
          break;
        case FourCC("stss"):
          result = ReadSyncSampleBox(box.payload, tables.syncSamples);
          tables.hasSyncTable = true;
          break;
        case FourCC("stsc"):
          result = ReadSampleToChunkBox(box.payload, tables.chunks);
          haveChunks = true;
          break;
        case FourCC("stsz"):
          result = ReadSampleSizeBox(box.payload, tables);
          haveSizes = true;
          break;
        case FourCC("stz2"):
          result = ReadCompactSampleSizeBox(box.payload, tables);
          haveSizes = true;
          break;
        case FourCC("stco"):
        case FourCC("co64"):
          result = ReadChunkOffsetBox(box.payload, box.type == FourCC("co64"), tables.chunkOffsets);
          haveOffsets = true;
          break;
        default:
          break;
      }
      if (result != err::kNone) return result;
    }
    if (children.Error() != err::kNone) return children.Error();
    if (!haveDescriptions) return err::kInvalidSampleDescription;
    if (!haveSizes) tables.sampleCount = 0;
    if (tables.sampleCount > 0 && (!haveTimes || !haveChunks || !haveOffsets)) return err::kInvalidSampleTable;
    if (media.track) {
      auto runs = fragments_.find(media.track->id);
      if (runs != fragments_.end()) AppendFragments(runs->second, tables);
    }

    ResolveDataReferences(media, movie_, resolve_);
    // When every description's data lies in one known file, samples past its
    // end are cut off as a cut file's are.
    std::uint64_t limit = 0;
    bool first = true;
    for (std::int32_t i = 1; i <= media.DescriptionCount(); ++i) {
      const DataReference* reference = media.DataReferenceFor(static_cast<std::uint32_t>(i));
      // Another file's samples are not cut to its size: a target too short
      // for them is the reference's fault, and answered when the movie is
      // checked (CheckDataReferences), not hidden as a cut file.
      std::uint64_t size = reference && reference->selfContained && reference->file ? reference->file->Size() : 0;
      if (first) {
        limit = size;
        first = false;
      } else if (size != limit) {
        limit = 0;
      }
      if (size == 0) limit = 0;
    }
    SoundDescription sound;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerPacket = 0;
    if (limit != 0 && media.handlerType == FourCC("soun") && tables.constantSize == 1 && !media.descriptions.empty() &&
        ReadSoundDescription(media.descriptions.front(), sound, static_cast<std::uint32_t>(media.timeScale)) ==
            err::kNone &&
        FixedPacketsOf(sound, framesPerPacket, bytesPerPacket) && framesPerPacket > 1) {
      tables.sampleCount = static_cast<std::uint32_t>(
          FramesOfPacketsWithin(tables, framesPerPacket, bytesPerPacket, limit));
      limit = 0;
    }
    return SampleTable::Build(std::move(tables), static_cast<std::uint32_t>(media.descriptions.size()), limit,
                              media.samples);
  }

  Movie& movie_;
  bool resolve_;
  const FragmentRuns& fragments_;
};

// Copies the 'ilst' metadata of an MPEG-4 file into user data as text
// items (UTF-8 values) or raw items, for types the user data does not
// already hold, so that a host finds them by type. They stay the item
// list's: a save writes none of them into 'udta' (ItemListChanges).
void MergeItemList(std::span<const std::uint8_t> ilst, std::uint64_t offset, UserData& userData) {
  BoxIterator items(ilst, offset);
  Box item;
  while (items.Next(item)) {
    Box data;
    if (!FindChild(item.payload, item.offset + item.headerSize, FourCC("data"), data)) continue;
    ItemData value;
    if (!ReadItemDataBox(data.payload, value)) continue;
    if (userData.Count(item.type) > 0) continue;
    if (value.kind == kItemDataUtf8 && value.value.size() <= 0xFFFF) {
      // One text entry: text size, language, text. The value is UTF-8,
      // which a text entry says with an ISO language code ('und': the
      // list says none); a Macintosh code would mean Mac OS Roman.
      std::vector<std::uint8_t> entry(kTextEntryHeadSize + value.value.size());
      PutU16(entry.data(), static_cast<std::uint16_t>(value.value.size()));
      PutU16(entry.data() + 2, kUndeterminedLanguage);
      std::copy(value.value.begin(), value.value.end(), entry.begin() + kTextEntryHeadSize);
      userData.AddFromItemList(item.type, std::move(entry));
    } else {
      userData.AddFromItemList(item.type, std::vector<std::uint8_t>(value.value.begin(), value.value.end()));
    }
  }
}

void ReadMeta(const Box& meta, bool inUserData, UserData& userData, MetadataCatalog& catalog) {
  // The items of a keyed list take their keys' numbers as types: merged
  // into the user data they would pass for items of types 1, 2, ... and be
  // saved into 'udta' as such. They stay in the catalog alone.
  if (ReadMetaItems(meta.payload, meta.offset + meta.headerSize, inUserData, catalog)) return;
  const std::size_t skip = MetaChildrenStart(meta.payload);
  Box ilst;
  if (FindChild(meta.payload.subspan(skip), meta.offset + meta.headerSize + skip, FourCC("ilst"), ilst)) {
    MergeItemList(ilst.payload, ilst.offset + ilst.headerSize, userData);
  }
}

// The children of a movie box the reader parses; only they are read into
// memory. Free space, padding and boxes of unknown kinds are passed over by
// their headers, so a movie box holding a gigabyte of free space costs what
// its tracks cost.
bool IsParsedMovieChild(std::uint32_t type) { return HasRole(type, kReadMovieChild); }

// 64-bit FNV-1a, to tell one movie box's parsed bytes from another's.
void Digest(std::uint64_t& digest, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    digest ^= b;
    digest *= 0x100000001B3ull;
  }
}

// Every child's header, in order, with the payloads of the parsed kinds
// (their spans point into `held`). A cut or overrunning child ends the walk
// as it ends a walk in memory; what came before it stands.
struct MovieChildren {
  std::vector<Box> boxes;
  std::vector<std::vector<std::uint8_t>> held;
  std::uint64_t digest = 0xCBF29CE484222325ull;
};

Result ReadMovieChildren(const DataFile& file, const Box& moov, MovieChildren& out) {
  const std::uint64_t end = moov.offset + moov.size;
  std::uint64_t heldBytes = 0;
  auto digestNumbers = [&](std::uint64_t a, std::uint64_t b) {
    std::uint8_t numbers[16];
    PutU32(numbers, static_cast<std::uint32_t>(a >> 32));
    PutU32(numbers + 4, static_cast<std::uint32_t>(a));
    PutU32(numbers + 8, static_cast<std::uint32_t>(b >> 32));
    PutU32(numbers + 12, static_cast<std::uint32_t>(b));
    Digest(out.digest, numbers);
  };
  digestNumbers(moov.offset, moov.size);
  Box box;
  for (std::uint64_t at = moov.offset + moov.headerSize; ReadChildBox(file, at, end, box) == err::kNone;
       at += box.size) {
    digestNumbers(box.size, box.type);
    if (IsParsedMovieChild(box.type)) {
      const std::uint64_t payloadSize = box.size - box.headerSize;
      if (payloadSize > kMaxMovieBox - heldBytes) return err::kMemFull;
      heldBytes += payloadSize;
      std::vector<std::uint8_t> payload;
      try {
        payload.resize(static_cast<std::size_t>(payloadSize));
      } catch (const std::bad_alloc&) {
        return err::kMemFull;
      }
      if (Result r = file.Read(at + box.headerSize, payload); r != err::kNone) return r;
      Digest(out.digest, payload);
      out.held.push_back(std::move(payload));
      box.payload = out.held.back();
    }
    out.boxes.push_back(box);
  }
  return err::kNone;
}

Result ReadMovieBox(const MovieChildren& children, bool resolve,
                    const std::shared_ptr<DataFile>& file, const std::vector<Box>& fragments, Movie& movie) {
  Box mvex;
  bool haveHeader = false;
  std::vector<Box> traks;
  // Each 'meta' with whether it sits in 'udta'.
  std::vector<std::pair<Box, bool>> metas;
  for (const Box& box : children.boxes) {
    switch (box.type) {
      case FourCC("mvhd"): {
        MovieHeaderFields header;
        if (!ReadMovieHeaderBox(box.payload, header) || header.timeScale <= 0) return err::kInvalidMovie;
        movie.declaredDuration = header.duration;
        movie.preferredRate = header.preferredRate;
        movie.preferredVolume = header.preferredVolume;
        movie.matrix = header.matrix;
        movie.previewTime = header.previewTime;
        movie.previewDuration = header.previewDuration;
        movie.selectionTime = header.selectionTime;
        movie.selectionDuration = header.selectionDuration;
        movie.posterTime = header.posterTime;
        movie.currentTime = header.currentTime;
        movie.nextTrackId = header.nextTrackId;
        movie.SetStoredTimeScale(header.timeScale);
        haveHeader = true;
        break;
      }
      case FourCC("trak"):
        traks.push_back(box);
        break;
      case FourCC("udta"): {
        movie.userData = ReadUserDataBox(box.payload);
        for (const auto& item : movie.userData.Items()) {
          MetadataItem listed;
          listed.type = item.type;
          listed.value = item.data;
          movie.metadata.items.push_back(std::move(listed));
        }
        Box meta;
        if (FindChild(box.payload, box.offset + box.headerSize, FourCC("meta"), meta)) metas.push_back({meta, true});
        break;
      }
      case FourCC("meta"):
        metas.push_back({box, false});
        break;
      case FourCC("mvex"):
        movie.fileInfo.fragmented = true;
        mvex = box;
        break;
      case FourCC("cmov"):
        return err::kFeatureUnsupported;
      default:
        break;
    }
  }
  // A cut or overrunning child ends the walk; what came before it stands,
  // but a movie without its header is no movie.
  if (!haveHeader) return err::kInvalidMovie;
  // Movie fragments: their samples join the tables of their tracks.
  FragmentRuns runs;
  // (Fragments in a file whose movie box declares none are ignored.)
  if (!fragments.empty() && mvex.type == FourCC("mvex")) {
    auto extends = ReadTrackExtends(mvex);
    std::uint64_t budget = file->Size();
    std::uint64_t held = 0;
    for (const auto& fragment : fragments) {
      if (fragment.size - fragment.headerSize > kMaxMovieBox - held) return err::kMemFull;
      held += fragment.size - fragment.headerSize;
      std::vector<std::uint8_t> bytes;
      try {
        bytes.resize(static_cast<std::size_t>(fragment.size - fragment.headerSize));
      } catch (const std::bad_alloc&) {
        return err::kMemFull;
      }
      Result result = file->Read(fragment.offset + fragment.headerSize, bytes);
      if (result != err::kNone) return result;
      Box moof = fragment;
      moof.payload = bytes;
      result = ReadMovieFragment(moof, extends, budget, runs);
      if (result != err::kNone) return result;
    }
  }
  for (const auto& [meta, inUserData] : metas) ReadMeta(meta, inUserData, movie.userData, movie.metadata);
  for (const auto& trak : traks) {
    std::unique_ptr<Track> track;
    TrackReader reader(movie, resolve, runs);
    if (reader.Read(trak, track) != err::kNone) continue;
    if (movie.TrackById(track->id)) continue;  // a second track claiming an ID is not trusted
    movie.tracks.push_back(std::move(track));
  }
  // Fix the media's back pointers now that the tracks have settled.
  for (auto& track : movie.tracks) track->media.track = track.get();
  return err::kNone;
}

}  // namespace

void ResolveDataReferences(Media& media, const Movie& movie, bool resolve) {
  for (auto& reference : media.dataReferences) {
    if (reference.selfContained) {
      reference.file = movie.file;
      reference.path = movie.path;
      reference.resolveResult = movie.file ? err::kNone : err::kCouldNotResolveDataRef;
      continue;
    }
    reference.path = ReferencedPath(reference, movie.path);
    reference.file.reset();
    reference.resolveResult = err::kCouldNotResolveDataRef;
    reference.resolveAttempted = resolve;
    reference.openResult = err::kNone;
    if (!resolve || reference.path.empty()) continue;
    // Only a regular file, opened without waiting: a reference to a pipe,
    // a device or a folder is refused before anything is opened.
    reference.openResult = DataFile::Open(reference.path, reference.file);
    if (reference.openResult == err::kNone) reference.resolveResult = err::kNone;
  }
  // A media without any data reference reads from the movie's own file, as
  // files written without 'dinf' expect.
  if (media.dataReferences.empty()) {
    DataReference self = SelfDataReference(FourCC("alis"));
    self.file = movie.file;
    self.path = movie.path;
    self.resolveResult = movie.file ? err::kNone : err::kCouldNotResolveDataRef;
    media.dataReferences.push_back(std::move(self));
  }
}

Result ReadMovieFile(const std::shared_ptr<DataFile>& file, std::int32_t flags, std::unique_ptr<Movie>& out) {
  out.reset();
  if (!file) return err::kParam;
  const std::uint64_t size = file->Size();
  auto movie = std::make_unique<Movie>();
  movie->file = file;
  movie->path = file->Path();
  std::uint64_t offset = 0;
  bool first = true;
  bool sawData = false;
  Box moov;
  bool haveMovie = false;
  std::vector<Box> fragments;
  while (offset < size) {
    Box box;
    Result result = ReadTopLevelBox(*file, offset, box);
    if (result != err::kNone) {
      if (first) return err::kNotAMovieFile;
      break;  // trailing bytes after the last whole box
    }
    if (first) {
      if (!IsPrintableType(box.type)) return err::kNotAMovieFile;
      first = false;
    }
    if (box.type == FourCC("ftyp") && box.size <= 4096 && box.size <= size - offset) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(box.size - box.headerSize));
      if (file->Read(offset + box.headerSize, bytes) == err::kNone) {
        FileTypeFields type;
        if (ReadFileTypeBox(bytes, type)) {
          movie->fileInfo.majorBrand = type.majorBrand;
          movie->fileInfo.compatibleBrands = std::move(type.compatibleBrands);
        }
      }
    } else if (box.type == FourCC("mdat")) {
      sawData = true;
    } else if (box.type == FourCC("moof") && box.size <= size - offset) {
      movie->fileInfo.fragmented = true;
      fragments.push_back(box);
    } else if (box.type == FourCC("moov") && !haveMovie) {
      if (box.size > size - offset) return err::kInvalidMovie;  // cut inside the movie box
      moov = box;
      haveMovie = true;
      movie->fileInfo.movieBeforeData = !sawData;
    }
    if (box.size > size - offset) break;  // the last box was cut; nothing follows it
    offset += box.size;
  }
  if (!haveMovie) return err::kNotAMovieFile;
  movie->fileInfo.boxStructured = true;

  MovieChildren children;
  Result result = ReadMovieChildren(*file, moov, children);
  if (result != err::kNone) return result;
  result = ReadMovieBox(children, (flags & kNewMovieDontResolveDataRefs) == 0, file, fragments, *movie);
  if (result != err::kNone) return result;
  movie->fileInfo.movieBox = MovieBoxStamp{moov.offset, moov.size, children.digest};
  out = std::move(movie);
  return err::kNone;
}

Result StampMovieBox(const DataFile& file, std::uint64_t offset, MovieBoxStamp& out) {
  out = MovieBoxStamp{};
  if (offset >= file.Size()) return err::kInvalidMovie;
  Box moov;
  if (Result r = ReadTopLevelBox(file, offset, moov); r != err::kNone) return r;
  if (moov.type != FourCC("moov") || moov.size > file.Size() - offset) return err::kInvalidMovie;
  MovieChildren children;
  if (Result r = ReadMovieChildren(file, moov, children); r != err::kNone) return r;
  out = MovieBoxStamp{moov.offset, moov.size, children.digest};
  return err::kNone;
}

}  // namespace media
