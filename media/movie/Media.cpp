/*
 * Answers questions about a track's media and fetches sample bytes. A sample's description index
 * leads through DataReferenceFor to a data reference and its open file, which is read directly or
 * through the caller's ReadAhead. The vector form of ReadSample checks with SampleReadable, sizes
 * the buffer and hands over to the span form.
 */
#include "media/movie/Media.h"

#include <new>

#include "media/movie/ByteReader.h"
#include "media/movie/MovieErrors.h"

namespace media {

std::int64_t Media::Duration() const {
  return samples.SampleCount() > 0 ? samples.TotalDuration() : declaredDuration;
}

std::uint32_t Media::DescriptionFormat(std::int32_t index) const {
  if (index < 1 || index > DescriptionCount()) return 0;
  const auto& entry = descriptions[index - 1];
  // The format is the big-endian word after the entry's 32-bit size, hence the 8-byte minimum.
  return entry.size() >= 8 ? GetU32(entry.data() + 4) : 0;
}

const DataReference* Media::DataReferenceFor(std::uint32_t descriptionIndex) const {
  if (descriptionIndex < 1 || descriptionIndex > descriptions.size()) return nullptr;
  const auto& entry = descriptions[descriptionIndex - 1];
  if (entry.size() < 16) return nullptr;
  // This 1-based index follows the size, the format and six reserved bytes.
  std::uint16_t index = GetU16(entry.data() + 14);
  if (index < 1 || index > dataReferences.size()) return nullptr;
  // The pointer refers into the vector, so it lasts only until dataReferences is changed.
  return &dataReferences[index - 1];
}

Result Media::ReadSample(const SampleEntry& sample, std::span<std::uint8_t> out, ReadAhead* through) const {
  if (out.size() < sample.size) return err::kParam;
  const DataReference* reference = DataReferenceFor(sample.descriptionIndex);
  if (!reference) return err::kBadDataRefIndex;
  // Without a file the answer must not be success, so a resolveResult of kNone gives way to the
  // general error.
  if (!reference->file) return reference->resolveResult != err::kNone ? reference->resolveResult
                                                                     : err::kCouldNotResolveDataRef;
  if (through != nullptr) return through->Read(reference->file, sample.offset, out.first(sample.size));
  return reference->file->Read(sample.offset, out.first(sample.size));
}

Result Media::SampleReadable(const SampleEntry& sample) const {
  const DataReference* reference = DataReferenceFor(sample.descriptionIndex);
  if (!reference) return err::kBadDataRefIndex;
  if (!reference->file) {
    return reference->resolveResult != err::kNone ? reference->resolveResult : err::kCouldNotResolveDataRef;
  }
  // Testing the offset first keeps the subtraction from wrapping. In a 100-byte file, offset 90
  // with size 20 fails, as only 10 bytes remain.
  if (sample.offset > reference->file->Size() || sample.size > reference->file->Size() - sample.offset) {
    return err::kEndOfFile;
  }
  return err::kNone;
}

Result Media::ReadSample(const SampleEntry& sample, std::vector<std::uint8_t>& out, ReadAhead* through) const {
  // The size comes from the file: never allocate more than the data holds,
  // nor anything for data that cannot be read at all.
  if (const Result readable = SampleReadable(sample); readable != err::kNone) return readable;
  try {
    out.resize(sample.size);
  } catch (const std::bad_alloc&) {
    return err::kMemFull;
  }
  return ReadSample(sample, std::span<std::uint8_t>(out), through);
}

}  // namespace media
