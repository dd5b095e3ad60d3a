#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Brings a pixel aspect ratio to the forms the host knows: the usual DV
// spacings as written by common tools become the host's own ratios, and
// ratios too large for the host's 16-bit arithmetic are scaled down.
void NormalisePixelAspect(std::uint32_t& numerator, std::uint32_t& denominator);

// The marker the host writes into '@VLT' of files it makes: 31 characters
// and a zero byte. Such files store the 'pasp' spacings the other way round.
inline constexpr char kVeltraneMarker[32] = "Created with Orlow Veltrane 6.0";

}  // namespace reelwick
