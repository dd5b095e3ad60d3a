#include "media/dv/DVStreamFormat.h"

#include <algorithm>

namespace media::dv {
namespace {

// Section types, the top three bits of a DIF block's first ID byte.
constexpr std::uint8_t kSectionHeader = 0;
constexpr std::uint8_t kSectionSubcode = 1;
constexpr std::uint8_t kSectionVAUX = 2;
constexpr std::uint8_t kSectionAudio = 3;
constexpr std::uint8_t kSectionVideo = 4;

constexpr std::uint32_t kBlocksPerSequence = kDIFSequenceSize / kDIFBlockSize;

// Pack kinds (the header byte of a 5-byte pack).
constexpr std::uint8_t kPackVAUXSource = 0x60;
constexpr std::uint8_t kPackAAUXSource = 0x50;

// Video signal types in the VAUX source pack.
constexpr std::uint8_t kVideoSD = 0x00;
constexpr std::uint8_t kVideo50Mbit = 0x04;
constexpr std::uint8_t kVideo1080i = 0x14;
constexpr std::uint8_t kVideo720p = 0x18;

std::uint8_t SectionOf(const std::uint8_t* block) { return block[0] >> 5; }

// The section every block of a sequence must carry: header, two subcode
// blocks, three VAUX blocks, then nine runs of one audio and fifteen video.
std::uint8_t ExpectedSection(std::uint32_t block) {
  if (block == 0) return kSectionHeader;
  if (block < 3) return kSectionSubcode;
  if (block < 6) return kSectionVAUX;
  return (block - 6) % 16 == 0 ? kSectionAudio : kSectionVideo;
}

// The ID of the header block of sequence `sequence` of DIF channel
// `channel`: section 0, the sequence number in the high nibble of the second
// byte over the channel bits (FSC set in odd channels, FSP set in the first
// two), block number 0, and in the fourth byte the system flag over a zero
// bit and six ones.
bool IsHeaderBlock(const std::uint8_t* block, std::uint32_t sequence, std::uint32_t channel) {
  const std::uint8_t channelBits =
      static_cast<std::uint8_t>(((channel & 1) ? 0x08 : 0) | (channel < 2 ? 0x04 : 0));
  return (block[0] & 0xF0) == 0x10 && (block[1] >> 4) == sequence &&
         (block[1] & 0x0C) == channelBits && block[2] == 0 && (block[3] & 0x7F) == 0x3F;
}

DVSystem SystemOf(const std::uint8_t* header) {
  return (header[3] & 0x80) != 0 ? DVSystem::k625Line : DVSystem::k525Line;
}

std::uint32_t SequencesFor(DVSystem system) { return system == DVSystem::k625Line ? 12 : 10; }

// VAUX pack `pack` (0 to 44) of the sequence at `sequence`: fifteen packs
// per VAUX block, each after the block's three ID bytes.
const std::uint8_t* VAUXPack(const std::uint8_t* sequence, std::uint32_t pack) {
  return sequence + 3 * kDIFBlockSize + (pack / 15) * kDIFBlockSize + 3 + 5 * (pack % 15);
}

// The AAUX pack of audio block `audioBlock` (0 to 8) of a sequence.
const std::uint8_t* AAUXPack(const std::uint8_t* sequence, std::uint32_t audioBlock) {
  return sequence + (6 + 16 * audioBlock) * kDIFBlockSize + 3;
}

// The video signal type from the first VAUX source pack among the sequences
// at hand. The pack sits at VAUX pack 0 in odd sequences and 39 in even ones.
std::optional<std::uint8_t> FindVideoSignalType(std::span<const std::uint8_t> head,
                                                std::uint32_t sequences) {
  for (std::uint32_t s = 0; s < sequences; ++s) {
    if ((s + 1) * std::size_t{kDIFSequenceSize} > head.size()) break;
    const std::uint8_t* pack = VAUXPack(head.data() + s * kDIFSequenceSize, (s % 2) ? 0 : 39);
    if (pack[0] == kPackVAUXSource) return pack[3] & 0x1F;
  }
  return std::nullopt;
}

struct KindEntry {
  DVVideoKind kind;
  DVSystem system;
  std::uint32_t codec;
  std::uint8_t channels;
  std::uint16_t encodedWidth, encodedHeight, displayWidth, displayHeight;
  std::int32_t timeScale, frameDuration;
};

constexpr KindEntry kKinds[] = {
    {DVVideoKind::kDV25, DVSystem::k525Line, FourCC("dvc "), 1, 720, 480, 720, 480, 2997, 100},
    {DVVideoKind::kDV25, DVSystem::k625Line, FourCC("dvcp"), 1, 720, 576, 720, 576, 25, 1},
    {DVVideoKind::kDVCPRO25, DVSystem::k625Line, FourCC("dvpp"), 1, 720, 576, 720, 576, 25, 1},
    {DVVideoKind::kDVCPRO50, DVSystem::k525Line, FourCC("dv5n"), 2, 720, 480, 720, 480, 2997, 100},
    {DVVideoKind::kDVCPRO50, DVSystem::k625Line, FourCC("dv5p"), 2, 720, 576, 720, 576, 25, 1},
    {DVVideoKind::kDVCPROHD1080i, DVSystem::k525Line, FourCC("dvh6"), 4, 1280, 1080, 1920, 1080,
     2997, 100},
    {DVVideoKind::kDVCPROHD1080i, DVSystem::k625Line, FourCC("dvh5"), 4, 1440, 1080, 1920, 1080,
     25, 1},
    {DVVideoKind::kDVCPROHD720p, DVSystem::k525Line, FourCC("dvhp"), 2, 960, 720, 1280, 720, 2997,
     50},
    {DVVideoKind::kDVCPROHD720p, DVSystem::k625Line, FourCC("dvhq"), 2, 960, 720, 1280, 720, 50,
     1},
};

const KindEntry* FindKind(DVVideoKind kind, DVSystem system) {
  for (const KindEntry& entry : kKinds)
    if (entry.kind == kind && entry.system == system) return &entry;
  return nullptr;
}

std::optional<DVVideoKind> KindOf(std::uint8_t signalType, DVSystem system,
                                  std::uint8_t applicationId) {
  switch (signalType) {
    case kVideoSD:
      // On the 625-line system consumer DV samples 4:2:0 and DVCPRO 4:1:1;
      // the application ID of the track tells them apart. On the 525-line
      // system both are 4:1:1 and decode alike, so they stay one kind.
      return system == DVSystem::k625Line && applicationId != 0 ? DVVideoKind::kDVCPRO25
                                                                : DVVideoKind::kDV25;
    case kVideo50Mbit: return DVVideoKind::kDVCPRO50;
    case kVideo1080i: return DVVideoKind::kDVCPROHD1080i;
    case kVideo720p: return DVVideoKind::kDVCPROHD720p;
    default: return std::nullopt;
  }
}

// Every sequence of every channel starts with its header block, numbered in
// order and flagged with the same system, and every block carries the
// section its place calls for.
bool FrameHoldsTogether(std::span<const std::uint8_t> frame, const DVStreamFormat& format) {
  const std::uint32_t sequences = format.sequencesPerChannel;
  for (std::uint32_t c = 0; c < format.channelCount; ++c) {
    for (std::uint32_t s = 0; s < sequences; ++s) {
      const std::uint8_t* sequence = frame.data() + (c * sequences + s) * kDIFSequenceSize;
      if (!IsHeaderBlock(sequence, s, c) || SystemOf(sequence) != format.system) return false;
      for (std::uint32_t b = 1; b < kBlocksPerSequence; ++b)
        if (SectionOf(sequence + b * kDIFBlockSize) != ExpectedSection(b)) return false;
    }
  }
  return true;
}

// A header block of any sequence of any channel: section 0, block number
// 0 and the fixed bits of its fourth byte.
bool HeadsSomeSequence(const std::uint8_t* block) {
  return SectionOf(block) == kSectionHeader && block[2] == 0 && (block[3] & 0x7F) == 0x3F;
}

}  // namespace

std::optional<std::size_t> FindDVFrameStart(std::span<const std::uint8_t> bytes, std::size_t within) {
  // Every frame size is whole DIF sequences, so a frame that follows whole
  // damaged frames starts on a multiple of one.
  const std::size_t end = std::min(within, bytes.size());
  for (std::size_t at = 0; at <= end; at += kDIFSequenceSize) {
    if (StartsWithDVFrame(bytes.subspan(at))) return at;
  }
  return std::nullopt;
}

bool StartsWithDVFrame(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 * kDIFBlockSize) return false;
  if (!IsHeaderBlock(bytes.data(), 0, 0)) return false;
  for (std::uint32_t b = 1; b < 8; ++b)
    if (SectionOf(bytes.data() + b * kDIFBlockSize) != ExpectedSection(b)) return false;
  return true;
}

