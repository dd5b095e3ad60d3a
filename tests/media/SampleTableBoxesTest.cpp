// The sample-table boxes' one read and one write each: every box read back
// as written, in the forms no writer of the project chooses on its own too
// (compact sizes of every width, signed display offsets, 64-bit chunk
// offsets), the bytes of the forms where a reader and a writer could agree
// on a wrong layout, and what each reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/SampleTableBoxes.h"
#include "media/write/BoxBuilder.h"
#include "tests/media/TestFiles.h"

namespace media::test {
namespace {

// A box written by `write`: its type and version as the header states
// them, and its payload (what the readers take).
struct Written {
  std::vector<std::uint8_t> box;
  std::uint32_t Type() const { return GetU32(box.data() + 4); }
  std::uint8_t Version() const { return box[8]; }
  std::uint32_t Flags() const { return GetU32(box.data() + 8) & 0xFFFFFFu; }
  std::span<const std::uint8_t> Payload() const { return std::span(box).subspan(8); }
};

Written Write(const std::function<void(BoxBuilder&)>& write) {
  BoxBuilder b;
  write(b);
  Written out{std::move(b.Data())};
  // A full box's header and a count, at the least; a short one leaves
  // the fields the cases read past its end.
  if (out.box.size() < 16) {
    ADD_FAILURE() << "a box of " << out.box.size() << " bytes";
    out.box.resize(16);
  }
  EXPECT_EQ(GetU32(out.box.data()), out.box.size()) << "the box states its own size";
  return out;
}

std::vector<std::uint8_t> FullPayload(std::uint8_t version, std::vector<std::uint8_t> rest) {
  return Cat({U32(std::uint32_t{version} << 24), rest});
}

TEST(SampleTableBoxes, TimeRunsReadAsWrittenAndANegativeDurationAsNone) {
  struct Case {
    const char* name;
    std::vector<SampleTable::TimeRun> written;
    std::vector<SampleTable::TimeRun> read;
  };
  const Case cases[] = {
      {"runs", {{3, 1001}, {1, 500}, {0xFFFFFFFFu, 1}}, {{3, 1001}, {1, 500}, {0xFFFFFFFFu, 1}}},
      {"the longest duration", {{1, 0x7FFFFFFFu}}, {{1, 0x7FFFFFFFu}}},
      {"a negative duration", {{2, 40}, {1, 0x80000000u}, {1, 0xFFFFFFFFu}}, {{2, 40}, {1, 0}, {1, 0}}},
      {"no runs", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Written w = Write([&](BoxBuilder& b) { WriteTimeToSampleBox(b, c.written); });
    EXPECT_EQ(w.Type(), FourCC("stts"));
    EXPECT_EQ(w.box.size(), 16 + kTimeRunSize * c.written.size());
    std::vector<SampleTable::TimeRun> runs;
    ASSERT_EQ(ReadTimeToSampleBox(w.Payload(), runs), err::kNone);
    ASSERT_EQ(runs.size(), c.read.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].count, c.read[i].count) << i;
      EXPECT_EQ(runs[i].duration, c.read[i].duration) << i;
    }
  }
}

// Version 1 only when an offset is below zero; the offsets read back
// signed from either version, as writers that keep version 0 for negative
// offsets mean them.
TEST(SampleTableBoxes, DisplayOffsetsTakeTheSignedVersionOnlyWhenOneIsNegative) {
  struct Case {
    const char* name;
    std::vector<SampleTable::OffsetRun> runs;
    std::uint8_t version;
  };
  const Case cases[] = {
      {"none below zero", {{1, 0}, {2, 1001}, {1, 0x7FFFFFFF}}, kUnsignedDisplayOffsets},
      {"one below zero", {{1, 2002}, {3, -1001}, {1, 0}}, kSignedDisplayOffsets},
      {"the lowest", {{1, INT32_MIN}}, kSignedDisplayOffsets},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Written w = Write([&](BoxBuilder& b) { WriteDisplayOffsetBox(b, c.runs); });
    EXPECT_EQ(w.Type(), FourCC("ctts"));
    EXPECT_EQ(w.Version(), c.version);
    EXPECT_EQ(w.box.size(), 16 + kOffsetRunSize * c.runs.size());
    std::vector<SampleTable::OffsetRun> runs;
    ASSERT_EQ(ReadDisplayOffsetBox(w.Payload(), runs), err::kNone);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].count, c.runs[i].count) << i;
      EXPECT_EQ(runs[i].offset, c.runs[i].offset) << i;
    }
  }
  // A version-0 box with a negative offset, as some writers make it.
  std::vector<SampleTable::OffsetRun> runs;
  ASSERT_EQ(ReadDisplayOffsetBox(FullPayload(0, Cat({U32(1), U32(2), U32(0xFFFFFC17u)})), runs), err::kNone);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].offset, -1001);
}

