/*
 * Turns the payloads of sample table boxes into vectors of runs, numbers, sizes and offsets.
 * Tables of fixed-size entries go through ReadTable, which takes a small lambda for the fields of
 * one entry; descriptions and the two size boxes have loops of their own because their entries
 * vary in length or may be absent. In all of them a vector is sized only after its count has been
 * held against the bytes left, so a damaged count cannot ask for more memory than the payload
 * justifies. The functions share no state and can be called in any order.
 */
#include "media/movie/SampleTableBoxes.h"

#include "media/movie/ByteReader.h"

namespace media {

namespace {

// Version and flags, then the entry count, which must leave room for that
// many entries of `entrySize` bytes. Answers false (a bad box) when not.
bool ReadEntryCount(ByteReader& r, std::size_t entrySize, std::uint32_t& count) {
  r.Skip(4);  // version and flags: no table's flags are defined
  count = r.U32();
  // Dividing avoids the overflow that count * entrySize could have with a 32-bit size_t. With 20
  // bytes left and 8-byte entries the limit is 2, so a count of 3 is refused.
  return r.Ok() && count <= r.Remaining() / entrySize;
}

// A table of fixed-size entries after the count, each read by `readEntry`.
template <typename Entry, typename ReadEntry>
Result ReadTable(std::span<const std::uint8_t> payload, std::size_t entrySize, std::vector<Entry>& entries,
                 ReadEntry readEntry) {
  ByteReader r(payload);
  std::uint32_t count = 0;
  // Returning before the resize leaves `entries` as the caller passed it. Past this check the
  // entry reads need no test of their own, provided `readEntry` takes no more than `entrySize`
  // bytes.
  if (!ReadEntryCount(r, entrySize, count)) return err::kInvalidSampleTable;
  entries.resize(count);
  for (auto& entry : entries) readEntry(r, entry);
  return err::kNone;
}

}  // namespace

Result ReadSampleDescriptionBox(std::span<const std::uint8_t> payload,
                                std::vector<std::vector<std::uint8_t>>& descriptions) {
  ByteReader r(payload);
  std::uint32_t count = 0;
  if (!ReadEntryCount(r, kDescriptionHeadSize, count)) return err::kInvalidSampleDescription;
  descriptions.clear();
  descriptions.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The size field counts itself, so the reader goes back to `at` before copying and the stored
    // entry begins with its own size. The minimum size also makes each pass move forward.
    const std::size_t at = r.Position();
    const std::uint32_t size = r.U32();
    if (!r.Ok() || size < kDescriptionHeadSize || !r.Seek(at) || !r.Has(size)) {
      // Entries copied before the bad one stay in `descriptions`, so its contents mean something
      // only on success.
      return err::kInvalidSampleDescription;
    }
    const auto bytes = r.Bytes(size);
    descriptions.emplace_back(bytes.begin(), bytes.end());
  }
  return err::kNone;
}

Result ReadTimeToSampleBox(std::span<const std::uint8_t> payload, std::vector<SampleTable::TimeRun>& runs) {
  return ReadTable(payload, kTimeRunSize, runs, [](ByteReader& r, SampleTable::TimeRun& run) {
    run.count = r.U32();
    run.duration = r.U32();
    // A stored 0xFFFFFFFF becomes 0 while the run's count stays, so later runs still start at the
    // right sample.
    if (run.duration > kLongestRunDuration) run.duration = 0;
  });
}

Result ReadDisplayOffsetBox(std::span<const std::uint8_t> payload, std::vector<SampleTable::OffsetRun>& runs) {
  return ReadTable(payload, kOffsetRunSize, runs, [](ByteReader& r, SampleTable::OffsetRun& run) {
    run.count = r.U32();
    run.offset = r.S32();
  });
}

Result ReadSyncSampleBox(std::span<const std::uint8_t> payload, std::vector<std::uint32_t>& numbers) {
  return ReadTable(payload, kSyncEntrySize, numbers, [](ByteReader& r, std::uint32_t& number) { number = r.U32(); });
}

Result ReadSampleToChunkBox(std::span<const std::uint8_t> payload, std::vector<SampleTable::ChunkRun>& runs) {
  return ReadTable(payload, kChunkRunSize, runs, [](ByteReader& r, SampleTable::ChunkRun& run) {
    run.firstChunk = r.U32();
    run.samplesPerChunk = r.U32();
    run.descriptionIndex = r.U32();
  });
}

Result ReadSampleSizeBox(std::span<const std::uint8_t> payload, SampleTable::Tables& tables) {
  ByteReader r(payload);
  r.Skip(4);
  const std::uint32_t constantSize = r.U32();
  const std::uint32_t count = r.U32();
  if (!r.Ok()) return err::kInvalidSampleTable;
  // A constant size stands for every sample; only a zero one has a list.
  if (constantSize == 0 && count > r.Remaining() / kSizeEntrySize) return err::kInvalidSampleTable;
  // Assigned only after the checks, so a refused box leaves `tables` unchanged.
  tables.constantSize = constantSize;
  tables.sampleCount = count;
  tables.sizes.clear();
  if (constantSize == 0) {
    tables.sizes.resize(count);
    for (auto& size : tables.sizes) size = r.U32();
  }
  return err::kNone;
}

Result ReadCompactSampleSizeBox(std::span<const std::uint8_t> payload, SampleTable::Tables& tables) {
  ByteReader r(payload);
  r.Skip(4 + 3);  // version and flags, then 24 reserved bits
  const std::uint8_t fieldSize = r.U8();
  const std::uint32_t count = r.U32();
  if (!r.Ok() || (fieldSize != kNibbleSizeField && fieldSize != kByteSizeField && fieldSize != kShortSizeField)) {
    return err::kInvalidSampleTable;
  }
  // Rounded up to whole bytes: five 4-bit sizes are 20 bits, (20 + 7) / 8 = 3 bytes. The product
  // is taken in 64 bits because a large 32-bit count times 16 would wrap and pass the next check.
  const std::uint64_t bytes = (std::uint64_t{count} * fieldSize + 7) / 8;
  if (bytes > r.Remaining()) return err::kInvalidSampleTable;
  const std::span<const std::uint8_t> fields = r.Bytes(static_cast<std::size_t>(bytes));
  // Zero marks the size list as the one that counts, replacing a constant size left from an
  // earlier read.
  tables.constantSize = 0;
  tables.sampleCount = count;
  tables.sizes.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (fieldSize == kShortSizeField) {
      tables.sizes[i] = GetU16(fields.data() + 2 * std::size_t{i});
    } else if (fieldSize == kByteSizeField) {
      tables.sizes[i] = fields[i];
    } else {
      // Two sizes share a byte, high half first: 0x5A gives 5 for an even `i` and 10 for the odd
      // one after it.
      const std::uint8_t pair = fields[i / 2];
      tables.sizes[i] = (i % 2 == 0) ? (pair >> 4) : (pair & 0x0F);
    }
  }
  return err::kNone;
}

Result ReadChunkOffsetBox(std::span<const std::uint8_t> payload, bool longForm, std::vector<std::uint64_t>& offsets) {
  // The entry size and the lambda must follow the same `longForm`, as the count check covers only
  // the width given here.
  return ReadTable(payload, longForm ? kLongChunkOffsetSize : kShortChunkOffsetSize, offsets,
                   [longForm](ByteReader& r, std::uint64_t& offset) { offset = longForm ? r.U64() : r.U32(); });
}

}  // namespace media
