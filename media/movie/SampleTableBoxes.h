#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/movie/MovieErrors.h"
#include "media/movie/SampleTable.h"

namespace media {

// The boxes of a sample table ('stbl'): the sample descriptions, time runs,
// display offsets, sync samples, sample-to-chunk runs, sizes and chunk
// offsets. Each is a full box (version and flags first) whose entries follow
// a count; this is the one place their layouts are spelled out, for the
// movie reader, the movie-box writer and the files the tests make.
//
// Every read takes a box's payload (what follows its 8-byte header), refuses
// a count the payload cannot hold (err::kInvalidSampleTable, or
// err::kInvalidSampleDescription for 'stsd') and ignores bytes after the
// last entry. Every write puts a whole box into any builder with OpenFull,
// Close, U8, U16, U32, U64 and (for the descriptions) Bytes.

// Bytes of one entry of each table.
constexpr std::size_t kTimeRunSize = 4 + 4;         // 'stts': count, duration
constexpr std::size_t kOffsetRunSize = 4 + 4;       // 'ctts': count, offset
constexpr std::size_t kSyncEntrySize = 4;           // 'stss': sample number
constexpr std::size_t kChunkRunSize = 4 + 4 + 4;    // 'stsc': first chunk, samples, description
constexpr std::size_t kSizeEntrySize = 4;           // 'stsz': size
constexpr std::size_t kShortChunkOffsetSize = 4;    // 'stco'
constexpr std::size_t kLongChunkOffsetSize = 8;     // 'co64'
// A sample description opens with its size, its format, six reserved bytes
// and a data reference index; an entry shorter than that is not one.
constexpr std::size_t kDescriptionHeadSize = 4 + 4 + 6 + 2;

// 'ctts' version 0 calls its offsets unsigned, version 1 signed.
constexpr std::uint8_t kUnsignedDisplayOffsets = 0;
constexpr std::uint8_t kSignedDisplayOffsets = 1;

// The field widths, in bits, an 'stz2' may list its sizes in.
constexpr std::uint8_t kNibbleSizeField = 4;
constexpr std::uint8_t kByteSizeField = 8;
constexpr std::uint8_t kShortSizeField = 16;

// The longest duration a time run may state: some writers fix a timeline
// with a negative one (the top bit set), which reads as none.
constexpr std::uint32_t kLongestRunDuration = 0x7FFFFFFFu;

// 'stsd': each entry whole (its size first), in file order.
Result ReadSampleDescriptionBox(std::span<const std::uint8_t> payload,
                                std::vector<std::vector<std::uint8_t>>& descriptions);
// 'stts'.
Result ReadTimeToSampleBox(std::span<const std::uint8_t> payload, std::vector<SampleTable::TimeRun>& runs);
// 'ctts', either version. Writers put negative offsets in version 0 boxes
// too, and no display offset reaches 2^31 units, so both read as signed.
Result ReadDisplayOffsetBox(std::span<const std::uint8_t> payload, std::vector<SampleTable::OffsetRun>& runs);
// 'stss': sample numbers as stored (1-based, any order).
Result ReadSyncSampleBox(std::span<const std::uint8_t> payload, std::vector<std::uint32_t>& numbers);
// 'stsc'.
Result ReadSampleToChunkBox(std::span<const std::uint8_t> payload, std::vector<SampleTable::ChunkRun>& runs);
// 'stsz' into the sample count, the constant size and (when that is 0) the
// size list of `tables`.
Result ReadSampleSizeBox(std::span<const std::uint8_t> payload, SampleTable::Tables& tables);
// 'stz2' into the same fields: a size list, never a constant size. A field
// width other than 4, 8 or 16 bits is refused.
Result ReadCompactSampleSizeBox(std::span<const std::uint8_t> payload, SampleTable::Tables& tables);
// 'stco' (32-bit offsets) or, when `longForm`, 'co64' (64-bit ones).
Result ReadChunkOffsetBox(std::span<const std::uint8_t> payload, bool longForm, std::vector<std::uint64_t>& offsets);

template <typename Builder>
void WriteSampleDescriptionBox(Builder& b, const std::vector<std::vector<std::uint8_t>>& descriptions) {
  const std::size_t stsd = b.OpenFull(FourCC("stsd"), 0, 0);
  b.U32(static_cast<std::uint32_t>(descriptions.size()));
  for (const auto& description : descriptions) b.Bytes(description);
  b.Close(stsd);
}

template <typename Builder>
void WriteTimeToSampleBox(Builder& b, const std::vector<SampleTable::TimeRun>& runs) {
  const std::size_t stts = b.OpenFull(FourCC("stts"), 0, 0);
  b.U32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& run : runs) {
    b.U32(run.count);
    b.U32(run.duration);
  }
  b.Close(stts);
}

// Version 1 when an offset is negative, so that readers keeping to the
// version's meaning read it as the writer meant it.
inline bool DisplayOffsetsNeedSignedForm(const std::vector<SampleTable::OffsetRun>& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run.offset < 0; });
}

