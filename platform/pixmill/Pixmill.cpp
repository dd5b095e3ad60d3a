#include "platform/pixmill/Pixmill.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/pixmill/PixelFormat.h"
#include "platform/pixmill/RowConversions.h"
#include "platform/pixmill/RowThreads.h"

namespace {

using pixmill::PixelFormat;
using pixmill::Shape;

using RowConversion = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t);

std::int64_t Magnitude(std::int32_t value) { return value < 0 ? -std::int64_t{value} : value; }

// The bytes from the lowest to the highest address a walk of `height` rows
// of `rowBytes` from `first` touches, `rowLength` bytes a row.
struct Span {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};
Span SpanOf(const void* first, std::int32_t rowBytes, std::int32_t height, std::int64_t rowLength) {
  const auto start = reinterpret_cast<std::uintptr_t>(first);
  const std::int64_t last = static_cast<std::int64_t>(height - 1) * rowBytes;
  const std::uintptr_t a = start + static_cast<std::uintptr_t>(std::min<std::int64_t>(last, 0));
  const std::uintptr_t b = start + static_cast<std::uintptr_t>(std::max<std::int64_t>(last, 0)) +
                           static_cast<std::uintptr_t>(rowLength);
  return Span{a, b};
}

// Walks the rows of both pictures, each from its first row by its own row
// bytes, so a negative stride walks a bottom-up buffer from its top row.
// Rows are independent, so a large picture's rows go out in bands over the
// renderer's threads; pictures that share memory (a conversion in place)
// stay on one thread, in order.
template <typename RowStep>
void ForEachRow(const void* source, std::int32_t sourceRowBytes, void* destination, std::int32_t destinationRowBytes,
                std::int32_t height, RowStep step) {
  const auto* s = static_cast<const std::uint8_t*>(source);
  auto* d = static_cast<std::uint8_t*>(destination);
  const auto rows = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t y = first; y < end; ++y) {
      step(s + static_cast<std::ptrdiff_t>(y) * sourceRowBytes,
           d + static_cast<std::ptrdiff_t>(y) * destinationRowBytes);
    }
  };
  const std::int64_t rowLength = std::max(Magnitude(sourceRowBytes), Magnitude(destinationRowBytes));
  const int bands = height > 0 ? pixmill::RowBandsFor(height, rowLength) : 1;
  if (bands > 1) {
    const Span from = SpanOf(source, sourceRowBytes, height, Magnitude(sourceRowBytes));
    const Span to = SpanOf(destination, destinationRowBytes, height, Magnitude(destinationRowBytes));
    if (from.high <= to.low || to.high <= from.low) {
      pixmill::ForRowBands(height, bands, rows);
      return;
    }
  }
  rows(0, height);
}

// The pixels of a row that fit both sides: a row bytes shorter than the
// picture's row limits the conversion rather than letting it run into the
// next row or past the buffer.
std::size_t PixelsPerRow(std::int32_t width, std::int32_t sourceRowBytes, std::int64_t sourcePixelBytes,
                         std::int32_t destinationRowBytes, std::int64_t destinationPixelBytes) {
  return static_cast<std::size_t>(std::min({std::int64_t{width}, Magnitude(sourceRowBytes) / sourcePixelBytes,
                                            Magnitude(destinationRowBytes) / destinationPixelBytes}));
}

// How many bytes of a stored frame of `blockBytes` one side of a block copy
// holds. Callers describe a block as they would rows: the frame path gives
// a sample's size divided by the height, remainder dropped, or a frame
// buffer's whole size. Row bytes of at least blockBytes / height therefore
// mean the whole frame (rows times height may fall short of it by less
// than one byte a row, as 480000 bytes over 1080 lines do); smaller row
// bytes hold only rows times height, so a short sample is never read past.
std::int64_t BlockBytesHeld(std::int64_t blockBytes, std::int32_t rowBytes, std::int32_t height) {
  const std::int64_t perRow = Magnitude(rowBytes);
  return perRow >= blockBytes / height ? blockBytes : perRow * height;
}

// The row step between two different codes of the four BGRA/ARGB codes:
// the component size on each side, and whether alpha moves from one end of
// the pixel to the other. Equal sizes in the same order are the same code,
// a copy, and never come here.
RowConversion FindRgbaConversion(const PixelFormat& from, const PixelFormat& to) {
  const bool reverse = from.alphaFirst != to.alphaFirst;
  if (from.componentBytes == to.componentBytes) {
    return from.componentBytes == 1 ? &pixmill::ReverseComponents8 : &pixmill::ReverseComponents16;
  }
  if (from.componentBytes == 1) return reverse ? &pixmill::Widen8To16Reversed : &pixmill::Widen8To16;
  return reverse ? &pixmill::Narrow16To8Reversed : &pixmill::Narrow16To8;
}

