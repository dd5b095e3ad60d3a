#include "media/video/PictureDepth.h"

#include <algorithm>
#include <vector>

#include "media/movie/ByteReader.h"
#include "media/movie/Descriptions.h"
#include "media/movie/Media.h"
#include "media/movie/MovieErrors.h"
#include "media/video/VideoCodecSetup.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace media::video {

namespace {

constexpr std::uint32_t kVideo = FourCC("vide");

// Reads the bits of a NAL unit's payload with its emulation prevention
// bytes (the 03 of 00 00 03) taken out. Reading past the end fails and
// answers zeros; Ok() tells.
class NalBits {
 public:
  explicit NalBits(std::span<const std::uint8_t> payload) {
    int zeros = 0;
    for (const std::uint8_t byte : payload) {
      if (zeros >= 2 && byte == 3) {
        zeros = 0;
        continue;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      bytes_.push_back(byte);
    }
  }

  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | Bit();
    return value;
  }

  // An unsigned Exp-Golomb code.
  std::uint32_t Ue() {
    int leading = 0;
    while (ok_ && Bit() == 0) {
      if (++leading > 31) {
        ok_ = false;
        return 0;
      }
    }
    return ((1u << leading) - 1) + Bits(leading);
  }

  bool Ok() const { return ok_; }

 private:
  std::uint32_t Bit() {
    if (position_ >= bytes_.size() * 8) {
      ok_ = false;
      return 0;
    }
    const std::uint32_t bit = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return bit;
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

constexpr std::uint8_t kSequenceParameterSet = 7;

// An H.264 sequence parameter set (from its NAL header on): 8 plus the
// larger of its luma and chroma bit depths over 8; 0 when it is not one or
// cannot be read. Only the high profiles carry the depths; the others are
// 8-bit.
int SequenceParameterSetBits(std::span<const std::uint8_t> nal) {
  if (nal.size() < 4 || (nal[0] & 0x1F) != kSequenceParameterSet) return 0;
  NalBits sps(nal.subspan(1));
  const std::uint32_t profile = sps.Bits(8);
  sps.Bits(16);  // constraint flags and level
  sps.Ue();      // parameter set id
  constexpr std::uint32_t kHighProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) == std::end(kHighProfiles)) {
    return sps.Ok() ? 8 : 0;
  }
  if (sps.Ue() == 3) sps.Bits(1);  // chroma format 4:4:4: separate colour planes
  const std::uint32_t luma = sps.Ue();
  const std::uint32_t chroma = sps.Ue();
  // 0 to 6: 8 to 14 bits.
  if (!sps.Ok() || luma > 6 || chroma > 6) return 0;
  return 8 + static_cast<int>(std::max(luma, chroma));
}

// The first sequence parameter set of an 'avcC' payload.
int AvcConfigurationBits(std::span<const std::uint8_t> avcC) {
  ByteReader config(avcC);
  config.Skip(5);  // version, profile, compatibility, level, length size
  const int count = config.U8() & 0x1F;
  for (int i = 0; i < count && config.Ok(); ++i) {
    const std::uint16_t size = config.U16();
    const auto nal = config.Bytes(size);
    if (const int bits = SequenceParameterSetBits(nal); bits != 0) return bits;
  }
  return 0;
}

// The first sequence parameter set among the NAL units of a sample, which
// writers store with start codes (AVC-Intra) or with 4-byte lengths.
int SampleParameterSetBits(std::span<const std::uint8_t> sample) {
  const bool startCodes = sample.size() >= 4 && sample[0] == 0 && sample[1] == 0 &&
                          (sample[2] == 1 || (sample[2] == 0 && sample[3] == 1));
  if (startCodes) {
    for (std::size_t at = 0; at + 3 < sample.size(); ++at) {
      if (sample[at] == 0 && sample[at + 1] == 0 && sample[at + 2] == 1) {
        if (const int bits = SequenceParameterSetBits(sample.subspan(at + 3)); bits != 0) return bits;
        at += 2;
      }
    }
    return 0;
  }
  ByteReader units(sample);
  while (units.Has(4)) {
    const std::uint32_t size = units.U32();
    if (!units.Has(size)) {
      // The start of the sample only: a unit cut off at its end still
      // holds its first fields.
      return SequenceParameterSetBits(units.Rest());
    }
    if (const int bits = SequenceParameterSetBits(units.Bytes(size)); bits != 0) return bits;
  }
  return 0;
}

bool IsAvcIntra(std::uint32_t codecType) {
  switch (codecType) {
    case FourCC("ai5p"): case FourCC("ai5q"): case FourCC("ai52"): case FourCC("ai53"):
    case FourCC("ai55"): case FourCC("ai56"): case FourCC("ai1p"): case FourCC("ai1q"):
    case FourCC("ai12"): case FourCC("ai13"): case FourCC("ai15"): case FourCC("ai16"):
    case FourCC("AVin"): case FourCC("aivx"):
      return true;
    default:
      return false;
  }
}

// 'hvcC': bit depths over 8 of luma and chroma in the low bits of bytes 17
// and 18.
int HevcConfigurationBits(std::span<const std::uint8_t> hvcC) {
  if (hvcC.size() < 23) return 8;
  return 8 + std::max(hvcC[17] & 7, hvcC[18] & 7);
}

// 'vpcC' (a full box): the bit depth in the high half of the byte after
// the profile and level, in both of its versions; 0 without the box.
int VpConfigurationBits(std::span<const std::uint8_t> stored) {
  std::span<const std::uint8_t> vpcC;
  if (!FindDescriptionExtension(kVideo, stored, FourCC("vpcC"), 1, vpcC) || vpcC.size() < 7) return 0;
  const int bits = vpcC[6] >> 4;
  return bits == 8 || bits == 10 || bits == 12 ? bits : 0;
}

// A VP9 frame: profiles 2 and 3 are 10 or 12 bits.
int Vp9FrameBits(std::span<const std::uint8_t> frame) {
  if (frame.empty() || (frame[0] >> 6) != 2) return 8;  // not a frame marker
  const int profile = ((frame[0] >> 5) & 1) | (((frame[0] >> 4) & 1) << 1);
  return profile >= 2 ? 10 : 8;
}

// 'av1C': high_bitdepth and twelve_bit in the third byte.
int Av1ConfigurationBits(std::span<const std::uint8_t> av1C) {
  if (av1C.size() < 3) return 8;
  const bool high = (av1C[2] & 0x40) != 0;
  const bool twelve = (av1C[2] & 0x20) != 0;
  return high ? (twelve ? 12 : 10) : 8;
}

// A DNxHD or DNxHR frame header: its bit depth code in the top three bits
// of byte 0x21.
int DnxFrameBits(std::span<const std::uint8_t> frame) {
  if (frame.size() < 0x22 || frame[0] != 0 || frame[1] != 0 || frame[2] != 2 || frame[3] != 0x80) return 8;
  switch (frame[0x21] >> 5) {
    case 2: return 10;
    case 3: return 12;
    default: return 8;
  }
}

// The depth of codecs whose depth never changes.
int FixedBits(const VideoCodecSetup& setup) {
  switch (setup.codecId) {
    case AV_CODEC_ID_PRORES:
      return setup.codecType == FourCC("ap4h") || setup.codecType == FourCC("ap4x") ? 12 : 10;
    case AV_CODEC_ID_V210:
    case AV_CODEC_ID_V410:
    case AV_CODEC_ID_R210:
    case AV_CODEC_ID_R10K:
    case AV_CODEC_ID_AVRP:
      return 10;
    case AV_CODEC_ID_RAWVIDEO:
      switch (setup.codecType) {
        case FourCC("b48r"): case FourCC("b64a"): case FourCC("b16g"):
          return 16;
        default:
          return 8;
      }
    default:
      return 8;
  }
}

}  // namespace