TEST(SampleTableBoxes, SyncSamplesAndChunkRunsReadAsWritten) {
  const std::vector<std::uint32_t> sync = {1, 13, 25, 0xFFFFFFFFu};
  const Written stss = Write([&](BoxBuilder& b) { WriteSyncSampleBox(b, sync); });
  EXPECT_EQ(stss.Type(), FourCC("stss"));
  std::vector<std::uint32_t> numbers;
  ASSERT_EQ(ReadSyncSampleBox(stss.Payload(), numbers), err::kNone);
  EXPECT_EQ(numbers, sync);

  // Each run's three fields differ, so that two of them swapped show.
  const std::vector<SampleTable::ChunkRun> chunks = {{1, 5, 2}, {3, 7, 1}, {40, 1, 3}};
  const Written stsc = Write([&](BoxBuilder& b) { WriteSampleToChunkBox(b, chunks); });
  EXPECT_EQ(stsc.Type(), FourCC("stsc"));
  // The file order is first chunk, samples per chunk, description index.
  const std::vector<std::uint8_t> firstRun = Cat({U32(1), U32(5), U32(2)});
  EXPECT_EQ(std::vector<std::uint8_t>(stsc.box.begin() + 16, stsc.box.begin() + 28), firstRun);
  std::vector<SampleTable::ChunkRun> runs;
  ASSERT_EQ(ReadSampleToChunkBox(stsc.Payload(), runs), err::kNone);
  ASSERT_EQ(runs.size(), chunks.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].firstChunk, chunks[i].firstChunk) << i;
    EXPECT_EQ(runs[i].samplesPerChunk, chunks[i].samplesPerChunk) << i;
    EXPECT_EQ(runs[i].descriptionIndex, chunks[i].descriptionIndex) << i;
  }
}

// Sizes in every form: 'stsz' with one size or a list, and 'stz2' in
// each field width, its bytes as a reader of the box's layout expects
// them (4-bit fields two to a byte, the first in the high half).
TEST(SampleTableBoxes, SizesReadAsWrittenInEveryForm) {
  struct Case {
    const char* name;
    std::uint8_t fieldSize;  // 0: 'stsz'
    std::uint32_t constantSize;
    std::uint32_t sampleCount;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint8_t> fields;  // 'stz2': the packed sizes
  };
  const Case cases[] = {
      {"stsz: one size", 0, 4, 100000, {}, {}},
      {"stsz: a list", 0, 0, 4, {333, 0, 0xFFFFFFFFu, 7}, {}},
      {"stsz: none", 0, 0, 0, {}, {}},
      {"stz2: 16 bits", 16, 0, 3, {0xFFFF, 1, 0x1234}, {0xFF, 0xFF, 0x00, 0x01, 0x12, 0x34}},
      {"stz2: 8 bits", 8, 0, 4, {255, 0, 17, 128}, {255, 0, 17, 128}},
      {"stz2: 4 bits, even", 4, 0, 4, {15, 1, 2, 14}, {0xF1, 0x2E}},
      {"stz2: 4 bits, odd", 4, 0, 3, {3, 12, 9}, {0x3C, 0x90}},
      {"stz2: 4 bits, one", 4, 0, 1, {5}, {0x50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SampleTable::Tables written;
    written.constantSize = c.constantSize;
    written.sampleCount = c.sampleCount;
    written.sizes = c.sizes;
    const Written w = Write([&](BoxBuilder& b) {
      if (c.fieldSize == 0) {
        WriteSampleSizeBox(b, written);
      } else {
        EXPECT_EQ(WriteCompactSampleSizeBox(b, c.sizes, c.fieldSize), err::kNone);
      }
    });
    SampleTable::Tables read;
    read.sizes = {99};  // what a reader leaves behind must not stay
    if (c.fieldSize == 0) {
      EXPECT_EQ(w.Type(), FourCC("stsz"));
      EXPECT_EQ(w.box.size(), 20 + kSizeEntrySize * c.sizes.size());
      ASSERT_EQ(ReadSampleSizeBox(w.Payload(), read), err::kNone);
    } else {
      EXPECT_EQ(w.Type(), FourCC("stz2"));
      ASSERT_EQ(w.box.size(), 20 + c.fields.size());
      EXPECT_EQ(GetU32(w.box.data() + 12), c.fieldSize) << "reserved bits, then the width";
      EXPECT_EQ(GetU32(w.box.data() + 16), c.sizes.size());
      EXPECT_EQ(std::vector<std::uint8_t>(w.box.begin() + 20, w.box.end()), c.fields);
      ASSERT_EQ(ReadCompactSampleSizeBox(w.Payload(), read), err::kNone);
    }
    EXPECT_EQ(read.constantSize, c.constantSize);
    EXPECT_EQ(read.sampleCount, c.sampleCount);
    EXPECT_EQ(read.sizes, c.sizes);
  }
}

TEST(SampleTableBoxes, CompactSizesThatDoNotFitTheirFieldWriteNothing) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> sizes;
    std::uint8_t fieldSize;
  } cases[] = {
      {"16 in 4 bits", {1, 16}, 4}, {"256 in 8 bits", {256}, 8}, {"65536 in 16 bits", {65536}, 16},
      {"a width of 12", {1}, 12},   {"a width of 32", {1}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxBuilder b;
    EXPECT_EQ(WriteCompactSampleSizeBox(b, c.sizes, c.fieldSize), err::kInvalidSampleTable);
    EXPECT_EQ(b.Size(), 0u);
  }
}

// 'co64' from the first offset past 32 bits on, or when asked for.
TEST(SampleTableBoxes, ChunkOffsetsTakeTheLongFormOnlyPastThirtyTwoBits) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> offsets;
    bool asked;
    bool longForm;
  };
  const Case cases[] = {
      {"the last 32-bit offset", {48, 0xFFFFFFFFull}, false, false},
      {"the first past it", {48, 0x100000000ull, 60}, false, true},
      {"asked for", {48, 1000}, true, true},
      {"none", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Written w = Write([&](BoxBuilder& b) { WriteChunkOffsetBox(b, c.offsets, c.asked); });
    EXPECT_EQ(w.Type(), c.longForm ? FourCC("co64") : FourCC("stco"));
    EXPECT_EQ(w.box.size(),
              16 + (c.longForm ? kLongChunkOffsetSize : kShortChunkOffsetSize) * c.offsets.size());
    std::vector<std::uint64_t> offsets;
    ASSERT_EQ(ReadChunkOffsetBox(w.Payload(), c.longForm, offsets), err::kNone);
    EXPECT_EQ(offsets, c.offsets);
  }
}

