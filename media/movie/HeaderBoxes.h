#pragma once
#include <cstdint>

#include "media/movie/ByteReader.h"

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

}  // namespace media
