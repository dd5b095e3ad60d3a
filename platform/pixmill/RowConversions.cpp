#include "platform/pixmill/RowConversions.h"

#include <array>
#include <bit>
#include <cstring>

// Every conversion here runs once a frame on full-size pictures, so each
// goes through SSE2 where the target has it (every x86-64): sixteen bytes a
// step keep the reversals at the speed of a plain copy, which the
// word-at-a-time loops, left alone by the optimiser at -O2, do not reach.
// Those loops finish each row's last pixels, and all of them elsewhere.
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

// Component k of the destination pixel comes from component Source(k).
template <bool kReverse>
constexpr int Source(int k) {
  return kReverse ? 3 - k : k;
}

#if defined(__SSE2__)
// The four 16-bit components of each of the two pixels in `x`, reversed
// when kReverse.
template <bool kReverse>
__m128i Order16(__m128i x) {
  return kReverse ? _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B) : x;
}

// v * 32768 / 255 is 128 v + 128 v / 255, and for every 8-bit v the last
// term, truncated, is (v * 32897) >> 16.
__m128i Widen16(__m128i v) { return _mm_add_epi16(_mm_slli_epi16(v, 7), _mm_mulhi_epu16(v, _mm_set1_epi16(-32639))); }

// (v * 255 + 16384) / 32768 is (v * 510 + 32768) >> 16: the high half of
// v * 510, plus one where its low half reaches 32768. Values above 32768
// give more than 255 (at most 510) and the saturating pack that follows
// brings them to 255.
__m128i Narrow16(__m128i v) {
  const __m128i factor = _mm_set1_epi16(510);
  return _mm_add_epi16(_mm_mulhi_epu16(v, factor), _mm_srli_epi16(_mm_mullo_epi16(v, factor), 15));
}
#endif

template <bool kReverse>
void Widen(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= pixels; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
    const __m128i low = Order16<kReverse>(Widen16(_mm_unpacklo_epi8(x, zero)));
    const __m128i high = Order16<kReverse>(Widen16(_mm_unpackhi_epi8(x, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 8 * i), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 8 * i + 16), high);
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t* s = source + 4 * i;
    std::uint8_t* d = destination + 8 * i;
    for (int k = 0; k < 4; ++k) Store16(d + 2 * k, kWiden[s[Source<kReverse>(k)]]);
  }
}

template <bool kReverse>
void Narrow(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= pixels; i += 4) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 8 * i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 8 * i + 16));
    const __m128i bytes =
        _mm_packus_epi16(Order16<kReverse>(Narrow16(low)), Order16<kReverse>(Narrow16(high)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4 * i), bytes);
  }
#endif
  for (; i < pixels; ++i) {
    const std::uint8_t* s = source + 8 * i;
    std::uint8_t* d = destination + 4 * i;
    for (int k = 0; k < 4; ++k) d[k] = NarrowComponent(Load16(s + 2 * Source<kReverse>(k)));
  }
}

}  // namespace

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
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 8 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 8 * i), Order16<true>(x));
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
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // A word loaded at R holds R G B and the next pixel's R from its low
    // byte up; reversed and shifted down it is B G R, and alpha goes on top.
    // The last pixel of the row has no next byte to load with it.
    for (; i + 1 < pixels; ++i) {
      std::uint32_t word;
      std::memcpy(&word, source + 3 * i, 4);
      word = (__builtin_bswap32(word) >> 8) | 0xFF000000u;
      std::memcpy(destination + 4 * i, &word, 4);
    }
  }
  for (; i < pixels; ++i) {
    const std::uint8_t* s = source + 3 * i;
    std::uint8_t* d = destination + 4 * i;
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = 255;
  }
}

}  // namespace pixmill
