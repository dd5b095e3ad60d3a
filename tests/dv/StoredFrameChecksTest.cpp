// The checks that keep pass-through and the asynchronous importer from
// handing over bytes that are not the stored picture: 4:2:2 rows of the
// stated picture, and DV frames that begin as DV frames do.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/dv/DVCodec.h"
#include "plugin/hostsdk/FourCC.h"
#include "plugin/video/StoredRows.h"
#include "tests/dv/DVFixtures.h"

namespace reelwick {
namespace {

TEST(StoredRows, SamplesThatAreNotThePicturesRowsAreRefused) {
  struct Case {
    const char* what;
    std::uint32_t codec;
    std::int32_t width, height;
    std::int64_t size;
    bool fits;
    // Zero here with fits true means the stride is not compared, as in the DV row of the table.
    std::int64_t stride;  // when it fits
  };
  const std::uint32_t yuv = QTFourCC("2vuy");
  const std::uint32_t uyvy = QTFourCC("UYVY");
  const std::uint32_t v210 = QTFourCC("v210");
  // A 2vuy row holds four bytes per pair of pixels, an odd last pixel taking a whole pair: width
  // 321 gives 161 pairs, 644 bytes. The stride is the size divided by the height and may exceed
  // the row by a quarter or by 128 bytes, whichever is larger: 640 + 160 = 800 for width 320, but
  // 32 + 128 = 160 for width 16. A v210 row is made of 128-byte blocks of 48 pixels: 720 pixels
  // take 15 blocks, 1920 bytes.
  const Case cases[] = {
      {"exact", yuv, 320, 240, 640 * 240, true, 640},
      {"UYVY exact", uyvy, 320, 240, 640 * 240, true, 640},
      {"odd width: pairs", yuv, 321, 240, 644 * 240, true, 644},
      {"odd width without the last pair", yuv, 321, 240, 642 * 240, false, 0},
      {"padded by a quarter of the row", yuv, 320, 240, 800 * 240, true, 800},
      {"padded by more than a quarter", yuv, 320, 240, 801 * 240, false, 0},
      {"a narrow picture padded by 128 bytes", yuv, 16, 4, 160 * 4, true, 160},
      {"a narrow picture padded by 129 bytes", yuv, 16, 4, 161 * 4, false, 0},
      {"wide rows stored a quarter wider", yuv, 1000, 10, 2500 * 10, true, 2500},
      {"wide rows stored more than a quarter wider", yuv, 1000, 10, 2502 * 10, false, 0},
      {"one row short", yuv, 320, 240, 640 * 239, false, 0},
      {"not whole rows", yuv, 320, 240, 640 * 240 + 1, false, 0},
      {"one byte", yuv, 320, 240, 1, false, 0},
      {"described 1x1", yuv, 1, 1, 640 * 240, false, 0},
      {"described 161x121", yuv, 161, 121, 640 * 240, false, 0},
      {"no picture", yuv, 0, 240, 640 * 240, false, 0},
      {"v210 exact", v210, 720, 486, 1920 * 486, true, 1920},
      {"v210 one block short", v210, 720, 486, 1792 * 486, false, 0},
      {"DV is not rows", QTFourCC("dvc "), 720, 480, 7, true, 0},
  };
  for (const Case& c : cases) {
    std::int64_t stride = 0;
    EXPECT_EQ(StoredRowsFit(c.codec, c.width, c.height, c.size, &stride), c.fits) << c.what;
    if (c.fits && c.stride != 0) {
      EXPECT_EQ(stride, c.stride) << c.what;
    }
  }
}

TEST(BeginsDVFrame, RealFramesDoAndDamagedBytesDoNot) {
  for (const char* fixture : {"dv_ntsc.mov", "dv_pal.mov", "dv50_ntsc.mov", "dvcprohd_1080i50.mov",
                              "dvcprohd_720p60.mov"}) {
    for (std::size_t index : {0u, 1u}) {
      const dvtest::FrameBuffer frame = dvtest::LoadFrame(fixture, index);
      EXPECT_TRUE(BeginsDVFrame(frame.data(), static_cast<std::size_t>(frame.size()))) << fixture << " frame " << index;
    }
  }
  const dvtest::FrameBuffer real = dvtest::LoadFrame("dv_ntsc.mov", 0);
  struct Case {
    const char* what;
    std::size_t at;  // the byte changed
    std::uint8_t value;
    bool begins;
  };
  // In byte 1 the high nibble is the sequence number, and setting it to 1 is refused, while
  // flipping the bits 0x0C is not. In byte 3 the top bit may take either value, but the seven
  // below it may not all be cleared. Offsets 80 and 240 are the first bytes of the second and
  // fourth 80-byte blocks.
  const Case cases[] = {
      {"another section in the header block", 0, 0x3F, false},
      {"the header of sequence 1", 1, static_cast<std::uint8_t>((real.data()[1] & 0x0F) | 0x10), false},
      {"a block number", 2, 1, false},
      {"the fourth byte's fixed bits", 3, static_cast<std::uint8_t>(real.data()[3] & 0x80), false},
      {"the other system", 3, static_cast<std::uint8_t>(real.data()[3] ^ 0x80), true},
      {"the second block no subcode", 80, 0x5F, false},
      {"the fourth block no VAUX", 240, 0x3F, false},
      {"the channel bits", 1, static_cast<std::uint8_t>(real.data()[1] ^ 0x0C), true},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one change is tested at a time.
    std::vector<std::uint8_t> bytes(real.data(), real.data() + static_cast<std::size_t>(real.size()));
    bytes[c.at] = c.value;
    EXPECT_EQ(BeginsDVFrame(bytes.data(), bytes.size()), c.begins) << c.what;
  }
  // Six blocks of 80 bytes are needed, so 479 bytes are one too few.
  EXPECT_FALSE(BeginsDVFrame(real.data(), 6 * 80 - 1)) << "shorter than the blocks looked at";
  EXPECT_FALSE(BeginsDVFrame(nullptr, 120000));
}

}  // namespace
}  // namespace reelwick
