#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"

namespace media {

// A handler box ('hdlr') is a full box naming who reads a media or its
// data: a component type ('mhlr' for a media handler, 'dhlr' for a data
// handler; 0 in MPEG-4 files), the handler's subtype ('vide', 'soun',
// 'alis', ...), a manufacturer, two reserved words, then a name. QuickTime
// writes the name with a length byte in front, MPEG-4 zero-terminated.
// This is the one place that layout is spelled out, for the reader, the
// save's kept boxes, the `atoms` inspector and the movie-box writer.
constexpr std::uint32_t kMediaHandlerComponent = FourCC("mhlr");
constexpr std::uint32_t kDataHandlerComponent = FourCC("dhlr");

// Version and flags, component type, subtype, manufacturer and the two
// reserved words: what comes before the name.
constexpr std::size_t kHandlerFixedSize = 4 + 4 + 4 + 4 + 4 + 4;
// The longest name a length byte can state.
constexpr std::size_t kLongestHandlerName = 255;

struct HandlerFields {
  std::uint32_t componentType = 0;
  std::uint32_t subtype = 0;
  std::uint32_t manufacturer = 0;
  std::string name;
};

// Reads the payload of an 'hdlr' (what follows its box header). A payload
// shorter than the fixed fields is refused; a missing name reads as empty.
inline Result ReadHandlerBox(std::span<const std::uint8_t> payload, HandlerFields& out) {
  ByteReader r(payload);
  r.Skip(4);  // version and flags: none are defined
  HandlerFields fields;
  fields.componentType = r.U32();
  fields.subtype = r.U32();
  fields.manufacturer = r.U32();
  r.Skip(8);
  if (!r.Ok()) return err::kInvalidMedia;
  const auto rest = r.Rest();
  // A QuickTime handler (one with a component type) whose first byte
  // counts exactly the bytes after it has a counted name; anything else is
  // read up to its first zero.
  if (!rest.empty() && fields.componentType != 0 && rest[0] == rest.size() - 1) {
    fields.name.assign(rest.begin() + 1, rest.end());
  } else {
    fields.name.assign(rest.begin(), std::find(rest.begin(), rest.end(), 0));
  }
  out = std::move(fields);
  return err::kNone;
}

// The component type and subtype alone, for walks that only need to know
// which media they are in: false when the payload is too short to hold
// them.
inline bool ReadHandlerTypes(std::span<const std::uint8_t> payload, std::uint32_t& componentType,
                             std::uint32_t& subtype) {
  ByteReader r(payload);
  r.Skip(4);
  const std::uint32_t component = r.U32();
  const std::uint32_t sub = r.U32();
  if (!r.Ok()) return false;
  componentType = component;
  subtype = sub;
  return true;
}

// Writes a whole 'hdlr' into any builder with OpenFull, Close, U8, U32 and
// Bytes. An MPEG-4 handler (`mp4`) has no component type nor manufacturer
// and a zero-terminated name; a QuickTime one a counted name. Names are cut
// to the longest a length byte can state, in both forms alike.
template <typename Builder>
void WriteHandlerBox(Builder& b, const HandlerFields& fields, bool mp4) {
  const std::size_t hdlr = b.OpenFull(FourCC("hdlr"), 0, 0);
  b.U32(mp4 ? 0 : fields.componentType);
  b.U32(fields.subtype);
  b.U32(mp4 ? 0 : fields.manufacturer);
  b.U32(0);
  b.U32(0);
  const std::string cut = fields.name.substr(0, std::min(fields.name.size(), kLongestHandlerName));
  const std::span name(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size());
  if (mp4) {
    b.Bytes(name);
    b.U8(0);
  } else {
    b.U8(static_cast<std::uint8_t>(cut.size()));
    b.Bytes(name);
  }
  b.Close(hdlr);
}

}  // namespace media
