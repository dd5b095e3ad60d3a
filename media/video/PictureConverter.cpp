#include "media/video/PictureConverter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "media/graphics/GWorld.h"
#include "media/video/RowBands.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media::video {

namespace {

struct ContextFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct BufferFree {
  void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
};
struct MemoryFree {
  void operator()(std::uint8_t* memory) const { av_free(memory); }
};

// The world's memory and the scratch rows belong to the converter; libswscale
// only borrows them.
void KeepMemory(void*, std::uint8_t*) {}

// What libswscale writes for each world format. 'b64a' worlds are made from
// packed 16-bit RGB (RGBA where the picture has alpha) with big-endian
// components, moved into ARGB order as they are copied into the world: the
// colour conversion happens once and at 16 bits, so 10- and 12-bit pictures
// never pass through 8 bits. libswscale makes 16-bit RGB several times
// faster than RGBA, and both treat chroma as its 32-bit ARGB and the ffmpeg
// command's 16-bit output do.
AVPixelFormat ConversionFormat(std::uint32_t worldFormat, bool sourceAlpha) {
  switch (worldFormat) {
    case k32ARGBPixelFormat:
      return AV_PIX_FMT_ARGB;
    case k24RGBPixelFormat:
      return AV_PIX_FMT_RGB24;
    case k64ARGBWorldFormat:
      return sourceAlpha ? AV_PIX_FMT_RGBA64BE : AV_PIX_FMT_RGB48BE;
    default:
      return AV_PIX_FMT_NONE;
  }
}

bool HasAlpha(int format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

bool RgbOutput(int format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return descriptor != nullptr && (descriptor->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
}

// Bands of rows converted on their own threads pay from about 60,000 pixels
// on, as the frames benchmark against ffmpeg showed: a 720x480 picture goes
// in five, a 1920x1080 one in eight, never more than the machine's cores;
// smaller pictures stay on the caller's thread.
int ConversionThreads(std::int64_t pixels) {
  const int available = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int wanted = static_cast<int>(std::clamp<std::int64_t>(pixels / 60000, 1, 8));
  return std::min(wanted, available);
}

struct ContextKey {
  int sourceWidth = 0;
  int sourceHeight = 0;
  int sourceFormat = AV_PIX_FMT_NONE;
  int width = 0;
  int height = 0;
  int format = AV_PIX_FMT_NONE;
  YCbCrCoding coding;
  bool operator==(const ContextKey&) const = default;
};

std::uint16_t GetBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
void PutBE16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace

Orientation OrientationOf(const Matrix& matrix) {
  const auto& m = matrix.m;
  Orientation out;
  if (ClassifyMatrix(matrix) == kPerspectiveMatrixType) return out;
  const bool keepsAxes = m[0][1] == 0 && m[1][0] == 0 && m[0][0] != 0 && m[1][1] != 0;
  const bool swapsAxes = m[0][0] == 0 && m[1][1] == 0 && m[0][1] != 0 && m[1][0] != 0;
  if (keepsAxes) {
    out.flipSourceX = m[0][0] < 0;
    out.flipSourceY = m[1][1] < 0;
  } else if (swapsAxes) {
    // x' = c y, y' = b x: the picture's x runs down the rectangle and its y
    // across.
    out.swapAxes = true;
    out.flipSourceX = m[0][1] < 0;
    out.flipSourceY = m[1][0] < 0;
  }
  return out;
}

GammaPlan PlanGamma(bool rgbOutput, std::int32_t sourceGamma, std::int32_t requested) {
  if (sourceGamma <= 0) sourceGamma = kStandardVideoGamma;
  const std::int32_t target = requested == 0 ? kStandardVideoGamma : requested;
  // The source's own gamma is asked for with -1; other negative levels
  // mean nothing and are taken the same way.
  if (rgbOutput || target < 0 || target == sourceGamma) return GammaPlan{sourceGamma, 1.0};
  return GammaPlan{target, static_cast<double>(sourceGamma) / static_cast<double>(target)};
}

Rect VisiblePart(const Rect& rect, const GWorld& world) {
  Rect out;
  out.left = std::max<std::int16_t>(rect.left, 0);
  out.top = std::max<std::int16_t>(rect.top, 0);
  out.right = static_cast<std::int16_t>(std::min<std::int32_t>(rect.right, world.Width()));
  out.bottom = static_cast<std::int16_t>(std::min<std::int32_t>(rect.bottom, world.Height()));
  if (out.right <= out.left || out.bottom <= out.top) return Rect{};
  return out;
}

void FillOpaqueBlack(GWorld& world) {
  const std::int32_t bytesPerPixel = GWorld::BytesPerPixel(world.PixelFormat());
  std::uint8_t pixel[8] = {};
  if (world.PixelFormat() == k32ARGBPixelFormat) pixel[0] = 0xFF;
  if (world.PixelFormat() == k64ARGBWorldFormat) pixel[0] = pixel[1] = 0xFF;
  std::uint8_t* row = world.Pixels();
  const std::size_t rowLength = static_cast<std::size_t>(world.Width()) * bytesPerPixel;
  // One row is built pixel by pixel, the others are copies of it.
  for (std::size_t at = 0; at < rowLength; at += bytesPerPixel) std::memcpy(row + at, pixel, bytesPerPixel);
  for (std::int32_t y = 1; y < world.Height(); ++y) {
    std::memcpy(row + static_cast<std::size_t>(y) * world.RowBytes(), row, rowLength);
  }
}

struct PictureConverter::State {
  // One single-threaded libswscale context per band of rows: each band's
  // thread converts its rows and finishes them (the gamma table) while they
  // are still in its cache, where libswscale's own slice threads would
  // leave the finishing to one thread reading every row back.
  std::vector<std::unique_ptr<SwsContext, ContextFree>> contexts;
  ContextKey key;
  std::unique_ptr<AVFrame, FrameFree> target;
  // The memory libswscale writes into (the world's pixels or the scratch),
  // wrapped once for as long as it stays the same.
  std::unique_ptr<AVBufferRef, BufferFree> wrapped;
  const std::uint8_t* wrappedData = nullptr;
  std::size_t wrappedSize = 0;
  // Scratch: packed converted pixels, each row on a 64-byte boundary as
  // libswscale's vector code likes it.
  std::unique_ptr<std::uint8_t, MemoryFree> scratch;
  std::size_t scratchSize = 0;
  std::size_t scratchLine = 0;
  int scratchPixelBytes = 0;
  double tableExponent = 1.0;
  std::vector<std::uint8_t> table8;
  std::vector<std::uint16_t> table16;

  // The prepared draw.
  bool prepared = false;
  bool visible = false;
  bool direct = false;  // converted straight into the world
  Placement placement;
  Rect visiblePart;
  GammaPlan gamma;
  std::uint32_t worldFormat = 0;
  int bytesPerPixel = 0;

  // The threads the bands run on; made on the first draw, remade only when
  // the picture's size asks for another count.
  std::unique_ptr<RowBands> bands;
  int bandCount = 1;
  int bandsAsked = 0;
  std::int32_t sliceAlign = 1;
  Result MakeBands();

  Result MakeContext(const ContextKey& wanted);
  Result MakeTable(double exponent);
  Result MakeScratch(std::size_t line, std::size_t rows);
  Result Wrap(std::uint8_t* data, std::size_t size);
  void FinishPacked(const std::uint8_t* from, std::ptrdiff_t step, std::uint8_t* to, std::int32_t count) const;
  void FinishDeep(const std::uint8_t* from, std::ptrdiff_t step, std::uint8_t* to, std::int32_t count) const;
};

Result PictureConverter::State::MakeContext(const ContextKey& wanted) {
  if (!contexts.empty() && key == wanted) return err::kNone;
  contexts.clear();
  const int count = ConversionThreads(std::int64_t{wanted.width} * wanted.height);
  std::vector<std::unique_ptr<SwsContext, ContextFree>> made;
  for (int band = 0; band < count; ++band) {
    std::unique_ptr<SwsContext, ContextFree> context(sws_alloc_context());
    if (!context) return err::kMemFull;
    SwsContext* c = context.get();
    av_opt_set_int(c, "srcw", wanted.sourceWidth, 0);
    av_opt_set_int(c, "srch", wanted.sourceHeight, 0);
    av_opt_set_int(c, "src_format", wanted.sourceFormat, 0);
    av_opt_set_int(c, "dstw", wanted.width, 0);
    av_opt_set_int(c, "dsth", wanted.height, 0);
    av_opt_set_int(c, "dst_format", wanted.format, 0);
    // Bicubic, as the ffmpeg command scales by default: a picture drawn at
    // its own size or scaled to a box matches what that command makes of it.
    av_opt_set_int(c, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(c, "threads", 1, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0) return err::kMemFull;
    if (!RgbOutput(wanted.sourceFormat)) {
      const int* coefficients = sws_getCoefficients(wanted.coding.matrix);
      sws_setColorspaceDetails(c, coefficients, wanted.coding.fullRange ? 1 : 0,
                               sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    made.push_back(std::move(context));
  }
  // Bands start on the rows libswscale can start an output slice on; a
  // picture whose height is not a whole number of them is one band.
  const auto align = static_cast<std::int32_t>(std::max(1u, sws_receive_slice_alignment(made.front().get())));
  sliceAlign = align;
  if (wanted.height % align != 0) made.resize(1);
  contexts = std::move(made);
  bandCount = static_cast<int>(contexts.size());
  key = wanted;
  return err::kNone;
}

Result PictureConverter::State::MakeBands() {
  if (bands && bandsAsked == bandCount) return err::kNone;
  bands.reset();
  bands.reset(new (std::nothrow) RowBands(bandCount));
  if (!bands) return err::kMemFull;
  bandsAsked = bandCount;
  return err::kNone;
}

Result PictureConverter::State::MakeTable(double exponent) {
  if (exponent == 1.0) return err::kNone;
  const bool deep = worldFormat == k64ARGBWorldFormat;
  if (exponent == tableExponent && (deep ? !table16.empty() : !table8.empty())) return err::kNone;
  try {
    if (deep) {
      table16.resize(65536);
      for (std::size_t v = 0; v < table16.size(); ++v) {
        table16[v] = static_cast<std::uint16_t>(std::floor(std::pow(v / 65535.0, exponent) * 65535.0 + 0.5));
      }
      table8.clear();
    } else {
      table8.resize(256);
      for (std::size_t v = 0; v < table8.size(); ++v) {
        table8[v] = static_cast<std::uint8_t>(std::floor(std::pow(v / 255.0, exponent) * 255.0 + 0.5));
      }
      table16.clear();
    }
  } catch (const std::bad_alloc&) {
    table8.clear();
    table16.clear();
    return err::kMemFull;
  }
  tableExponent = exponent;
  return err::kNone;
}

Result PictureConverter::State::MakeScratch(std::size_t line, std::size_t rows) {
  line = (line + 63) / 64 * 64;
  const std::size_t total = line * rows;
  if (total > static_cast<std::size_t>(GWorld::kMaxPixelBytes)) return err::kMemFull;
  if (total > scratchSize) {
    wrapped.reset();  // it may point into the scratch about to go
    scratch.reset();
    scratchSize = 0;
    // The converters write into the scratch as into a world: the same slack.
    scratch.reset(static_cast<std::uint8_t*>(av_malloc(total + GWorld::kTailPadding)));
    if (!scratch) return err::kMemFull;
    scratchSize = total;
  }
  scratchLine = line;
  return err::kNone;
}

Result PictureConverter::State::Wrap(std::uint8_t* data, std::size_t size) {
  if (!target) {
    target.reset(av_frame_alloc());
    if (!target) return err::kMemFull;
  }
  if (wrapped && wrappedData == data && wrappedSize == size) return err::kNone;
  wrapped.reset(av_buffer_create(data, size, KeepMemory, nullptr, 0));
  wrappedData = wrapped ? data : nullptr;
  wrappedSize = wrapped ? size : 0;
  return wrapped ? err::kNone : err::kMemFull;
}

// Turns `count` converted 8-bit pixels into world pixels, R, G and B through
// the gamma table when there is one. `from` may equal `to` (in place, step
// one pixel).
void PictureConverter::State::FinishPacked(const std::uint8_t* from, std::ptrdiff_t step, std::uint8_t* to,
                                           std::int32_t count) const {
  const bool curve = gamma.exponent != 1.0;
  if (!curve) {
    if (step == bytesPerPixel) {
      std::memmove(to, from, static_cast<std::size_t>(count) * bytesPerPixel);
      return;
    }
    for (std::int32_t i = 0; i < count; ++i, from += step, to += bytesPerPixel) std::memcpy(to, from, bytesPerPixel);
    return;
  }
  const std::uint8_t* table = table8.data();
  if (worldFormat == k32ARGBPixelFormat) {
    // A pixel at a time as one word, alpha kept: the table is read through
    // a local pointer, which the stores cannot change, so nothing is
    // reloaded between the three lookups.
    for (std::int32_t i = 0; i < count; ++i, from += step, to += 4) {
      std::uint32_t pixel;
      std::memcpy(&pixel, from, 4);
      if constexpr (std::endian::native == std::endian::little) {
        pixel = (pixel & 0xFFu) | std::uint32_t{table[(pixel >> 8) & 0xFF]} << 8 |
                std::uint32_t{table[(pixel >> 16) & 0xFF]} << 16 | std::uint32_t{table[pixel >> 24]} << 24;
      } else {
        pixel = (pixel & 0xFF000000u) | std::uint32_t{table[(pixel >> 16) & 0xFF]} << 16 |
                std::uint32_t{table[(pixel >> 8) & 0xFF]} << 8 | table[pixel & 0xFF];
      }
      std::memcpy(to, &pixel, 4);
    }
    return;
  }
  // 24-bit worlds have no alpha.
  for (std::int32_t i = 0; i < count; ++i, from += step, to += bytesPerPixel) {
    const std::uint8_t r = table[from[0]], g = table[from[1]], b = table[from[2]];
    to[0] = r;
    to[1] = g;
    to[2] = b;
  }
}

// Turns `count` converted 16-bit pixels (RGB or RGBA, big-endian) into
// big-endian ARGB world pixels, opaque where the picture has no alpha, R, G
// and B through the gamma table when there is one.
void PictureConverter::State::FinishDeep(const std::uint8_t* from, std::ptrdiff_t step, std::uint8_t* to,
                                         std::int32_t count) const {
  const bool curve = gamma.exponent != 1.0;
  const bool alpha = scratchPixelBytes == 8;
  static constexpr std::uint8_t kOpaque[2] = {0xFF, 0xFF};
  if (!curve) {
    // Big-endian R, G, B move as they are, behind the alpha.
    for (std::int32_t i = 0; i < count; ++i, from += step, to += 8) {
      std::memcpy(to, alpha ? from + 6 : kOpaque, 2);
      std::memcpy(to + 2, from, 6);
    }
    return;
  }
  for (std::int32_t i = 0; i < count; ++i, from += step, to += 8) {
    std::memcpy(to, alpha ? from + 6 : kOpaque, 2);
    PutBE16(to + 2, table16[GetBE16(from)]);
    PutBE16(to + 4, table16[GetBE16(from + 2)]);
    PutBE16(to + 6, table16[GetBE16(from + 4)]);
  }
}

PictureConverter::PictureConverter() : state_(std::make_unique<State>()) {}
PictureConverter::~PictureConverter() = default;

Result PictureConverter::Prepare(const AVFrame& picture, const DescribedColor& described, const Placement& placement,
                                 const GWorld& world) {
  State& s = *state_;
  s.prepared = false;
  const AVPixelFormat format = ConversionFormat(world.PixelFormat(), HasAlpha(picture.format));
  if (format == AV_PIX_FMT_NONE) return err::kParam;
  if (picture.width <= 0 || picture.height <= 0) return err::kParam;
  if (!sws_isSupportedInput(static_cast<AVPixelFormat>(picture.format))) return err::kNoCodec;
  s.worldFormat = world.PixelFormat();
  s.bytesPerPixel = GWorld::BytesPerPixel(s.worldFormat);
  s.placement = placement;
  s.visiblePart = VisiblePart(placement.rect, world);
  s.visible = s.visiblePart.right > s.visiblePart.left;
  s.gamma = PlanGamma(RgbOutput(picture.format), SourceGamma(described), world.RequestedGamma());
  if (!s.visible) {
    s.prepared = true;
    return err::kNone;
  }

  const Rect& rect = placement.rect;
  const std::int32_t width = rect.right - rect.left;
  const std::int32_t height = rect.bottom - rect.top;
  const bool deep = s.worldFormat == k64ARGBWorldFormat;
  // 8-bit pictures upright and wholly inside the world are converted in
  // place. A turned picture is converted at its upright size and turned
  // while it is copied into the world; one that reaches past the world's
  // edges is converted whole and only its visible part copied.
  s.direct = !deep && placement.orientation.Upright() && s.visiblePart == rect;
  const std::int32_t convertedWidth = placement.orientation.swapAxes ? height : width;
  const std::int32_t convertedHeight = placement.orientation.swapAxes ? width : height;
  Result result = err::kNone;
  if (!s.direct) {
    s.scratchPixelBytes = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(format)) / 8;
    result = s.MakeScratch(std::size_t(convertedWidth) * s.scratchPixelBytes, std::size_t(convertedHeight));
  }
  ContextKey wanted{picture.width, picture.height, picture.format, convertedWidth, convertedHeight, format,
                    ChooseCoding(described, picture)};
  if (result == err::kNone) result = s.MakeContext(wanted);
  if (result == err::kNone) result = s.MakeBands();
  if (result == err::kNone) result = s.MakeTable(s.gamma.exponent);
  s.prepared = result == err::kNone;
  return result;
}

Result PictureConverter::Draw(const AVFrame& picture, GWorld& world, std::int32_t* drawnGamma) {
  State& s = *state_;
  if (!s.prepared || s.worldFormat != world.PixelFormat()) return err::kParam;
  if (drawnGamma) *drawnGamma = s.gamma.delivered;
  if (!s.visible) return err::kNone;
  const Rect& rect = s.placement.rect;
  const std::size_t worldRowBytes = static_cast<std::size_t>(world.RowBytes());
  std::uint8_t* worldPixels = world.Pixels();
  const bool deep = s.worldFormat == k64ARGBWorldFormat;

  Result result = s.direct ? s.Wrap(worldPixels, worldRowBytes * static_cast<std::size_t>(world.Height()))
                           : s.Wrap(s.scratch.get(), s.scratchSize);
  if (result != err::kNone) return result;
  AVFrame* target = s.target.get();
  target->format = s.key.format;
  target->width = s.key.width;
  target->height = s.key.height;
  if (s.direct) {
    target->data[0] = worldPixels + static_cast<std::size_t>(rect.top) * worldRowBytes +
                      static_cast<std::size_t>(rect.left) * s.bytesPerPixel;
    target->linesize[0] = static_cast<int>(worldRowBytes);
  } else {
    target->data[0] = s.scratch.get();
    target->linesize[0] = static_cast<int>(s.scratchLine);
  }
  target->buf[0] = s.wrapped.get();
  // Each band converts its rows of the whole picture with its own context;
  // the frame only lends its fields to them, the reference stays with the
  // state.
  std::atomic<bool> failed{false};
  const auto convert = [&](int band, std::int32_t first, std::int32_t end) {
    SwsContext* c = s.contexts[static_cast<std::size_t>(band)].get();
    const bool converted = sws_frame_start(c, target, &picture) >= 0 && sws_send_slice(c, 0, picture.height) >= 0 &&
                           sws_receive_slice(c, static_cast<unsigned>(first), static_cast<unsigned>(end - first)) >= 0;
    sws_frame_end(c);
    if (!converted) failed.store(true, std::memory_order_relaxed);
    return converted;
  };

  const Rect& part = s.visiblePart;
  const std::int32_t count = part.right - part.left;
  const std::int32_t rows = part.bottom - part.top;
  RowBands& bands = *s.bands;
  if (s.direct) {
    // Wholly visible and upright: converted rows are the world's rows.
    const bool curve = s.gamma.exponent != 1.0;
    bands.Run(s.key.height, s.sliceAlign, [&](int band, std::int32_t first, std::int32_t end) {
      if (!convert(band, first, end) || !curve) return;
      for (std::int32_t y = part.top + first; y < part.top + end; ++y) {
        std::uint8_t* row = worldPixels + static_cast<std::size_t>(y) * worldRowBytes +
                            static_cast<std::size_t>(part.left) * s.bytesPerPixel;
        s.FinishPacked(row, s.bytesPerPixel, row, count);
      }
    });
    target->buf[0] = nullptr;
    target->data[0] = nullptr;
    return failed.load() ? err::kMemFull : err::kNone;
  }
  bands.Run(s.key.height, s.sliceAlign, convert);
  target->buf[0] = nullptr;
  target->data[0] = nullptr;
  if (failed.load()) return err::kMemFull;

  // Copy the visible part out of the scratch, walking the picture in the
  // direction the orientation gives for each row of the world: along its
  // rows, or down its columns after a quarter turn.
  const Orientation& o = s.placement.orientation;
  const std::int32_t convertedWidth = s.key.width;
  const std::int32_t convertedHeight = s.key.height;
  const std::ptrdiff_t pixel = s.scratchPixelBytes;
  const std::ptrdiff_t line = static_cast<std::ptrdiff_t>(s.scratchLine);
  bands.Run(rows, 1, [&](int, std::int32_t first, std::int32_t end) {
    for (std::int32_t y = part.top + first; y < part.top + end; ++y) {
      const std::int32_t u = part.left - rect.left;
      const std::int32_t v = y - rect.top;
      std::int32_t sx = 0;
      std::int32_t sy = 0;
      std::ptrdiff_t step = 0;
      if (!o.swapAxes) {
        sx = o.flipSourceX ? convertedWidth - 1 - u : u;
        sy = o.flipSourceY ? convertedHeight - 1 - v : v;
        step = o.flipSourceX ? -pixel : pixel;
      } else {
        sx = o.flipSourceX ? convertedWidth - 1 - v : v;
        sy = o.flipSourceY ? convertedHeight - 1 - u : u;
        step = o.flipSourceY ? -line : line;
      }
      const std::uint8_t* from = s.scratch.get() + sy * line + sx * pixel;
      std::uint8_t* to = worldPixels + static_cast<std::size_t>(y) * worldRowBytes +
                         static_cast<std::size_t>(part.left) * s.bytesPerPixel;
      if (deep) {
        s.FinishDeep(from, step, to, count);
      } else {
        s.FinishPacked(from, step, to, count);
      }
    }
  });
  return err::kNone;
}

}  // namespace media::video
