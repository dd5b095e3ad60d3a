#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "media/engine/Result.h"

namespace media::audio {

// How uncompressed samples are stored, for the formats read without a codec.
enum class SampleCoding : std::uint8_t {
  kNone,  // compressed: decoded through libavcodec
  kSigned8,
  kUnsigned8,
  kInt16,
  kInt24,
  kInt32,
  kFloat32,
  kFloat64,
};

// What a stored sound description tells a decoder: enough to read the
// uncompressed formats directly and to open a libavcodec decoder for the
// others.
struct SoundFormat {
  std::uint32_t format = 0;  // the data format as stored ('twos', 'mp4a', ...)
  std::uint32_t channels = 0;
  double sampleRate = 0;
  std::uint32_t bitsPerSample = 0;  // as the description states it
  // The order the channels are delivered in, as the labels of the layout
  // the codec configuration states (the decoder's own order is turned into
  // it); empty to deliver them as decoded or stored.
  std::vector<std::uint32_t> channelLabels;

  SampleCoding coding = SampleCoding::kNone;
  bool bigEndian = true;

  // Formats whose frames are a fixed number of bytes with no packet
  // structure (uncompressed PCM, mu-law, A-law): any run of whole frames can
  // be read and decoded by itself.
  bool constantFrames = false;
  std::uint32_t bytesPerFrame = 0;

  // libavcodec's codec id (an AVCodecID) for compressed formats and for
  // mu-law and A-law; 0 for the formats read natively.
  int codecId = 0;
  std::vector<std::uint8_t> extradata;
  int blockAlign = 0;
  int bitsPerCodedSample = 0;
  // Packets decoded before a seek target so the decoder's overlap state is
  // right when the wanted packet comes out.
  int preroll = 0;

  // Compressed forms of fixed packets (IMA 4:1): the frames and bytes (all
  // channels) of one packet; 0 when packets vary or the sound is not
  // compressed. A sample table may count such sound in frames.
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerPacket = 0;
  // Each packet is one block per channel that decodes by itself (IMA 4:1):
  // decoded one channel at a time, for libavcodec's decoder takes no more
  // than two channels.
  bool channelBlocks = false;
};

// A preroll that reaches back to the first packet.
constexpr int kPrerollFromStart = -1;

// Reads a stored (big-endian) sound description of version 0, 1 or 2, with
// its extensions (also those inside 'wave'). err::kInvalidSampleDescription
// for a truncated description or one without channels or rate;
// err::kNoCodec for a format neither read natively nor known to libavcodec.
// `mediaTimeScale` (0: not known) gives the rate where a version 0 or 1
// description's field cannot hold it (ReadSoundDescription).
Result ParseSoundFormat(std::span<const std::uint8_t> stored, SoundFormat& out, std::uint32_t mediaTimeScale = 0);

}  // namespace media::audio