Result ParseDVStreamFormat(std::span<const std::uint8_t> head, DVStreamFormat& out) {
  if (!StartsWithDVFrame(head)) return err::kNotAMovieFile;
  const DVSystem system = SystemOf(head.data());
  const std::uint8_t applicationId = head[4] & 0x07;
  const std::uint32_t sequences = SequencesFor(system);

  // Without a source pack there is nothing to say the stream is more than
  // plain 25 Mbit/s DV; the structure check below holds it to that.
  const std::uint8_t signalType = FindVideoSignalType(head, sequences).value_or(kVideoSD);
  const std::optional<DVVideoKind> kind = KindOf(signalType, system, applicationId);
  if (!kind) return err::kInvalidMovie;
  const KindEntry* entry = FindKind(*kind, system);
  if (entry == nullptr) return err::kInvalidMovie;

  DVStreamFormat format;
  format.system = system;
  format.kind = *kind;
  format.codec = entry->codec;
  format.sequencesPerChannel = static_cast<std::uint8_t>(sequences);
  format.channelCount = entry->channels;
  format.frameSize = sequences * entry->channels * kDIFSequenceSize;
  format.encodedWidth = entry->encodedWidth;
  format.encodedHeight = entry->encodedHeight;
  format.displayWidth = entry->displayWidth;
  format.displayHeight = entry->displayHeight;
  format.timeScale = entry->timeScale;
  format.frameDuration = entry->frameDuration;

  if (head.size() < format.frameSize) return err::kInvalidMovie;
  const std::span<const std::uint8_t> frame = head.first(format.frameSize);
  if (!FrameHoldsTogether(frame, format)) return err::kInvalidMovie;
  // A wrong frame size would cut every later frame in the wrong place; where
  // the next frame has begun, it must begin right here. A block there that
  // heads some sequence of the stream but not a frame says the size is
  // wrong; bytes that head nothing are a damaged frame, which the frames
  // after it get past.
  if (head.size() >= std::size_t{format.frameSize} + 8 * kDIFBlockSize) {
    const std::span<const std::uint8_t> next = head.subspan(format.frameSize);
    if (!StartsWithDVFrame(next) && HeadsSomeSequence(next.data())) return err::kInvalidMovie;
  }
  format.audio = ReadDVAudioFormat(frame, format);
  out = format;
  return err::kNone;
}

