#pragma once
#include <cstdint>
#include <span>

namespace media {

// The codec configuration boxes that sit inside sample descriptions, read in
// one place so the sound decoder, the stream description and the picture
// decoder's setup see the same facts. Every reader is bounded by the payload
// it is given and answers false for one it cannot read.

// Object types of the elementary stream descriptor that the engine tells
// apart.
constexpr std::uint8_t kObjectTypeMpeg4Visual = 0x20;
constexpr std::uint8_t kObjectTypeMpeg4Audio = 0x40;
constexpr std::uint8_t kObjectTypeMpeg2AudioPart3 = 0x69;
constexpr std::uint8_t kObjectTypeMpeg1Audio = 0x6B;
constexpr std::uint8_t kObjectTypeAc3 = 0xA5;

// 'esds' (version and flags first): the ES descriptor, its decoder
// configuration and the decoder-specific information inside it.
struct EsDescriptor {
  std::uint8_t objectType = 0;
  // Absent in some writers' boxes; the codec then configures itself from
  // the stream.
  bool hasSpecificInfo = false;
  std::span<const std::uint8_t> specificInfo;  // inside the payload given
};
bool ReadEsds(std::span<const std::uint8_t> payload, EsDescriptor& out);

// Audio object types of an AudioSpecificConfig that change how it reads.
constexpr std::uint32_t kAacObjectSbr = 5;   // spectral band replication (HE-AAC)
constexpr std::uint32_t kAacObjectPs = 29;   // parametric stereo (HE-AAC v2)

// MPEG-4 audio's AudioSpecificConfig.
struct AacConfig {
  // The object type as signalled first (5 or 29 for HE-AAC), which is what
  // a stream description's format flags carry.
  std::uint32_t objectType = 0;
  // The rate the decoder delivers: the extension rate when band
  // replication doubles the core's. 0 when the config states none it knows.
  std::uint32_t sampleRate = 0;
  // 1-7 name a layout; 0 leaves it to a program config element.
  std::uint32_t channelConfiguration = 0;
  // The channels the decoder delivers (8 for configuration 7; parametric
  // stereo turns a mono core into two). 0 with configuration 0.
  std::uint32_t channels = 0;
};
bool ReadAudioSpecificConfig(std::span<const std::uint8_t> config, AacConfig& out);

// What an AC-3 'dac3' or E-AC-3 'dec3' payload states about the channels
// of the (first independent) stream.
struct Ac3Config {
  std::uint32_t acmod = 0;    // audio coding mode: 0 dual mono ... 7 L C R Ls Rs
  bool lfe = false;
  // Channels added by E-AC-3 dependent substreams (their location bits).
  std::uint32_t dependentChannels = 0;
  std::uint32_t channels = 0;  // everything decoded
};
bool ReadDac3(std::span<const std::uint8_t> payload, Ac3Config& out);
bool ReadDec3(std::span<const std::uint8_t> payload, Ac3Config& out);

// The channel count of an ALAC 'alac' configuration box (a full box: the
// payload starts with version and flags, then the codec's own config).
bool ReadAlacChannels(std::span<const std::uint8_t> payload, std::uint32_t& channels);

// Opus 'dOps'.
struct OpusConfig {
  std::uint32_t channels = 0;
  std::uint16_t preSkip = 0;
  std::uint32_t inputRate = 0;
  std::int16_t outputGain = 0;
  std::uint8_t mappingFamily = 0;
  std::uint8_t streamCount = 0;
  std::uint8_t coupledCount = 0;
  std::span<const std::uint8_t> mapping;  // one byte per channel, family != 0
};
bool ReadDops(std::span<const std::uint8_t> payload, OpusConfig& out);

}  // namespace media
