#include <gtest/gtest.h>

#include "platform/pixmill/Pixmill.h"

namespace {

TEST(PixmillPixelFormatSize, WholePictureBytesOfEveryCode) {
  struct Case {
    std::int32_t code, width, height, bytes;
  };
  const Case cases[] = {
      {kPX_BGRA_4444_8u, 3, 2, 24},
      {kPX_ARGB_4444_8u, 1920, 1080, 8294400},
      {kPX_BGRA_4444_16u, 3, 2, 48},
      {kPX_ARGB_4444_16u, 1920, 1080, 16588800},
      {kPX_BGRA_4444_32f, 3, 2, 96},
      {kPX_ARGB_4444_32f, 5, 1, 80},
      {kPX_VUYA_4444_8u, 3, 2, 24},
      {kPX_VUYA_4444_32f, 1, 1, 16},
      {kPX_UYVY_422_8u_601, 3, 2, 16},
      {kPX_UYVY_422_8u_601, 720, 486, 699840},
      {kPX_UYVY_422_8u_709, 1920, 1080, 4147200},
      {kPX_V210_422_10u_601, 1, 1, 128},
      {kPX_V210_422_10u_601, 720, 486, 933120},    // 15 groups a row
      {kPX_V210_422_10u_709, 1920, 1080, 5529600}, // 40 groups
      {kPX_V210_422_10u_709, 1281, 720, 2488320},  // 27 groups
      // Luma, then two chroma planes of half size rounded up.
      {kPX_YV12_420_601, 3, 3, 17},
      {kPX_YV12_420_601_Interlaced, 1920, 1080, 3110400},
      {kPX_YV12_420_709, 5, 2, 16},
      {kPX_YV12_420_709_Interlaced, 1, 1, 3},
      // A stored DV frame has its size whatever the dimensions.
      {kPX_DV25_NTSC, 720, 480, 120000},
      {kPX_DV25_PAL, 720, 576, 144000},
      {kPX_DV50_NTSC, 720, 480, 240000},
      {kPX_DV50_PAL, 0, 0, 288000},
      {kPX_DVHD_1080i60, 1920, 1080, 480000},
      {kPX_DVHD_1080i50, 1440, 1080, 576000},
      {kPX_DVHD_720p60, 1, 1, 240000},
      {kPX_DVHD_720p50, 1280, 720, 288000},
      // Empty pictures, unknown codes and negative sizes.
      {kPX_BGRA_4444_8u, 0, 1080, 0},
      {kPX_V210_422_10u_601, 720, 0, 0},
      {kPX_BGRA_4444_8u, -1, 2, 0},
      {kPX_UYVY_422_8u_601, 2, -2, 0},
      {kPX_DV25_NTSC, -720, 480, 0},
      {0, 3, 2, 0},
      {-7, 3, 2, 0},
      {0x7FFFFFFF, 3, 2, 0},
      // The largest pictures that fit 32 bits, and the next ones up.
      {kPX_BGRA_4444_8u, 32768, 16383, 2147352576},
      {kPX_BGRA_4444_8u, 1, 536870911, 2147483644},
      {kPX_BGRA_4444_8u, 32768, 16384, 0},
      {kPX_BGRA_4444_32f, 65536, 2048, 0},
      {kPX_BGRA_4444_32f, 0x7FFFFFFF, 1, 0},
      {kPX_V210_422_10u_601, 0x7FFFFFFF, 0x7FFFFFFF, 0},
      {kPX_ARGB_4444_16u, 0x7FFFFFFF, 0x7FFFFFFF, 0},
      {kPX_YV12_420_601, 40000, 40000, 0},  // the luma fits, the chroma does not
      {kPX_YV12_420_601, 37836, 37836, 2147344344},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PX_PixelFormatSize(c.code, c.width, c.height), c.bytes)
        << "code " << c.code << ", " << c.width << " x " << c.height;
  }
}

}  // namespace
