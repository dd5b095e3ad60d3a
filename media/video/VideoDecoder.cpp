#include "media/video/VideoDecoder.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media::video {

namespace {
// Messages of damage libavcodec logged while decoding for one decoder, from
// any of its threads (see LogCallback).
struct DamageCount {
  std::atomic<std::uint64_t> reports{0};
};
}  // namespace

struct VideoDecoder::Codec {
  DamageCount damage;
  int threads = 1;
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

// libavcodec tells of the pictures it concealed only in its log, on
// whichever thread decoded the packet. The log callback is the process's, so it is set once; it counts
// such messages for the decoders of ours it comes from, found through the
// context's opaque pointer (which frame threads copy into their contexts)
// in a registry of the live ones, since other code may set that pointer
// to something else. Everything else goes on to the default callback, with
// the level the engine set.
std::mutex gRegistryLock;
std::unordered_set<const void*>& Registry() {
  static auto* live = new std::unordered_set<const void*>();
  return *live;
}

// The error resilience code that H.264, MPEG-4 Visual, MPEG-2 and their kin
// share says so each time it conceals the damage of a picture, and that is
// when it flags the picture. Other errors are not counted: a decoder started
// at a sync sample that is no full refresh reports references it lacks, and
// those pictures are judged apart (they come out flagged corrupt, in order).
bool TellsOfDamage(int level, const char* format) {
  return level <= AV_LOG_INFO && format != nullptr && std::strncmp(format, "concealing", 10) == 0;
}

void LogCallback(void* object, int level, const char* format, va_list arguments) {
  if (object != nullptr && TellsOfDamage(level, format)) {
    const AVClass* kind = *static_cast<const AVClass* const*>(object);
    if (kind == avcodec_get_class()) {
      const void* opaque = static_cast<const AVCodecContext*>(object)->opaque;
      std::lock_guard<std::mutex> hold(gRegistryLock);
      if (opaque != nullptr && Registry().count(opaque) != 0) {
        static_cast<DamageCount*>(const_cast<void*>(opaque))->reports.fetch_add(1, std::memory_order_relaxed);
      }
    }
  }
  av_log_default_callback(object, level, format, arguments);
}

void ListenToTheLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(&LogCallback); });
}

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

VideoDecoder::~VideoDecoder() {
  // The context's threads are joined before it is gone; only then may its
  // count go.
  codec_->context.reset();
  std::lock_guard<std::mutex> hold(gRegistryLock);
  Registry().erase(&codec_->damage);
}

std::uint64_t VideoDecoder::DamageReports() const { return codec_->damage.reports.load(std::memory_order_relaxed); }

int VideoDecoder::Threads() const { return codec_->threads; }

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
  state->threads = threads;
  // Counted from the first packet on, whichever thread decodes it.
  ListenToTheLog();
  context->opaque = &state->damage;
  {
    std::lock_guard<std::mutex> hold(gRegistryLock);
    Registry().insert(&state->damage);
  }
  // Off the registry again on every way out before the decoder owns it.
  struct Unregister {
    const void* damage;
    bool keep = false;
    ~Unregister() {
      if (keep) return;
      std::lock_guard<std::mutex> hold(gRegistryLock);
      Registry().erase(damage);
    }
  } unregister{&state->damage};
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
  unregister.keep = true;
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
