#pragma once
#include <cstdint>
#include <memory>

#include "media/engine/Result.h"
#include "media/movie/Matrix.h"
#include "media/video/PictureColor.h"

extern "C" {
struct AVFrame;
}

namespace media {
class GWorld;
}  // namespace media

namespace media::video {

// The turns and mirrors by quarter turns that a display matrix can make of
// a picture, as a mapping from a place in the drawn rectangle (u across, v
// down) to the place in the upright picture, scaled to fit, that shows
// there.
struct Orientation {
  // A quarter turn: the rectangle's rows show the picture's columns.
  bool swapAxes = false;
  // The picture's x (its y) is read from the far side.
  bool flipSourceX = false;
  bool flipSourceY = false;
  bool operator==(const Orientation&) const = default;
  bool Upright() const { return !swapAxes && !flipSourceX && !flipSourceY; }
};

// The orientation of a matrix whose linear part keeps the axes (scales,
// mirrors, turns by 90, 180 or 270 degrees). Other matrices (turns by other
// angles, shears, perspective) come out upright: such a picture is drawn
// upright into the bounding box of where the matrix puts it.
Orientation OrientationOf(const Matrix& matrix);

// How a decompressor's pixels come out, gamma-wise, in a world that
// requested `requested` (16.16; 0 the platform default 2.2, -1 the source's
// own). Decompressors that make Y'CbCr (turned into RGB by the engine
// anyway) convert to the request; those that make RGB deliver their pixels
// as they are, at the source's gamma.
struct GammaPlan {
  std::int32_t delivered = kStandardVideoGamma;  // what the world reports afterwards
  double exponent = 1.0;                         // on normalised R, G and B; 1 changes nothing
};
GammaPlan PlanGamma(bool rgbOutput, std::int32_t sourceGamma, std::int32_t requested);

// Where a picture lands in a world: a rectangle in the world's pixels
// ((0, 0) is its first pixel), which may reach past the world's edges.
struct Placement {
  Rect rect;
  Orientation orientation;
};

// Converts decoded pictures of one track into offscreen worlds with
// libswscale: the decoder's output straight to the world's format, scaled to
// the placement, in one conversion. Keeps the conversion context, the
// scratch rows a turned or clipped picture needs and the gamma table while
// their parameters stay the same, so a run of frames allocates nothing
// after the first.
class PictureConverter {
 public:
  PictureConverter();
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Makes everything a draw of `picture` into `world` at `placement` needs,
  // so that the draw itself cannot fail for want of it and a failure here
  // leaves the world as it was. err::kNoCodec for a decoded format
  // libswscale cannot read, err::kParam for a world format the engine does
  // not draw into, err::kMemFull when a conversion context or the scratch
  // rows cannot be had.
  Result Prepare(const AVFrame& picture, const DescribedColor& described, const Placement& placement,
                 const GWorld& world);
  // Draws the picture last prepared (the same frame) and answers the gamma
  // level of the pixels it drew through `drawnGamma`. A placement wholly
  // outside the world draws nothing.
  Result Draw(const AVFrame& picture, GWorld& world, std::int32_t* drawnGamma);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Fills a world with opaque black (alpha at its maximum), so that nothing a
// picture does not cover is left over from an earlier draw.
void FillOpaqueBlack(GWorld& world);

// The visible part of a placement: its rectangle clipped to the world's
// pixels; empty (all zero) when nothing of it is visible.
Rect VisiblePart(const Rect& rect, const GWorld& world);

}  // namespace media::video
