#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "media/movie/WideInt.h"

namespace {

using media::Int128;
__extension__ typedef __int128 Native;
__extension__ typedef unsigned __int128 NativeUnsigned;

// The native type's arithmetic as the engine's type models it: modulo 2^128.
// Signed overflow of the native type itself is undefined, so the reference
// products, sums and negations wrap through its unsigned twin.
Native Wrapped(NativeUnsigned value) { return static_cast<Native>(value); }
Native Times(Native a, Native b) { return Wrapped(static_cast<NativeUnsigned>(a) * static_cast<NativeUnsigned>(b)); }
Native Plus(Native a, Native b) { return Wrapped(static_cast<NativeUnsigned>(a) + static_cast<NativeUnsigned>(b)); }
Native Minus(Native a, Native b) { return Wrapped(static_cast<NativeUnsigned>(a) - static_cast<NativeUnsigned>(b)); }

Native ToNative(Int128 value) {
  return static_cast<Native>((static_cast<NativeUnsigned>(value.High()) << 64) | value.Low());
}

// Values the time conversions meet: times near the 64-bit limits, scales and
// rates (16.16 fixed point) of either sign, and small numbers around zero.
std::vector<std::int64_t> Interesting() {
  std::vector<std::int64_t> values = {0, 1, -1, 2, -2, 3, 7, -7, 0x10000, -0x10000, 600, 30000, 1001,
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max() - 1,
                                      std::numeric_limits<std::int64_t>::min() + 1,
                                      std::int64_t{1} << 32, -(std::int64_t{1} << 32), (std::int64_t{1} << 62) + 12345};
  std::mt19937_64 random(16);
  for (int i = 0; i < 40; ++i) values.push_back(static_cast<std::int64_t>(random()));
  for (int i = 0; i < 20; ++i) values.push_back(static_cast<std::int32_t>(random()));
  return values;
}

// Each product of three 64-bit values, then every operation the engine uses
// on it, against the native type: the same 128 bits each time.
TEST(WideIntTest, AgreesWithTheNativeTypeOnProductsQuotientsAndRemainders) {
  const auto values = Interesting();
  int checked = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < values.size(); j += 3) {
      const std::int64_t a = values[i], b = values[j], c = values[(i + j) % values.size()];
      const Int128 product = Int128(a) * b * static_cast<std::int32_t>(c);
      const Native nativeProduct = Times(Times(a, b), static_cast<std::int32_t>(c));
      ASSERT_EQ(ToNative(product), nativeProduct) << a << " * " << b << " * " << c;
      ASSERT_EQ(ToNative(product + Int128(c)), Plus(nativeProduct, c));
      ASSERT_EQ(ToNative(product - Int128(c)), Minus(nativeProduct, c));
      ASSERT_EQ(ToNative(-product), Minus(0, nativeProduct));
      ASSERT_EQ(product >= 0, nativeProduct >= 0);
      ASSERT_EQ(product > Int128(c), nativeProduct > c);
      ASSERT_EQ(product < Int128(c), nativeProduct < c);
      ASSERT_EQ(static_cast<std::int64_t>(product), static_cast<std::int64_t>(nativeProduct));
      for (const std::int64_t divisor : {b, c, std::int64_t{0x10000} * 600, std::int64_t{-3}}) {
        if (divisor == 0) continue;
        ASSERT_EQ(ToNative(product / divisor), nativeProduct / divisor) << a << "*" << b << "*" << c << " / " << divisor;
        ASSERT_EQ(ToNative(product % divisor), nativeProduct % divisor) << a << "*" << b << "*" << c << " % " << divisor;
        const Int128 wideDivisor = Int128(divisor) * 0x10000;
        const Native nativeDivisor = static_cast<Native>(divisor) * 0x10000;
        ASSERT_EQ(ToNative(product / wideDivisor), nativeProduct / nativeDivisor);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 3000);
}

TEST(WideIntTest, IncrementCarriesAcrossTheHalves) {
  Int128 value(-1);
  ++value;
  EXPECT_EQ(value, Int128(0));
  Int128 top = Int128(std::numeric_limits<std::int64_t>::max());
  ++top;
  EXPECT_EQ(ToNative(top), static_cast<Native>(std::numeric_limits<std::int64_t>::max()) + 1);
  EXPECT_GT(top, Int128(std::numeric_limits<std::int64_t>::max()));
}

}  // namespace
