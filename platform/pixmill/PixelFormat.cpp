#include "platform/pixmill/PixelFormat.h"

#include "platform/pixmill/Pixmill.h"

namespace pixmill {
namespace {

constexpr PixelFormat Rows(std::int32_t code, std::int32_t groupPixels, std::int32_t groupBytes) {
  return {code, Shape::kRows, groupPixels, groupBytes, 0, 0, false};
}
constexpr PixelFormat Rgba(std::int32_t code, std::int32_t componentBytes, bool alphaFirst) {
  return {code, Shape::kRows, 1, 4 * componentBytes, 0, componentBytes, alphaFirst};
}
constexpr PixelFormat Block(std::int32_t code, std::int32_t blockBytes) {
  return {code, Shape::kBlock, 0, 0, blockBytes, 0, false};
}
constexpr PixelFormat Planar(std::int32_t code) { return {code, Shape::kPlanar, 0, 0, 0, 0, false}; }

constexpr PixelFormat kFormats[] = {
    Rgba(kPX_BGRA_4444_8u, 1, false),
    Rgba(kPX_BGRA_4444_16u, 2, false),
    Rgba(kPX_ARGB_4444_8u, 1, true),
    Rgba(kPX_ARGB_4444_16u, 2, true),
    Rows(kPX_BGRA_4444_32f, 1, 16),
    Rows(kPX_ARGB_4444_32f, 1, 16),
    Rows(kPX_VUYA_4444_8u, 1, 4),
    Rows(kPX_VUYA_4444_32f, 1, 16),
    // Two pixels share one U Y V Y group, so an odd width still stores the
    // whole last group.
    Rows(kPX_UYVY_422_8u_601, 2, 4),
    Rows(kPX_UYVY_422_8u_709, 2, 4),
    // v210 packs 6 pixels in 16 bytes and pads every row to whole groups of
    // 48 pixels (128 bytes).
    Rows(kPX_V210_422_10u_601, 48, 128),
    Rows(kPX_V210_422_10u_709, 48, 128),
    Planar(kPX_YV12_420_601),
    Planar(kPX_YV12_420_601_Interlaced),
    Planar(kPX_YV12_420_709),
    Planar(kPX_YV12_420_709_Interlaced),
    // DIF sequences of 12000 bytes: 10 a frame for 525-line DV25, 12 for
    // 625-line, twice that for DV50, and DVCPRO HD's 1080 and 720 line
    // rates at 40 / 48 and 20 / 24 sequences.
    Block(kPX_DV25_NTSC, 120000),
    Block(kPX_DV25_PAL, 144000),
    Block(kPX_DV50_NTSC, 240000),
    Block(kPX_DV50_PAL, 288000),
    Block(kPX_DVHD_1080i60, 480000),
    Block(kPX_DVHD_1080i50, 576000),
    Block(kPX_DVHD_720p60, 240000),
    Block(kPX_DVHD_720p50, 288000),
};

}  // namespace

const PixelFormat* FindPixelFormat(std::int32_t code) {
  for (const auto& format : kFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

std::int64_t RowBytesOf(const PixelFormat& format, std::int64_t width) {
  return (width + format.groupPixels - 1) / format.groupPixels * format.groupBytes;
}

}  // namespace pixmill