bool SampleNeeded(std::span<const std::uint8_t> stored) { return DescribedComponentBits(stored) == 0; }

int DescribedComponentBits(std::span<const std::uint8_t> stored) {
  VideoCodecSetup setup;
  if (ReadVideoCodecSetup(stored, setup) != err::kNone) return 8;
  switch (setup.codecId) {
    case AV_CODEC_ID_H264:
      return AvcConfigurationBits(setup.extradata);
    case AV_CODEC_ID_HEVC:
      return HevcConfigurationBits(setup.extradata);
    case AV_CODEC_ID_VP9:
      return VpConfigurationBits(stored);
    case AV_CODEC_ID_AV1:
      return Av1ConfigurationBits(setup.extradata);
    case AV_CODEC_ID_DNXHD:
      return 0;
    default:
      return FixedBits(setup);
  }
}

int SampleComponentBits(std::span<const std::uint8_t> stored, std::span<const std::uint8_t> sampleStart) {
  if (const int bits = DescribedComponentBits(stored); bits != 0) return bits;
  VideoCodecSetup setup;
  if (ReadVideoCodecSetup(stored, setup) != err::kNone) return 8;
  switch (setup.codecId) {
    case AV_CODEC_ID_H264:
      if (const int bits = SampleParameterSetBits(sampleStart); bits != 0) return bits;
      return IsAvcIntra(setup.codecType) ? 10 : 8;
    case AV_CODEC_ID_VP9:
      return Vp9FrameBits(sampleStart);
    case AV_CODEC_ID_DNXHD:
      return DnxFrameBits(sampleStart);
    default:
      return 8;
  }
}

Result MediaComponentBits(const Media& media, std::uint32_t index, int& bits) {
  bits = 8;
  if (index < 1 || index > media.descriptions.size()) return err::kInvalidSampleDescription;
  const std::vector<std::uint8_t>& stored = media.descriptions[index - 1];
  VideoCodecSetup setup;
  if (const Result read = ReadVideoCodecSetup(stored, setup); read != err::kNone) return read;
  bits = DescribedComponentBits(stored);
  if (bits != 0) return err::kNone;

  // The description's first sample. Nearly every track has one
  // description, so the walk ends at sample 1; it never goes further than
  // a description change would plausibly lie, so a describe stays quick.
  constexpr std::uint32_t kSamplesLookedAt = 4096;
  SampleEntry first;
  bool found = false;
  for (std::uint32_t n = 1; n <= std::min(media.SampleCount(), kSamplesLookedAt) && !found; ++n) {
    found = media.samples.SampleAt(n, first) && first.descriptionIndex == index;
  }
  std::vector<std::uint8_t> start;
  if (found) {
    first.size = std::min(first.size, static_cast<std::uint32_t>(kDepthSampleBytes));
    if (const Result readable = media.SampleReadable(first); readable != err::kNone) return readable;
    start.resize(first.size);
    if (const Result read = media.ReadSample(first, std::span<std::uint8_t>(start)); read != err::kNone) return read;
  }
  bits = SampleComponentBits(stored, start);
  return err::kNone;
}

}  // namespace media::video
