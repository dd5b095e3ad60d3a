#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/Media.h"
#include "media/movie/MovieErrors.h"

namespace media {

// A data reference box ('dref', inside 'dinf') is a full box holding a count
// of entries, each itself a full box whose type says how the data is named
// ('alis' an alias record, 'url ' a URL) and whose flags say whether the
// media is in the movie's own file, in which case nothing need follow them.
// This is the one place that layout is spelled out, for the reader, the
// movie-box writer and the edits that make a reference of their own.
constexpr std::uint32_t kDataReferenceSelfContained = 0x1;
// The smallest entry: a box header, then version and flags.
constexpr std::size_t kDataReferenceEntryMinimum = 8 + 4;

// Reads the payload of a 'dref' (everything after its box header) into
// `references`, as stored and not yet resolved. A count the payload cannot
// hold, or an entry missing or too short for its version and flags, is a
// bad data reference (err::kInvalidDataRef), and `references` is left as it
// was.
Result ReadDataReferenceBox(std::span<const std::uint8_t> payload, std::vector<DataReference>& references);

// A reference of `type` ('alis' or 'url ') to the movie's own file, as a
// writer stores it: the self-contained flag and nothing after it.
DataReference SelfDataReference(std::uint32_t type);

// Writes a whole 'dref' box into any builder with OpenFull, Close, U32 and
// Bytes: each entry with its type, version 0, its flags and its stored data.
template <typename Builder>
void WriteDataReferenceBox(Builder& b, const std::vector<DataReference>& references) {
  const std::size_t dref = b.OpenFull(FourCC("dref"), 0, 0);
  b.U32(static_cast<std::uint32_t>(references.size()));
  for (const auto& reference : references) {
    const std::size_t entry = b.OpenFull(reference.type, 0, reference.flags);
    b.Bytes(reference.data);
    b.Close(entry);
  }
  b.Close(dref);
}

}  // namespace media
