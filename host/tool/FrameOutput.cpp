/*
 * Turns a host frame into bytes to hash, store or look at. RowsOf is the base: it gives a frame's
 * rows top first without copying them, and the hashing, writing and drawing code works from those
 * rows. FramePicture chooses the way to an RGB picture by the pixel format: BGRA is reordered,
 * packed 4:2:2 is converted in place, and v210 and DV are decoded by libavcodec first. EncodePng
 * makes PNG bytes of the picture and WriteOutput sends bytes to a file or standard output;
 * WritePng runs the three in that order. Those steps report failure as a null picture or false,
 * with the reason in `message`.
 */
#include "host/tool/FrameOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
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

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace reelwick::tool {

namespace {

// libavcodec's free functions take the address of a pointer and set it to null. Here that is the
// parameter, a copy, which is enough because unique_ptr does not use its own pointer again after
// the deleter.
struct ContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
// For plain av_malloc memory, such as the MD5 state in Md5Hex.
struct MemoryFree {
  void operator()(void* memory) const { av_free(memory); }
};

// Host 16-bit components run from 0 to 32768; PNG's from 0 to 65535.
std::uint16_t ToFullRange(std::uint16_t v) {
  // Anything from 32768 up is full white. Below that, adding 16384 rounds to the nearest value, so
  // 16384 becomes 32768; the largest sum still fits 32 unsigned bits.
  if (v >= 32768) return 65535;
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(v) * 65535u + 16384u) / 32768u);
}

}  // namespace

// The two codes differ only in the case of the first letter, which tells 8 bits a component from
// 16.
bool IsBGRAFormat(std::uint32_t hostFormat) {
  return hostFormat == HostFourCC("bgra") || hostFormat == HostFourCC("Bgra");
}

namespace {

// The host formats of stored DV-family frames.
bool IsDVFormat(std::uint32_t hostFormat) {
  // FramePicture sends these to the DV decoder. A DV format not listed here would end in its
  // message that the frame cannot be drawn.
  for (const char* name : {"dvn2", "dvp2", "dvn5", "dvp5", "dvn1", "dvp1", "dvn7", "dvp7"}) {
    char text[5] = {name[0], name[1], name[2], name[3], 0};
    if (hostFormat == HostFourCC(text)) return true;
  }
  return false;
}

}  // namespace

// The rows point into the frame's own memory, so they are good only as long as the frame is.
// Whatever `rows` held before is dropped.
void RowsOf(const refhost::FrameBuffer& frame, PictureRows& rows) {
  rows.clear();
  const std::uint8_t* data = frame.Data();
  // A frame without a row size or height is one block of bytes and becomes a single row of its
  // full size, so callers must not assume one entry for each line.
  if (frame.RowBytes() == 0 || frame.Height() <= 0) {
    rows.emplace_back(data, static_cast<std::size_t>(frame.Size()));
    return;
  }
  const std::int64_t rowBytes = frame.RowBytes();
  // The part of a stored row that belongs to the picture. Formats not named below keep the whole
  // row, with any padding in it.
  std::int64_t pictureRow = rowBytes;
  if (frame.PixelFormat() == HostFourCC("bgra")) pictureRow = static_cast<std::int64_t>(frame.Width()) * 4;
  if (frame.PixelFormat() == HostFourCC("Bgra")) pictureRow = static_cast<std::int64_t>(frame.Width()) * 8;
  if (frame.PixelFormat() == HostFourCC("uyvy") || frame.PixelFormat() == HostFourCC("uyv7")) {
    // Two pixels share four bytes, so an odd width rounds up: 5 pixels take 3 pairs, 12 bytes.
    pictureRow = (static_cast<std::int64_t>(frame.Width()) + 1) / 2 * 4;
  }
  // Keeps a row from reaching into the next one, or past the end of the frame in the last, when
  // the width asks for more than is stored.
  if (pictureRow > rowBytes) pictureRow = rowBytes;
  rows.reserve(static_cast<std::size_t>(frame.Height()));
  for (std::int32_t y = 0; y < frame.Height(); ++y) {
    // In a bottom-up frame of 4 lines, the top line is stored row 3 and the bottom line is row 0.
    const std::int32_t stored = frame.BottomUp() ? frame.Height() - 1 - y : y;
    rows.emplace_back(data + static_cast<std::ptrdiff_t>(stored) * rowBytes, static_cast<std::size_t>(pictureRow));
  }
}

