#include "media/movie/MovieReader.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"

namespace media {

namespace {

constexpr std::uint64_t kMaxMovieBox = 1ull << 30;  // a movie box this large is not a movie we can hold

// Reads a 3x3 matrix in file order (a b u c d v x y w).
Matrix ReadMatrix(ByteReader& reader) {
  Matrix matrix;
  for (auto& row : matrix.m) {
    for (auto& value : row) value = reader.S32();
  }
  return matrix;
}

// A parse of one track; any failure leaves the track out.
class TrackReader {
 public:
  TrackReader(Movie& movie, bool resolve) : movie_(movie), resolve_(resolve) {}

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
          track->userData = UserData::Parse(box.payload);
          break;
        default:
          break;
      }
      if (result != err::kNone) return result;
    }
    if (children.Error() != err::kNone) return children.Error();
    if (!haveHeader || !haveMedia) return err::kInvalidTrack;
    out = std::move(track);
    return err::kNone;
  }

 private:
  Result ReadTrackHeader(const Box& box, Track& track) {
    ByteReader r(box.payload);
    std::uint8_t version = r.U8();
    std::uint32_t flags = r.U24();
    if (version == 1) {
      r.Skip(16);
      track.id = r.U32();
      r.Skip(4);
      track.declaredDuration = static_cast<std::int64_t>(r.U64() & 0x7FFFFFFFFFFFFFFFull);
    } else {
      r.Skip(8);
      track.id = r.U32();
      r.Skip(4);
      track.declaredDuration = r.U32();
    }
    r.Skip(8);
    track.layer = r.S16();
    track.alternateGroup = r.S16();
    track.volume = r.S16();
    r.Skip(2);
    track.matrix = ReadMatrix(r);
    track.width = r.S32();
    track.height = r.S32();
    if (!r.Ok() || version > 1 || track.id == 0) return err::kInvalidTrack;
    track.enabled = (flags & 1) != 0;
    return err::kNone;
  }

  Result ReadEdits(const Box& edts, Track& track) {
    Box elst;
    if (!FindChild(edts.payload, edts.offset + edts.headerSize, FourCC("elst"), elst)) return err::kNone;
    ByteReader r(elst.payload);
    std::uint8_t version = r.U8();
    r.Skip(3);
    std::uint32_t count = r.U32();
    std::size_t entrySize = version == 1 ? 20 : 12;
    if (!r.Ok() || version > 1 || count > r.Remaining() / entrySize) return err::kBadEditList;
    track.storedEdits.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      Edit edit;
      if (version == 1) {
        edit.trackDuration = static_cast<std::int64_t>(r.U64() & 0x7FFFFFFFFFFFFFFFull);
        edit.mediaTime = r.S64();
      } else {
        edit.trackDuration = r.U32();
        edit.mediaTime = r.S32();
      }
      edit.rate = r.S32();
      if (edit.mediaTime < -1 || edit.rate < 0) return err::kBadEditList;
      track.storedEdits.push_back(edit);
    }
    track.hasEditList = true;
    track.edits = track.storedEdits;
    return err::kNone;
  }

  Result ReadReferences(const Box& tref, Track& track) {
    BoxIterator children(tref.payload, tref.offset + tref.headerSize);
    Box box;
    while (children.Next(box)) {
      ByteReader r(box.payload);
      auto& ids = track.references[box.type];
      while (r.Remaining() >= 4) ids.push_back(r.U32());
    }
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
        ByteReader r(box.payload);
        std::uint8_t version = r.U8();
        r.Skip(3);
        if (version == 1) {
          r.Skip(16);
          media.timeScale = r.S32();
          media.declaredDuration = static_cast<std::int64_t>(r.U64() & 0x7FFFFFFFFFFFFFFFull);
        } else {
          r.Skip(8);
          media.timeScale = r.S32();
          media.declaredDuration = r.U32();
        }
        media.language = r.U16();
        media.quality = r.S16();
        if (!r.Ok() || version > 1 || media.timeScale <= 0) return err::kInvalidMedia;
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
    ByteReader r(box.payload);
    r.Skip(4);
    std::uint32_t componentType = r.U32();
    media.handlerType = r.U32();
    media.handlerManufacturer = r.U32();
    r.Skip(8);
    if (!r.Ok()) return err::kInvalidMedia;
    auto rest = r.Rest();
    // QuickTime writes a length-prefixed name, MPEG-4 a zero-terminated one.
    if (!rest.empty() && componentType != 0 && rest[0] == rest.size() - 1) {
      media.handlerName.assign(rest.begin() + 1, rest.end());
    } else {
      auto end = std::find(rest.begin(), rest.end(), 0);
      media.handlerName.assign(rest.begin(), end);
    }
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
    ByteReader r(dref.payload);
    r.Skip(4);
    std::uint32_t count = r.U32();
    if (!r.Ok() || count > r.Remaining() / 12) return err::kInvalidDataRef;
    BoxIterator entries(r.Rest(), dref.offset + dref.headerSize + 8);
    Box entry;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!entries.Next(entry)) return err::kInvalidDataRef;
      ByteReader e(entry.payload);
      DataReference reference;
      reference.type = entry.type;
      e.Skip(1);
      reference.flags = e.U24();
      if (!e.Ok()) return err::kInvalidDataRef;
      auto data = e.Rest();
      reference.data.assign(data.begin(), data.end());
      reference.selfContained = (reference.flags & 1) != 0;
      media.dataReferences.push_back(std::move(reference));
    }
    return err::kNone;
  }

  Result ReadSampleTable(const Box& stbl, Media& media) {
    SampleTable::Tables tables;
    bool haveDescriptions = false, haveTimes = false, haveChunks = false, haveSizes = false, haveOffsets = false;
    BoxIterator children(stbl.payload, stbl.offset + stbl.headerSize);
    Box box;
    while (children.Next(box)) {
      ByteReader r(box.payload);
      switch (box.type) {
        case FourCC("stsd"): {
          r.Skip(4);
          std::uint32_t count = r.U32();
          if (!r.Ok() || count > r.Remaining() / 16) return err::kInvalidSampleDescription;
          for (std::uint32_t i = 0; i < count; ++i) {
            if (r.Remaining() < 16) return err::kInvalidSampleDescription;
            std::size_t at = r.Position();
            std::uint32_t size = r.U32();
            if (size < 16 || size - 4 > r.Remaining()) return err::kInvalidSampleDescription;
            r.Seek(at);
            auto bytes = r.Bytes(size);
            media.descriptions.emplace_back(bytes.begin(), bytes.end());
          }
          haveDescriptions = true;
          break;
        }
        case FourCC("stts"): {
          r.Skip(4);
          std::uint32_t count = r.U32();
          if (!r.Ok() || count > r.Remaining() / 8) return err::kInvalidSampleTable;
          tables.times.resize(count);
          for (auto& run : tables.times) {
            run.count = r.U32();
            run.duration = r.U32();
            // A negative duration (some writers' way of fixing a timeline) reads as none.
            if (run.duration > 0x7FFFFFFFu) run.duration = 0;
          }
          haveTimes = true;
          break;
        }
        case FourCC("ctts"): {
          r.Skip(4);
          std::uint32_t count = r.U32();
          if (!r.Ok() || count > r.Remaining() / 8) return err::kInvalidSampleTable;
          tables.displayOffsets.resize(count);
          for (auto& run : tables.displayOffsets) {
            run.count = r.U32();
            run.offset = r.S32();
          }
          break;
        }
        case FourCC("stss"): {
          r.Skip(4);
          std::uint32_t count = r.U32();
          if (!r.Ok() || count > r.Remaining() / 4) return err::kInvalidSampleTable;
          tables.hasSyncTable = true;
          tables.syncSamples.resize(count);
          for (auto& number : tables.syncSamples) number = r.U32();
          break;
        }
        case FourCC("stsc"): {
          r.Skip(4);
          std::uint32_t count = r.U32();
          if (!r.Ok() || count > r.Remaining() / 12) return err::kInvalidSampleTable;
          tables.chunks.resize(count);
          for (auto& run : tables.chunks) {
            run.firstChunk = r.U32();
            run.samplesPerChunk = r.U32();
            run.descriptionIndex = r.U32();
          }
          haveChunks = true;
          break;
        }
        case FourCC("stsz"): {
          r.Skip(4);
          tables.constantSize = r.U32();
          tables.sampleCount = r.U32();
          if (!r.Ok()) return err::kInvalidSampleTable;
          if (tables.constantSize == 0) {
            if (tables.sampleCount > r.Remaining() / 4) return err::kInvalidSampleTable;
            tables.sizes.resize(tables.sampleCount);
            for (auto& size : tables.sizes) size = r.U32();
          }
          haveSizes = true;
          break;
        }
        case FourCC("stz2"): {
          r.Skip(7);
          std::uint8_t fieldSize = r.U8();
          tables.sampleCount = r.U32();
          if (!r.Ok() || (fieldSize != 4 && fieldSize != 8 && fieldSize != 16)) return err::kInvalidSampleTable;
          std::uint64_t bytes = (std::uint64_t{tables.sampleCount} * fieldSize + 7) / 8;
          if (bytes > r.Remaining()) return err::kInvalidSampleTable;
          tables.constantSize = 0;
          tables.sizes.resize(tables.sampleCount);
          for (std::uint32_t i = 0; i < tables.sampleCount; ++i) {
            if (fieldSize == 16) {
              tables.sizes[i] = r.U16();
            } else if (fieldSize == 8) {
              tables.sizes[i] = r.U8();
            } else {
              std::uint8_t pair = box.payload[8 + i / 2];
              tables.sizes[i] = (i % 2 == 0) ? (pair >> 4) : (pair & 0x0F);
            }
          }
          haveSizes = true;
          break;
        }
        case FourCC("stco"):
        case FourCC("co64"): {
          bool wide = box.type == FourCC("co64");
          r.Skip(4);
          std::uint32_t count = r.U32();
          if (!r.Ok() || count > r.Remaining() / (wide ? 8 : 4)) return err::kInvalidSampleTable;
          tables.chunkOffsets.resize(count);
          for (auto& offset : tables.chunkOffsets) offset = wide ? r.U64() : r.U32();
          haveOffsets = true;
          break;
        }
        default:
          break;
      }
    }
    if (children.Error() != err::kNone) return children.Error();
    if (!haveDescriptions) return err::kInvalidSampleDescription;
    if (!haveSizes) tables.sampleCount = 0;
    if (tables.sampleCount > 0 && (!haveTimes || !haveChunks || !haveOffsets)) return err::kInvalidSampleTable;

    ResolveDataReferences(media, movie_, resolve_);
    // When every description's data lies in one known file, samples past its
    // end are cut off as a cut file's are.
    std::uint64_t limit = 0;
    bool first = true;
    for (std::int32_t i = 1; i <= media.DescriptionCount(); ++i) {
      const DataReference* reference = media.DataReferenceFor(static_cast<std::uint32_t>(i));
      std::uint64_t size = reference && reference->file ? reference->file->Size() : 0;
      if (first) {
        limit = size;
        first = false;
      } else if (size != limit) {
        limit = 0;
      }
      if (size == 0) limit = 0;
    }
    return SampleTable::Build(std::move(tables), static_cast<std::uint32_t>(media.descriptions.size()), limit,
                              media.samples);
  }

  Movie& movie_;
  bool resolve_;
};

