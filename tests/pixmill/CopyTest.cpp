// Copies of a picture to its own code: each row carries exactly the bytes
// its layout stores for the picture's width, and a stored DV frame goes
// over as one whole block, never more than either side holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/pixmill/Pixmill.h"
#include "tests/pixmill/GuardedPicture.h"

namespace {

using pixmilltest::GuardedPicture;

std::vector<std::uint8_t> RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(count);
  // Never the sentinel, so a copied byte is always told from an untouched one.
  for (auto& b : bytes) {
    do b = static_cast<std::uint8_t>(random()); while (b == pixmilltest::kSentinel);
  }
  return bytes;
}

struct RowCase {
  std::int32_t code;
  std::int32_t width;
  std::size_t rowBytes;  // worked out from the layout by hand
};

// Odd widths and widths either side of a group: a 4:2:2 row holds whole
// U Y V Y pairs, a v210 row whole 128-byte groups of 48 pixels.
constexpr RowCase kRowCases[] = {
    {kPX_BGRA_4444_8u, 3, 12},
    {kPX_ARGB_4444_8u, 5, 20},
    {kPX_BGRA_4444_16u, 3, 24},
    {kPX_ARGB_4444_16u, 1, 8},
    {kPX_UYVY_422_8u_601, 3, 8},
    {kPX_UYVY_422_8u_601, 4, 8},
    {kPX_UYVY_422_8u_709, 1, 4},
    {kPX_UYVY_422_8u_709, 7, 16},
    {kPX_V210_422_10u_601, 1, 128},
    {kPX_V210_422_10u_601, 48, 128},
    {kPX_V210_422_10u_601, 49, 256},
    {kPX_V210_422_10u_709, 47, 128},
    {kPX_V210_422_10u_709, 97, 384},
    {kPX_VUYA_4444_8u, 3, 12},
    {kPX_BGRA_4444_32f, 3, 48},
    {kPX_ARGB_4444_32f, 1, 16},
    {kPX_VUYA_4444_32f, 2, 32},
};

TEST(PixmillCopy, RowsCarryTheLayoutsOwnBytesEitherWayUp) {
  constexpr int kHeight = 3;
  for (const auto& c : kRowCases) {
    for (bool sourceUp : {false, true}) {
      for (bool destinationUp : {false, true}) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ", width " + std::to_string(c.width) +
                     (sourceUp ? ", source bottom-up" : "") + (destinationUp ? ", destination bottom-up" : ""));
        // The source's padding holds data too: a copy of more than the row
        // would carry it into the destination's padding.
        GuardedPicture source(c.rowBytes + 7, 0, kHeight, sourceUp);
        source.Fill(RandomBytes((c.rowBytes + 7) * kHeight, static_cast<unsigned>(c.code + c.width)));
        GuardedPicture destination(c.rowBytes, 9, kHeight, destinationUp);
        ASSERT_EQ(PX_Convert(source.First(), source.RowBytes(), c.code, destination.First(), destination.RowBytes(),
                             c.code, c.width, kHeight, 1),
                  kPX_Success);
        for (int y = 0; y < kHeight; ++y) {
          EXPECT_EQ(std::vector<std::uint8_t>(destination.Row(y), destination.Row(y) + c.rowBytes),
                    std::vector<std::uint8_t>(source.Row(y), source.Row(y) + c.rowBytes))
              << "row " << y;
        }
        EXPECT_EQ(destination.TouchedOutside(), 0u);
      }
    }
    EXPECT_EQ(PX_PixelFormatSize(c.code, c.width, kHeight), static_cast<std::int32_t>(c.rowBytes * kHeight))
        << "code " << c.code << ", width " << c.width;
  }
}

// Row bytes smaller than the layout's row copy only what they hold.
TEST(PixmillCopy, ShortRowBytesCopyOnlyWhatTheyHold) {
  struct Case {
    std::int32_t code, width;
    std::size_t sourceStride, destinationStride, copied;
  };
  const Case cases[] = {
      {kPX_UYVY_422_8u_601, 5, 10, 16, 10},     // the source's rows are short
      {kPX_V210_422_10u_709, 49, 300, 200, 200}, // the destination's are
      {kPX_ARGB_4444_16u, 3, 22, 23, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    GuardedPicture source(c.sourceStride, 0, 2, true);
    source.Fill(RandomBytes(c.sourceStride * 2, 3));
    GuardedPicture destination(c.copied, c.destinationStride - c.copied, 2, false);
    ASSERT_EQ(PX_Convert(source.First(), source.RowBytes(), c.code, destination.First(), destination.RowBytes(),
                         c.code, c.width, 2, 1),
              kPX_Success);
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(std::vector<std::uint8_t>(destination.Row(y), destination.Row(y) + c.copied),
                std::vector<std::uint8_t>(source.Row(y), source.Row(y) + c.copied));
    }
    EXPECT_EQ(destination.TouchedOutside(), 0u);
  }
}

struct DVCode {
  std::int32_t code;
  std::int32_t frameBytes;
  std::int32_t width, height;  // the picture the stored frame describes
};

