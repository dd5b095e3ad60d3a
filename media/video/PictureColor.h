#pragma once
#include <cstdint>
#include <span>

extern "C" {
#include <libavutil/pixfmt.h>
struct AVFrame;
}

namespace media::video {

// The toolbox's standard video gamma, 2.2 in 16.16: what pictures are taken
// to have when nothing says otherwise, and what a request of 0 (the
// platform's default) asks for.
constexpr std::int32_t kStandardVideoGamma = 0x23333;

// What an image description says about the colour of its pictures: the
// 'colr' extension's codes (ISO/IEC 23001-8 numbering, 2 = unspecified) and
// the 'gama' extension's gamma.
struct DescribedColor {
  bool hasColorExtension = false;  // any 'colr', including an ICC 'prof'
  std::uint16_t primaries = 2;
  std::uint16_t transfer = 2;
  std::uint16_t matrix = 2;
  bool statesRange = false;  // 'nclx' carries a full-range bit, 'nclc' does not; Avid's 'ACLR' says it too
  bool fullRange = false;
  std::int32_t gamma = 0;  // 16.16; 0 without a (usable) 'gama'
};

// Reads the stored (big-endian) image description's extensions; a
// description without them, or with ones too short for their kind, says
// nothing.
DescribedColor ReadDescribedColor(std::span<const std::uint8_t> storedDescription);

// The gamma the decompressor's pixels have: the 'gama' value; else, with a
// 'colr', the power its transfer function amounts to (2.8 for BT.470 B/G,
// 1.0 for linear, 2.2 for every other, BT.709, BT.601 and sRGB among them);
// else the standard video gamma.
std::int32_t SourceGamma(const DescribedColor& described);

// The Y'CbCr coding a picture is converted from.
struct YCbCrCoding {
  AVColorSpace matrix = AVCOL_SPC_SMPTE170M;
  bool fullRange = false;
  bool operator==(const YCbCrCoding&) const = default;
};

// Chooses the coding of a decoded picture. The matrix: the description's
// 'colr' when it names one we know, else what the bitstream signalled (the
// frame's colorspace), else BT.601 up to 576 lines and BT.709 above. The
// range: full for the decoders' JPEG formats (their samples are full range
// whatever else is said), else the 'nclx' bit, else the bitstream's, else
// video range. The file's own box comes first because it is what the
// writer stated for the whole track, where a bitstream often carries
// whatever its encoder defaulted to.
YCbCrCoding ChooseCoding(const DescribedColor& described, const AVFrame& picture);

}  // namespace media::video
