#include "media/video/VideoDecoder.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media::video {

struct VideoDecoder::Codec {
  struct ContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  };
  struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
  };
  std::unique_ptr<AVCodecContext, ContextFree> context;
  std::unique_ptr<AVPacket, PacketFree> packet;
  // A packet libavcodec could not take yet (it had output waiting).
  bool packetPending = false;
  bool endPending = false;
  // The description's palette, sent with the first packet after opening
  // and after each flush, as a demuxer sends it with the first packet it
  // reads.
  std::vector<std::uint32_t> palette;
  bool paletteDue = false;
};

namespace {

constexpr int kMaxTurns = 1024;

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

std::size_t FrameBytes(const AVFrame& frame) {
  std::size_t bytes = 0;
  for (const AVBufferRef* buffer : frame.buf)
    if (buffer != nullptr) bytes += buffer->size;
  for (int i = 0; i < frame.nb_extended_buf; ++i) bytes += frame.extended_buf[i]->size;
  return bytes;
}

}  // namespace

VideoDecoder::VideoDecoder(std::unique_ptr<Codec> codec) : codec_(std::move(codec)) {}
VideoDecoder::~VideoDecoder() = default;

Result VideoDecoder::Open(const VideoCodecSetup& setup, int threads, std::unique_ptr<VideoDecoder>& out) {
  out.reset();
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(setup.codecId));
  if (codec == nullptr) return media::err::kNoCodec;
  auto state = std::make_unique<Codec>();
  state->context.reset(avcodec_alloc_context3(codec));
  state->packet.reset(av_packet_alloc());
  if (!state->context || !state->packet) return media::err::kMemFull;
  AVCodecContext* context = state->context.get();
  context->codec_tag = setup.codecTag;
  context->width = setup.width;
  context->height = setup.height;
  context->coded_width = setup.width;
  context->coded_height = setup.height;
  context->bits_per_coded_sample = setup.depth;
  context->field_order = static_cast<AVFieldOrder>(setup.fieldOrder);
  // Timestamps are media time units; only their identity matters here.
  context->pkt_timebase = AVRational{1, 1};
  context->thread_count = threads;
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (!setup.extradata.empty()) {
    context->extradata =
        static_cast<std::uint8_t*>(av_mallocz(setup.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (context->extradata == nullptr) return media::err::kMemFull;
    std::memcpy(context->extradata, setup.extradata.data(), setup.extradata.size());
    context->extradata_size = static_cast<int>(setup.extradata.size());
  }
  state->palette = setup.palette;
  state->paletteDue = !state->palette.empty();
  const int opened = avcodec_open2(context, codec, nullptr);
  if (opened == AVERROR(ENOMEM)) return media::err::kMemFull;
  if (opened < 0) return opened == AVERROR(EINVAL) ? err::kCodecBadData : media::err::kNoCodec;
  out.reset(new VideoDecoder(std::move(state)));
  return media::err::kNone;
}

VideoDecoder::Output VideoDecoder::Receive(DecodedPicture& out) {
  AVCodecContext* context = codec_->context.get();
  // Each turn either returns or moves the decoder on; the bound only guards
  // against a decoder that keeps answering errors without taking input.
  for (int turn = 0; turn < kMaxTurns; ++turn) {
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!frame) return Output::kEnded;
    const int r = avcodec_receive_frame(context, frame.get());
    if (r == 0) {
      out.pts = frame->pts;
      out.bytes = FrameBytes(*frame);
      out.damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
      out.picture = Picture(frame.release(), FrameFree{});
      return Output::kPicture;
    }
    if (r == AVERROR_EOF) return Output::kEnded;
    if (r != AVERROR(EAGAIN)) continue;  // a packet that failed: its picture is missing, the rest go on
    // The decoder wants input: a packet it refused earlier goes first.
    if (codec_->packetPending) {
      if (avcodec_send_packet(context, codec_->packet.get()) == AVERROR(EAGAIN)) continue;
      av_packet_unref(codec_->packet.get());
      codec_->packetPending = false;
      continue;
    }
    if (codec_->endPending) {
      codec_->endPending = false;
      avcodec_send_packet(context, nullptr);
      continue;
    }
    return Output::kNeedInput;
  }
  return Output::kEnded;
}

std::uint8_t* VideoDecoder::NewPacket(std::size_t size) {
  AVPacket* packet = codec_->packet.get();
  av_packet_unref(packet);
  codec_->packetPending = false;
  if (size > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return nullptr;
  if (av_new_packet(packet, static_cast<int>(size)) < 0) return nullptr;
  return packet->data;
}

void VideoDecoder::SendPacket(std::int64_t pts, std::int64_t dts, bool sync) {
  AVPacket* packet = codec_->packet.get();
  packet->pts = pts;
  packet->dts = dts;
  if (sync) packet->flags |= AV_PKT_FLAG_KEY;
  if (codec_->paletteDue) {
    // A packet that cannot carry it (no memory) leaves it due for the next.
    if (std::uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE)) {
      for (std::size_t i = 0; i < codec_->palette.size() && i < AVPALETTE_COUNT; ++i) {
        std::memcpy(side + 4 * i, &codec_->palette[i], 4);  // native-endian words, as libavcodec keeps them
      }
      codec_->paletteDue = false;
    }
  }
  const int r = avcodec_send_packet(codec_->context.get(), packet);
  if (r == AVERROR(EAGAIN)) {
    codec_->packetPending = true;
    return;
  }
  av_packet_unref(packet);
}

void VideoDecoder::SendEnd() {
  if (codec_->packetPending) {
    codec_->endPending = true;
    return;
  }
  avcodec_send_packet(codec_->context.get(), nullptr);
}

void VideoDecoder::Flush() {
  av_packet_unref(codec_->packet.get());
  codec_->packetPending = false;
  codec_->endPending = false;
  codec_->paletteDue = !codec_->palette.empty();
  avcodec_flush_buffers(codec_->context.get());
}

}  // namespace media::video
