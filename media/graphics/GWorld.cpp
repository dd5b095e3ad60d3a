/*
 * Builds offscreen pixel worlds and unhooks them when they die. Make checks the format and
 * rectangle, sizes the rows, allocates a zeroed buffer and hands the world over last, so a failed
 * call leaves the caller with null. The destructor clears movie targets that still name the world.
 */
#include "media/graphics/GWorld.h"

#include <new>

#include "media/graphics/MovieDrawing.h"

namespace media {

GWorld::~GWorld() { DetachPort(this); }

std::int32_t GWorld::BytesPerPixel(std::uint32_t pixelFormat) {
  switch (pixelFormat) {
    case k32ARGBPixelFormat:
      return 4;
    case k24RGBPixelFormat:
      return 3;
    case k64ARGBWorldFormat:
      return 8;
    default:
      return 0;
  }
}

Result GWorld::Make(std::uint32_t pixelFormat, const Rect& bounds, std::unique_ptr<GWorld>& out) {
  out.reset();
  const std::int32_t bytesPerPixel = BytesPerPixel(pixelFormat);
  const std::int32_t width = bounds.right - bounds.left;
  const std::int32_t height = bounds.bottom - bounds.top;
  if (bytesPerPixel == 0 || width <= 0 || height <= 0) return err::kParam;
  // Rows are kept on 16-byte boundaries, as the toolbox's worlds are.
  const std::int64_t rowBytes = (std::int64_t{width} * bytesPerPixel + 15) / 16 * 16;
  // Five 24-bit pixels take 15 bytes, so a row is 16, and three such rows total 48. The tail
  // padding is not counted against the limit.
  const std::int64_t total = rowBytes * height;
  if (total > kMaxPixelBytes) return err::kMemFull;
  std::unique_ptr<GWorld> world(new (std::nothrow) GWorld);
  if (!world) return err::kMemFull;
  try {
    world->pixels_.assign(static_cast<std::size_t>(total) + kTailPadding, 0);
  } catch (const std::bad_alloc&) {
    return err::kMemFull;
  }
  world->pixelFormat_ = pixelFormat;
  world->bounds_ = bounds;
  world->rowBytes_ = static_cast<std::int32_t>(rowBytes);
  out = std::move(world);
  return err::kNone;
}

}  // namespace media
