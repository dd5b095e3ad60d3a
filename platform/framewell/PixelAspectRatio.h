#pragma once
#include <cstdint>

namespace FW {

// A pixel aspect ratio: the width of one pixel over its height. Only the
// ratio counts; the numbers are kept as given so that callers can hand them
// on unchanged.
class PixelAspectRatio {
 public:
  constexpr PixelAspectRatio(std::uint32_t numerator, std::uint32_t denominator)
      : numerator_(numerator), denominator_(denominator) {}

  constexpr std::uint32_t GetNumerator() const { return numerator_; }
  constexpr std::uint32_t GetDenominator() const { return denominator_; }

 private:
  std::uint32_t numerator_;
  std::uint32_t denominator_;
};

// The pixel shapes of standard-definition DV, after ITU-R BT.601 sampling
// (13.5 MHz over the square-pixel rate of each system): 720x480 at 4:3 and
// 16:9, 720x576 at 4:3 and 16:9. These are the values QuickTime movies carry
// in their 'pasp' boxes for DV.
extern const PixelAspectRatio kPixelAspectRatio_DVNTSC;      // 10:11
extern const PixelAspectRatio kPixelAspectRatio_DVNTSCWide;  // 40:33
extern const PixelAspectRatio kPixelAspectRatio_DVPAL;       // 59:54
extern const PixelAspectRatio kPixelAspectRatio_DVPALWide;   // 118:81

}  // namespace FW
