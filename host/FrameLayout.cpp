#include "host/FrameLayout.h"

#include "host/VPixResults.h"
#include "plugin/hostsdk/FourCC.h"

namespace reelwick::refhost {

namespace {

enum class Packing {
  Pixels,     // whole pixels of `bytes` bytes, rows padded to 16 bytes, bottom row first
  Uyvy422,    // 8-bit 4:2:2, two bytes a pixel over an even number of pixels
  V210,       // 10-bit 4:2:2, 128 bytes for each started group of 48 pixels
  Planar420,  // a Y plane of width x height, then two chroma planes at half size
  Block,      // one stored frame of `bytes` bytes, whatever the picture's size
};

struct FormatRule {
  std::uint32_t format;
  Packing packing;
  std::int32_t bytes;
};

constexpr FormatRule kRules[] = {
    {HostFourCC("bgra"), Packing::Pixels, 4},     {HostFourCC("argb"), Packing::Pixels, 4},
    {HostFourCC("vuya"), Packing::Pixels, 4},     {HostFourCC("Bgra"), Packing::Pixels, 8},
    {HostFourCC("Argb"), Packing::Pixels, 8},     {HostFourCC("Vuya"), Packing::Pixels, 8},
    {HostFourCC("BGra"), Packing::Pixels, 16},    {HostFourCC("ARgb"), Packing::Pixels, 16},
    {HostFourCC("VUya"), Packing::Pixels, 16},    {HostFourCC("uyvy"), Packing::Uyvy422, 0},
    {HostFourCC("uyv7"), Packing::Uyvy422, 0},    {HostFourCC("v210"), Packing::V210, 0},
    {HostFourCC("v211"), Packing::V210, 0},       {HostFourCC("yv12"), Packing::Planar420, 0},
    {HostFourCC("yvi2"), Packing::Planar420, 0},  {HostFourCC("yv17"), Packing::Planar420, 0},
    {HostFourCC("yvi7"), Packing::Planar420, 0},  {HostFourCC("dvn2"), Packing::Block, 120000},
    {HostFourCC("dvp2"), Packing::Block, 144000}, {HostFourCC("dvn5"), Packing::Block, 240000},
    {HostFourCC("dvp5"), Packing::Block, 288000}, {HostFourCC("dvn1"), Packing::Block, 480000},
    {HostFourCC("dvp1"), Packing::Block, 576000}, {HostFourCC("dvn7"), Packing::Block, 240000},
    {HostFourCC("dvp7"), Packing::Block, 288000},
};

// Rows of whole pixels start on 16-byte boundaries so that a row can be
// processed with aligned vector loads from the buffer's (aligned) start.
constexpr std::int64_t kPixelRowAlignment = 16;

}  // namespace

std::int32_t LayoutOfFormat(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, FrameLayout& layout) {
  const FormatRule* rule = nullptr;
  for (const FormatRule& candidate : kRules) {
    if (candidate.format == pixelFormat) rule = &candidate;
  }
  if (rule == nullptr) return kVPixUnknownFormat;
  if (width <= 0 || height <= 0) return kVPixBadDimensions;

  // In 64 bits: the largest widths overflow 32-bit row arithmetic. A row
  // fits 64 bits whatever the width; the whole picture need not, so the
  // height is checked against the limit before it multiplies.
  const std::int64_t w = width;
  const std::int64_t h = height;
  std::int64_t rowBytes = 0;
  bool bottomUp = false;
  switch (rule->packing) {
    case Packing::Pixels:
      rowBytes = (w * rule->bytes + kPixelRowAlignment - 1) / kPixelRowAlignment * kPixelRowAlignment;
      bottomUp = true;
      break;
    case Packing::Uyvy422:
      rowBytes = (w + 1) / 2 * 2 * 2;
      break;
    case Packing::V210:
      rowBytes = (w + 47) / 48 * 128;
      break;
    case Packing::Planar420:
      rowBytes = w;
      break;
    case Packing::Block:
      rowBytes = 0;
      break;
  }
  if (rowBytes > 0 && h > kMaxFrameBytes / rowBytes) return kVPixBadDimensions;
  std::int64_t size = rowBytes * h;
  // Two chroma planes of half the width and height, rounded up.
  if (rule->packing == Packing::Planar420) size += 2 * ((w + 1) / 2) * ((h + 1) / 2);
  if (rule->packing == Packing::Block) size = rule->bytes;
  if (size > kMaxFrameBytes) return kVPixBadDimensions;
  layout.rowBytes = static_cast<std::int32_t>(rowBytes);
  layout.size = static_cast<std::int32_t>(size);
  layout.bottomUp = bottomUp;
  return kVPixSuccess;
}

}  // namespace reelwick::refhost
