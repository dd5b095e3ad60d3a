/*
 * Compares a codec with fixed sets of codes; IsNativeCodec builds on IsDVFamilyCodec.
 */
#include "plugin/video/CodecSets.h"

#include <algorithm>
#include <array>

#include "platform/vlt/Application.h"
#include "plugin/quicktime/Types.h"

namespace reelwick {

namespace {

using qt::FourCC;

// Keep the size equal to the number of codes: unfilled places would be 0 and make codec 0 match.
constexpr std::array<std::uint32_t, 11> kDVFamily = {
    FourCC("dv1n"), FourCC("dv1p"), FourCC("dv5n"), FourCC("dv5p"), FourCC("dvc "), FourCC("dvcp"),
    FourCC("dvh5"), FourCC("dvh6"), FourCC("dvhp"), FourCC("dvhq"), FourCC("dvpp"),
};

}  // namespace

bool IsDVFamilyCodec(std::uint32_t codec) {
  return std::find(kDVFamily.begin(), kDVFamily.end(), codec) != kDVFamily.end();
}

bool IsNativeCodec(std::uint32_t codec) {
  // Only the local copy changes; under other hosts 'UYVY' matches nothing below.
  if (codec == FourCC("UYVY") && VLT::GetApplicationType() == VLT::ApplicationType::Editor) codec = FourCC("2vuy");
  return codec == FourCC("2vuy") || codec == FourCC("v210") || IsDVFamilyCodec(codec);
}

}  // namespace reelwick
