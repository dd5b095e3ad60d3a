#pragma once
#include <cstddef>
#include <cstdint>

// The host's image renderer library: copies and converts whole pictures
// between the pixel layouts the host's frame buffers use. A picture is
// `height` rows of `width` pixels; each side names its layout by a format
// code and steps from one row to the next by its row bytes, which may be
// negative (a bottom-up buffer is written by pointing at its top row and
// stepping back).
//
// 16-bit components of the host's layouts run from 0 to 32768 and are in
// the machine's byte order.

// Format codes.
constexpr std::int32_t kPX_BGRA_4444_8u = 4;        // bytes B G R A
constexpr std::int32_t kPX_BGRA_4444_16u = 0x84;    // 16-bit B G R A
constexpr std::int32_t kPX_ARGB_4444_8u = 0x1004;   // bytes A R G B
constexpr std::int32_t kPX_ARGB_4444_16u = 0x1084;  // 16-bit A R G B
// Layouts the host names but nothing here converts (each copies to itself):
// 32-bit float BGRA and ARGB, and Y'CbCr with alpha (V U Y A) in 8 bits and
// 32-bit float.
constexpr std::int32_t kPX_BGRA_4444_32f = 0x104;
constexpr std::int32_t kPX_ARGB_4444_32f = 0x1104;
constexpr std::int32_t kPX_VUYA_4444_8u = 5;
constexpr std::int32_t kPX_VUYA_4444_32f = 0x105;
// Y'CbCr 4:2:2 as bytes U Y V Y, BT.601 (17) or BT.709 (529) matrix.
constexpr std::int32_t kPX_UYVY_422_8u_601 = 17;
constexpr std::int32_t kPX_UYVY_422_8u_709 = 529;
// 10-bit Y'CbCr 4:2:2 packed as 'v210' (three components per 32-bit little
// endian word, rows padded to 128 bytes per 48 pixels), BT.601 (81) or
// BT.709 (593).
constexpr std::int32_t kPX_V210_422_10u_601 = 81;
constexpr std::int32_t kPX_V210_422_10u_709 = 593;
// Planar 4:2:0 layouts (listed for completeness; no conversions here).
constexpr std::int32_t kPX_YV12_420_601 = 0x0A000031;
constexpr std::int32_t kPX_YV12_420_601_Interlaced = 0x09000031;
constexpr std::int32_t kPX_YV12_420_709 = 0x0A000231;
constexpr std::int32_t kPX_YV12_420_709_Interlaced = 0x09000231;
// Stored DV frames: one block of DIF sequences, copied as it is.
constexpr std::int32_t kPX_DV25_NTSC = 0x01000021;        // 120000 bytes
constexpr std::int32_t kPX_DV25_PAL = 0x02000021;         // 144000 bytes
constexpr std::int32_t kPX_DV50_NTSC = 0x07000021;        // 240000 bytes
constexpr std::int32_t kPX_DV50_PAL = 0x08000021;         // 288000 bytes
constexpr std::int32_t kPX_DVHD_1080i60 = 0x05000221;     // 480000 bytes
constexpr std::int32_t kPX_DVHD_1080i50 = 0x06000221;     // 576000 bytes
constexpr std::int32_t kPX_DVHD_720p60 = 0x03000221;      // 240000 bytes
constexpr std::int32_t kPX_DVHD_720p50 = 0x04000221;      // 288000 bytes

// Result codes.
constexpr std::int32_t kPX_Success = 0;
constexpr std::int32_t kPX_BadParameter = -1;    // null address, negative size, zero row bytes
constexpr std::int32_t kPX_Unsupported = -2;     // no conversion between these codes

// Converts (or copies, when both codes are the same) a picture. `quality`
// is a hint (1 = best) and does not change the result. Supported:
//   - any code with rows to itself: each row copies the bytes the layout
//     stores for `width` pixels (4 or 8 bytes a pixel for BGRA/ARGB, 4 for
//     8-bit VUYA, 16 for the float codes, whole U Y V Y pairs for 4:2:2,
//     whole 128-byte groups of 48 pixels for v210);
//   - a DV code to itself: one block, the stored frame of
//     PX_PixelFormatSize bytes. Both addresses are the block's first byte
//     and only the size of each row bytes counts. A side whose |row bytes|
//     are at least the frame's size / `height` (remainder dropped: what a
//     frame's size divided by its height gives, or the frame's whole size)
//     holds the whole frame; a side with smaller row bytes holds
//     |row bytes| x `height` bytes. The copy is the smaller of the two, so
//     a whole frame arrives whole, a shorter sample is not read past and a
//     frame buffer is not written past. A caller describing a short sample
//     by its size / `height` must therefore keep that quotient below the
//     frame's size / `height`, which it is unless the sample falls short of
//     a frame by less than one byte a row.
//   - among the four BGRA/ARGB codes in 8 and 16 bits, every direction.
//     8 to 16 bits maps v to v * 32768 / 255 (truncated), 16 to 8 bits
//     maps v to (v * 255 + 16384) / 32768; values above 32768 saturate.
// The planar 4:2:0 codes, and every pair not listed, give kPX_Unsupported
// and nothing is written. A row of each side converts the whole pixels (or
// copies the bytes) that fit both its |row bytes| and the picture's width,
// so short row bytes narrow the picture instead of overrunning a row.
// Null addresses and negative sizes are kPX_BadParameter; a picture with no
// pixels is done at once; zero row bytes for a picture with pixels are
// kPX_BadParameter. Rows are processed independently; source and
// destination must not overlap.
std::int32_t PX_Convert(const void* source, std::int32_t sourceRowBytes, std::int32_t sourceFormat,
                        void* destination, std::int32_t destinationRowBytes, std::int32_t destinationFormat,
                        std::int32_t width, std::int32_t height, std::int32_t quality);

// Packed 8-bit R G B to 8-bit B G R A with alpha 255.
std::int32_t PX_ConvertRGB_444_8uToBGRA_4444_8u(const void* source, std::int32_t sourceRowBytes, void* destination,
                                                std::int32_t destinationRowBytes, std::int32_t width,
                                                std::int32_t height);

// Bytes of a whole width x height picture of `format` with the layout's
// natural row bytes (no padding); for the planar 4:2:0 codes a luma plane
// and two chroma planes of half the width and height, rounded up; for the
// DV codes the size of one stored frame, whatever the dimensions. 0 for an
// unknown code, a negative dimension or a picture too large for 32 bits.
std::int32_t PX_PixelFormatSize(std::int32_t format, std::int32_t width, std::int32_t height);

// Copies `bytes` bytes; the two ranges must not overlap. Nothing is done for
// 0 bytes or a null address.
void PX_CopyMemory(void* destination, const void* source, std::size_t bytes);