template <typename Builder>
void WriteDisplayOffsetBox(Builder& b, const std::vector<SampleTable::OffsetRun>& runs) {
  const std::uint8_t version = DisplayOffsetsNeedSignedForm(runs) ? kSignedDisplayOffsets : kUnsignedDisplayOffsets;
  const std::size_t ctts = b.OpenFull(FourCC("ctts"), version, 0);
  b.U32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& run : runs) {
    b.U32(run.count);
    b.U32(static_cast<std::uint32_t>(run.offset));
  }
  b.Close(ctts);
}

template <typename Builder>
void WriteSyncSampleBox(Builder& b, const std::vector<std::uint32_t>& numbers) {
  const std::size_t stss = b.OpenFull(FourCC("stss"), 0, 0);
  b.U32(static_cast<std::uint32_t>(numbers.size()));
  for (std::uint32_t number : numbers) b.U32(number);
  b.Close(stss);
}

template <typename Builder>
void WriteSampleToChunkBox(Builder& b, const std::vector<SampleTable::ChunkRun>& runs) {
  const std::size_t stsc = b.OpenFull(FourCC("stsc"), 0, 0);
  b.U32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& run : runs) {
    b.U32(run.firstChunk);
    b.U32(run.samplesPerChunk);
    b.U32(run.descriptionIndex);
  }
  b.Close(stsc);
}

// 'stsz': the constant size and the sample count when `tables` has a
// constant size, else a zero and the size list.
template <typename Builder>
void WriteSampleSizeBox(Builder& b, const SampleTable::Tables& tables) {
  const std::size_t stsz = b.OpenFull(FourCC("stsz"), 0, 0);
  if (tables.constantSize != 0) {
    b.U32(tables.constantSize);
    b.U32(tables.sampleCount);
  } else {
    b.U32(0);
    b.U32(static_cast<std::uint32_t>(tables.sizes.size()));
    for (std::uint32_t size : tables.sizes) b.U32(size);
  }
  b.Close(stsz);
}

// Whether every size fits a field of `fieldSize` bits (4, 8 or 16).
inline bool SizesFitCompactField(const std::vector<std::uint32_t>& sizes, std::uint8_t fieldSize) {
  if (fieldSize != kNibbleSizeField && fieldSize != kByteSizeField && fieldSize != kShortSizeField) return false;
  const std::uint32_t limit = std::uint32_t{1} << fieldSize;
  return std::all_of(sizes.begin(), sizes.end(), [limit](std::uint32_t size) { return size < limit; });
}

// 'stz2': 24 reserved bits, the field width, the count, then the sizes in
// fields of that width; 4-bit ones two to a byte, the first in the high
// half, the last byte's low half zero when the count is odd. Sizes that do
// not fit the width (or a width no reader knows) write nothing and answer
// err::kInvalidSampleTable.
template <typename Builder>
Result WriteCompactSampleSizeBox(Builder& b, const std::vector<std::uint32_t>& sizes, std::uint8_t fieldSize) {
  if (!SizesFitCompactField(sizes, fieldSize)) return err::kInvalidSampleTable;
  const std::size_t stz2 = b.OpenFull(FourCC("stz2"), 0, 0);
  b.U16(0);
  b.U8(0);
  b.U8(fieldSize);
  b.U32(static_cast<std::uint32_t>(sizes.size()));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (fieldSize == kShortSizeField) {
      b.U16(static_cast<std::uint16_t>(sizes[i]));
    } else if (fieldSize == kByteSizeField) {
      b.U8(static_cast<std::uint8_t>(sizes[i]));
    } else if (i % 2 == 0) {
      const std::uint32_t low = i + 1 < sizes.size() ? sizes[i + 1] : 0;
      b.U8(static_cast<std::uint8_t>((sizes[i] << 4) | low));
    }
  }
  b.Close(stz2);
  return err::kNone;
}

// 'co64' when an offset passes 32 bits (or the caller asks for it), else
// 'stco'.
inline bool ChunkOffsetsNeedLongForm(const std::vector<std::uint64_t>& offsets) {
  return std::any_of(offsets.begin(), offsets.end(), [](std::uint64_t offset) { return offset > 0xFFFFFFFFull; });
}

template <typename Builder>
void WriteChunkOffsetBox(Builder& b, const std::vector<std::uint64_t>& offsets, bool longForm = false) {
  const bool wide = longForm || ChunkOffsetsNeedLongForm(offsets);
  const std::size_t box = b.OpenFull(wide ? FourCC("co64") : FourCC("stco"), 0, 0);
  b.U32(static_cast<std::uint32_t>(offsets.size()));
  for (std::uint64_t offset : offsets) {
    if (wide) {
      b.U64(offset);
    } else {
      b.U32(static_cast<std::uint32_t>(offset));
    }
  }
  b.Close(box);
}

}  // namespace media