// A copy that stays good after the frame is gone, with the rows joined in the order RowsOf gives
// them.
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
    // The rows feed one running hash, so the digest equals that of PictureBytes in one piece, and
    // padding that RowsOf left out does not change it.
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
    // writev only reads from the pieces; the cast is there because iovec has no const form.
    if (!row.empty()) pending.push_back(iovec{const_cast<std::uint8_t*>(row.data()), row.size()});
  }
  // sysconf answers -1 when it can name no limit, and the outer bound turns that into one row a
  // call.
  const std::size_t batch = static_cast<std::size_t>(std::max<long>(1, std::min<long>(sysconf(_SC_IOV_MAX), 1024)));
  std::size_t next = 0;
  while (next < pending.size()) {
    const int count = static_cast<int>(std::min(batch, pending.size() - next));
    const ssize_t written = writev(fd, pending.data() + next, count);
    if (written < 0) {
      // The call was interrupted before it wrote anything, so the same pieces are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // Passes over the pieces written whole, then moves the start of the one cut short. With pieces
    // of 100 bytes and 250 written, two are passed and the third keeps its last 50.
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
  // Freed frame blocks below the threshold stay in the heap for the next frame, instead of being
  // mapped and unmapped each time. The trim threshold of 256 MiB keeps the heap's free end from
  // going back to the system between frames. Both settings hold for the whole process.
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  mallopt(M_TRIM_THRESHOLD, 8 * kKeptBytes);
#endif
}

void AVFrameFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }

