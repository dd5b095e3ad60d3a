#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "media/engine/Result.h"
#include "media/movie/ChannelLayouts.h"
#include "media/movie/DecoderConfig.h"

namespace media {

// How uncompressed samples are stored. bits 0: the format is not
// uncompressed PCM.
struct PcmForm {
  std::uint32_t bits = 0;  // 8, 16, 24, 32 (integer) or 32, 64 (float)
  bool isFloat = false;
  bool isSigned = true;
  bool bigEndian = true;
  bool nonInterleaved = false;
};

// A stored sound description of version 0, 1 or 2 read once: its fields,
// the extension boxes the engine uses (found directly in it or inside its
// 'wave'), and what its codec configuration states. The stream description
// handed to callers, the channel layout and the sound decoder are all made
// from this, so they cannot disagree about a file.
struct SoundDescription {
  std::uint32_t format = 0;
  std::uint16_t version = 0;
  std::uint32_t storedChannels = 0;  // the description's own field
  // The channels the track delivers: the codec configuration's count where
  // it states one (MPEG-4 files put 2 in the field whatever the stream
  // holds), else the field.
  std::uint32_t channels = 0;
  std::uint32_t sampleSize = 0;  // bits, as stored
  double sampleRate = 0;         // the configuration's where it states one
  // Version 1: frames per packet, bytes per packet (per channel), bytes
  // per frame. Version 2: bytes per packet and frames per packet.
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t formatFlags = 0;  // version 2
  std::size_t standardSize = 0;

  PcmForm pcm;

  // Extension boxes (payloads; 'alac' as the whole box, which its decoder
  // takes as configuration). Empty when absent.
  std::span<const std::uint8_t> esds, alacBox, dac3, dec3, dops, chan;

  EsDescriptor es;      // with 'esds'
  AacConfig aac;        // with 'esds' of MPEG-4 audio that has a configuration
  Ac3Config ac3;        // with 'dac3' or 'dec3'
  OpusConfig opus;      // with 'dOps'

  // The layout the codec configuration states (labels in the order the
  // decoder's output is delivered); empty labels when it states none.
  ChannelLayoutStatement codecLayout;
};

// err::kInvalidSampleDescription for a description cut short of its
// version's fields, of an unknown version, without channels or rate, with
// more channels or a higher rate than any recording, with a PCM sample size
// the format cannot have, or with a configuration box that does not read.
//
// `mediaTimeScale` is the time scale of the media the description belongs
// to, 0 when not known. Versions 0 and 1 keep the rate in a 16.16 field,
// which cannot say more than 65535 Hz; writers that put a higher rate there
// keep its low 16 bits (96000 Hz is stored as 30464), and their media count
// time in the real rate. When the field holds exactly the low 16 bits of a
// time scale above 65535, the time scale is the rate.
Result ReadSoundDescription(std::span<const std::uint8_t> stored, SoundDescription& out,
                            std::uint32_t mediaTimeScale = 0);

// The rate a version 0 or 1 description's 16.16 field stands for in a media
// of `mediaTimeScale` (0: not known): the time scale where the field is its
// low 16 bits wrapped, otherwise the field itself.
double SoundRateInMedia(std::uint32_t storedRate, std::uint32_t mediaTimeScale);

// Compressed forms whose packets are a fixed number of sample frames in a
// fixed number of bytes (all channels): IMA 4:1 (64 frames in 34 bytes a
// channel, whatever the description's version says) and any form a version 1
// or 2 description gives both counts for. False for everything else,
// uncompressed sound included. Sample tables of such sound may count sample
// frames rather than packets (version 0, and the toolbox's own version 1
// files), each 'sample' one frame of a stored size that means nothing.
bool FixedPacketsOf(const SoundDescription& sound, std::uint32_t& framesPerPacket, std::uint32_t& bytesPerPacket);

}  // namespace media
