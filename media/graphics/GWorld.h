#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/engine/Result.h"
#include "media/graphics/GraphicsPort.h"
#include "media/movie/Matrix.h"

namespace media {

// Pixel formats an offscreen world can hold: 32-bit ARGB (the toolbox names
// it by its depth, 32), 24-bit RGB and 64-bit ARGB with 16-bit components.
constexpr std::uint32_t k32ARGBPixelFormat = 32;
constexpr std::uint32_t k24RGBPixelFormat = 24;
constexpr std::uint32_t k64ARGBWorldFormat = FourCC("b64a");

// An offscreen world: a port with its own pixels in memory, rows of
// RowBytes() bytes, the bounds' top-left at the first byte.
class GWorld : public GraphicsPort {
 public:
  // Makes a world of `pixelFormat` over `bounds`. err::kParam for an unknown
  // format or an empty or inverted rectangle; err::kMemFull when the pixels
  // would not fit the limit an offscreen world may take.
  static Result Make(std::uint32_t pixelFormat, const Rect& bounds, std::unique_ptr<GWorld>& out);
  // A movie still pointed at the world is pointed at nothing.
  ~GWorld() override;

  std::uint32_t PixelFormat() const { return pixelFormat_; }
  const Rect& Bounds() const { return bounds_; }
  std::int32_t Width() const { return bounds_.right - bounds_.left; }
  std::int32_t Height() const { return bounds_.bottom - bounds_.top; }
  std::int32_t RowBytes() const { return rowBytes_; }
  std::uint8_t* Pixels() { return pixels_.data(); }
  const std::uint8_t* Pixels() const { return pixels_.data(); }

  // Pixels are reachable only while locked; locks nest.
  void Lock() { ++locks_; }
  void Unlock() {
    if (locks_ > 0) --locks_;
  }
  bool Locked() const { return locks_ > 0; }

  GraphicsDevice* Device() { return MainDevice(); }

  // Gamma (16.16) of the pixels. The requested level is what whoever draws
  // into the world asks the decompressors for: 0 the platform's default,
  // kSourceGammaLevel the source's own. The drawn level is the gamma the
  // pixels drawn last really have; before anything is drawn it reads as the
  // requested level.
  static constexpr std::int32_t kSourceGammaLevel = -1;
  std::int32_t RequestedGamma() const { return requestedGamma_; }
  void SetRequestedGamma(std::int32_t level) { requestedGamma_ = level; }
  std::int32_t DrawnGamma() const { return drawn_ ? drawnGamma_ : requestedGamma_; }
  void SetDrawnGamma(std::int32_t level) {
    drawnGamma_ = level;
    drawn_ = true;
  }

  // Bytes of one pixel of `pixelFormat`; 0 when the world cannot hold it.
  static std::int32_t BytesPerPixel(std::uint32_t pixelFormat);
  // The largest pixel buffer a world may have.
  static constexpr std::int64_t kMaxPixelBytes = std::int64_t{1} << 30;
  // Writable bytes kept after the last row. libswscale's packed converters
  // may store past the last pixel they convert: into ARGB it writes every
  // pixel one byte early and lets the alpha of the last one land a byte
  // beyond the row, and its SIMD loops store whole vectors. Any buffer it
  // writes into carries this much slack, or the store lands in whatever the
  // heap keeps next (on Windows the next block's header).
  static constexpr std::size_t kTailPadding = 64;

 private:
  GWorld() : GraphicsPort(Kind::Offscreen) {}

  std::uint32_t pixelFormat_ = 0;
  Rect bounds_;
  std::int32_t rowBytes_ = 0;
  std::vector<std::uint8_t> pixels_;
  int locks_ = 0;
  std::int32_t requestedGamma_ = 0;
  std::int32_t drawnGamma_ = 0;
  bool drawn_ = false;
};

}  // namespace media
