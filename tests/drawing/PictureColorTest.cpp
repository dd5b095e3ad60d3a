/*
 * Builds image descriptions byte by byte in memory and checks what colour information is read from
 * them, with no movie file or decoder. Small builders make the extension boxes, Description
 * appends them to a fixed part, and ReadDescribedColor parses the result. SourceGamma and
 * ChooseCoding then derive a gamma level and a Y'CbCr coding from it. The tables also pin down
 * which statement wins when a box, another box, the decoded frame and the picture's height
 * disagree or say nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media/video/PictureColor.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace media::video {
namespace {

// The size is 32 bits, high byte first, and counts the 8 bytes of size and type: a 10-byte payload
// gives 18, stored as 00 00 00 12 in hex. Exactly four characters of the type are copied.
std::vector<std::uint8_t> Box(const char* type, std::vector<std::uint8_t> payload) {
  const std::uint32_t size = static_cast<std::uint32_t>(payload.size() + 8);
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A stored image description ('avc1' unless said, 86 standard bytes) with
// extensions.
std::vector<std::uint8_t> Description(const std::vector<std::vector<std::uint8_t>>& extensions,
                                      const char* codec = "avc1") {
  std::vector<std::uint8_t> out(86, 0);
  // The codec type follows the 4-byte size, as in any box.
  std::copy(codec, codec + 4, out.begin() + 4);
  for (const auto& extension : extensions) out.insert(out.end(), extension.begin(), extension.end());
  // Written last because it covers the extensions too: with one Nclc box of 18 bytes the size is
  // 86 + 18 = 104.
  const auto size = static_cast<std::uint32_t>(out.size());
  out[0] = static_cast<std::uint8_t>(size >> 24), out[1] = static_cast<std::uint8_t>(size >> 16);
  out[2] = static_cast<std::uint8_t>(size >> 8), out[3] = static_cast<std::uint8_t>(size);
  return out;
}

// The codes are 16 bits wide, but the high byte is always written as 0, so values above 255 can't
// be expressed.
std::vector<std::uint8_t> Nclc(std::uint16_t primaries, std::uint16_t transfer, std::uint16_t matrix) {
  return Box("colr", {'n', 'c', 'l', 'c', 0, static_cast<std::uint8_t>(primaries), 0,
                      static_cast<std::uint8_t>(transfer), 0, static_cast<std::uint8_t>(matrix)});
}
// Same codes as nclc plus one byte, whose top bit is the full-range flag.
std::vector<std::uint8_t> Nclx(std::uint16_t primaries, std::uint16_t transfer, std::uint16_t matrix, bool full) {
  return Box("colr", {'n', 'c', 'l', 'x', 0, static_cast<std::uint8_t>(primaries), 0,
                      static_cast<std::uint8_t>(transfer), 0, static_cast<std::uint8_t>(matrix),
                      static_cast<std::uint8_t>(full ? 0x80 : 0)});
}
// The value is a 16.16 level, stored high byte first.
std::vector<std::uint8_t> Gama(std::uint32_t value) {
  return Box("gama", {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// Avid's range box: "ACLR" "0001", the range code, 4 bytes nobody reads.
std::vector<std::uint8_t> Aclr(std::uint8_t range) {
  return Box("ACLR", {'A', 'C', 'L', 'R', '0', '0', '0', '1', 0, 0, 0, range, 0, 0, 0, 0});
}

TEST(PictureColor, AvidRangeBoxForEveryCodecButH264) {
  struct Case {
    const char* name;
    const char* codec;
    std::vector<std::vector<std::uint8_t>> extensions;
    // Two flags, because a stated video range and no statement at all both leave fullRange false.
    bool statesRange, fullRange;
  };
  // Code 2 means full range, 1 video range, and 3 is ignored. The H.264 rows ignore even a valid
  // box, and an nclx box wins when both are present. The last row's payload ends after the range
  // code, 12 bytes instead of 16, and is ignored although its code is 2.
  const Case cases[] = {
      {"full", "AVdh", {Aclr(2)}, true, true},
      {"video range", "AVdn", {Aclr(1)}, true, false},
      {"another code says nothing", "AVdn", {Aclr(3)}, false, false},
      {"H.264 keeps its stream's word", "avc1", {Aclr(2)}, false, false},
      {"an AVC-Intra code is H.264 too", "ai12", {Aclr(2)}, false, false},
      {"nclx first", "AVdh", {Nclx(1, 1, 1, false), Aclr(2)}, true, false},
      {"a box of another size", "AVdh", {Box("ACLR", {'A', 'C', 'L', 'R', '0', '0', '0', '1', 0, 0, 0, 2})}, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DescribedColor described = ReadDescribedColor(Description(c.extensions, c.codec));
    EXPECT_EQ(described.statesRange, c.statesRange);
    EXPECT_EQ(described.fullRange, c.fullRange);
  }
}

TEST(PictureColor, DescriptionExtensionsAndTheSourceGammaTheyGive) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> extensions;
    bool hasColr;
    // 2 is the code for unspecified, which stays in place when no codes could be read.
    std::uint16_t transfer, matrix;
    bool statesRange, fullRange;
    // The level as the 'gama' box gives it, 0 without one. The next field is what SourceGamma
    // makes of the whole description.
    std::int32_t gamma;
    std::int32_t sourceGamma;
  };
  // Transfer 5 gives 2.8 and 8 gives 1.0; the other curves listed give 2.2, and a nonzero 'gama'
  // overrides them all. A 'colr' box that is cut short or holds a profile still counts as present,
  // but none of its codes are taken: the nclx row without its range byte has all three codes and
  // yet reads as 2, 2.
  const Case cases[] = {
      {"nothing", {}, false, 2, 2, false, false, 0, kStandardVideoGamma},
      {"nclc 709", {Nclc(1, 1, 1)}, true, 1, 1, false, false, 0, 0x23333},
      {"nclx 601 full", {Nclx(6, 6, 6, true)}, true, 6, 6, true, true, 0, 0x23333},
      {"nclx video range", {Nclx(1, 1, 1, false)}, true, 1, 1, true, false, 0, 0x23333},
      {"gamma 2.8 curve", {Nclc(5, 5, 5)}, true, 5, 5, false, false, 0, 0x2CCCD},
      {"linear curve", {Nclc(1, 8, 1)}, true, 8, 1, false, false, 0, 0x10000},
      {"gamma 2.2 curve", {Nclc(1, 4, 1)}, true, 4, 1, false, false, 0, 0x23333},
      {"sRGB curve", {Nclc(1, 13, 1)}, true, 13, 1, false, false, 0, 0x23333},
      {"PQ is not a power: 2.2", {Nclc(9, 16, 9)}, true, 16, 9, false, false, 0, 0x23333},
      {"gama wins over colr", {Nclc(1, 8, 1), Gama(0x28000)}, true, 8, 1, false, false, 0x28000, 0x28000},
      {"gama alone", {Gama(0x2CCCD)}, false, 2, 2, false, false, 0x2CCCD, 0x2CCCD},
      {"gama of 0 says nothing", {Gama(0)}, false, 2, 2, false, false, 0, kStandardVideoGamma},
      {"ICC profile: colr without codes", {Box("colr", {'p', 'r', 'o', 'f', 1, 2, 3})}, true, 2, 2, false, false, 0,
       0x23333},
      {"nclc cut short", {Box("colr", {'n', 'c', 'l', 'c', 0, 1, 0})}, true, 2, 2, false, false, 0, 0x23333},
      {"nclx without its range byte", {Box("colr", {'n', 'c', 'l', 'x', 0, 1, 0, 1, 0, 1})}, true, 2, 2, false,
       false, 0, 0x23333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DescribedColor described = ReadDescribedColor(Description(c.extensions));
    EXPECT_EQ(described.hasColorExtension, c.hasColr);
    EXPECT_EQ(described.transfer, c.transfer);
    EXPECT_EQ(described.matrix, c.matrix);
    EXPECT_EQ(described.statesRange, c.statesRange);
    EXPECT_EQ(described.fullRange, c.fullRange);
    EXPECT_EQ(described.gamma, c.gamma);
    EXPECT_EQ(SourceGamma(described), c.sourceGamma);
  }
}

TEST(PictureColor, MatrixAndRangePrecedence) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> extensions;
    AVColorSpace bitstreamMatrix;
    AVColorRange bitstreamRange;
    AVPixelFormat format;
    // Decides the matrix when nothing else does: up to 576 lines gives 601, from 577 on 709.
    int height;
    AVColorSpace matrix;
    bool fullRange;
  };
  // For the matrix the order is 'colr', then the bitstream, then the height. For the range a JPEG
  // pixel format comes first, then nclx, then the bitstream, and video range is the fallback. In
  // the last row neither the 'colr' matrix 0 nor the bitstream's RGB names a Y'CbCr matrix, so the
  // 1080 lines decide on 709.
  const Case cases[] = {
      {"no colr, SD: 601", {}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 576,
       AVCOL_SPC_SMPTE170M, false},
      {"no colr, HD: 709", {}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 577,
       AVCOL_SPC_BT709, false},
      {"colr 709 on SD", {Nclc(1, 1, 1)}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, AV_PIX_FMT_YUV420P, 240,
       AVCOL_SPC_BT709, false},
      {"colr over the bitstream", {Nclc(6, 6, 6)}, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, AV_PIX_FMT_YUV420P, 1080,
       AVCOL_SPC_SMPTE170M, false},
      {"unspecified colr: the bitstream", {Nclc(2, 2, 2)}, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_UNSPECIFIED,
       AV_PIX_FMT_YUV420P10LE, 240, AVCOL_SPC_BT2020_NCL, false},
      {"bitstream alone", {}, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, AV_PIX_FMT_YUV420P, 240, AVCOL_SPC_BT709, true},
      {"nclx full over a video-range bitstream", {Nclx(1, 1, 1, true)}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG,
       AV_PIX_FMT_YUV420P, 1080, AVCOL_SPC_BT709, true},
      {"nclx video range over a full bitstream", {Nclx(1, 1, 1, false)}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG,
       AV_PIX_FMT_YUV420P, 1080, AVCOL_SPC_BT709, false},
      {"nclc says no range: the bitstream's", {Nclc(1, 1, 1)}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_JPEG,
       AV_PIX_FMT_YUV420P, 1080, AVCOL_SPC_BT709, true},
      {"JPEG format stays full", {Nclx(1, 1, 1, false)}, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED,
       AV_PIX_FMT_YUVJ422P, 480, AVCOL_SPC_BT709, true},
      {"unknown colr matrix: by size", {Nclc(1, 1, 0)}, AVCOL_SPC_RGB, AVCOL_RANGE_UNSPECIFIED,
       AV_PIX_FMT_YUV422P10LE, 1080, AVCOL_SPC_BT709, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A zeroed frame without picture buffers is enough, as only its descriptive fields are set.
    // Zero in colorspace would mean RGB, not unspecified, so each case has to state its matrix.
    AVFrame frame{};
    frame.format = c.format;
    // The same for every case, so the choice by size can only come from the height.
    frame.width = 64;
    frame.height = c.height;
    frame.colorspace = c.bitstreamMatrix;
    frame.color_range = c.bitstreamRange;
    const YCbCrCoding coding = ChooseCoding(ReadDescribedColor(Description(c.extensions)), frame);
    EXPECT_EQ(coding.matrix, c.matrix);
    EXPECT_EQ(coding.fullRange, c.fullRange);
  }
}

}  // namespace
}  // namespace media::video
