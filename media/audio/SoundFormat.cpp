#include "media/audio/SoundFormat.h"

#include <cmath>
#include <cstring>

#include "media/movie/MovieErrors.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media::audio {
namespace {

std::uint32_t Be16(std::span<const std::uint8_t> b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 8) | b[at + 1];
}
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | b[at + 3];
}
double BeDouble(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint64_t bits = (static_cast<std::uint64_t>(Be32(b, at)) << 32) | Be32(b, at + 4);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The extension boxes of interest, found directly in the description or in
// its 'wave' box. Each span lies inside the description.
struct Extensions {
  std::span<const std::uint8_t> esds;
  std::span<const std::uint8_t> alac;
  bool hasEnda = false;
  bool littleEndian = false;
};

void ScanBoxes(std::span<const std::uint8_t> bytes, Extensions& ext, int depth) {
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    const std::uint32_t size = Be32(bytes, at);
    const std::uint32_t type = Be32(bytes, at + 4);
    if (size < 8 || size > bytes.size() - at) return;  // an overrunning box ends the list
    const auto payload = bytes.subspan(at + 8, size - 8);
    if (type == FourCC("esds") && ext.esds.empty()) ext.esds = payload;
    if (type == FourCC("alac") && ext.alac.empty()) ext.alac = bytes.subspan(at, size);
    if (type == FourCC("enda") && payload.size() >= 2) {
      ext.hasEnda = true;
      ext.littleEndian = Be16(payload, 0) != 0;
    }
    if (type == FourCC("wave") && depth == 0) ScanBoxes(payload, ext, depth + 1);
    at += size;
  }
}

// One MPEG-4 descriptor: tag, then a length of up to four 7-bit groups.
bool ReadDescriptor(std::span<const std::uint8_t> bytes, std::size_t& at, std::uint8_t& tag,
                    std::span<const std::uint8_t>& body) {
  if (at >= bytes.size()) return false;
  tag = bytes[at++];
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= bytes.size()) return false;
    const std::uint8_t b = bytes[at++];
    length = (length << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  if (length > bytes.size() - at) return false;
  body = bytes.subspan(at, length);
  at += length;
  return true;
}

// The object type and decoder-specific configuration of an 'esds' payload
// (version and flags first).
bool ReadEsds(std::span<const std::uint8_t> esds, std::uint8_t& objectType, std::vector<std::uint8_t>& config) {
  if (esds.size() < 4) return false;
  std::size_t at = 4;
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> es;
  if (!ReadDescriptor(esds, at, tag, es) || tag != 3 || es.size() < 3) return false;
  std::size_t pos = 3;
  const std::uint8_t flags = es[2];
  if (flags & 0x80) pos += 2;
  if (flags & 0x40) {
    if (pos >= es.size()) return false;
    pos += 1 + es[pos];
  }
  if (flags & 0x20) pos += 2;
  while (pos < es.size()) {
    std::span<const std::uint8_t> body;
    if (!ReadDescriptor(es, pos, tag, body)) return false;
    if (tag != 4) continue;
    if (body.size() < 13) return false;
    objectType = body[0];
    std::size_t inner = 13;
    while (inner < body.size()) {
      std::span<const std::uint8_t> info;
      if (!ReadDescriptor(body, inner, tag, info)) break;
      if (tag == 5) {
        config.assign(info.begin(), info.end());
        break;
      }
    }
    return true;
  }
  return false;
}

