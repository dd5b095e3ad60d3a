#pragma once
#include <cstdint>

#include "plugin/quicktime/Types.h"

namespace reelwick {

class Reelwick;

// Gamma values are 16.16 fixed point; 0 means no gamma handling.
constexpr qt::Fixed kDefaultMovieGamma = 0x28000;  // 2.5

// The first 'gama' extension of the video track's first sample description
// as a big-endian 16.16 value; 0 when there is none (or no video track).
qt::Fixed ReadGammaExtension(const Reelwick& object);
// Whether that description has a 'colr' extension.
bool HasColorExtension(const Reelwick& object);
// The gamma of the movie's pictures: the 'gama' value; a picture that
// states its colour ('colr') without a gamma is left alone (0); one that
// says neither is taken as 2.5.
qt::Fixed MovieGamma(const Reelwick& object);

// What one rendered frame does about gamma, decided before drawing.
struct GammaPlan {
  qt::Fixed movieGamma = 0;
  std::int32_t gammaAnswer = 1;  // the gamma rules: 0 tag gamma, 1 do not
};
GammaPlan PlanGamma(const Reelwick& object);
// Sets the requested level of a new offscreen world's pixel map as the plan
// says (or leaves it alone).
void RequestWorldGamma(const Reelwick& object, const GammaPlan& plan, qt::GWorldPtr world);
// After drawing: corrects the world's pixels in place — gamma by hand when
// the engine did not deliver the movie's gamma, and for a 'b64a' world byte
// order and the host's 16-bit range.
void CorrectWorldPixels(const Reelwick& object, const GammaPlan& plan, qt::GWorldPtr world, bool deep);

// The in-place passes. `base` is the first row; rows are `rowBytes` apart.
// 32-bit ARGB: alpha stays, R G B follow the power (actual / movie).
void CorrectGamma8(std::uint8_t* base, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                   qt::Fixed actualGamma, qt::Fixed movieGamma);
// 64-bit ARGB: optional byte swap of every component, optional gamma on
// R G B, then every component from 0..65535 to the host's 0..32768.
void CorrectDeepPicture(std::uint8_t* base, std::int32_t rowBytes, std::int32_t width, std::int32_t height,
                        bool swapBytes, bool applyGamma, qt::Fixed actualGamma, qt::Fixed movieGamma);

}  // namespace reelwick
