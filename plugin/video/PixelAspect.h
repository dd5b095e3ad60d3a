#pragma once
#include <cstdint>

#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Brings a pixel aspect ratio to the forms the host knows: the usual DV
// spacings as written by common tools become the host's own ratios, and
// ratios too large for the host's 16-bit arithmetic are scaled down.
void NormalisePixelAspect(std::uint32_t& numerator, std::uint32_t& denominator);

// The pixel aspect ratio of the video sample description (an image
// description in a handle): for DV what its first frames ask for, for the
// DV family a spacing that differs from square, else the 'pasp' extension,
// read the other way round in files the host made itself. Sets
// hasPixelAspect, pixelAspectNum and pixelAspectDen of the object; leaves
// hasPixelAspect false when nothing tells.
void DerivePixelAspect(Reelwick& object, qt::Handle description);

// The marker the host writes into '@VLT' of files it makes: 31 characters
// and a zero byte. Such files store the 'pasp' spacings the other way round.
inline constexpr char kVeltraneMarker[32] = "Created with Orlow Veltrane 6.0";

}  // namespace reelwick