// The channel count and rate an AAC AudioSpecificConfig states; the
// description's own fields are often only placeholders (MPEG-4 files write
// two channels whatever the stream has).
void ReadAacConfig(const std::vector<std::uint8_t>& config, SoundFormat& out) {
  std::size_t bit = 0;
  auto read = [&](int n) -> std::uint32_t {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= config.size()) return 0xFFFFFFFF;
      value = (value << 1) | ((config[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
  };
  std::uint32_t objectType = read(5);
  if (objectType == 31) objectType = 32 + read(6);
  static constexpr std::uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                               22050, 16000, 12000, 11025, 8000,  7350};
  const std::uint32_t index = read(4);
  std::uint32_t rate = 0;
  if (index == 15) rate = read(24);
  else if (index < 13) rate = kRates[index];
  const std::uint32_t configuration = read(4);
  static constexpr std::uint32_t kChannels[8] = {0, 1, 2, 3, 4, 5, 6, 8};
  if (configuration >= 1 && configuration <= 7) out.channels = kChannels[configuration];
  if (rate != 0 && rate != 0xFFFFFFFF && objectType != 5 && objectType != 29) out.sampleRate = rate;
}

void SetPcm(SoundFormat& out, SampleCoding coding, bool bigEndian) {
  out.coding = coding;
  out.bigEndian = bigEndian;
  out.constantFrames = true;
  std::uint32_t bytes = 1;
  switch (coding) {
    case SampleCoding::kInt16: bytes = 2; break;
    case SampleCoding::kInt24: bytes = 3; break;
    case SampleCoding::kInt32:
    case SampleCoding::kFloat32: bytes = 4; break;
    case SampleCoding::kFloat64: bytes = 8; break;
    default: break;
  }
  out.bytesPerFrame = bytes * out.channels;
}

SampleCoding IntegerCoding(std::uint32_t bits, bool isSigned) {
  switch (bits) {
    case 8: return isSigned ? SampleCoding::kSigned8 : SampleCoding::kUnsigned8;
    case 16: return SampleCoding::kInt16;
    case 24: return SampleCoding::kInt24;
    case 32: return SampleCoding::kInt32;
    default: return SampleCoding::kNone;
  }
}

}  // namespace

