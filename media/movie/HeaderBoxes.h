#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/Matrix.h"

namespace media {

// 'mvhd', 'tkhd' and 'mdhd' open alike: version, flags, then creation and
// modification times, 32 bits each in version 0 and 64 in version 1. The
// movie and the media follow with a time scale and a duration of the same
// width; the track with its id, a reserved word and its duration. This is
// the one place those widths are spelled out, for the reader, the source
// boxes a save keeps and the movie-box writer.
struct HeaderOpening {
  std::uint8_t version = 0;
  std::uint32_t flags = 0;
  std::uint64_t creation = 0;
  std::uint64_t modification = 0;
};

// Track header flags.
constexpr std::uint32_t kTrackEnabled = 0x1;
constexpr std::uint32_t kTrackInMovie = 0x2;
constexpr std::uint32_t kTrackInPreview = 0x4;

// The opening of a header box's payload; leaves `r` after the times. The
// caller checks r.Ok() and the version (only 0 and 1 exist).
inline HeaderOpening ReadHeaderOpening(ByteReader& r) {
  HeaderOpening out;
  out.version = r.U8();
  out.flags = r.U24();
  out.creation = out.version == 1 ? r.U64() : r.U32();
  out.modification = out.version == 1 ? r.U64() : r.U32();
  return out;
}

// A duration of the header's width. Durations are signed in the model: the
// top bit of a 64-bit one is dropped.
inline std::int64_t ReadHeaderDuration(ByteReader& r, std::uint8_t version) {
  return version == 1 ? static_cast<std::int64_t>(r.U64() & 0x7FFFFFFFFFFFFFFFull) : r.U32();
}

// Whether a time or duration fits the 32-bit fields of version 0.
inline bool Fits32(std::int64_t value) { return value >= 0 && value <= 0xFFFFFFFFll; }

// The same fields written into any builder with U32 and U64: version 1
// when `wide`, whose times and duration are 64 bits.
template <typename Builder>
void WriteHeaderTimes(Builder& b, bool wide, std::uint64_t creation, std::uint64_t modification) {
  if (wide) {
    b.U64(creation);
    b.U64(modification);
  } else {
    b.U32(static_cast<std::uint32_t>(creation));
    b.U32(static_cast<std::uint32_t>(modification));
  }
}

template <typename Builder>
void WriteHeaderDuration(Builder& b, bool wide, std::int64_t duration) {
  if (wide) {
    b.U64(static_cast<std::uint64_t>(duration));
  } else {
    b.U32(static_cast<std::uint32_t>(duration));
  }
}

// A display matrix as stored: nine 32-bit values in file order (a b u c d
// v x y w), the same in the movie and the track header.
inline Matrix ReadHeaderMatrix(ByteReader& r) {
  Matrix matrix;
  for (auto& row : matrix.m) {
    for (auto& value : row) value = r.S32();
  }
  return matrix;
}

template <typename Builder>
void WriteHeaderMatrix(Builder& b, const Matrix& matrix) {
  for (const auto& row : matrix.m) {
    for (std::int32_t value : row) b.U32(static_cast<std::uint32_t>(value));
  }
}

// The version a header needs: 1 when its duration or either time does not
// fit 32 bits.
inline std::uint8_t HeaderVersionFor(std::int64_t duration, std::uint64_t creation, std::uint64_t modification) {
  return Fits32(duration) && creation <= 0xFFFFFFFFull && modification <= 0xFFFFFFFFull ? 0 : 1;
}

// The fields of each header box, as stored; `opening.version` says the
// width of the times and the duration, on reading and on writing alike.
struct MovieHeaderFields {
  HeaderOpening opening;
  std::int32_t timeScale = 0;
  std::int64_t duration = 0;
  std::int32_t preferredRate = 0;
  std::int16_t preferredVolume = 0;
  Matrix matrix;
  std::uint32_t previewTime = 0;
  std::uint32_t previewDuration = 0;
  std::uint32_t posterTime = 0;
  std::uint32_t selectionTime = 0;
  std::uint32_t selectionDuration = 0;
  std::uint32_t currentTime = 0;
  std::uint32_t nextTrackId = 0;
};

struct TrackHeaderFields {
  HeaderOpening opening;
  std::uint32_t id = 0;
  std::int64_t duration = 0;
  std::int16_t layer = 0;
  std::int16_t alternateGroup = 0;
  std::int16_t volume = 0;
  Matrix matrix;
  std::int32_t width = 0;   // 16.16
  std::int32_t height = 0;  // 16.16
};

struct MediaHeaderFields {
  HeaderOpening opening;
  std::int32_t timeScale = 0;
  std::int64_t duration = 0;
  std::uint16_t language = 0;
  std::int16_t quality = 0;
};

// Reads of the payloads (what follows the box header): false for a payload
// too short for its version's fields or a version other than 0 and 1; the
// caller answers its own code and checks what the model needs of the
// values (a positive time scale, a track id). Bytes after the fields are
// ignored.
inline bool ReadMovieHeaderBox(std::span<const std::uint8_t> payload, MovieHeaderFields& out) {
  ByteReader r(payload);
  MovieHeaderFields f;
  f.opening = ReadHeaderOpening(r);
  f.timeScale = r.S32();
  f.duration = ReadHeaderDuration(r, f.opening.version);
  f.preferredRate = r.S32();
  f.preferredVolume = r.S16();
  r.Skip(10);  // reserved
  f.matrix = ReadHeaderMatrix(r);
  f.previewTime = r.U32();
  f.previewDuration = r.U32();
  f.posterTime = r.U32();
  f.selectionTime = r.U32();
  f.selectionDuration = r.U32();
  f.currentTime = r.U32();
  f.nextTrackId = r.U32();
  if (!r.Ok() || f.opening.version > 1) return false;
  out = f;
  return true;
}

inline bool ReadTrackHeaderBox(std::span<const std::uint8_t> payload, TrackHeaderFields& out) {
  ByteReader r(payload);
  TrackHeaderFields f;
  f.opening = ReadHeaderOpening(r);
  f.id = r.U32();
  r.Skip(4);  // reserved
  f.duration = ReadHeaderDuration(r, f.opening.version);
  r.Skip(8);  // reserved
  f.layer = r.S16();
  f.alternateGroup = r.S16();
  f.volume = r.S16();
  r.Skip(2);  // reserved
  f.matrix = ReadHeaderMatrix(r);
  f.width = r.S32();
  f.height = r.S32();
  if (!r.Ok() || f.opening.version > 1) return false;
  out = f;
  return true;
}

inline bool ReadMediaHeaderBox(std::span<const std::uint8_t> payload, MediaHeaderFields& out) {
  ByteReader r(payload);
  MediaHeaderFields f;
  f.opening = ReadHeaderOpening(r);
  f.timeScale = r.S32();
  f.duration = ReadHeaderDuration(r, f.opening.version);
  f.language = r.U16();
  f.quality = r.S16();
  if (!r.Ok() || f.opening.version > 1) return false;
  out = f;
  return true;
}

// Whole boxes into any builder with OpenFull, Close, U16, U32, U64 and
// Zeros, in the version `opening` states.
template <typename Builder>
void WriteMovieHeaderBox(Builder& b, const MovieHeaderFields& f) {
  const bool wide = f.opening.version == 1;
  const std::size_t mvhd = b.OpenFull(FourCC("mvhd"), f.opening.version, f.opening.flags);
  WriteHeaderTimes(b, wide, f.opening.creation, f.opening.modification);
  b.U32(static_cast<std::uint32_t>(f.timeScale));
  WriteHeaderDuration(b, wide, f.duration);
  b.U32(static_cast<std::uint32_t>(f.preferredRate));
  b.U16(static_cast<std::uint16_t>(f.preferredVolume));
  b.Zeros(10);
  WriteHeaderMatrix(b, f.matrix);
  b.U32(f.previewTime);
  b.U32(f.previewDuration);
  b.U32(f.posterTime);
  b.U32(f.selectionTime);
  b.U32(f.selectionDuration);
  b.U32(f.currentTime);
  b.U32(f.nextTrackId);
  b.Close(mvhd);
}

template <typename Builder>
void WriteTrackHeaderBox(Builder& b, const TrackHeaderFields& f) {
  const bool wide = f.opening.version == 1;
  const std::size_t tkhd = b.OpenFull(FourCC("tkhd"), f.opening.version, f.opening.flags);
  WriteHeaderTimes(b, wide, f.opening.creation, f.opening.modification);
  b.U32(f.id);
  b.U32(0);
  WriteHeaderDuration(b, wide, f.duration);
  b.Zeros(8);
  b.U16(static_cast<std::uint16_t>(f.layer));
  b.U16(static_cast<std::uint16_t>(f.alternateGroup));
  b.U16(static_cast<std::uint16_t>(f.volume));
  b.U16(0);
  WriteHeaderMatrix(b, f.matrix);
  b.U32(static_cast<std::uint32_t>(f.width));
  b.U32(static_cast<std::uint32_t>(f.height));
  b.Close(tkhd);
}

template <typename Builder>
void WriteMediaHeaderBox(Builder& b, const MediaHeaderFields& f) {
  const bool wide = f.opening.version == 1;
  const std::size_t mdhd = b.OpenFull(FourCC("mdhd"), f.opening.version, f.opening.flags);
  WriteHeaderTimes(b, wide, f.opening.creation, f.opening.modification);
  b.U32(static_cast<std::uint32_t>(f.timeScale));
  WriteHeaderDuration(b, wide, f.duration);
  b.U16(f.language);
  b.U16(static_cast<std::uint16_t>(f.quality));
  b.Close(mdhd);
}

// The file type ('ftyp'): a major brand, a minor version and the brands the
// file is compatible with, four bytes each. The writer states QuickTime's
// own brand and version for a QuickTime movie and keeps an MPEG-4 file's
// brands.
constexpr std::uint32_t kQuickTimeBrand = FourCC("qt  ");
constexpr std::uint32_t kQuickTimeMinorVersion = 0x20050300;  // the 2005.03 file format
constexpr std::uint32_t kMpeg4MinorVersion = 0x200;

struct FileTypeFields {
  std::uint32_t majorBrand = 0;
  std::uint32_t minorVersion = 0;
  std::vector<std::uint32_t> compatibleBrands;
};

// Reads an 'ftyp' payload; false when it is too short for a major brand.
// A box cut inside its minor version states the brand alone; a trailing
// part shorter than a brand is ignored.
inline bool ReadFileTypeBox(std::span<const std::uint8_t> payload, FileTypeFields& out) {
  ByteReader r(payload);
  FileTypeFields f;
  f.majorBrand = r.U32();
  if (!r.Ok()) return false;
  f.minorVersion = r.U32();
  while (r.Remaining() >= 4) f.compatibleBrands.push_back(r.U32());
  out = std::move(f);
  return true;
}

template <typename Builder>
void WriteFileTypeBox(Builder& b, const FileTypeFields& f) {
  const std::size_t ftyp = b.Open(FourCC("ftyp"));
  b.U32(f.majorBrand);
  b.U32(f.minorVersion);
  for (std::uint32_t brand : f.compatibleBrands) b.U32(brand);
  b.Close(ftyp);
}

// Track references ('tref'): one child box a kind of reference, its
// payload the referenced track ids, four bytes each. Referenced tracks by
// type, in stored order.
using TrackReferences = std::map<std::uint32_t, std::vector<std::uint32_t>>;

// Reads a 'tref' payload. A damaged list only loses references: the
// children before the damage are kept, a trailing part shorter than an id
// is ignored.
inline void ReadTrackReferenceBox(std::span<const std::uint8_t> payload, TrackReferences& out) {
  BoxIterator children(payload, 0);
  Box box;
  while (children.Next(box)) {
    ByteReader r(box.payload);
    auto& ids = out[box.type];
    while (r.Remaining() >= 4) ids.push_back(r.U32());
  }
}

// Writes the 'tref' of `references`, nothing when no kind lists a track.
template <typename Builder>
void WriteTrackReferenceBox(Builder& b, const TrackReferences& references) {
  const bool any = std::any_of(references.begin(), references.end(), [](const auto& kind) {
    return !kind.second.empty();
  });
  if (!any) return;
  const std::size_t tref = b.Open(FourCC("tref"));
  for (const auto& [type, ids] : references) {
    if (ids.empty()) continue;
    const std::size_t entry = b.Open(type);
    for (std::uint32_t id : ids) b.U32(id);
    b.Close(entry);
  }
  b.Close(tref);
}

}  // namespace media
