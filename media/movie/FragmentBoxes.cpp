/*
 * Parses the boxes that describe a movie fragment's samples: track defaults, fragment header,
 * decode time and runs. Over() lays a fragment header's values over a set of defaults, and
 * ReadTrackRunBox() takes defaults for the fields its samples omit. Each reader fills a local
 * value and assigns the output only after its checks pass, so a failure leaves the caller's object
 * untouched.
 */
#include "media/movie/FragmentBoxes.h"

#include "media/movie/ByteReader.h"

namespace media {

namespace {

// The four per-sample fields are 32 bits each.
constexpr std::size_t kRunFieldSize = 4;

// Bytes each sample takes in a run: duration and size together give 8, and no per-sample fields
// give 0.
std::size_t SampleFieldBytes(std::uint32_t runFlags) {
  std::size_t fields = 0;
  for (std::uint32_t field : {kRunSampleDuration, kRunSampleSize, kRunSampleFlags, kRunSampleDisplayOffset}) {
    if (runFlags & field) ++fields;
  }
  return fields * kRunFieldSize;
}

}  // namespace

Result ReadTrackExtendsBox(std::span<const std::uint8_t> payload, TrackExtends& out) {
  ByteReader r(payload);
  r.Skip(4);  // version and flags: none are defined
  TrackExtends read;
  read.trackId = r.U32();
  read.defaults.descriptionIndex = r.U32();
  read.defaults.duration = r.U32();
  read.defaults.size = r.U32();
  read.defaults.flags = r.U32();
  if (!r.Ok()) return err::kInvalidMovie;
  out = read;
  return err::kNone;
}

SampleDefaults TrackFragmentHeader::Over(SampleDefaults defaults) const {
  if (flags & kFragmentDescriptionIndex) defaults.descriptionIndex = descriptionIndex;
  if (flags & kFragmentDefaultDuration) defaults.duration = duration;
  if (flags & kFragmentDefaultSize) defaults.size = size;
  if (flags & kFragmentDefaultFlags) defaults.flags = sampleFlags;
  return defaults;
}

// An explicit offset wins over the moof flag; with neither, the data continues at previousEnd.
std::uint64_t TrackFragmentHeader::DataBase(std::uint64_t moofOffset, std::uint64_t previousEnd) const {
  if (flags & kFragmentBaseDataOffset) return baseDataOffset;
  return (flags & kFragmentDefaultBaseIsMoof) ? moofOffset : previousEnd;
}

Result ReadTrackFragmentHeaderBox(std::span<const std::uint8_t> payload, TrackFragmentHeader& out) {
  ByteReader r(payload);
  TrackFragmentHeader read;
  // The top byte is the version and is dropped. The optional fields that follow are packed without
  // gaps, so they must be read in this order.
  read.flags = r.U32() & 0xFFFFFF;
  read.trackId = r.U32();
  if (read.flags & kFragmentBaseDataOffset) read.baseDataOffset = r.U64();
  if (read.flags & kFragmentDescriptionIndex) read.descriptionIndex = r.U32();
  if (read.flags & kFragmentDefaultDuration) read.duration = r.U32();
  if (read.flags & kFragmentDefaultSize) read.size = r.U32();
  if (read.flags & kFragmentDefaultFlags) read.sampleFlags = r.U32();
  if (!r.Ok()) return err::kInvalidMovie;
  out = read;
  return err::kNone;
}

Result ReadTrackFragmentDecodeTimeBox(std::span<const std::uint8_t> payload, std::uint64_t& out) {
  ByteReader r(payload);
  const std::uint8_t version = r.U8();
  r.Skip(3);  // flags: none are defined
  const std::uint64_t value = version == 1 ? r.U64() : r.U32();
  if (!r.Ok()) return err::kInvalidMovie;
  out = value;
  return err::kNone;
}

Result ReadTrackRunBox(std::span<const std::uint8_t> payload, const SampleDefaults& defaults,
                       std::uint64_t mostSamples, TrackRun& out) {
  ByteReader r(payload);
  TrackRun run;
  run.flags = r.U32() & 0xFFFFFF;
  const std::uint32_t count = r.U32();
  if (run.flags & kRunDataOffset) run.dataOffset = r.S32();
  if (run.flags & kRunFirstSampleFlags) run.firstSampleFlags = r.U32();
  const std::size_t fieldBytes = SampleFieldBytes(run.flags);
  // The count must be checked before it sizes the allocation. With 8 bytes a sample, 80 remaining
  // bytes allow at most 10 samples. Without per-sample fields the payload sets no bound, so
  // mostSamples is the limit and the division by zero is skipped.
  if (!r.Ok() || count > mostSamples || (fieldBytes > 0 && count > r.Remaining() / fieldBytes)) {
    return err::kInvalidMovie;
  }
  run.samples.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    TrackRunSample& sample = run.samples[i];
    sample.duration = (run.flags & kRunSampleDuration) ? r.U32() : defaults.duration;
    sample.size = (run.flags & kRunSampleSize) ? r.U32() : defaults.size;
    sample.flags = (run.flags & kRunSampleFlags) ? r.U32() : defaults.flags;
    // This replaces the first sample's flags after any stored word was read, which keeps the
    // reader in step for the next field.
    if (i == 0 && (run.flags & kRunFirstSampleFlags)) sample.flags = run.firstSampleFlags;
    sample.displayOffset = (run.flags & kRunSampleDisplayOffset) ? r.S32() : 0;
  }
  out = std::move(run);
  return err::kNone;
}

}  // namespace media
