#include "media/movie/DecoderConfig.h"

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"

namespace media {
namespace {

// MPEG-4 descriptor tags.
constexpr std::uint8_t kEsDescriptorTag = 3;
constexpr std::uint8_t kDecoderConfigTag = 4;
constexpr std::uint8_t kDecoderSpecificInfoTag = 5;
// ES descriptor flags saying which optional fields follow the ES id.
constexpr std::uint8_t kStreamDependenceFlag = 0x80;
constexpr std::uint8_t kUrlFlag = 0x40;
constexpr std::uint8_t kOcrStreamFlag = 0x20;
// Object type, stream type, buffer size, maximum and average bit rate.
constexpr std::size_t kDecoderConfigFixedSize = 13;

// One descriptor: tag, then a length of up to four 7-bit groups whose high
// bit says another follows.
bool ReadDescriptor(ByteReader& r, std::uint8_t& tag, std::span<const std::uint8_t>& body) {
  tag = r.U8();
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = r.U8();
    length = (length << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  if (!r.Ok()) return false;
  body = r.Bytes(length);
  return r.Ok();
}

// Reads bit fields most significant bit first; reading past the end fails
// and answers 0 from then on.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t Bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (position_ / 8 >= bytes_.size()) {
        failed_ = true;
        return 0;
      }
      value = (value << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
      ++position_;
    }
    return value;
  }
  bool Ok() const { return !failed_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool failed_ = false;
};

// Five bits, 31 escaping to 32 plus six more.
std::uint32_t AudioObjectType(BitReader& bits) {
  const std::uint32_t type = bits.Bits(5);
  return type == 31 ? 32 + bits.Bits(6) : type;
}

constexpr std::uint32_t kExplicitRateIndex = 15;

std::uint32_t SamplingFrequency(BitReader& bits) {
  static constexpr std::uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000,  7350};
  const std::uint32_t index = bits.Bits(4);
  if (index == kExplicitRateIndex) return bits.Bits(24);
  return index < std::size(kRates) ? kRates[index] : 0;
}

// Full-bandwidth channels of each AC-3 audio coding mode.
constexpr std::uint32_t kAc3ModeChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

}  // namespace

bool ReadEsds(std::span<const std::uint8_t> payload, EsDescriptor& out) {
  out = EsDescriptor{};
  ByteReader r(payload);
  r.Skip(kFullBoxHeaderSize);
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> es;
  if (!ReadDescriptor(r, tag, es) || tag != kEsDescriptorTag) return false;
  ByteReader e(es);
  e.Skip(2);  // ES id
  const std::uint8_t flags = e.U8();
  if (flags & kStreamDependenceFlag) e.Skip(2);
  if (flags & kUrlFlag) e.Skip(e.U8());
  if (flags & kOcrStreamFlag) e.Skip(2);
  while (e.Ok() && e.Remaining() > 0) {
    std::span<const std::uint8_t> config;
    if (!ReadDescriptor(e, tag, config)) return false;
    if (tag != kDecoderConfigTag) continue;
    ByteReader c(config);
    out.objectType = c.U8();
    c.Skip(kDecoderConfigFixedSize - 1);
    if (!c.Ok()) return false;
    while (c.Remaining() > 0) {
      std::span<const std::uint8_t> info;
      if (!ReadDescriptor(c, tag, info)) break;  // trailing bytes after the configuration
      if (tag == kDecoderSpecificInfoTag) {
        out.hasSpecificInfo = true;
        out.specificInfo = info;
        break;
      }
    }
    return true;
  }
  return false;
}

bool ReadAudioSpecificConfig(std::span<const std::uint8_t> config, AacConfig& out) {
  out = AacConfig{};
  BitReader bits(config);
  std::uint32_t type = AudioObjectType(bits);
  out.objectType = type;
  std::uint32_t rate = SamplingFrequency(bits);
  out.channelConfiguration = bits.Bits(4);
  const bool parametricStereo = type == kAacObjectPs;
  if (type == kAacObjectSbr || type == kAacObjectPs) {
    // Explicit band replication: the rate after it is what comes out, and
    // the core's own object type follows.
    rate = SamplingFrequency(bits);
    type = AudioObjectType(bits);
  }
  if (!bits.Ok()) return false;
  out.sampleRate = rate;
  static constexpr std::uint32_t kChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};
  out.channels = out.channelConfiguration < 8 ? kChannels[out.channelConfiguration] : 0;
  if (parametricStereo && out.channels == 1) out.channels = 2;
  return true;
}

bool ReadDac3(std::span<const std::uint8_t> payload, Ac3Config& out) {
  out = Ac3Config{};
  BitReader bits(payload);
  bits.Bits(2 + 5 + 3);  // fscod, bsid, bsmod
  out.acmod = bits.Bits(3);
  out.lfe = bits.Bits(1) != 0;
  if (!bits.Ok()) return false;
  out.channels = kAc3ModeChannels[out.acmod] + (out.lfe ? 1 : 0);
  return true;
}

bool ReadDec3(std::span<const std::uint8_t> payload, Ac3Config& out) {
  out = Ac3Config{};
  BitReader bits(payload);
  bits.Bits(13);  // data rate
  const std::uint32_t independent = bits.Bits(3) + 1;
  for (std::uint32_t i = 0; i < independent; ++i) {
    bits.Bits(2 + 5 + 1 + 1 + 3);  // fscod, bsid, reserved, asvc, bsmod
    const std::uint32_t acmod = bits.Bits(3);
    const bool lfe = bits.Bits(1) != 0;
    bits.Bits(3);  // reserved
    const std::uint32_t dependents = bits.Bits(4);
    std::uint32_t added = 0;
    if (dependents > 0) {
      // Channel locations, most significant first: Lc/Rc, Lrs/Rrs, Cs, Ts,
      // Lsd/Rsd, Lw/Rw, Lvh/Rvh, Cvh, LFE2; pairs are two channels.
      static constexpr std::uint32_t kWidths[9] = {2, 2, 1, 1, 2, 2, 2, 1, 1};
      const std::uint32_t locations = bits.Bits(9);
      for (int b = 0; b < 9; ++b)
        if (locations & (0x100u >> b)) added += kWidths[b];
    } else {
      bits.Bits(1);
    }
    // The first independent substream is the programme the decoder plays.
    if (i == 0) {
      out.acmod = acmod;
      out.lfe = lfe;
      out.dependentChannels = added;
    }
  }
  if (!bits.Ok()) return false;
  out.channels = kAc3ModeChannels[out.acmod] + (out.lfe ? 1 : 0) + out.dependentChannels;
  return true;
}

bool ReadAlacChannels(std::span<const std::uint8_t> payload, std::uint32_t& channels) {
  // Frame length (32), compatible version, bit depth, three tuning bytes,
  // then the channel count.
  constexpr std::size_t kChannelsOffset = kFullBoxHeaderSize + 4 + 5;
  ByteReader r(payload);
  r.Skip(kChannelsOffset);
  channels = r.U8();
  return r.Ok() && channels != 0;
}

bool ReadDops(std::span<const std::uint8_t> payload, OpusConfig& out) {
  out = OpusConfig{};
  ByteReader r(payload);
  if (r.U8() != 0) return false;  // version
  out.channels = r.U8();
  out.preSkip = r.U16();
  out.inputRate = r.U32();
  out.outputGain = r.S16();
  out.mappingFamily = r.U8();
  if (out.mappingFamily != 0) {
    out.streamCount = r.U8();
    out.coupledCount = r.U8();
    out.mapping = r.Bytes(out.channels);
  }
  return r.Ok() && out.channels != 0;
}

}  // namespace media
