#include "media/audio/TrackDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/movie/ChannelLayouts.h"
#include "media/movie/Media.h"
#include "media/movie/MovieErrors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace media::audio {

struct CodecState {
  struct ContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  };
  struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
  };
  struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
  };
  std::unique_ptr<AVCodecContext, ContextFree> context;
  std::unique_ptr<AVPacket, PacketFree> packet;
  std::unique_ptr<AVFrame, FrameFree> frame;
  std::vector<std::uint8_t> input;  // packet bytes with libavcodec's padding
};

namespace {

constexpr std::int64_t kMaxRun = 16384;  // frames read from the file in one piece
constexpr std::uint32_t kDecodeForward = 64;  // packets decoded on rather than seeking

float ToFloat(const std::uint8_t* p, SampleCoding coding, bool big) {
  auto u16 = [&](const std::uint8_t* q) {
    return big ? static_cast<std::uint32_t>((q[0] << 8) | q[1]) : static_cast<std::uint32_t>((q[1] << 8) | q[0]);
  };
  auto u32 = [&](const std::uint8_t* q) {
    return big ? (static_cast<std::uint32_t>(q[0]) << 24) | (static_cast<std::uint32_t>(q[1]) << 16) |
                     (static_cast<std::uint32_t>(q[2]) << 8) | q[3]
               : (static_cast<std::uint32_t>(q[3]) << 24) | (static_cast<std::uint32_t>(q[2]) << 16) |
                     (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
  };
  // The scale factors are powers of two, so each value is exactly what
  // libswresample gives for the same samples.
  switch (coding) {
    case SampleCoding::kSigned8:
      return static_cast<float>(static_cast<std::int8_t>(p[0])) * (1.0f / 128.0f);
    case SampleCoding::kUnsigned8:
      return static_cast<float>(static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    case SampleCoding::kInt16:
      return static_cast<float>(static_cast<std::int16_t>(u16(p))) * (1.0f / 32768.0f);
    case SampleCoding::kInt24: {
      const std::uint32_t raw = big ? (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2]
                                    : (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
      const auto value = static_cast<std::int32_t>(raw << 8);  // as a 32-bit sample
      return static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
    case SampleCoding::kInt32:
      return static_cast<float>(static_cast<std::int32_t>(u32(p))) * (1.0f / 2147483648.0f);
    case SampleCoding::kFloat32: {
      const std::uint32_t bits = u32(p);
      float value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case SampleCoding::kFloat64: {
      const std::uint64_t hi = u32(big ? p : p + 4);
      const std::uint64_t lo = u32(big ? p + 4 : p);
      const std::uint64_t bits = (hi << 32) | lo;
      double value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return static_cast<float>(value);
    }
    case SampleCoding::kNone:
      break;
  }
  return 0.0f;
}

// One channel's samples of a run of interleaved frames, converted. The
// coding and byte order are fixed for the whole run, so they are chosen once
// here rather than per sample: the conversion is most of the time spent on
// uncompressed sound.
template <SampleCoding kCoding, bool kBig>
void DeinterleaveAs(const std::uint8_t* bytes, std::int64_t frames, std::uint32_t channels,
                    std::uint32_t bytesPerFrame, float* const* out, std::int64_t at) {
  const std::uint32_t sampleBytes = bytesPerFrame / channels;
  for (std::uint32_t c = 0; c < channels; ++c) {
    const std::uint8_t* p = bytes + c * sampleBytes;
    float* to = out[c] + at;
    for (std::int64_t i = 0; i < frames; ++i, p += bytesPerFrame) to[i] = ToFloat(p, kCoding, kBig);
  }
}

template <SampleCoding kCoding>
void DeinterleaveCoded(const std::uint8_t* bytes, std::int64_t frames, const SoundFormat& format,
                       float* const* out, std::int64_t at) {
  if (format.bigEndian) DeinterleaveAs<kCoding, true>(bytes, frames, format.channels, format.bytesPerFrame, out, at);
  else DeinterleaveAs<kCoding, false>(bytes, frames, format.channels, format.bytesPerFrame, out, at);
}

void Deinterleave(const std::uint8_t* bytes, std::int64_t frames, const SoundFormat& format, float* const* out,
                  std::int64_t at) {
  switch (format.coding) {
    case SampleCoding::kSigned8: return DeinterleaveCoded<SampleCoding::kSigned8>(bytes, frames, format, out, at);
    case SampleCoding::kUnsigned8: return DeinterleaveCoded<SampleCoding::kUnsigned8>(bytes, frames, format, out, at);
    case SampleCoding::kInt16: return DeinterleaveCoded<SampleCoding::kInt16>(bytes, frames, format, out, at);
    case SampleCoding::kInt24: return DeinterleaveCoded<SampleCoding::kInt24>(bytes, frames, format, out, at);
    case SampleCoding::kInt32: return DeinterleaveCoded<SampleCoding::kInt32>(bytes, frames, format, out, at);
    case SampleCoding::kFloat32: return DeinterleaveCoded<SampleCoding::kFloat32>(bytes, frames, format, out, at);
    case SampleCoding::kFloat64: return DeinterleaveCoded<SampleCoding::kFloat64>(bytes, frames, format, out, at);
    case SampleCoding::kNone: return;
  }
}

// The decoder's channels that carry each label, most likely first: a
// surround pair comes out as side or back channels depending on the codec.
std::vector<AVChannel> DecoderChannelsFor(std::uint32_t label) {
  switch (label) {
    case kChannelLabelLeft: return {AV_CHAN_FRONT_LEFT};
    case kChannelLabelRight: return {AV_CHAN_FRONT_RIGHT};
    case kChannelLabelCenter: return {AV_CHAN_FRONT_CENTER};
    case kChannelLabelLFEScreen: return {AV_CHAN_LOW_FREQUENCY};
    case kChannelLabelLeftSurround: return {AV_CHAN_SIDE_LEFT, AV_CHAN_BACK_LEFT};
    case kChannelLabelRightSurround: return {AV_CHAN_SIDE_RIGHT, AV_CHAN_BACK_RIGHT};
    case kChannelLabelLeftCenter: return {AV_CHAN_FRONT_LEFT_OF_CENTER};
    case kChannelLabelRightCenter: return {AV_CHAN_FRONT_RIGHT_OF_CENTER};
    case kChannelLabelCenterSurround: return {AV_CHAN_BACK_CENTER};
    case kChannelLabelRearSurroundLeft: return {AV_CHAN_BACK_LEFT};
    case kChannelLabelRearSurroundRight: return {AV_CHAN_BACK_RIGHT};
    default: return {};
  }
}

// libavcodec hands channels out in its own order, not the stream's: for
// each delivered channel, the decoded channel that carries its label. The
// decoder's order is kept when the labels and the frame's layout do not
// match one to one.
std::vector<int> DeliveryOrder(const AVChannelLayout& decoded, const std::vector<std::uint32_t>& labels) {
  std::vector<int> order(static_cast<std::size_t>(decoded.nb_channels));
  for (std::size_t c = 0; c < order.size(); ++c) order[c] = static_cast<int>(c);
  if (labels.size() != order.size()) return order;
  std::vector<int> mapped;
  std::vector<bool> used(order.size(), false);
  for (std::uint32_t label : labels) {
    int found = -1;
    for (AVChannel channel : DecoderChannelsFor(label)) {
      const int index = av_channel_layout_index_from_channel(&decoded, channel);
      if (index >= 0 && !used[static_cast<std::size_t>(index)]) {
        found = index;
        break;
      }
    }
    if (found < 0) return order;
    used[static_cast<std::size_t>(found)] = true;
    mapped.push_back(found);
  }
  return mapped;
}

// One decoded frame's samples, channel by channel, as float, channel c
// from the decoder's channel order[c]. Channels the decoder did not
// produce stay as they are (the caller zeroed them).
// One decoded channel converted to float. The sample format holds for the
// whole frame, so it is chosen once per channel rather than per sample: for
// compressed sound this copy is the largest cost outside the decoder.
template <typename Sample, typename Convert>
void CopyChannel(const std::uint8_t* base, int n, int stride, float* dst, Convert convert) {
  const auto* from = reinterpret_cast<const Sample*>(base);
  for (int i = 0; i < n; ++i, from += stride) dst[i] = convert(*from);
}

void CopyDecoded(const AVFrame& frame, const std::vector<std::uint32_t>& labels,
                 std::vector<std::vector<float>>& out, std::size_t at) {
  const std::vector<int> order = DeliveryOrder(frame.ch_layout, labels);
  const int channels = std::min<int>(frame.ch_layout.nb_channels, static_cast<int>(out.size()));
  const int n = frame.nb_samples;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int stride = planar ? 1 : frame.ch_layout.nb_channels;
  for (int c = 0; c < channels; ++c) {
    float* dst = out[c].data() + at;
    const int from = order[static_cast<std::size_t>(c)];
    const std::uint8_t* base = planar ? frame.extended_data[from] : frame.extended_data[0];
    const std::size_t first = planar ? 0 : static_cast<std::size_t>(from);
    switch (format) {
      case AV_SAMPLE_FMT_FLT:
      case AV_SAMPLE_FMT_FLTP:
        CopyChannel<float>(base + first * sizeof(float), n, stride, dst, [](float v) { return v; });
        break;
      case AV_SAMPLE_FMT_DBL:
      case AV_SAMPLE_FMT_DBLP:
        CopyChannel<double>(base + first * sizeof(double), n, stride, dst,
                            [](double v) { return static_cast<float>(v); });
        break;
      case AV_SAMPLE_FMT_S16:
      case AV_SAMPLE_FMT_S16P:
        CopyChannel<std::int16_t>(base + first * sizeof(std::int16_t), n, stride, dst, [](std::int16_t v) {
          return static_cast<float>(v) * (1.0f / 32768.0f);
        });
        break;
      case AV_SAMPLE_FMT_S32:
      case AV_SAMPLE_FMT_S32P:
        CopyChannel<std::int32_t>(base + first * sizeof(std::int32_t), n, stride, dst, [](std::int32_t v) {
          return static_cast<float>(v) * (1.0f / 2147483648.0f);
        });
        break;
      case AV_SAMPLE_FMT_U8:
      case AV_SAMPLE_FMT_U8P:
        CopyChannel<std::uint8_t>(base + first, n, stride, dst, [](std::uint8_t v) {
          return static_cast<float>(static_cast<int>(v) - 128) * (1.0f / 128.0f);
        });
        break;
      default:
        std::fill(dst, dst + n, 0.0f);
        break;
    }
  }
}

// The audio DIF blocks of a whole DV frame's first DIF channel, in the
// order the DV audio decoder reads them: nine blocks of every sequence.
bool GatherDVAudioBlocks(const std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>& out) {
  std::size_t sequences = 0;
  if (frame.size() >= 144000 && frame.size() % 144000 == 0) {
    sequences = 12;
  } else if (frame.size() >= 120000 && frame.size() % 120000 == 0) {
    sequences = 10;
  } else {
    return false;
  }
  out.resize(sequences * 9 * 80);
  for (std::size_t s = 0; s < sequences; ++s)
    for (std::size_t j = 0; j < 9; ++j)
      std::memcpy(out.data() + (s * 9 + j) * 80, frame.data() + s * 12000 + (6 + 16 * j) * 80, 80);
  return true;
}

}  // namespace

TrackDecoder::TrackDecoder(const Media& media) : media_(media) {}
TrackDecoder::~TrackDecoder() = default;

Result TrackDecoder::Open(const Media& media, std::unique_ptr<TrackDecoder>& out) {
  out.reset();
  if (media.descriptions.empty() || media.timeScale <= 0) return err::kInvalidMedia;
  std::unique_ptr<TrackDecoder> decoder(new TrackDecoder(media));
  const auto scale = static_cast<std::uint32_t>(media.timeScale);
  if (const Result r = ParseSoundFormat(media.descriptions.front(), decoder->format_, scale); r != err::kNone) {
    return r;
  }
  SoundFormat& format = decoder->format_;
  decoder->chunk_.assign(format.channels, {});

  for (const auto& description : media.descriptions) {
    SoundFormat other;
    const bool same = ParseSoundFormat(description, other, scale) == err::kNone && other.format == format.format &&
                      other.channels == format.channels && other.sampleRate == format.sampleRate &&
                      other.coding == format.coding && other.bigEndian == format.bigEndian &&
                      other.codecId == format.codecId && other.extradata == format.extradata;
    decoder->sameFormat_.push_back(same);
  }
  if (format.codecId == AV_CODEC_ID_DVAUDIO) decoder->variablePackets_ = true;
  // A table of fixed packets whose first sample holds less than a packet
  // (stored size and duration both short of one) counts frames.
  SampleEntry first;
  if (format.framesPerPacket > 1 && media.samples.SampleAt(1, first) && first.size != format.bytesPerPacket &&
      decoder->MediaTimeToFrame(first.duration) < format.framesPerPacket) {
    decoder->framePackets_ = true;
  }
  if (format.codecId != 0) {
    if (const Result r = decoder->OpenCodec(); r != err::kNone) return r;
  }
  if (decoder->variablePackets_) decoder->packetStarts_.push_back(0);
  out = std::move(decoder);
  return err::kNone;
}

Result TrackDecoder::OpenCodec() {
  const SoundFormat& format = format_;
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(format.codecId));
  if (codec == nullptr) return err::kNoCodec;
  std::vector<std::unique_ptr<CodecState>> made;
  const std::uint32_t decoders = format.channelBlocks ? format.channels : 1;
  for (std::uint32_t d = 0; d < decoders; ++d) {
    auto state = std::make_unique<CodecState>();
    state->context.reset(avcodec_alloc_context3(codec));
    state->packet.reset(av_packet_alloc());
    state->frame.reset(av_frame_alloc());
    if (!state->context || !state->packet || !state->frame) return err::kMemFull;
    AVCodecContext* context = state->context.get();
    context->sample_rate = static_cast<int>(std::lround(format.sampleRate));
    av_channel_layout_default(&context->ch_layout, format.channelBlocks ? 1 : static_cast<int>(format.channels));
    context->block_align = format.channelBlocks ? format.blockAlign / static_cast<int>(format.channels)
                                                : format.blockAlign;
    context->bits_per_coded_sample = format.bitsPerCodedSample;
    context->thread_count = 1;  // one frame out per packet in, in order
    // The edit list already skips the encoder's delay (Opus's pre-skip):
    // libavcodec must not drop it a second time from the first packet.
    context->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    if (format.codecId == AV_CODEC_ID_DVAUDIO) {
      // The decoder reads the audio blocks of one DIF channel's sequences.
      SampleEntry first;
      if (!media_.samples.SampleAt(1, first)) return err::kInvalidMedia;
      std::uint32_t size = first.size;
      if (size >= 144000 && size % 144000 == 0) size = 8640;
      else if (size >= 120000 && size % 120000 == 0) size = 7200;
      context->block_align = static_cast<int>(size);
    }
    if (!format.extradata.empty()) {
      context->extradata =
          static_cast<std::uint8_t*>(av_mallocz(format.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (context->extradata == nullptr) return err::kMemFull;
      std::memcpy(context->extradata, format.extradata.data(), format.extradata.size());
      context->extradata_size = static_cast<int>(format.extradata.size());
    }
    if (avcodec_open2(context, codec, nullptr) < 0) return err::kNoCodec;
    made.push_back(std::move(state));
  }
  codecs_ = std::move(made);
  if (format.channelBlocks) channelChunk_.assign(1, {});
  return err::kNone;
}

std::int64_t TrackDecoder::MediaTimeToFrame(std::int64_t mediaTime) {
  const std::int64_t scale = media_.timeScale;
  const double rate = format_.sampleRate;
  if (!variablePackets_) {
    if (static_cast<double>(scale) == rate) return mediaTime;
    return static_cast<std::int64_t>(std::llround(static_cast<double>(mediaTime) * rate / scale));
  }
  // Packets of varying length: the packet holding the time, then a share of
  // its frames.
  const SampleTable& table = media_.samples;
  if (mediaTime <= 0) return 0;
  if (mediaTime >= table.TotalDuration()) return PacketStart(table.SampleCount() + 1);
  const std::uint32_t number = table.SampleNumberAtTime(mediaTime);
  const std::int64_t start = PacketStart(number);
  const std::int64_t length = PacketStart(number + 1) - start;
  const std::int64_t into = mediaTime - table.DecodeTimeOf(number);
  const std::int64_t duration = std::max<std::int64_t>(1, table.DurationOf(number));
  return start + length * into / duration;
}

namespace {

// Samples per channel a DV frame's audio holds, from the AAUX source pack
// of its first DIF sequence (audio block 3: the least number for the rate
// and system plus the excess the pack records), read without the rest of
// the frame. 0 when the pack is not there.
std::int64_t CountDVFrameSamples(const Media& media, const SampleEntry& entry) {
  constexpr std::uint64_t kPackOffset = 6 * 80 + 3 * 16 * 80 + 3;
  const DataReference* reference = media.DataReferenceFor(entry.descriptionIndex);
  if (reference == nullptr || !reference->file || entry.size < kPackOffset + 5) return 0;
  std::uint8_t pack[5];
  if (reference->file->Read(entry.offset + kPackOffset, pack) != err::kNone || pack[0] != 0x50) return 0;
  const bool system625 = entry.size % 144000 == 0;
  const std::int64_t excess = pack[1] & 0x3F;
  switch ((pack[4] >> 3) & 0x07) {
    case 0: return excess + (system625 ? 1896 : 1580);
    case 1: return excess + (system625 ? 1742 : 1452);
    case 2: return excess + (system625 ? 1264 : 1053);
    default: return 0;
  }
}

}  // namespace

bool TrackDecoder::ExtendIndexTo(std::uint32_t number) {
  // A frame's count comes from its source pack, a few bytes; a frame
  // without one is decoded (the decoder keeps no state between DV frames,
  // so that does not disturb a later read).
  while (packetStarts_.size() < number) {
    const auto next = static_cast<std::uint32_t>(packetStarts_.size());  // 1-based packet to count
    SampleEntry entry;
    if (!media_.samples.SampleAt(next, entry)) return false;
    if (const std::int64_t count = Decodable(entry) ? CountDVFrameSamples(media_, entry) : 0; count > 0) {
      packetStarts_.push_back(packetStarts_.back() + count);
      continue;
    }
    if (DecodePacket(next, true) != err::kNone) return false;
  }
  return true;
}

std::uint32_t TrackDecoder::PacketCount() const {
  const std::uint32_t samples = media_.samples.SampleCount();
  if (!framePackets_) return samples;
  return static_cast<std::uint32_t>((std::uint64_t{samples} + format_.framesPerPacket - 1) / format_.framesPerPacket);
}

bool TrackDecoder::PacketEntry(std::uint32_t number, SampleEntry& out) const {
  if (!framePackets_) return media_.samples.SampleAt(number, out);
  if (number < 1 || number > PacketCount()) return false;
  const std::uint32_t sample = (number - 1) * format_.framesPerPacket + 1;
  if (!media_.samples.SampleAt(sample, out)) return false;
  // The packets of a chunk follow one another from its first sample's place.
  if (out.chunk != placedChunk_ || sample < placedChunkFirst_) {
    std::uint32_t lo = 1;
    std::uint32_t hi = sample;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      SampleEntry probe;
      media_.samples.SampleAt(mid, probe);
      if (probe.chunk < out.chunk) lo = mid + 1;
      else hi = mid;
    }
    SampleEntry chunkFirst;
    media_.samples.SampleAt(lo, chunkFirst);
    placedChunk_ = out.chunk;
    placedChunkFirst_ = lo;
    placedChunkOffset_ = chunkFirst.offset;
  }
  out.offset = placedChunkOffset_ +
               std::uint64_t{(sample - placedChunkFirst_) / format_.framesPerPacket} * format_.bytesPerPacket;
  out.size = format_.bytesPerPacket;
  return true;
}

std::int64_t TrackDecoder::PacketStart(std::uint32_t number) {
  const SampleTable& table = media_.samples;
  if (framePackets_) {
    const std::uint64_t sample = std::uint64_t{number - 1} * format_.framesPerPacket + 1;
    const std::int64_t time = sample > table.SampleCount() ? table.TotalDuration()
                                                           : table.DecodeTimeOf(static_cast<std::uint32_t>(sample));
    return MediaTimeToFrame(time);
  }
  if (!variablePackets_) {
    const std::int64_t time = number > table.SampleCount() ? table.TotalDuration() : table.DecodeTimeOf(number);
    return MediaTimeToFrame(time);
  }
  number = std::min(number, table.SampleCount() + 1);
  if (!ExtendIndexTo(number)) return packetStarts_.back();
  return packetStarts_[number - 1];
}

std::uint32_t TrackDecoder::PacketAtFrame(std::int64_t frame) {
  const SampleTable& table = media_.samples;
  const std::uint32_t count = PacketCount();
  if (!variablePackets_) {
    // Media time of the frame, then the sample holding it; adjust for the
    // rounding of the frame-to-time conversion.
    const double rate = format_.sampleRate;
    auto time = static_cast<std::int64_t>(std::floor(static_cast<double>(frame) * media_.timeScale / rate));
    std::uint32_t number = table.SampleNumberAtTime(std::clamp<std::int64_t>(time, 0, table.TotalDuration() - 1));
    if (number == 0) return 0;
    if (framePackets_) number = (number - 1) / format_.framesPerPacket + 1;
    while (number > 1 && PacketStart(number) > frame) --number;
    while (number < count && PacketStart(number + 1) <= frame) ++number;
    return number;
  }
  // Count packets until one reaches past the frame, then search the index.
  while (packetStarts_.back() <= frame && packetStarts_.size() <= count) {
    if (!ExtendIndexTo(static_cast<std::uint32_t>(packetStarts_.size() + 1))) break;
  }
  const auto it = std::upper_bound(packetStarts_.begin(), packetStarts_.end(), frame);
  const auto number = static_cast<std::uint32_t>(it - packetStarts_.begin());
  return std::min(number, count);
}

bool TrackDecoder::Decodable(const SampleEntry& entry) const {
  const std::size_t index = entry.descriptionIndex;
  return index >= 1 && index <= sameFormat_.size() && sameFormat_[index - 1];
}

bool TrackDecoder::DecodeBytes(CodecState& state, const std::uint8_t* data, std::size_t size,
                               std::int64_t decodeTime, std::vector<std::vector<float>>& into,
                               std::int64_t& produced) {
  state.input.assign(data, data + size);
  state.input.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  AVPacket* packet = state.packet.get();
  packet->data = state.input.data();
  packet->size = static_cast<int>(size);
  packet->pts = decodeTime;
  bool failed = packet->size == 0 || avcodec_send_packet(state.context.get(), packet) < 0;
  while (!failed) {
    const int r = avcodec_receive_frame(state.context.get(), state.frame.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      failed = true;
      break;
    }
    const AVFrame& frame = *state.frame;
    if (frame.nb_samples > 0 && frame.nb_samples < (1 << 20)) {
      for (auto& channel : into) channel.resize(static_cast<std::size_t>(produced + frame.nb_samples), 0.0f);
      CopyDecoded(frame, format_.channelLabels, into, static_cast<std::size_t>(produced));
      produced += frame.nb_samples;
    }
    av_frame_unref(state.frame.get());
  }
  packet->data = nullptr;
  packet->size = 0;
  return !failed;
}

Result TrackDecoder::DecodePacket(std::uint32_t number, bool keep) {
  SampleEntry entry;
  if (!PacketEntry(number, entry)) return err::kInvalidMedia;
  if (!Decodable(entry)) {
    bytes_.clear();  // decodes to nothing: silence of the packet's length
  } else if (const Result r = media_.ReadSample(entry, bytes_, &readAhead_); r != err::kNone) {
    return r;
  }
  const std::vector<std::uint8_t>* data = &bytes_;
  std::vector<std::uint8_t> blocks;
  if (format_.codecId == AV_CODEC_ID_DVAUDIO && bytes_.size() >= 120000) {
    if (GatherDVAudioBlocks(bytes_, blocks)) data = &blocks;
  }
  ++packetsDecoded_;

  std::int64_t produced = 0;
  for (auto& channel : chunk_) channel.clear();
  bool failed = false;
  if (!format_.channelBlocks) {
    failed = !DecodeBytes(*codecs_.front(), data->data(), data->size(), entry.decodeTime, chunk_, produced);
  } else {
    // Channel c's block is the c-th equal part of the packet; every channel
    // must give the same length, or the packet counts as not decoding.
    const std::size_t block = data->size() / format_.channels;
    for (std::uint32_t c = 0; c < format_.channels && !failed; ++c) {
      std::int64_t got = 0;
      channelChunk_.front().clear();
      failed = block == 0 || !DecodeBytes(*codecs_[c], data->data() + c * block, block, entry.decodeTime,
                                          channelChunk_, got) ||
               (c > 0 && got != produced);
      produced = got;
      chunk_[c].swap(channelChunk_.front());
    }
  }

  if (variablePackets_) {
    if (failed || produced == 0) {
      // Without a decodable frame its nominal length keeps the rest in place.
      produced = std::llround(static_cast<double>(entry.duration) * format_.sampleRate / media_.timeScale);
      produced = std::clamp<std::int64_t>(produced, 0, 1 << 20);
      for (auto& channel : chunk_) channel.assign(static_cast<std::size_t>(produced), 0.0f);
    }
    if (number == packetStarts_.size()) packetStarts_.push_back(packetStarts_.back() + produced);
  } else if (failed || produced == 0) {
    // A packet that does not decode is heard as silence of its length, so
    // everything after it keeps its place.
    produced = std::max<std::int64_t>(0, PacketStart(number + 1) - PacketStart(number));
    produced = std::min<std::int64_t>(produced, 1 << 20);
    for (auto& channel : chunk_) channel.assign(static_cast<std::size_t>(produced), 0.0f);
  }
  if (keep) {
    chunkPacket_ = number;
    chunkStart_ = PacketStart(number);
    chunkFrames_ = produced;
  } else {
    chunkPacket_ = 0;
    chunkFrames_ = 0;
  }
  return err::kNone;
}

Result TrackDecoder::ReadPackets(std::int64_t start, std::int64_t count, float* const* out) {
  const std::uint32_t packets = PacketCount();
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t at = start + done;
    if (chunkPacket_ == 0 || at < chunkStart_ || at >= chunkStart_ + chunkFrames_) {
      std::uint32_t next = 0;
      const std::int64_t chunkEnd = chunkStart_ + chunkFrames_;
      if (chunkPacket_ != 0 && at >= chunkEnd && chunkPacket_ < packets &&
          (variablePackets_ ? at == chunkEnd : at < PacketStart(chunkPacket_ + 2))) {
        next = chunkPacket_ + 1;  // the next packet: the decoder goes on
      }
      if (next == 0) {
        const std::uint32_t target = PacketAtFrame(at);
        if (target == 0) break;
        if (!variablePackets_ && at >= PacketStart(packets + 1)) break;  // past the media
        if (chunkPacket_ != 0 && target > chunkPacket_ && target - chunkPacket_ <= kDecodeForward) {
          // A short jump ahead: decode on through the packets in between
          // rather than restart, so the decoder's state stays exactly what a
          // read from the start would have.
          for (std::uint32_t n = chunkPacket_ + 1; n < target; ++n)
            if (const Result r = DecodePacket(n, false); r != err::kNone) return r;
          next = target;
        } else if (variablePackets_ && chunkPacket_ == target) {
          next = 0;  // counting the packets just decoded it; DV audio keeps no state
        } else {
          ++seeks_;
          // A fresh decoder rather than a flushed one: some decoders keep
          // state a flush leaves (the noise generator of AAC, the dither of
          // AC-3), and a fresh one makes a read after a jump to the start
          // exactly a read from the start.
          if (const Result r = OpenCodec(); r != err::kNone) return r;
          std::uint32_t first = 1;
          if (format_.preroll != kPrerollFromStart && target > static_cast<std::uint32_t>(format_.preroll))
            first = target - static_cast<std::uint32_t>(format_.preroll);
          for (std::uint32_t n = first; n < target; ++n)
            if (const Result r = DecodePacket(n, false); r != err::kNone) return r;
          next = target;
        }
      }
      if (next != 0) {
        if (const Result r = DecodePacket(next, true); r != err::kNone) return r;
      } else {
        next = chunkPacket_;
      }
      if (at >= chunkStart_ + chunkFrames_) {
        // A packet shorter than its place in time: silence up to the next one.
        const std::int64_t gapEnd = std::min(start + count, PacketStart(next + 1));
        if (gapEnd <= at) break;
        done = gapEnd - start;
        continue;
      }
      if (at < chunkStart_) {
        done = std::min(count, chunkStart_ - start);
        continue;
      }
    }
    const std::int64_t from = at - chunkStart_;
    const std::int64_t n = std::min(count - done, chunkFrames_ - from);
    for (std::uint32_t c = 0; c < format_.channels; ++c)
      std::memcpy(out[c] + done, chunk_[c].data() + from, static_cast<std::size_t>(n) * sizeof(float));
    done += n;
  }
  return err::kNone;
}

std::uint64_t TrackDecoder::SampleByteOffset(const SampleEntry& entry, std::uint32_t expectedSize) const {
  if (entry.size == expectedSize) return entry.offset;
  // Old files give uncompressed samples a stored size of 1 whatever their
  // real size: the place of a sample is then its index in its chunk times
  // the real size, from the chunk's first sample.
  std::uint32_t lo = 1;
  std::uint32_t hi = entry.number;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    SampleEntry probe;
    media_.samples.SampleAt(mid, probe);
    if (probe.chunk < entry.chunk) lo = mid + 1;
    else hi = mid;
  }
  SampleEntry first;
  media_.samples.SampleAt(lo, first);
  return first.offset + static_cast<std::uint64_t>(entry.number - lo) * expectedSize;
}

Result TrackDecoder::ReadConstantFrames(std::int64_t start, std::int64_t count, float* const* out) {
  const SampleTable& table = media_.samples;
  const std::uint32_t samples = table.SampleCount();
  const std::int64_t end = PacketStart(samples + 1);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t at = start + done;
    if (at >= end) break;
    const std::uint32_t number = PacketAtFrame(at);
    if (number == 0) break;
    SampleEntry entry;
    if (!table.SampleAt(number, entry)) break;
    const std::int64_t sampleStart = PacketStart(number);
    const std::int64_t sampleFrames = PacketStart(number + 1) - sampleStart;
    if (sampleFrames <= 0) break;
    const auto expected = static_cast<std::uint32_t>(sampleFrames * format_.bytesPerFrame);
    const std::uint64_t offset = SampleByteOffset(entry, expected);
    std::int64_t run = sampleStart + sampleFrames - at;
    // Samples of one chunk lie back to back: read on through the chunk.
    std::uint32_t last = number;
    if (run < count - done && number < samples) {
      std::uint32_t lo = number;
      std::uint32_t hi = std::min<std::uint32_t>(samples, number + static_cast<std::uint32_t>(kMaxRun));
      while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo + 1) / 2;
        SampleEntry probe;
        table.SampleAt(mid, probe);
        if (probe.chunk == entry.chunk) lo = mid;
        else hi = mid - 1;
      }
      last = lo;
      run = PacketStart(last + 1) - at;
    }
    run = std::min({run, count - done, kMaxRun});
    if (!Decodable(entry)) {
      done += std::min(run, sampleStart + sampleFrames - at);  // silence, already in place
      continue;
    }
    const std::uint64_t byteOffset =
        offset + static_cast<std::uint64_t>(at - sampleStart) * format_.bytesPerFrame;
    bytes_.resize(static_cast<std::size_t>(run) * format_.bytesPerFrame);
    const DataReference* reference = media_.DataReferenceFor(entry.descriptionIndex);
    if (reference == nullptr || !reference->file) {
      return reference == nullptr ? err::kBadDataRefIndex : reference->resolveResult;
    }
    if (const Result r = reference->file->Read(byteOffset, bytes_); r != err::kNone) return r;

    if (format_.coding != SampleCoding::kNone) {
      Deinterleave(bytes_.data(), run, format_, out, done);
    } else {
      // mu-law and A-law: the bytes are a packet of whole frames.
      CodecState& state = *codecs_.front();
      state.input.assign(bytes_.begin(), bytes_.end());
      state.input.resize(bytes_.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
      state.packet->data = state.input.data();
      state.packet->size = static_cast<int>(bytes_.size());
      std::int64_t produced = 0;
      if (avcodec_send_packet(state.context.get(), state.packet.get()) >= 0) {
        while (avcodec_receive_frame(state.context.get(), state.frame.get()) >= 0) {
          const AVFrame& frame = *state.frame;
          const std::int64_t n = std::min<std::int64_t>(frame.nb_samples, run - produced);
          if (n > 0) {
            for (auto& channel : chunk_) channel.assign(static_cast<std::size_t>(frame.nb_samples), 0.0f);
            CopyDecoded(frame, format_.channelLabels, chunk_, 0);
            for (std::uint32_t c = 0; c < format_.channels; ++c)
              std::memcpy(out[c] + done + produced, chunk_[c].data(), static_cast<std::size_t>(n) * sizeof(float));
            produced += n;
          }
          av_frame_unref(state.frame.get());
        }
      }
      state.packet->data = nullptr;
      state.packet->size = 0;
      ++packetsDecoded_;
    }
    done += run;
  }
  return err::kNone;
}

Result TrackDecoder::Read(std::int64_t start, std::int64_t count, float* const* out) {
  for (std::uint32_t c = 0; c < format_.channels; ++c) std::fill(out[c], out[c] + count, 0.0f);
  if (count <= 0) return err::kNone;
  if (start < 0) {
    const std::int64_t skip = std::min(count, -start);
    std::vector<float*> shifted(format_.channels);
    for (std::uint32_t c = 0; c < format_.channels; ++c) shifted[c] = out[c] + skip;
    if (skip == count) return err::kNone;
    return Read(0, count - skip, shifted.data());
  }
  if (media_.samples.SampleCount() == 0) return err::kNone;
  return format_.constantFrames ? ReadConstantFrames(start, count, out) : ReadPackets(start, count, out);
}

}  // namespace media::audio
