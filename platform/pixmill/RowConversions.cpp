#include "platform/pixmill/RowConversions.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixmill {
namespace {

constexpr std::uint32_t kFull16 = 32768;

constexpr std::array<std::uint16_t, 256> kWiden = [] {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = static_cast<std::uint16_t>(v * kFull16 / 255);
  return table;
}();

std::uint8_t NarrowComponent(std::uint16_t value) {
  const std::uint32_t v = value > kFull16 ? kFull16 : value;
  return static_cast<std::uint8_t>((v * 255 + kFull16 / 2) / kFull16);
}

std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// The reversals run on every frame the host renders, so they go through
// SSE2 where the target has it (every x86-64): sixteen bytes per step keep
// them at the speed of a plain copy, which the word-at-a-time loops below,
// left alone by the optimiser at -O2, do not reach.
void ReverseComponents8(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= pixels; i += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
    // Swap the bytes of each 16-bit half, then the two halves of each pixel.
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), x);
  }
#endif
  for (; i < pixels; ++i) {
    std::uint32_t word;
    std::memcpy(&word, source + 4 * i, 4);
    word = __builtin_bswap32(word);
    std::memcpy(destination + 4 * i, &word, 4);
  }
}

void ReverseComponents16(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 2 <= pixels; i += 2) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 8 * i));
    x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 8 * i), x);
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t* s = source + 8 * i;
    std::uint8_t* d = destination + 8 * i;
    const std::uint16_t c0 = Load16(s), c1 = Load16(s + 2), c2 = Load16(s + 4), c3 = Load16(s + 6);
    Store16(d, c3);
    Store16(d + 2, c2);
    Store16(d + 4, c1);
    Store16(d + 6, c0);
  }
}

namespace {

// Component k of the destination pixel comes from component Source(k).
template <bool kReverse>
constexpr int Source(int k) {
  return kReverse ? 3 - k : k;
}

template <bool kReverse>
void Widen(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = source + 4 * i;
    std::uint8_t* d = destination + 8 * i;
    for (int k = 0; k < 4; ++k) Store16(d + 2 * k, kWiden[s[Source<kReverse>(k)]]);
  }
}

template <bool kReverse>
void Narrow(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = source + 8 * i;
    std::uint8_t* d = destination + 4 * i;
    for (int k = 0; k < 4; ++k) d[k] = NarrowComponent(Load16(s + 2 * Source<kReverse>(k)));
  }
}

}  // namespace

void Widen8To16(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  Widen<false>(source, destination, pixels);
}

void Widen8To16Reversed(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  Widen<true>(source, destination, pixels);
}

void Narrow16To8(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  Narrow<false>(source, destination, pixels);
}

void Narrow16To8Reversed(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  Narrow<true>(source, destination, pixels);
}

void RgbToBgra8(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = source + 3 * i;
    std::uint8_t* d = destination + 4 * i;
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = 255;
  }
}

}  // namespace pixmill
