/*
 * Reads a counted list of data references by walking its entries as boxes, and builds the entry
 * for media held in the same file. The list is gathered in a local vector and handed over only
 * once every entry has parsed, so a failure leaves the caller's references as they were.
 */
#include "media/movie/DataReferenceBoxes.h"

#include "media/movie/ByteReader.h"

namespace media {

Result ReadDataReferenceBox(std::span<const std::uint8_t> payload, std::vector<DataReference>& references) {
  ByteReader r(payload);
  r.Skip(4);  // version and flags: none are defined
  const std::uint32_t count = r.U32();
  // Checked before reserve, so a damaged count cannot ask for more entries than the remaining
  // bytes could hold.
  if (!r.Ok() || count > r.Remaining() / kDataReferenceEntryMinimum) return err::kInvalidDataRef;
  std::vector<DataReference> read;
  read.reserve(count);
  BoxIterator entries(r.Rest(), 0);
  Box entry;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!entries.Next(entry)) return err::kInvalidDataRef;
    ByteReader e(entry.payload);
    DataReference reference;
    reference.type = entry.type;
    e.Skip(1);  // version
    reference.flags = e.U24();
    if (!e.Ok()) return err::kInvalidDataRef;
    const auto data = e.Rest();
    reference.data.assign(data.begin(), data.end());
    reference.selfContained = (reference.flags & kDataReferenceSelfContained) != 0;
    read.push_back(std::move(reference));
  }
  references = std::move(read);
  return err::kNone;
}

DataReference SelfDataReference(std::uint32_t type) {
  DataReference self;
  self.type = type;
  self.flags = kDataReferenceSelfContained;
  self.selfContained = true;
  return self;
}

}  // namespace media