constexpr DVCode kDVCodes[] = {
    {kPX_DV25_NTSC, 120000, 720, 480},     {kPX_DV25_PAL, 144000, 720, 576},
    {kPX_DV50_NTSC, 240000, 720, 480},     {kPX_DV50_PAL, 288000, 720, 576},
    {kPX_DVHD_1080i60, 480000, 1920, 1080}, {kPX_DVHD_1080i50, 576000, 1920, 1080},
    {kPX_DVHD_720p60, 240000, 1280, 720},  {kPX_DVHD_720p50, 288000, 1280, 720},
};

// The frame path's calls: the source row bytes are the sample's size over
// the height with the remainder dropped (480000 / 1080 leaves 480 bytes
// over), the destination's the host frame's row bytes or, when the host
// gives none, the whole frame's size. The whole stored frame arrives, and
// a frame buffer of exactly the frame's size is not written past.
TEST(PixmillCopy, StoredDVFrameArrivesWholeAndNothingPastIt) {
  for (const auto& dv : kDVCodes) {
    const std::int32_t frameSize = PX_PixelFormatSize(dv.code, dv.width, dv.height);
    ASSERT_EQ(frameSize, dv.frameBytes) << dv.code;
    // An exact-size sample, so that a read past it fails under the sanitizer.
    const auto sample = RandomBytes(static_cast<std::size_t>(dv.frameBytes), static_cast<unsigned>(dv.code));
    const std::int32_t sourceRowBytes = dv.frameBytes / dv.height;
    const struct {
      const char* what;
      std::int32_t destinationRowBytes;
    } destinations[] = {
        {"the whole frame's size", frameSize},
        {"the frame's rows", dv.frameBytes / dv.height},
        {"the frame's rows, negative", -(dv.frameBytes / dv.height)},
        {"a BGRA frame's rows", 4 * dv.width},
    };
    for (const auto& d : destinations) {
      SCOPED_TRACE("code " + std::to_string(dv.code) + ", destination row bytes: " + d.what);
      GuardedPicture frame(static_cast<std::size_t>(dv.frameBytes), 0, 1, false);
      ASSERT_EQ(PX_Convert(sample.data(), sourceRowBytes, dv.code, frame.First(), d.destinationRowBytes, dv.code,
                           dv.width, dv.height, 1),
                kPX_Success);
      EXPECT_EQ(frame.Picture(), sample);
      EXPECT_EQ(frame.TouchedOutside(), 0u);
    }
  }
}

// A side that holds less than a frame limits the copy to what it holds:
// a short sample is not read past, a small buffer not written past.
TEST(PixmillCopy, DVBlockCopyStopsAtTheSmallerSide) {
  for (const auto& dv : kDVCodes) {
    SCOPED_TRACE("code " + std::to_string(dv.code));
    // A damaged sample three quarters of a frame long.
    const std::size_t shortSize = static_cast<std::size_t>(dv.frameBytes) * 3 / 4;
    const auto shortSample = RandomBytes(shortSize, 5);
    const std::int32_t shortRowBytes = static_cast<std::int32_t>(shortSize) / dv.height;
    const std::size_t shortCopy = static_cast<std::size_t>(shortRowBytes) * static_cast<std::size_t>(dv.height);
    GuardedPicture frame(shortCopy, 0, 1, false);
    ASSERT_EQ(PX_Convert(shortSample.data(), shortRowBytes, dv.code, frame.First(), dv.frameBytes, dv.code, dv.width,
                         dv.height, 1),
              kPX_Success);
    EXPECT_EQ(frame.Picture(), std::vector<std::uint8_t>(shortSample.begin(), shortSample.begin() + shortCopy));
    EXPECT_EQ(frame.TouchedOutside(), 0u);

    // A whole sample into rows one byte short of the frame's.
    const auto sample = RandomBytes(static_cast<std::size_t>(dv.frameBytes), 6);
    const std::int32_t smallRowBytes = dv.frameBytes / dv.height - 1;
    const std::size_t smallCopy = static_cast<std::size_t>(smallRowBytes) * static_cast<std::size_t>(dv.height);
    GuardedPicture small(smallCopy, 0, 1, false);
    ASSERT_EQ(PX_Convert(sample.data(), -(dv.frameBytes / dv.height), dv.code, small.First(), smallRowBytes, dv.code,
                         dv.width, dv.height, 1),
              kPX_Success);
    EXPECT_EQ(small.Picture(), std::vector<std::uint8_t>(sample.begin(), sample.begin() + smallCopy));
    EXPECT_EQ(small.TouchedOutside(), 0u);
  }
}

}  // namespace

namespace {

// A large picture's rows are copied on several threads, but only between
// pictures that do not share memory: rows moved up by one within one
// buffer must still read each row before it is overwritten, as a walk from
// the top does.
TEST(PixmillCopy, RowsMovedWithinOneBufferCopyInOrder) {
  constexpr std::int32_t kWidth = 1920, kHeight = 1080, kRowBytes = kWidth * 4;
  const auto original = RandomBytes(static_cast<std::size_t>(kRowBytes) * (kHeight + 1), 7);
  std::vector<std::uint8_t> buffer = original;
  ASSERT_EQ(PX_Convert(buffer.data() + kRowBytes, kRowBytes, kPX_BGRA_4444_8u, buffer.data(), kRowBytes,
                       kPX_BGRA_4444_8u, kWidth, kHeight, 1),
            kPX_Success);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end() - kRowBytes, original.begin() + kRowBytes));
  EXPECT_TRUE(std::equal(buffer.end() - kRowBytes, buffer.end(), original.end() - kRowBytes));
}

}  // namespace