namespace {

PicturePtr NewPicture(AVPixelFormat format, int width, int height) {
  PicturePtr picture(av_frame_alloc());
  if (!picture) return nullptr;
  picture->width = width;
  picture->height = height;
  picture->format = format;
  // The size and format must be set before this call, which works out the planes from them. The
  // rows may come out longer than the picture needs, so readers and writers step by linesize, not
  // by width.
  if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
  return picture;
}

// A BGRA frame's pixels as RGBA, top row first; 16-bit components from
// the host's 0-32768 to PNG's 0-65535, big-endian as PNG stores them.
PicturePtr DrawnPicture(const refhost::FrameBuffer& frame) {
  const bool deep = frame.PixelFormat() == HostFourCC("Bgra");
  PicturePtr picture = NewPicture(deep ? AV_PIX_FMT_RGBA64BE : AV_PIX_FMT_RGBA, frame.Width(), frame.Height());
  if (!picture) return nullptr;
  PictureRows rows;
  RowsOf(frame, rows);
  // The second test matters when RowsOf gave the frame as one block: there are then fewer rows
  // than lines.
  for (std::int32_t y = 0; y < frame.Height() && static_cast<std::size_t>(y) < rows.size(); ++y) {
    const std::uint8_t* in = rows[static_cast<std::size_t>(y)].data();
    std::uint8_t* out = picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
    for (std::int32_t x = 0; x < frame.Width(); ++x) {
      if (deep) {
        std::uint16_t bgra[4];
        // Copied out because the row's address need not be aligned for 16-bit values.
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
        // Alpha goes through as it is; the colours are neither multiplied nor divided by it.
        out[x * 4 + 3] = p[3];
      }
    }
  }
  return picture;
}

struct SwsFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// A Y'CbCr picture in video range as full-range RGB, with the matrix the
// engine chooses when a picture says nothing: BT.601 up to 576 lines,
// BT.709 above.
PicturePtr ToRgb(const AVFrame& source) {
  const auto format = static_cast<AVPixelFormat>(source.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  // More than 8 bits a component, as in v210, goes to 16-bit RGB so that the extra bits are not
  // lost.
  const bool deep = descriptor != nullptr && descriptor->comp[0].depth > 8;
  const AVPixelFormat target = deep ? AV_PIX_FMT_RGB48BE : AV_PIX_FMT_RGB24;
  PicturePtr picture = NewPicture(target, source.width, source.height);
  if (!picture) return nullptr;
  std::unique_ptr<SwsContext, SwsFree> scale(sws_getContext(source.width, source.height, format, source.width,
                                                            source.height, target,
                                                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                                            nullptr, nullptr, nullptr));
  if (!scale) return nullptr;
  const int matrix = source.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  // Only a picture marked as full range is taken so; one that says nothing counts as video range.
  const bool fullRange = source.color_range == AVCOL_RANGE_JPEG;
  // After the source matrix and range come the target's matrix and full range, then brightness 0
  // and contrast and saturation at 1 << 16, which is 1.0 in this call's fixed point.
  sws_setColorspaceDetails(scale.get(), sws_getCoefficients(matrix), fullRange ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  sws_scale(scale.get(), source.data, source.linesize, 0, source.height, picture->data, picture->linesize);
  return picture;
}

// The stored sample of a DV-family or 'v210' frame, decoded.
PicturePtr Decoded(AVCodecID id, const refhost::FrameBuffer& frame, std::string& message) {
  const AVCodec* codec = avcodec_find_decoder(id);
  std::unique_ptr<AVCodecContext, ContextFree> context(codec ? avcodec_alloc_context3(codec) : nullptr);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  PicturePtr decoded(av_frame_alloc());
  if (!context || !packet || !decoded) {
    message = std::string("no ") + avcodec_get_name(id) + " decoder to draw the stored frame with";
    return nullptr;
  }
  // v210 data carries no picture size of its own, so the decoder has to be told before it is
  // opened.
  context->width = frame.Width();
  context->height = frame.Height();
  context->thread_count = 1;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) {
    message = std::string("the ") + avcodec_get_name(id) + " decoder did not open";
    return nullptr;
  }
  const std::vector<std::uint8_t> bytes = PictureBytes(frame);
  // The packet is allocated by libavcodec because decoders may read a little past the data, and
  // this call adds the padding they need.
  if (av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) {
    message = "out of memory";
    return nullptr;
  }
  std::memcpy(packet->data, bytes.data(), bytes.size());
  // The null packet says that nothing more will come, so the decoder gives out the picture even if
  // it would have held it back for a next one.
  if (avcodec_send_packet(context.get(), packet.get()) < 0 || avcodec_send_packet(context.get(), nullptr) < 0 ||
      avcodec_receive_frame(context.get(), decoded.get()) < 0) {
    message = std::string("the stored frame does not decode as ") + avcodec_get_name(id);
    return nullptr;
  }
  return decoded;
}

// A '2vuy' frame's rows, read in place as libavcodec's UYVY.
PicturePtr Packed422(const refhost::FrameBuffer& frame) {
  PictureRows rows;
  RowsOf(frame, rows);
  // Makes sure there is a row for each line, as the first two are read below to find the start and
  // the step.
  if (rows.size() != static_cast<std::size_t>(frame.Height()) || frame.Height() < 1) return nullptr;
  PicturePtr source(av_frame_alloc());
  if (!source) return nullptr;
  source->width = frame.Width();
  source->height = frame.Height();
  source->format = AV_PIX_FMT_UYVY422;
  source->data[0] = const_cast<std::uint8_t*>(rows.front().data());
  // The step is the distance between two rows in memory, so it is negative for a bottom-up frame:
  // rows of 1280 bytes give -1280, and libswscale then walks upwards.
  source->linesize[0] = frame.Height() > 1 ? static_cast<int>(rows[1].data() - rows[0].data()) : 0;
  PicturePtr rgb = ToRgb(*source);
  source->data[0] = nullptr;  // the rows are the frame's
  return rgb;
}

}  // namespace

PicturePtr FramePicture(const refhost::FrameBuffer& frame, std::string& message) {
  const std::uint32_t format = frame.PixelFormat();
  if (IsBGRAFormat(format)) {
    PicturePtr picture = DrawnPicture(frame);
    if (!picture) message = "out of memory";
    return picture;
  }
  PicturePtr picture;
  if (format == HostFourCC("uyvy") || format == HostFourCC("uyv7")) {
    picture = Packed422(frame);
  } else if (format == HostFourCC("v210") || format == HostFourCC("v211")) {
    if (PicturePtr decoded = Decoded(AV_CODEC_ID_V210, frame, message)) picture = ToRgb(*decoded);
  } else if (IsDVFormat(format)) {
    if (PicturePtr decoded = Decoded(AV_CODEC_ID_DVVIDEO, frame, message)) picture = ToRgb(*decoded);
  } else {
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i) name[static_cast<std::size_t>(i)] = static_cast<char>((format >> (8 * i)) & 0xFF);
    message = "the tool cannot draw a picture from a '" + name + "' frame";
    return nullptr;
  }
  // Decoded leaves a reason of its own, while ToRgb and Packed422 answer only null. The test keeps
  // the more exact message, so callers pass in an empty one.
  if (!picture && message.empty()) message = "the stored frame could not be drawn";
  return picture;
}