namespace {

// The source pack sits in audio block 0 of odd sequences and audio block 3
// of even ones; the first sequence that has it speaks for the frame.
const std::uint8_t* FindAudioSourcePack(std::span<const std::uint8_t> frame,
                                        const DVStreamFormat& format) {
  if (format.frameSize == 0 || frame.size() < format.frameSize) return nullptr;
  for (std::uint32_t s = 0; s < format.sequencesPerChannel; ++s) {
    const std::uint8_t* candidate = AAUXPack(frame.data() + s * kDIFSequenceSize, (s % 2) ? 0 : 3);
    if (candidate[0] == kPackAAUXSource) return candidate;
  }
  return nullptr;
}

}  // namespace

std::optional<std::uint32_t> ReadDVAudioSampleCount(std::span<const std::uint8_t> frame,
                                                    const DVStreamFormat& format) {
  if (format.kind == DVVideoKind::kDVCPROHD720p) return std::nullopt;
  const std::optional<DVAudioFormat> audio = ReadDVAudioFormat(frame, format);
  const std::uint8_t* pack = FindAudioSourcePack(frame, format);
  if (!audio || pack == nullptr) return std::nullopt;
  const bool pal = format.system == DVSystem::k625Line;
  std::uint32_t minimum = 0;
  switch (audio->sampleRate) {
    case 48000: minimum = pal ? 1896 : 1580; break;
    case 44100: minimum = pal ? 1742 : 1452; break;
    default: minimum = pal ? 1264 : 1053; break;
  }
  return minimum + (pack[1] & 0x3F);
}

std::optional<DVAudioFormat> ReadDVAudioFormat(std::span<const std::uint8_t> frame,
                                               const DVStreamFormat& format) {
  const std::uint8_t* pack = FindAudioSourcePack(frame, format);
  if (pack == nullptr) return std::nullopt;

  // PC3 bits 0-4: how many audio blocks the frame's audio spans, hence the
  // pairs of channels; PC4 bits 3-5: sampling frequency; bits 0-2:
  // quantization.
  const std::uint8_t audioType = pack[3] & 0x1F;
  const std::uint8_t frequency = (pack[4] >> 3) & 0x07;
  const std::uint8_t quantization = pack[4] & 0x07;

  DVAudioFormat audio;
  switch (frequency) {
    case 0: audio.sampleRate = 48000; break;
    case 1: audio.sampleRate = 44100; break;
    case 2: audio.sampleRate = 32000; break;
    default: return std::nullopt;
  }
  switch (quantization) {
    case 0: audio.quantization = 16; break;
    case 1: audio.quantization = 12; break;
    default: return std::nullopt;
  }
  std::uint16_t pairs = 0;
  switch (audioType) {
    case 0: pairs = 1; break;
    case 2: pairs = 2; break;
    case 3: pairs = 4; break;
    default: return std::nullopt;
  }
  // At 32 kHz with 12-bit samples a 25 Mbit/s frame holds four channels in
  // the space that otherwise holds two.
  if (pairs == 1 && audio.quantization == 12 && audio.sampleRate == 32000) pairs = 2;
  audio.channels = static_cast<std::uint16_t>(pairs * 2);
  audio.sampleSize = 16;
  return audio;
}

}  // namespace media::dv
