#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/movie/Box.h"

namespace media {

// What the engine knows of a box type from its type alone: how its payload
// is laid out, and what the engine makes of it. One table for the reader,
// the save's kept source boxes and the `atoms` inspector, so that they
// cannot come to disagree about which boxes hold boxes.
enum class BoxLayout : std::uint8_t {
  kData,        // fields, or bytes the engine does not look into
  kContainer,   // the payload is child boxes
  kEntryList,   // a full box: version, flags, an entry count, then the entries as boxes
  kMeta,        // child boxes, after a full-box header where the writer put one (MetaChildrenStart)
  kPadding,     // space a writer set aside; its bytes mean nothing
};

// Roles a type plays, beside its layout.
enum BoxRole : std::uint8_t {
  kNoRole = 0,
  // A child of 'moov' the reader parses into the model.
  kReadMovieChild = 1 << 0,
  // A child of 'moov' the movie-box writer makes again from the model, so
  // a save does not keep the old one.
  kWrittenMovieChild = 1 << 1,
  // A table of 'stbl' the model holds and the writer makes again.
  kSampleTableBox = 1 << 2,
  // The media information header of 'minf' (one per track).
  kMediaHeaderBox = 1 << 3,
  // An entry list whose entries are sample descriptions, with extension
  // boxes after each kind's standard fields.
  kDescriptionList = 1 << 4,
};

struct BoxKind {
  std::uint32_t type = 0;
  BoxLayout layout = BoxLayout::kData;
  std::uint8_t roles = kNoRole;
};

// The catalog's entry for `type`; types it does not list are kData with
// no role.
BoxKind KindOf(std::uint32_t type);
// Every listed type, for callers that print or check the whole table.
std::span<const BoxKind> BoxCatalog();

inline bool HasRole(std::uint32_t type, BoxRole role) { return (KindOf(type).roles & role) != 0; }
inline bool IsPaddingBox(std::uint32_t type) { return KindOf(type).layout == BoxLayout::kPadding; }

}  // namespace media
