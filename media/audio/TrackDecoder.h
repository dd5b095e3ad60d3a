#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/audio/SoundFormat.h"
#include "media/engine/Result.h"
#include "media/movie/ReadAhead.h"

namespace media {
class Media;
struct SampleEntry;
}  // namespace media

namespace media::audio {

struct CodecState;

// Decodes one sound media into 32-bit float channels at the media's own
// sample rate. Frames are counted from the media's first sample (media time
// 0). Reads are sample-accurate at any position; reading on from where the
// last read stopped continues the decoder without seeking, so a sequential
// pass decodes every packet exactly once.
class TrackDecoder {
 public:
  // err::kNoCodec when the format is neither read natively nor decodable by
  // libavcodec; the description's own errors otherwise.
  static Result Open(const Media& media, std::unique_ptr<TrackDecoder>& out);
  ~TrackDecoder();
  TrackDecoder(const TrackDecoder&) = delete;
  TrackDecoder& operator=(const TrackDecoder&) = delete;

  const SoundFormat& Format() const { return format_; }
  std::uint32_t Channels() const { return format_.channels; }
  double SampleRate() const { return format_.sampleRate; }

  // The frame at media time `mediaTime` (media time scale).
  std::int64_t MediaTimeToFrame(std::int64_t mediaTime);

  // Writes `count` frames from frame `start` into out[c][0...count) for
  // every channel c. Frames outside the media, and packets that do not
  // decode, come out as silence; only a failing file read is an error.
  Result Read(std::int64_t start, std::int64_t count, float* const* out);

  // Packets decoded since opening (for tests of the no-seek rule).
  std::uint64_t PacketsDecoded() const { return packetsDecoded_; }
  std::uint64_t Seeks() const { return seeks_; }

 private:
  explicit TrackDecoder(const Media& media);
  Result ReadConstantFrames(std::int64_t start, std::int64_t count, float* const* out);
  Result ReadPackets(std::int64_t start, std::int64_t count, float* const* out);
  // Packets of the media: its samples, or with frame-counted tables the
  // fixed packets its frames make.
  std::uint32_t PacketCount() const;
  // Frame position of packet `number` (1-based; PacketCount()+1 gives the end).
  std::int64_t PacketStart(std::uint32_t number);
  std::uint32_t PacketAtFrame(std::int64_t frame);
  // Where packet `number` lies: its first sample's entry, with the packet's
  // own offset and size where the table counts frames. False out of range.
  bool PacketEntry(std::uint32_t number, SampleEntry& out) const;
  // Decodes packet `number` into the chunk (silence of its nominal length
  // when it does not decode).
  Result DecodePacket(std::uint32_t number, bool keep);
  // Sends `size` bytes to one decoder and appends what comes out to `into`
  // (its channels, from frame `produced` on). False when the packet does
  // not decode.
  bool DecodeBytes(CodecState& state, const std::uint8_t* data, std::size_t size, std::int64_t decodeTime,
                   std::vector<std::vector<float>>& into, std::int64_t& produced);
  bool ExtendIndexTo(std::uint32_t number);
  // Opens (or opens again) the decoder with a state as fresh as at the
  // start of the media.
  Result OpenCodec();
  std::uint64_t SampleByteOffset(const SampleEntry& entry, std::uint32_t expectedSize) const;

  // Whether a sample of description i+1 can go through this decoder: the
  // first description's format, or another stating the same. Samples of
  // any other description are heard as silence rather than as noise.
  bool Decodable(const SampleEntry& entry) const;

  const Media& media_;
  SoundFormat format_;
  std::vector<bool> sameFormat_;
  // One decoder for the whole packet, or with channel blocks one for each
  // channel.
  std::vector<std::unique_ptr<CodecState>> codecs_;
  std::vector<std::vector<float>> channelChunk_;  // one channel's decode, with channel blocks
  std::vector<std::uint8_t> bytes_;
  // Packets lie one after another in their chunks: read them a window at
  // a time.
  ReadAhead readAhead_;
  // The decoded output of the latest packet, per channel.
  std::vector<std::vector<float>> chunk_;
  std::int64_t chunkStart_ = 0;
  std::int64_t chunkFrames_ = 0;
  std::uint32_t chunkPacket_ = 0;  // 0: nothing decoded since the last flush
  // A table that counts the sample frames of fixed packets (IMA 4:1 in a
  // version 0 description): each table sample is one frame, and packet n
  // holds samples (n-1)*framesPerPacket+1 on, laid back to back in its chunk.
  bool framePackets_ = false;
  // The chunk of the latest packet looked up and its first sample, so that
  // packets read in order find their place without a search.
  mutable std::uint32_t placedChunk_ = 0;
  mutable std::uint32_t placedChunkFirst_ = 0;
  mutable std::uint64_t placedChunkOffset_ = 0;
  // Packets whose decoded length varies (DV audio): start frames of the
  // packets counted so far, filled as packets are decoded.
  bool variablePackets_ = false;
  std::vector<std::int64_t> packetStarts_;
  std::uint64_t packetsDecoded_ = 0;
  std::uint64_t seeks_ = 0;
};

}  // namespace media::audio
