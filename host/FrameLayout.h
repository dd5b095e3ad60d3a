#pragma once
#include <cstdint>

// Where the bytes of a host frame buffer go, by host pixel format: the
// sizes and row orders a host gives its buffers, so that what the plug-in
// writes through the suites lands where a host would read it.
namespace reelwick::refhost {

struct FrameLayout {
  // Bytes from one row to the next; 0 for a buffer that is one block (a
  // stored DV frame).
  std::int32_t rowBytes = 0;
  // Bytes of the whole buffer.
  std::int32_t size = 0;
  // The picture's bottom row is stored first: the pixel address is the
  // first byte of the bottom row, and the top row sits at pixel address +
  // (height - 1) x rowBytes.
  bool bottomUp = false;
};

// No buffer is made larger than this: a width and height that pass the
// plug-in's own checks but ask for more are a fault, not a picture.
inline constexpr std::int64_t kMaxFrameBytes = std::int64_t{1} << 30;

// The layout of a width x height buffer of `pixelFormat` (a host pixel
// format, first character in the least significant byte). Answers 0 and
// fills `layout`, or kVPixUnknownFormat / kVPixBadDimensions and leaves it
// alone.
std::int32_t LayoutOfFormat(std::uint32_t pixelFormat, std::int32_t width, std::int32_t height, FrameLayout& layout);

}  // namespace reelwick::refhost
