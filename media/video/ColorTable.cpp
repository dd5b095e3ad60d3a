/*
 * Turns the depth and colour table id of a stored image description into a 256-word palette
 * indexed by pixel value. ReadPalette splits the depth into a bit count and a grey flag, then
 * fills the palette from one of three sources: a computed grey ramp, the fixed colours of
 * SystemPalette, or the table inside the description. An empty result means no palette is given,
 * while a cut or out-of-range table still yields 256 words, the unread ones 0.
 */
#include "media/video/ColorTable.h"

#include <array>

#include "media/movie/ByteReader.h"
#include "media/movie/Descriptions.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace media::video {

namespace {

constexpr std::size_t kDepthOffset = 82;
constexpr std::size_t kTableIdOffset = 84;
constexpr std::uint16_t kGrey = 0x20;
constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return kOpaque | (r << 16) | (g << 8) | b; }

}  // namespace

// A colour's position is its pixel value, so the order matters as much as the colours. Other
// depths give an empty list.
std::vector<std::uint32_t> SystemPalette(int bits) {
  std::vector<std::uint32_t> palette;
  switch (bits) {
    case 1:
      palette = {Rgb(0xFF, 0xFF, 0xFF), Rgb(0, 0, 0)};
      break;
    case 2:
      palette = {Rgb(0xFF, 0xFF, 0xFF), Rgb(0xAC, 0xAC, 0xAC), Rgb(0x55, 0x55, 0x55), Rgb(0, 0, 0)};
      break;
    case 4:
      // The sixteen colours of the system's 4-bit screen, white first.
      palette = {Rgb(0xFF, 0xFF, 0xFF), Rgb(0xFC, 0xF3, 0x05), Rgb(0xFF, 0x64, 0x02), Rgb(0xDD, 0x08, 0x06),
                 Rgb(0xF2, 0x08, 0x84), Rgb(0x46, 0x00, 0xA5), Rgb(0x00, 0x00, 0xD4), Rgb(0x02, 0xAB, 0xEA),
                 Rgb(0x1F, 0xB7, 0x14), Rgb(0x00, 0x64, 0x11), Rgb(0x56, 0x2C, 0x05), Rgb(0x90, 0x71, 0x3A),
                 Rgb(0xC0, 0xC0, 0xC0), Rgb(0x80, 0x80, 0x80), Rgb(0x40, 0x40, 0x40), Rgb(0x00, 0x00, 0x00)};
      break;
    case 8: {
      // The 6x6x6 cube from white down (its black left for the end), then
      // ten-step ramps of red, green, blue and grey, then black.
      constexpr std::array<std::uint32_t, 6> cube = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
      // The ramps leave out the multiples of 0x33, which the cube already holds.
      constexpr std::array<std::uint32_t, 10> ramp = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
      // The cube gives 215 entries, the four ramps 40 and black 1: 256 in all, with black at 255.
      for (const std::uint32_t r : cube)
        for (const std::uint32_t g : cube)
          for (const std::uint32_t b : cube)
            if (r != 0 || g != 0 || b != 0) palette.push_back(Rgb(r, g, b));
      for (const std::uint32_t v : ramp) palette.push_back(Rgb(v, 0, 0));
      for (const std::uint32_t v : ramp) palette.push_back(Rgb(0, v, 0));
      for (const std::uint32_t v : ramp) palette.push_back(Rgb(0, 0, v));
      for (const std::uint32_t v : ramp) palette.push_back(Rgb(v, v, v));
      palette.push_back(Rgb(0, 0, 0));
      break;
    }
    default:
      break;
  }
  return palette;
}

std::vector<std::uint32_t> ReadPalette(std::span<const std::uint8_t> stored, int codecId) {
  // Must come before the reads at fixed offsets, as GetU16 gets a bare pointer and cannot check
  // the length.
  if (stored.size() < kImageDescriptionSize) return {};
  const std::uint16_t depth = GetU16(stored.data() + kDepthOffset);
  // Depth 36 (0x24) is 4 bits with the grey flag; depth 32 leaves 0 bits and is refused below.
  const int bits = depth & 0x1F;
  const bool grey = (depth & kGrey) != 0;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return {};
  if (grey && codecId == AV_CODEC_ID_CINEPAK) return {};
  const std::uint16_t tableId = GetU16(stored.data() + kTableIdOffset);

  std::vector<std::uint32_t> palette(256, 0);
  const std::size_t colours = std::size_t{1} << bits;
  if (grey && bits > 1 && tableId != 0) {
    // For 2 bits the step is 256 / 3 = 85, giving 255, 170, 85, 0; for 4 bits it is 17, for 8 bits
    // 1.
    const int step = 256 / static_cast<int>(colours - 1);
    int level = 255;
    for (std::size_t i = 0; i < colours; ++i) {
      const auto v = static_cast<std::uint32_t>(level);
      palette[i] = Rgb(v, v, v);
      level = std::max(level - step, 0);
    }
  } else if (tableId != 0) {
    // Grey 1-bit pictures with a nonzero id come here too.
    const std::vector<std::uint32_t> system = SystemPalette(bits);
    std::copy(system.begin(), system.end(), palette.begin());
  } else {
    ByteReader table(ImageColorTable(stored));
    const std::uint32_t first = table.U32();
    table.Skip(2);
    const std::uint16_t last = table.U16();
    // Bounding both ends by 255 keeps the writes inside the palette; a first above last reads
    // nothing.
    if (table.Ok() && first <= 255 && last <= 255) {
      for (std::uint32_t i = first; i <= last && table.Has(8); ++i) {
        // The entry's own leading word is ignored: its place in the table, counted from first,
        // decides the index.
        table.Skip(2);
        const std::uint32_t r = table.U16() >> 8;
        const std::uint32_t g = table.U16() >> 8;
        const std::uint32_t b = table.U16() >> 8;
        palette[i] = Rgb(r, g, b);
      }
    }
  }
  return palette;
}

}  // namespace media::video
