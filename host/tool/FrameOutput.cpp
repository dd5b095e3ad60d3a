#include "host/tool/FrameOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/uio.h>
#include <unistd.h>

#include "host/FrameLayout.h"
#include "plugin/hostsdk/FourCC.h"
#include "platform/quillon/PathText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/md5.h>
}

namespace reelwick::tool {

namespace {

struct ContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct MemoryFree {
  void operator()(void* memory) const { av_free(memory); }
};

// Host 16-bit components run from 0 to 32768; PNG's from 0 to 65535.
std::uint16_t ToFullRange(std::uint16_t v) {
  if (v >= 32768) return 65535;
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(v) * 65535u + 16384u) / 32768u);
}

}  // namespace

bool IsBGRAFormat(std::uint32_t hostFormat) {
  return hostFormat == HostFourCC("bgra") || hostFormat == HostFourCC("Bgra");
}

void RowsOf(const refhost::FrameBuffer& frame, PictureRows& rows) {
  rows.clear();
  const std::uint8_t* data = frame.Data();
  if (frame.RowBytes() == 0 || frame.Height() <= 0) {
    rows.emplace_back(data, static_cast<std::size_t>(frame.Size()));
    return;
  }
  const std::int64_t rowBytes = frame.RowBytes();
  std::int64_t pictureRow = rowBytes;
  if (frame.PixelFormat() == HostFourCC("bgra")) pictureRow = static_cast<std::int64_t>(frame.Width()) * 4;
  if (frame.PixelFormat() == HostFourCC("Bgra")) pictureRow = static_cast<std::int64_t>(frame.Width()) * 8;
  if (frame.PixelFormat() == HostFourCC("uyvy") || frame.PixelFormat() == HostFourCC("uyv7")) {
    pictureRow = (static_cast<std::int64_t>(frame.Width()) + 1) / 2 * 4;
  }
  if (pictureRow > rowBytes) pictureRow = rowBytes;
  rows.reserve(static_cast<std::size_t>(frame.Height()));
  for (std::int32_t y = 0; y < frame.Height(); ++y) {
    const std::int32_t stored = frame.BottomUp() ? frame.Height() - 1 - y : y;
    rows.emplace_back(data + static_cast<std::ptrdiff_t>(stored) * rowBytes, static_cast<std::size_t>(pictureRow));
  }
}

std::vector<std::uint8_t> PictureBytes(const refhost::FrameBuffer& frame) {
  PictureRows rows;
  RowsOf(frame, rows);
  std::vector<std::uint8_t> out;
  for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

std::string Md5Hex(const PictureRows& rows) {
  std::unique_ptr<AVMD5, MemoryFree> md5(av_md5_alloc());
  std::uint8_t digest[16] = {};
  if (md5) {
    av_md5_init(md5.get());
    for (const auto& row : rows) av_md5_update(md5.get(), row.data(), row.size());
    av_md5_final(md5.get(), digest);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

bool WriteRows(int fd, const PictureRows& rows) {
  // As many rows a call as the system takes; what a call leaves unwritten
  // goes in the next one.
  std::vector<iovec> pending;
  pending.reserve(rows.size());
  for (const auto& row : rows) {
    if (!row.empty()) pending.push_back(iovec{const_cast<std::uint8_t*>(row.data()), row.size()});
  }
  const std::size_t batch = static_cast<std::size_t>(std::max<long>(1, std::min<long>(sysconf(_SC_IOV_MAX), 1024)));
  std::size_t next = 0;
  while (next < pending.size()) {
    const int count = static_cast<int>(std::min(batch, pending.size() - next));
    const ssize_t written = writev(fd, pending.data() + next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (next < pending.size() && left >= pending[next].iov_len) left -= pending[next++].iov_len;
    if (left > 0) {
      pending[next].iov_base = static_cast<std::uint8_t*>(pending[next].iov_base) + left;
      pending[next].iov_len -= left;
    }
  }
  return true;
}

void KeepFrameMemory() {
#if defined(__GLIBC__)
  // 32 MiB is the largest threshold glibc takes for blocks it maps alone;
  // a 1920x1080 frame of 16-bit BGRA fits well under it.
  constexpr int kKeptBytes = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  mallopt(M_TRIM_THRESHOLD, 8 * kKeptBytes);
#endif
}

bool WritePng(const refhost::FrameBuffer& frame, const std::string& path, std::string& message) {
  const bool deep = frame.PixelFormat() == HostFourCC("Bgra");
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  std::unique_ptr<AVCodecContext, ContextFree> context(codec ? avcodec_alloc_context3(codec) : nullptr);
  std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!context || !picture || !packet) {
    message = "no PNG encoder";
    return false;
  }
  context->width = frame.Width();
  context->height = frame.Height();
  context->pix_fmt = deep ? AV_PIX_FMT_RGBA64BE : AV_PIX_FMT_RGBA;
  context->time_base = AVRational{1, 1};
  if (avcodec_open2(context.get(), codec, nullptr) < 0) {
    message = "the PNG encoder did not open";
    return false;
  }
  picture->width = frame.Width();
  picture->height = frame.Height();
  picture->format = context->pix_fmt;
  if (av_frame_get_buffer(picture.get(), 0) < 0) {
    message = "out of memory";
    return false;
  }
  const std::vector<std::uint8_t> bytes = PictureBytes(frame);
  const std::size_t row = static_cast<std::size_t>(frame.Width()) * (deep ? 8 : 4);
  for (std::int32_t y = 0; y < frame.Height(); ++y) {
    const std::uint8_t* in = bytes.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* out = picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
    for (std::int32_t x = 0; x < frame.Width(); ++x) {
      if (deep) {
        std::uint16_t bgra[4];
        std::memcpy(bgra, in + static_cast<std::size_t>(x) * 8, sizeof bgra);
        const std::uint16_t rgba[4] = {ToFullRange(bgra[2]), ToFullRange(bgra[1]), ToFullRange(bgra[0]),
                                       ToFullRange(bgra[3])};
        for (int c = 0; c < 4; ++c) {
          out[x * 8 + c * 2] = static_cast<std::uint8_t>(rgba[c] >> 8);
          out[x * 8 + c * 2 + 1] = static_cast<std::uint8_t>(rgba[c] & 0xFF);
        }
      } else {
        const std::uint8_t* p = in + static_cast<std::size_t>(x) * 4;
        out[x * 4 + 0] = p[2];
        out[x * 4 + 1] = p[1];
        out[x * 4 + 2] = p[0];
        out[x * 4 + 3] = p[3];
      }
    }
  }
  if (avcodec_send_frame(context.get(), picture.get()) < 0 || avcodec_send_frame(context.get(), nullptr) < 0 ||
      avcodec_receive_packet(context.get(), packet.get()) < 0) {
    message = "PNG encoding failed";
    return false;
  }
  std::ofstream file(quillon::utility::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(packet->data), packet->size);
  file.close();
  if (!file) {
    message = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace reelwick::tool
