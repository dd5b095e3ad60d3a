#include "media/movie/SoundDescription.h"

#include <cmath>

#include "media/movie/Box.h"
#include "media/movie/ByteReader.h"
#include "media/movie/Descriptions.h"
#include "media/movie/MovieErrors.h"

namespace media {
namespace {

// More channels than anything here decodes or hands on, and a sample rate
// beyond any converter's: what a damaged sound description says.
constexpr std::uint32_t kMostChannels = 64;
constexpr double kHighestRate = 1e7;

// Where the version field sits, after the common header.
constexpr std::size_t kVersionOffset = kDescriptionHeaderSize;

// The extension boxes, directly in the description or in its 'wave'; the
// first of each type counts.
void FindExtensions(std::span<const std::uint8_t> bytes, SoundDescription& out, bool& littleEndian, bool& hasEnda,
                    int depth) {
  BoxIterator boxes(bytes, 0);
  Box box;
  auto take = [&](std::span<const std::uint8_t>& slot, std::span<const std::uint8_t> value) {
    if (slot.empty()) slot = value;
  };
  while (boxes.Next(box)) {
    switch (box.type) {
      case FourCC("esds"): take(out.esds, box.payload); break;
      case FourCC("alac"):
        take(out.alacBox, std::span<const std::uint8_t>(box.payload.data() - box.headerSize,
                                                        box.payload.size() + box.headerSize));
        break;
      case FourCC("dac3"): take(out.dac3, box.payload); break;
      case FourCC("dec3"): take(out.dec3, box.payload); break;
      case FourCC("dOps"): take(out.dops, box.payload); break;
      case FourCC("chan"): take(out.chan, box.payload); break;
      case FourCC("enda"):
        if (!hasEnda && box.payload.size() >= 2) {
          hasEnda = true;
          littleEndian = GetU16(box.payload.data()) != 0;
        }
        break;
      case FourCC("wave"):
        if (depth == 0) FindExtensions(box.payload, out, littleEndian, hasEnda, depth + 1);
        break;
      default: break;
    }
  }
}

bool IsIntegerSize(std::uint32_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The one place that says how each uncompressed format stores its samples.
// False for a sample size the format cannot have.
bool ReadPcmForm(const SoundDescription& d, bool littleEndian, PcmForm& pcm) {
  pcm = PcmForm{};
  switch (d.format) {
    case FourCC("twos"):
    case FourCC("NONE"):
    case FourCC("sowt"):
      // The sample size says 8, 16, 24 or 32 bits; 'sowt' is the
      // little-endian form.
      if (!IsIntegerSize(d.sampleSize)) return false;
      pcm.bits = d.sampleSize;
      pcm.bigEndian = d.format != FourCC("sowt");
      return true;
    case FourCC("raw "):
      // Offset binary bytes, except that a 16-bit 'raw ' holds signed
      // big-endian words.
      pcm.bits = d.sampleSize == 16 ? 16 : 8;
      pcm.isSigned = pcm.bits == 16;
      return true;
    case FourCC("in24"):
    case FourCC("in32"):
      pcm.bits = d.format == FourCC("in24") ? 24 : 32;
      pcm.bigEndian = !littleEndian;
      return true;
    case FourCC("fl32"):
    case FourCC("fl64"):
      pcm.bits = d.format == FourCC("fl32") ? 32 : 64;
      pcm.isFloat = true;
      pcm.bigEndian = !littleEndian;
      return true;
    case FourCC("lpcm"): {
      // Bits per channel and these flags are version 2's fields.
      const std::uint32_t bits = d.sampleSize;
      pcm.isFloat = (d.formatFlags & kAudioFormatFlagIsFloat) != 0;
      pcm.bigEndian = (d.formatFlags & kAudioFormatFlagIsBigEndian) != 0;
      pcm.isSigned = (d.formatFlags & kAudioFormatFlagIsSignedInteger) != 0;
      pcm.nonInterleaved = (d.formatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
      if (pcm.isFloat ? (bits != 32 && bits != 64) : !IsIntegerSize(bits)) return false;
      pcm.bits = bits;
      return true;
    }
    default:
      return true;
  }
}

// The channel count and layout the codec configuration states.
void ReadCodecConfiguration(SoundDescription& d) {
  switch (d.format) {
    case FourCC("mp4a"):
      if (!d.esds.empty() && ReadEsds(d.esds, d.es) && d.es.objectType == kObjectTypeMpeg4Audio &&
          d.es.hasSpecificInfo && ReadAudioSpecificConfig(d.es.specificInfo, d.aac)) {
        if (d.aac.channels != 0) d.channels = d.aac.channels;
        if (d.aac.sampleRate != 0) d.sampleRate = d.aac.sampleRate;
        d.codecLayout = AacChannelLayout(d.aac.channelConfiguration);
        // Parametric stereo makes two channels of a mono configuration.
        if (d.codecLayout.labels.size() != d.channels) d.codecLayout = {};
      }
      return;
    case FourCC("ac-3"):
    case FourCC("sac3"):
    case FourCC("ec-3"): {
      const bool read = d.format == FourCC("ec-3") ? !d.dec3.empty() && ReadDec3(d.dec3, d.ac3)
                                                   : !d.dac3.empty() && ReadDac3(d.dac3, d.ac3);
      if (!read) return;
      // The entry's channel count is 2 in MPEG-4 files whatever the stream
      // carries.
      d.channels = d.ac3.channels;
      // Channels of dependent substreams have no place in these layouts.
      if (d.ac3.dependentChannels == 0) d.codecLayout = Ac3ChannelLayout(d.ac3.acmod, d.ac3.lfe);
      return;
    }
    case FourCC("alac"): {
      std::uint32_t channels = 0;
      if (d.alacBox.size() >= 8 && ReadAlacChannels(d.alacBox.subspan(8), channels) && channels <= kMostChannels) {
        d.channels = channels;
        d.codecLayout = AlacChannelLayout(channels);
      }
      return;
    }
    case FourCC("Opus"):
      if (!d.dops.empty() && ReadDops(d.dops, d.opus) && d.opus.channels <= kMostChannels) {
        d.channels = d.opus.channels;
        d.codecLayout = OpusChannelLayout(d.opus.mappingFamily, d.opus.channels);
      }
      return;
    default:
      return;
  }
}

}  // namespace

double SoundRateInMedia(std::uint32_t storedRate, std::uint32_t mediaTimeScale) {
  if (mediaTimeScale > 0xFFFF && (storedRate & 0xFFFF) == 0 && (storedRate >> 16) == (mediaTimeScale & 0xFFFF)) {
    return mediaTimeScale;
  }
  return storedRate / 65536.0;
}

bool FixedPacketsOf(const SoundDescription& sound, std::uint32_t& framesPerPacket, std::uint32_t& bytesPerPacket) {
  framesPerPacket = 0;
  bytesPerPacket = 0;
  if (sound.pcm.bits != 0) return false;
  if (sound.format == FourCC("ima4")) {
    framesPerPacket = 64;
    bytesPerPacket = 34 * sound.channels;
    return true;
  }
  // Version 1 counts a packet's bytes per channel, version 2 for all of them.
  const std::uint64_t bytes = sound.version == 1 ? std::uint64_t{sound.bytesPerPacket} * sound.channels
                                                 : sound.bytesPerPacket;
  if (sound.version == 0 || sound.framesPerPacket <= 1 || bytes == 0 || bytes > 0xFFFF) return false;
  if (sound.version == 1 && sound.bytesPerFrame != bytes) return false;
  framesPerPacket = sound.framesPerPacket;
  bytesPerPacket = static_cast<std::uint32_t>(bytes);
  return true;
}

Result ReadSoundDescription(std::span<const std::uint8_t> stored, SoundDescription& out,
                            std::uint32_t mediaTimeScale) {
  out = SoundDescription{};
  ByteReader r(stored);
  r.Skip(4);
  out.format = r.U32();
  r.Seek(kVersionOffset);
  out.version = r.U16();
  r.Skip(6);  // revision, vendor
  out.storedChannels = r.U16();
  out.sampleSize = r.U16();
  r.Skip(4);  // compression id, packet size
  out.sampleRate = SoundRateInMedia(r.U32(), mediaTimeScale);
  if (!r.Ok()) return err::kInvalidSampleDescription;
  if (out.version == 1) {
    out.framesPerPacket = r.U32();
    out.bytesPerPacket = r.U32();
    out.bytesPerFrame = r.U32();
    r.Skip(4);  // bytes per sample
  } else if (out.version == 2) {
    r.Skip(4);  // size of the structure
    out.sampleRate = r.F64();
    out.storedChannels = r.U32();
    r.Skip(4);  // always 0x7F000000
    out.sampleSize = r.U32();
    out.formatFlags = r.U32();
    out.bytesPerPacket = r.U32();
    out.framesPerPacket = r.U32();
  } else if (out.version != 0) {
    return err::kInvalidSampleDescription;
  }
  if (!r.Ok()) return err::kInvalidSampleDescription;
  out.standardSize = r.Position();
  out.channels = out.storedChannels;
  // Counts and rates no recording has are a damaged description; handed on
  // they would be taken for facts (and buffers sized by them).
  if (out.channels == 0 || out.channels > kMostChannels || !(out.sampleRate >= 1.0) ||
      !(out.sampleRate <= kHighestRate)) {
    return err::kInvalidSampleDescription;
  }

  bool littleEndian = false;
  bool hasEnda = false;
  FindExtensions(stored.subspan(out.standardSize), out, littleEndian, hasEnda, 0);
  if (!ReadPcmForm(out, littleEndian, out.pcm)) return err::kInvalidSampleDescription;
  ReadCodecConfiguration(out);
  return err::kNone;
}

}  // namespace media
