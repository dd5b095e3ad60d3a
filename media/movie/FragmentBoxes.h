#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/movie/Box.h"
#include "media/movie/MovieErrors.h"

namespace media {

// The boxes of a fragmented movie: 'trex' in the movie box's 'mvex' gives
// each track's sample defaults; each 'moof' holds a 'traf' per track with a
// header ('tfhd') that overrides those defaults and says where the
// fragment's data starts, an optional decode time ('tfdt'), and runs of
// samples ('trun') lying back to back in the file. This is the one place
// those layouts are spelled out. The engine only reads fragments; the
// writers serve whoever builds fragmented files, such as the tests.

// Track fragment header flags: which optional fields follow the track id.
constexpr std::uint32_t kFragmentBaseDataOffset = 0x1;
constexpr std::uint32_t kFragmentDescriptionIndex = 0x2;
constexpr std::uint32_t kFragmentDefaultDuration = 0x8;
constexpr std::uint32_t kFragmentDefaultSize = 0x10;
constexpr std::uint32_t kFragmentDefaultFlags = 0x20;
// Without a base offset, the data is counted from the 'moof' itself rather
// than from where the previous track fragment's data ended.
constexpr std::uint32_t kFragmentDefaultBaseIsMoof = 0x20000;

// Track run flags: the run's own fields, then which fields each sample has.
constexpr std::uint32_t kRunDataOffset = 0x1;
constexpr std::uint32_t kRunFirstSampleFlags = 0x4;
constexpr std::uint32_t kRunSampleDuration = 0x100;
constexpr std::uint32_t kRunSampleSize = 0x200;
constexpr std::uint32_t kRunSampleFlags = 0x400;
constexpr std::uint32_t kRunSampleDisplayOffset = 0x800;

// Sample flags: a sample that is not a sync sample.
constexpr std::uint32_t kSampleIsNonSync = 0x10000;

// What a sample takes for a field its run does not state.
struct SampleDefaults {
  std::uint32_t descriptionIndex = 1;
  std::uint32_t duration = 0;
  std::uint32_t size = 0;
  std::uint32_t flags = 0;
};

// 'trex': a full box with the track id and its sample defaults.
struct TrackExtends {
  std::uint32_t trackId = 0;
  SampleDefaults defaults;
};
// Reads a 'trex' payload; err::kInvalidMovie when it is cut.
Result ReadTrackExtendsBox(std::span<const std::uint8_t> payload, TrackExtends& out);

template <typename Builder>
void WriteTrackExtendsBox(Builder& b, const TrackExtends& extends) {
  const std::size_t trex = b.OpenFull(FourCC("trex"), 0, 0);
  b.U32(extends.trackId);
  b.U32(extends.defaults.descriptionIndex);
  b.U32(extends.defaults.duration);
  b.U32(extends.defaults.size);
  b.U32(extends.defaults.flags);
  b.Close(trex);
}

// 'tfhd': a full box whose flags name the fields present after the track
// id, in this order.
struct TrackFragmentHeader {
  std::uint32_t flags = 0;
  std::uint32_t trackId = 0;
  std::uint64_t baseDataOffset = 0;
  std::uint32_t descriptionIndex = 0;
  std::uint32_t duration = 0;
  std::uint32_t size = 0;
  std::uint32_t sampleFlags = 0;

  // The track's defaults with the fields this header states put over them.
  SampleDefaults Over(SampleDefaults defaults) const;
  // Where this fragment's data is counted from: its stated base, else the
  // 'moof' at `moofOffset` when the header says so, else `previousEnd`,
  // where the data of the track fragment before it ended.
  std::uint64_t DataBase(std::uint64_t moofOffset, std::uint64_t previousEnd) const;
};
// Reads a 'tfhd' payload; err::kInvalidMovie when it is cut before a field
// its flags name.
Result ReadTrackFragmentHeaderBox(std::span<const std::uint8_t> payload, TrackFragmentHeader& out);

template <typename Builder>
void WriteTrackFragmentHeaderBox(Builder& b, const TrackFragmentHeader& header) {
  const std::size_t tfhd = b.OpenFull(FourCC("tfhd"), 0, header.flags);
  b.U32(header.trackId);
  if (header.flags & kFragmentBaseDataOffset) b.U64(header.baseDataOffset);
  if (header.flags & kFragmentDescriptionIndex) b.U32(header.descriptionIndex);
  if (header.flags & kFragmentDefaultDuration) b.U32(header.duration);
  if (header.flags & kFragmentDefaultSize) b.U32(header.size);
  if (header.flags & kFragmentDefaultFlags) b.U32(header.sampleFlags);
  b.Close(tfhd);
}

// 'tfdt': the decode time of the fragment's first sample, 32 bits in
// version 0 and 64 in version 1. Reads err::kInvalidMovie when cut.
Result ReadTrackFragmentDecodeTimeBox(std::span<const std::uint8_t> payload, std::uint64_t& out);

template <typename Builder>
void WriteTrackFragmentDecodeTimeBox(Builder& b, std::uint64_t decodeTime) {
  const bool wide = decodeTime > 0xFFFFFFFFull;
  const std::size_t tfdt = b.OpenFull(FourCC("tfdt"), wide ? 1 : 0, 0);
  if (wide) {
    b.U64(decodeTime);
  } else {
    b.U32(static_cast<std::uint32_t>(decodeTime));
  }
  b.Close(tfdt);
}

// 'trun': a full box with a sample count, the fields its flags name for the
// run, then per sample the fields its flags name, in this order.
struct TrackRunSample {
  std::uint32_t duration = 0;
  std::uint32_t size = 0;
  std::uint32_t flags = 0;
  std::int32_t displayOffset = 0;
};
struct TrackRun {
  std::uint32_t flags = 0;
  std::int32_t dataOffset = 0;  // from the fragment's data base
  std::uint32_t firstSampleFlags = 0;
  std::vector<TrackRunSample> samples;
};
// Reads a 'trun' payload. Each sample takes from `defaults` what the run
// does not state; the first sample's flags are the run's first-sample
// flags where it has them, over its own flags field too. A run cut before
// its fields, or whose count its fields cannot hold or that is more than
// `mostSamples`, is err::kInvalidMovie.
Result ReadTrackRunBox(std::span<const std::uint8_t> payload, const SampleDefaults& defaults,
                       std::uint64_t mostSamples, TrackRun& out);

template <typename Builder>
void WriteTrackRunBox(Builder& b, const TrackRun& run) {
  const std::size_t trun = b.OpenFull(FourCC("trun"), 0, run.flags);
  b.U32(static_cast<std::uint32_t>(run.samples.size()));
  if (run.flags & kRunDataOffset) b.U32(static_cast<std::uint32_t>(run.dataOffset));
  if (run.flags & kRunFirstSampleFlags) b.U32(run.firstSampleFlags);
  for (const auto& sample : run.samples) {
    if (run.flags & kRunSampleDuration) b.U32(sample.duration);
    if (run.flags & kRunSampleSize) b.U32(sample.size);
    if (run.flags & kRunSampleFlags) b.U32(sample.flags);
    if (run.flags & kRunSampleDisplayOffset) b.U32(static_cast<std::uint32_t>(sample.displayOffset));
  }
  b.Close(trun);
}

}  // namespace media