bool IsRgba(const PixelFormat* format) { return format != nullptr && format->componentBytes != 0; }

}  // namespace

std::int32_t PX_Convert(const void* source, std::int32_t sourceRowBytes, std::int32_t sourceFormat,
                        void* destination, std::int32_t destinationRowBytes, std::int32_t destinationFormat,
                        std::int32_t width, std::int32_t height, std::int32_t /*quality: one result at every level*/) {
  if (source == nullptr || destination == nullptr || width < 0 || height < 0) return kPX_BadParameter;
  const PixelFormat* from = pixmill::FindPixelFormat(sourceFormat);
  const PixelFormat* to = pixmill::FindPixelFormat(destinationFormat);
  const bool copy = sourceFormat == destinationFormat && from != nullptr && from->shape != Shape::kPlanar;
  const bool convert = !copy && IsRgba(from) && IsRgba(to);
  if (!copy && !convert) return kPX_Unsupported;
  if (width == 0 || height == 0) return kPX_Success;
  if (sourceRowBytes == 0 || destinationRowBytes == 0) return kPX_BadParameter;

  if (copy && from->shape == Shape::kBlock) {
    // A block has no rows to walk: both addresses are its first byte.
    const std::int64_t bytes = std::min(BlockBytesHeld(from->blockBytes, sourceRowBytes, height),
                                        BlockBytesHeld(from->blockBytes, destinationRowBytes, height));
    std::memcpy(destination, source, static_cast<std::size_t>(bytes));
    return kPX_Success;
  }
  if (copy) {
    const auto bytes = static_cast<std::size_t>(
        std::min({pixmill::RowBytesOf(*from, width), Magnitude(sourceRowBytes), Magnitude(destinationRowBytes)}));
    ForEachRow(source, sourceRowBytes, destination, destinationRowBytes, height,
               [bytes](const std::uint8_t* s, std::uint8_t* d) { std::memcpy(d, s, bytes); });
    return kPX_Success;
  }
  const RowConversion step = FindRgbaConversion(*from, *to);
  const std::size_t pixels =
      PixelsPerRow(width, sourceRowBytes, from->groupBytes, destinationRowBytes, to->groupBytes);
  ForEachRow(source, sourceRowBytes, destination, destinationRowBytes, height,
             [step, pixels](const std::uint8_t* s, std::uint8_t* d) { step(s, d, pixels); });
  return kPX_Success;
}

std::int32_t PX_ConvertRGB_444_8uToBGRA_4444_8u(const void* source, std::int32_t sourceRowBytes, void* destination,
                                                std::int32_t destinationRowBytes, std::int32_t width,
                                                std::int32_t height) {
  if (source == nullptr || destination == nullptr || width < 0 || height < 0) return kPX_BadParameter;
  if (width == 0 || height == 0) return kPX_Success;
  if (sourceRowBytes == 0 || destinationRowBytes == 0) return kPX_BadParameter;
  const std::size_t pixels = PixelsPerRow(width, sourceRowBytes, 3, destinationRowBytes, 4);
  ForEachRow(source, sourceRowBytes, destination, destinationRowBytes, height,
             [pixels](const std::uint8_t* s, std::uint8_t* d) { pixmill::RgbToBgra8(s, d, pixels); });
  return kPX_Success;
}

std::int32_t PX_PixelFormatSize(std::int32_t format, std::int32_t width, std::int32_t height) {
  const PixelFormat* known = pixmill::FindPixelFormat(format);
  if (known == nullptr || width < 0 || height < 0) return 0;
  std::int64_t bytes = 0;
  switch (known->shape) {
    case Shape::kBlock:
      bytes = known->blockBytes;
      break;
    case Shape::kRows: {
      const std::int64_t rowBytes = pixmill::RowBytesOf(*known, width);
      // Checked before the product, which could pass 64 bits otherwise.
      if (rowBytes > std::numeric_limits<std::int32_t>::max()) return 0;
      bytes = rowBytes * height;
      break;
    }
    case Shape::kPlanar: {
      // A full-size luma plane and two chroma planes of half the width and
      // half the height, an odd dimension's last row or column included.
      const std::int64_t chroma = (std::int64_t{width} + 1) / 2 * ((std::int64_t{height} + 1) / 2);
      bytes = std::int64_t{width} * height + 2 * chroma;
      break;
    }
  }
  return bytes > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(bytes);
}

void PX_CopyMemory(void* destination, const void* source, std::size_t bytes) {
  if (bytes == 0 || destination == nullptr || source == nullptr) return;
  std::memcpy(destination, source, bytes);
}