Result ParseSoundFormat(std::span<const std::uint8_t> stored, SoundFormat& out) {
  out = SoundFormat{};
  if (stored.size() < 36) return err::kInvalidSampleDescription;
  out.format = Be32(stored, 4);
  const std::uint32_t version = Be16(stored, 16);
  out.channels = Be16(stored, 24);
  out.bitsPerSample = Be16(stored, 26);
  out.sampleRate = Be32(stored, 32) / 65536.0;
  std::size_t standard = 36;
  std::uint32_t lpcmFlags = 0;
  if (version == 1) {
    standard = 52;
  } else if (version == 2) {
    standard = 72;
    if (stored.size() < standard) return err::kInvalidSampleDescription;
    out.sampleRate = BeDouble(stored, 40);
    out.channels = Be32(stored, 48);
    out.bitsPerSample = Be32(stored, 56);
    lpcmFlags = Be32(stored, 60);
  }
  if (stored.size() < standard) return err::kInvalidSampleDescription;
  if (out.channels == 0 || !(out.sampleRate >= 1.0) || !std::isfinite(out.sampleRate) || out.sampleRate > 1e7)
    return err::kInvalidSampleDescription;
  // Nothing handles more channels than this; a larger count is a damaged
  // description, not a recording.
  if (out.channels > 64) return err::kInvalidSampleDescription;

  Extensions ext;
  ScanBoxes(stored.subspan(standard), ext, 0);
  const bool defaultBig = !(ext.hasEnda && ext.littleEndian);

  switch (out.format) {
    case FourCC("twos"):
    case FourCC("NONE"):
      SetPcm(out, out.bitsPerSample == 8 ? SampleCoding::kSigned8 : SampleCoding::kInt16, true);
      return err::kNone;
    case FourCC("sowt"):
      SetPcm(out, out.bitsPerSample == 8 ? SampleCoding::kSigned8 : SampleCoding::kInt16, false);
      return err::kNone;
    case FourCC("raw "):
      SetPcm(out, out.bitsPerSample == 16 ? SampleCoding::kInt16 : SampleCoding::kUnsigned8, true);
      return err::kNone;
    case FourCC("in24"): SetPcm(out, SampleCoding::kInt24, defaultBig); return err::kNone;
    case FourCC("in32"): SetPcm(out, SampleCoding::kInt32, defaultBig); return err::kNone;
    case FourCC("fl32"): SetPcm(out, SampleCoding::kFloat32, defaultBig); return err::kNone;
    case FourCC("fl64"): SetPcm(out, SampleCoding::kFloat64, defaultBig); return err::kNone;
    case FourCC("lpcm"): {
      const bool isFloat = (lpcmFlags & 0x1) != 0;
      const bool big = (lpcmFlags & 0x2) != 0;
      const bool isSigned = (lpcmFlags & 0x4) != 0;
      SampleCoding coding = SampleCoding::kNone;
      if (isFloat) {
        coding = out.bitsPerSample == 32 ? SampleCoding::kFloat32
                 : out.bitsPerSample == 64 ? SampleCoding::kFloat64
                                           : SampleCoding::kNone;
      } else {
        coding = IntegerCoding(out.bitsPerSample, isSigned);
      }
      if (coding == SampleCoding::kNone) return err::kNoCodec;
      SetPcm(out, coding, big);
      return err::kNone;
    }
    case FourCC("ulaw"):
    case FourCC("alaw"):
      out.codecId = out.format == FourCC("ulaw") ? AV_CODEC_ID_PCM_MULAW : AV_CODEC_ID_PCM_ALAW;
      out.constantFrames = true;
      out.bytesPerFrame = out.channels;
      out.blockAlign = static_cast<int>(out.channels);
      return err::kNone;
    case FourCC("ima4"):
      out.codecId = AV_CODEC_ID_ADPCM_IMA_QT;
      out.blockAlign = static_cast<int>(34 * out.channels);
      // libavcodec keeps the previous packet's full-precision predictor
      // when a packet's header agrees with it, so a packet's samples depend
      // on every packet before it: a seek decodes from the first packet
      // (cheap for this codec) to give exactly what a read from the start
      // gives.
      out.preroll = kPrerollFromStart;
      return err::kNone;
    case FourCC("alac"):
      if (ext.alac.size() < 36) return err::kInvalidSampleDescription;
      out.codecId = AV_CODEC_ID_ALAC;
      out.extradata.assign(ext.alac.begin(), ext.alac.end());
      return err::kNone;
    case FourCC(".mp3"):
    case 0x6D730055:  // 'ms' 0x0055: MPEG layer 3 under its wave format number
      out.codecId = AV_CODEC_ID_MP3;
      out.preroll = 10;  // the bit reservoir reaches back several frames
      return err::kNone;
    case FourCC("ac-3"):
    case FourCC("sac3"):
      out.codecId = AV_CODEC_ID_AC3;
      out.preroll = 2;
      return err::kNone;
    case FourCC("ec-3"):
      out.codecId = AV_CODEC_ID_EAC3;
      out.preroll = 2;
      return err::kNone;
    case FourCC("dvca"):
    case FourCC("vdva"):
      out.codecId = AV_CODEC_ID_DVAUDIO;
      out.bitsPerCodedSample = out.bitsPerSample == 12 ? 12 : 16;
      return err::kNone;
    case FourCC("mp4a"): {
      std::uint8_t objectType = 0x40;
      if (!ext.esds.empty() && !ReadEsds(ext.esds, objectType, out.extradata)) return err::kInvalidSampleDescription;
      if (objectType == 0x69 || objectType == 0x6B) {
        out.codecId = AV_CODEC_ID_MP3;
        out.preroll = 10;
        out.extradata.clear();
      } else if (objectType == 0xA5) {
        out.codecId = AV_CODEC_ID_AC3;
        out.preroll = 2;
        out.extradata.clear();
      } else {
        out.codecId = AV_CODEC_ID_AAC;
        if (!out.extradata.empty()) ReadAacConfig(out.extradata, out);
        // One packet rebuilds the overlap; more covers spectral band
        // replication's history.
        out.preroll = 3;
      }
      return err::kNone;
    }
    default:
      return err::kNoCodec;
  }
}

}  // namespace media::audio