TEST(SampleTableBoxes, DescriptionsReadBackWhole) {
  std::vector<std::uint8_t> first = Cat({U32(16), Text("raw "), Zeros(6), U16(1)});
  std::vector<std::uint8_t> second = Cat({U32(22), Text("twos"), Zeros(6), U16(2), Text("extra!")});
  const std::vector<std::vector<std::uint8_t>> descriptions = {first, second};
  const Written w = Write([&](BoxBuilder& b) { WriteSampleDescriptionBox(b, descriptions); });
  EXPECT_EQ(w.Type(), FourCC("stsd"));
  EXPECT_EQ(w.Version(), 0);
  EXPECT_EQ(w.Flags(), 0u);
  std::vector<std::vector<std::uint8_t>> read = {{1, 2, 3}};
  ASSERT_EQ(ReadSampleDescriptionBox(w.Payload(), read), err::kNone);
  EXPECT_EQ(read, descriptions);
}

// Hand-made payloads no reader may take: counts past what the payload
// holds (one entry more than there is, or a count that only the bytes
// would hold, not the entries), a cut entry, no count at all, and widths
// and sizes the layouts do not have.
TEST(SampleTableBoxes, ReadersRefuseWhatThePayloadCannotHold) {
  using Read = std::function<Result(std::span<const std::uint8_t>)>;
  SampleTable::Tables tables;
  std::vector<SampleTable::TimeRun> times;
  std::vector<SampleTable::OffsetRun> offsets;
  std::vector<std::uint32_t> numbers;
  std::vector<SampleTable::ChunkRun> chunks;
  std::vector<std::uint64_t> chunkOffsets;
  std::vector<std::vector<std::uint8_t>> descriptions;
  const Read stts = [&](auto p) { return ReadTimeToSampleBox(p, times); };
  const Read ctts = [&](auto p) { return ReadDisplayOffsetBox(p, offsets); };
  const Read stss = [&](auto p) { return ReadSyncSampleBox(p, numbers); };
  const Read stsc = [&](auto p) { return ReadSampleToChunkBox(p, chunks); };
  const Read stsz = [&](auto p) { return ReadSampleSizeBox(p, tables); };
  const Read stz2 = [&](auto p) { return ReadCompactSampleSizeBox(p, tables); };
  const Read stco = [&](auto p) { return ReadChunkOffsetBox(p, false, chunkOffsets); };
  const Read co64 = [&](auto p) { return ReadChunkOffsetBox(p, true, chunkOffsets); };
  const Read stsd = [&](auto p) { return ReadSampleDescriptionBox(p, descriptions); };
  const std::vector<std::uint8_t> description = Cat({U32(16), Text("raw "), Zeros(6), U16(1)});
  auto compact = [](std::uint8_t fieldSize, std::uint32_t count, std::vector<std::uint8_t> fields) {
    return Cat({U32(0), U32(fieldSize), U32(count), fields});
  };
  struct Case {
    const char* name;
    Read read;
    std::vector<std::uint8_t> payload;
    Result result;
  };
  const Case cases[] = {
      {"stts: one run more", stts, FullPayload(0, Cat({U32(2), U32(1), U32(1)})), err::kInvalidSampleTable},
      {"stts: a cut run", stts, FullPayload(0, Cat({U32(1), U32(1), U16(1)})), err::kInvalidSampleTable},
      {"stts: no count", stts, FullPayload(0, U16(0)), err::kInvalidSampleTable},
      {"stts: a count of bytes", stts, FullPayload(0, Cat({U32(8), U32(1), U32(1)})), err::kInvalidSampleTable},
      {"ctts: one run more", ctts, FullPayload(1, Cat({U32(2), U32(1), U32(1)})), err::kInvalidSampleTable},
      {"ctts: a cut run", ctts, FullPayload(0, Cat({U32(1), U32(1)})), err::kInvalidSampleTable},
      {"stss: one more", stss, FullPayload(0, Cat({U32(3), U32(1), U32(5)})), err::kInvalidSampleTable},
      {"stss: a cut number", stss, FullPayload(0, Cat({U32(1), U16(1)})), err::kInvalidSampleTable},
      {"stss: no count", stss, std::vector<std::uint8_t>{0, 0, 0, 0}, err::kInvalidSampleTable},
      {"stsc: one run more", stsc, FullPayload(0, Cat({U32(2), U32(1), U32(1), U32(1)})), err::kInvalidSampleTable},
      // Three runs' worth of words, read as twelve-byte runs, is one.
      {"stsc: runs counted as words", stsc, FullPayload(0, Cat({U32(3), U32(1), U32(1), U32(1)})),
       err::kInvalidSampleTable},
      // Eight bytes of list would hold eight sizes a byte each, not three.
      {"stsz: one size more", stsz, FullPayload(0, Cat({U32(0), U32(3), U32(1), U32(2)})), err::kInvalidSampleTable},
      {"stsz: no count", stsz, FullPayload(0, U32(0)), err::kInvalidSampleTable},
      {"stsz: one size for many, no list", stsz, FullPayload(0, Cat({U32(4), U32(0xFFFFFFFFu)})), err::kNone},
      {"stz2: a width of 12", stz2, compact(12, 2, {1, 2, 3}), err::kInvalidSampleTable},
      {"stz2: a width of 32", stz2, compact(32, 1, Cat({U32(1)})), err::kInvalidSampleTable},
      {"stz2: a width of 0", stz2, compact(0, 1, {1}), err::kInvalidSampleTable},
      {"stz2: 4 bits, one half more", stz2, compact(4, 3, {0x12}), err::kInvalidSampleTable},
      {"stz2: 4 bits, all there", stz2, compact(4, 3, {0x12, 0x30}), err::kNone},
      {"stz2: 8 bits, one more", stz2, compact(8, 3, {1, 2}), err::kInvalidSampleTable},
      {"stz2: 16 bits, a cut field", stz2, compact(16, 2, {0, 1, 0}), err::kInvalidSampleTable},
      {"stz2: no count", stz2, Cat({U32(0), U32(8)}), err::kInvalidSampleTable},
      {"stco: one more", stco, FullPayload(0, Cat({U32(2), U32(48)})), err::kInvalidSampleTable},
      // Sixteen bytes hold four 32-bit offsets but only two 64-bit ones.
      {"co64: counted as 32-bit offsets", co64, FullPayload(0, Cat({U32(3), U64(48), U64(60)})),
       err::kInvalidSampleTable},
      {"co64: a cut offset", co64, FullPayload(0, Cat({U32(1), U32(0)})), err::kInvalidSampleTable},
      {"stsd: one more", stsd, FullPayload(0, Cat({U32(2), description})), err::kInvalidSampleDescription},
      {"stsd: an entry shorter than a description", stsd,
       FullPayload(0, Cat({U32(1), U32(15), Text("raw "), Zeros(8)})), err::kInvalidSampleDescription},
      {"stsd: an entry past the box", stsd, FullPayload(0, Cat({U32(1), U32(17), Text("raw "), Zeros(8)})),
       err::kInvalidSampleDescription},
      {"stsd: the second entry cut", stsd,
       FullPayload(0, Cat({U32(2), description, U32(16), Text("raw "), Zeros(4)})),
       err::kInvalidSampleDescription},
      {"stsd: no count", stsd, std::vector<std::uint8_t>{0, 0, 0, 0, 0}, err::kInvalidSampleDescription},
      {"stsd: bytes after the entries", stsd, FullPayload(0, Cat({U32(1), description, Zeros(3)})), err::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.payload), c.result);
  }
}

}  // namespace
}  // namespace media::test
