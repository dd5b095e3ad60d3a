#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace media::video {

// The palette of a palettized picture (1, 2, 4 or 8 bits a pixel) as
// libavcodec's decoders take it: 256 words of 0xAARRGGBB, opaque, entries
// the description does not give left 0. Read the way the ffmpeg command's
// mov reader reads it, so the colours we draw are the ones it draws:
//
// - a grey picture (depth bit 0x20) of 2 bits or more with a colour table
//   id other than 0 gets a ramp from white down to black;
// - any other id other than 0 names the Macintosh system palette of that
//   depth;
// - id 0: the table the description carries (ImageColorTable), its 16-bit
//   components cut to their high bytes.
//
// Empty for pictures of other depths, and for grey Cinepak, which makes
// its own.
std::vector<std::uint32_t> ReadPalette(std::span<const std::uint8_t> storedDescription, int codecId);

// The Macintosh system palette of 1, 2, 4 or 8 bits a pixel, 0xAARRGGBB.
std::vector<std::uint32_t> SystemPalette(int bits);

}  // namespace media::video