// Directory part of a path, with its trailing slash ("" when none).
std::string DirectoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      int high = hex(text[i + 1]);
      int low = hex(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The file an external reference names, or "" when it names none we read.
std::string ReferencedPath(const DataReference& reference, const std::string& moviePath) {
  if (reference.type == FourCC("url ")) {
    auto end = std::find(reference.data.begin(), reference.data.end(), 0);
    std::string url(reference.data.begin(), end);
    if (url.rfind("file://", 0) == 0) {
      std::string rest = url.substr(7);
      if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
      return PercentDecode(rest);
    }
    if (url.find("://") != std::string::npos || url.empty()) return {};
    return url.front() == '/' ? url : DirectoryOf(moviePath) + url;
  }
  if (reference.type == FourCC("alis")) {
    // An alias record: a fixed part with the file name (a 63-byte
    // length-prefixed string at offset 50), then tagged extras of which
    // tag 18 is the POSIX path.
    const auto& d = reference.data;
    if (d.size() < 150) return {};
    std::size_t at = 150;
    while (at + 4 <= d.size()) {
      std::uint16_t tag = GetU16(&d[at]);
      std::uint16_t length = GetU16(&d[at + 2]);
      if (tag == 0xFFFF || at + 4 + length > d.size()) break;
      if (tag == 18 && length > 0) return std::string(d.begin() + at + 4, d.begin() + at + 4 + length);
      at += 4 + length + (length & 1);
    }
    std::uint8_t nameLength = d[50];
    if (nameLength == 0 || nameLength > 63) return {};
    return DirectoryOf(moviePath) + std::string(d.begin() + 51, d.begin() + 51 + nameLength);
  }
  return {};
}

// Copies the 'ilst' metadata of an MPEG-4 file into user data as text
// items (UTF-8 values) or raw items, for types the user data does not
// already hold.
void MergeItemList(std::span<const std::uint8_t> ilst, std::uint64_t offset, UserData& userData) {
  BoxIterator items(ilst, offset);
  Box item;
  while (items.Next(item)) {
    Box data;
    if (!FindChild(item.payload, item.offset + item.headerSize, FourCC("data"), data)) continue;
    ByteReader r(data.payload);
    std::uint32_t kind = r.U32() & 0x00FFFFFF;
    r.Skip(4);
    if (!r.Ok()) continue;
    auto value = r.Rest();
    if (userData.Count(item.type) > 0) continue;
    if (kind == 1 && value.size() <= 0xFFFF) {
      std::vector<std::uint8_t> text(4 + value.size());
      PutU16(text.data(), static_cast<std::uint16_t>(value.size()));
      PutU16(text.data() + 2, 0);
      std::copy(value.begin(), value.end(), text.begin() + 4);
      userData.Add(item.type, std::move(text));
    } else {
      userData.Add(item.type, std::vector<std::uint8_t>(value.begin(), value.end()));
    }
  }
}

void ReadMeta(const Box& meta, UserData& userData) {
  // MPEG-4 writes 'meta' as a full box, QuickTime without version and flags.
  std::size_t skip = meta.payload.size() >= 4 && GetU32(meta.payload.data()) == 0 ? 4 : 0;
  Box ilst;
  if (FindChild(meta.payload.subspan(skip), meta.offset + meta.headerSize + skip, FourCC("ilst"), ilst)) {
    MergeItemList(ilst.payload, ilst.offset + ilst.headerSize, userData);
  }
}

Result ReadMovieBox(const Box& moov, bool resolve, Movie& movie) {
  bool haveHeader = false;
  BoxIterator children(moov.payload, moov.offset + moov.headerSize);
  Box box;
  std::vector<Box> traks;
  std::vector<Box> metas;
  while (children.Next(box)) {
    switch (box.type) {
      case FourCC("mvhd"): {
        ByteReader r(box.payload);
        std::uint8_t version = r.U8();
        r.Skip(3);
        std::int32_t scale = 0;
        if (version == 1) {
          r.Skip(16);
          scale = r.S32();
          movie.declaredDuration = static_cast<std::int64_t>(r.U64() & 0x7FFFFFFFFFFFFFFFull);
        } else {
          r.Skip(8);
          scale = r.S32();
          movie.declaredDuration = r.U32();
        }
        movie.preferredRate = r.S32();
        movie.preferredVolume = r.S16();
        r.Skip(10);
        movie.matrix = ReadMatrix(r);
        movie.previewTime = r.U32();
        movie.previewDuration = r.U32();
        movie.posterTime = r.U32();
        r.Skip(8);  // selection
        movie.currentTime = r.U32();
        movie.nextTrackId = r.U32();
        if (!r.Ok() || version > 1 || scale <= 0) return err::kInvalidMovie;
        movie.SetStoredTimeScale(scale);
        haveHeader = true;
        break;
      }
      case FourCC("trak"):
        traks.push_back(box);
        break;
      case FourCC("udta"): {
        movie.userData = UserData::Parse(box.payload);
        Box meta;
        if (FindChild(box.payload, box.offset + box.headerSize, FourCC("meta"), meta)) metas.push_back(meta);
        break;
      }
      case FourCC("meta"):
        metas.push_back(box);
        break;
      case FourCC("mvex"):
        movie.fileInfo.fragmented = true;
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
  if (movie.fileInfo.fragmented) return err::kFeatureUnsupported;
  for (const auto& meta : metas) ReadMeta(meta, movie.userData);
  for (const auto& trak : traks) {
    std::unique_ptr<Track> track;
    TrackReader reader(movie, resolve);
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
    if (!resolve || reference.path.empty()) continue;
    if (DataFile::Open(reference.path, reference.file) == err::kNone) reference.resolveResult = err::kNone;
  }
  // A media without any data reference reads from the movie's own file, as
  // files written without 'dinf' expect.
  if (media.dataReferences.empty()) {
    DataReference self;
    self.type = FourCC("alis");
    self.flags = 1;
    self.selfContained = true;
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
        ByteReader r(bytes);
        movie->fileInfo.majorBrand = r.U32();
        r.Skip(4);
        while (r.Remaining() >= 4) movie->fileInfo.compatibleBrands.push_back(r.U32());
      }
    } else if (box.type == FourCC("mdat")) {
      sawData = true;
    } else if (box.type == FourCC("moof")) {
      movie->fileInfo.fragmented = true;
    } else if (box.type == FourCC("moov") && !haveMovie) {
      if (box.size > size - offset) return err::kInvalidMovie;  // cut inside the movie box
      if (box.size > kMaxMovieBox) return err::kMemFull;
      moov = box;
      haveMovie = true;
      movie->fileInfo.movieBeforeData = !sawData;
    }
    if (box.size > size - offset) break;  // the last box was cut; nothing follows it
    offset += box.size;
  }
  if (!haveMovie) return err::kNotAMovieFile;
  movie->fileInfo.boxStructured = true;
  if (movie->fileInfo.fragmented) return err::kFeatureUnsupported;

  std::vector<std::uint8_t> payload;
  try {
    payload.resize(static_cast<std::size_t>(moov.size - moov.headerSize));
  } catch (const std::bad_alloc&) {
    return err::kMemFull;
  }
  Result result = file->Read(moov.offset + moov.headerSize, payload);
  if (result != err::kNone) return result;
  moov.payload = payload;
  result = ReadMovieBox(moov, (flags & kNewMovieDontResolveDataRefs) == 0, *movie);
  if (result != err::kNone) return result;
  out = std::move(movie);
  return err::kNone;
}

}  // namespace media