bool EncodePng(const AVFrame& picture, std::vector<std::uint8_t>& png, std::string& message) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  std::unique_ptr<AVCodecContext, ContextFree> context(codec ? avcodec_alloc_context3(codec) : nullptr);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!context || !packet) {
    message = "no PNG encoder";
    return false;
  }
  context->width = picture.width;
  context->height = picture.height;
  // The picture's format goes to the encoder unchanged. The four that this code draws into, RGB
  // and RGBA at 8 bits and at 16 big-endian, are formats the PNG encoder takes.
  context->pix_fmt = static_cast<AVPixelFormat>(picture.format);
  // A still has no time, but the encoder wants a time base before it opens.
  context->time_base = AVRational{1, 1};
  if (avcodec_open2(context.get(), codec, nullptr) < 0) {
    message = "the PNG encoder did not open";
    return false;
  }
  // The null frame ends the input, so the one packet is ready to be received at once.
  if (avcodec_send_frame(context.get(), &picture) < 0 || avcodec_send_frame(context.get(), nullptr) < 0 ||
      avcodec_receive_packet(context.get(), packet.get()) < 0) {
    message = "PNG encoding failed";
    return false;
  }
  png.assign(packet->data, packet->data + packet->size);
  return true;
}

bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::string& message) {
  if (path == "-") {
#ifdef _WIN32
    // In text mode Windows would write each newline byte as two bytes and spoil the picture.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The bytes go out through stdio, so text still waiting in cout has to leave first to keep its
    // place.
    std::cout.flush();
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // fwrite may only have filled the buffer; a full disk or a closed pipe can show first in the
    // flush.
    if (written != bytes.size() || std::fflush(stdout) != 0) {
      message = "writing to standard output failed";
      return false;
    }
    return true;
  }
  std::ofstream file(quillon::utility::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, since buffered bytes may fail only when they are flushed. A file that
  // did not open is caught by the same test.
  file.close();
  if (!file) {
    message = "cannot write " + path;
    return false;
  }
  return true;
}

bool WritePng(const refhost::FrameBuffer& frame, const std::string& path, std::string& message) {
  const PicturePtr picture = FramePicture(frame, message);
  if (!picture) return false;
  std::vector<std::uint8_t> png;
  // The file is opened only once the PNG is complete, so a frame that cannot be drawn or encoded
  // leaves an earlier file at `path` as it was.
  return EncodePng(*picture, png, message) && WriteOutput(path, png, message);
}

}  // namespace reelwick::tool
