#include "media/audio/SoundFormat.h"

#include "media/movie/MovieErrors.h"
#include "media/movie/SoundDescription.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media::audio {
namespace {

// The whole 'alac' box: header, version and flags, and the codec's 24-byte
// configuration.
constexpr std::size_t kAlacBoxSize = 36;

SampleCoding CodingOf(const PcmForm& pcm) {
  if (pcm.isFloat) return pcm.bits == 64 ? SampleCoding::kFloat64 : SampleCoding::kFloat32;
  switch (pcm.bits) {
    case 8: return pcm.isSigned ? SampleCoding::kSigned8 : SampleCoding::kUnsigned8;
    case 16: return SampleCoding::kInt16;
    case 24: return SampleCoding::kInt24;
    case 32: return SampleCoding::kInt32;
    default: return SampleCoding::kNone;
  }
}

// libavcodec's Opus decoder takes its configuration as the stream's own
// identification header ("OpusHead", little-endian), which 'dOps' restates
// in big-endian order.
std::vector<std::uint8_t> OpusHead(const OpusConfig& config) {
  std::vector<std::uint8_t> out = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<std::uint8_t>(config.channels)};
  auto le = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  le(config.preSkip, 2);
  le(config.inputRate, 4);
  le(static_cast<std::uint16_t>(config.outputGain), 2);
  out.push_back(config.mappingFamily);
  if (config.mappingFamily != 0) {
    out.push_back(config.streamCount);
    out.push_back(config.coupledCount);
    out.insert(out.end(), config.mapping.begin(), config.mapping.end());
  }
  return out;
}

}  // namespace

Result ParseSoundFormat(std::span<const std::uint8_t> stored, SoundFormat& out, std::uint32_t mediaTimeScale) {
  out = SoundFormat{};
  SoundDescription sound;
  if (const Result r = ReadSoundDescription(stored, sound, mediaTimeScale); r != err::kNone) return r;
  FixedPacketsOf(sound, out.framesPerPacket, out.bytesPerPacket);
  out.format = sound.format;
  out.channels = sound.channels;
  out.sampleRate = sound.sampleRate;
  out.bitsPerSample = sound.sampleSize;
  // A 'chan' box describes the channels as the decoder delivers them (what
  // writers that add one record); without one the configuration's layout
  // is the one callers are told, so the channels are put in its order.
  if (sound.chan.empty()) out.channelLabels = sound.codecLayout.labels;

  if (sound.pcm.bits != 0) {
    out.coding = CodingOf(sound.pcm);
    out.bigEndian = sound.pcm.bigEndian;
    out.constantFrames = true;
    out.bytesPerFrame = sound.pcm.bits / 8 * out.channels;
    return err::kNone;
  }
  switch (out.format) {
    case FourCC("ulaw"):
    case FourCC("alaw"):
      out.codecId = out.format == FourCC("ulaw") ? AV_CODEC_ID_PCM_MULAW : AV_CODEC_ID_PCM_ALAW;
      out.constantFrames = true;
      out.bytesPerFrame = out.channels;
      out.blockAlign = static_cast<int>(out.channels);
      return err::kNone;
    case FourCC("ima4"):
      out.codecId = AV_CODEC_ID_ADPCM_IMA_QT;
      out.blockAlign = static_cast<int>(out.bytesPerPacket);
      // The packet holds a 34-byte block for each channel in turn, each
      // with its own predictor: more than two channels go through one
      // decoder a channel.
      out.channelBlocks = out.channels > 2;
      // libavcodec keeps the previous packet's full-precision predictor
      // when a packet's header agrees with it, so a packet's samples depend
      // on every packet before it: a seek decodes from the first packet
      // (cheap for this codec) to give exactly what a read from the start
      // gives.
      out.preroll = kPrerollFromStart;
      return err::kNone;
    case FourCC("alac"):
      if (sound.alacBox.size() < kAlacBoxSize) return err::kInvalidSampleDescription;
      out.codecId = AV_CODEC_ID_ALAC;
      out.extradata.assign(sound.alacBox.begin(), sound.alacBox.end());
      return err::kNone;
    case FourCC("Opus"):
      if (sound.opus.channels == 0) return err::kInvalidSampleDescription;
      out.codecId = AV_CODEC_ID_OPUS;
      out.extradata = OpusHead(sound.opus);
      // Each packet leans on the ones before. The 80 ms the format asks
      // for leaves libavcodec's decoder 3e-2 away from a read from the
      // start; 16 packets (320 ms at 20 ms a packet) bring it within 1e-5.
      out.preroll = 16;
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
      out.bitsPerCodedSample = sound.sampleSize == 12 ? 12 : 16;
      return err::kNone;
    case FourCC("mp4a"): {
      EsDescriptor es;
      es.objectType = kObjectTypeMpeg4Audio;
      if (!sound.esds.empty() && !ReadEsds(sound.esds, es)) return err::kInvalidSampleDescription;
      if (es.objectType == kObjectTypeMpeg2AudioPart3 || es.objectType == kObjectTypeMpeg1Audio) {
        out.codecId = AV_CODEC_ID_MP3;
        out.preroll = 10;
      } else if (es.objectType == kObjectTypeAc3) {
        out.codecId = AV_CODEC_ID_AC3;
        out.preroll = 2;
      } else {
        out.codecId = AV_CODEC_ID_AAC;
        if (es.hasSpecificInfo) out.extradata.assign(es.specificInfo.begin(), es.specificInfo.end());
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
