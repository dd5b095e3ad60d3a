#pragma once
#include <cstdint>
#include <limits>

namespace media {

// Time conversions multiply a 64-bit time by two 32-bit scales before they
// divide, so the product needs 128 bits. GCC has a native type for that on
// 64-bit targets only; the 32-bit Windows build uses this one, which gives
// the same results: two's complement, division truncating toward zero.
class Int128 {
 public:
  constexpr Int128() = default;
  constexpr Int128(std::int64_t value)  // NOLINT: converts like the native type
      : low_(static_cast<std::uint64_t>(value)), high_(value < 0 ? ~std::uint64_t{0} : 0) {}

  explicit constexpr operator std::int64_t() const { return static_cast<std::int64_t>(low_); }

  friend constexpr Int128 operator+(Int128 a, Int128 b) {
    Int128 sum;
    sum.low_ = a.low_ + b.low_;
    sum.high_ = a.high_ + b.high_ + (sum.low_ < a.low_ ? 1 : 0);
    return sum;
  }
  friend constexpr Int128 operator-(Int128 a) { return Int128(~a.low_, ~a.high_) + Int128(1); }
  friend constexpr Int128 operator-(Int128 a, Int128 b) { return a + -b; }

  friend constexpr Int128 operator*(Int128 a, Int128 b) {
    // The low 128 bits of the product, as the native type keeps them.
    const std::uint64_t a0 = a.low_ & 0xFFFFFFFFu, a1 = a.low_ >> 32;
    const std::uint64_t b0 = b.low_ & 0xFFFFFFFFu, b1 = b.low_ >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    Int128 product;
    product.low_ = (p00 & 0xFFFFFFFFu) | (middle << 32);
    product.high_ = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.low_ * b.high_ + a.high_ * b.low_;
    return product;
  }

  friend constexpr Int128 operator/(Int128 a, Int128 b) { return DivMod(a, b, false); }
  friend constexpr Int128 operator%(Int128 a, Int128 b) { return DivMod(a, b, true); }

  constexpr Int128& operator++() { return *this = *this + Int128(1); }
  constexpr Int128& operator+=(Int128 b) { return *this = *this + b; }

  friend constexpr bool operator==(Int128 a, Int128 b) { return a.low_ == b.low_ && a.high_ == b.high_; }
  friend constexpr bool operator<(Int128 a, Int128 b) {
    const auto ah = static_cast<std::int64_t>(a.high_), bh = static_cast<std::int64_t>(b.high_);
    return ah != bh ? ah < bh : a.low_ < b.low_;
  }
  friend constexpr bool operator!=(Int128 a, Int128 b) { return !(a == b); }
  friend constexpr bool operator>(Int128 a, Int128 b) { return b < a; }
  friend constexpr bool operator<=(Int128 a, Int128 b) { return !(b < a); }
  friend constexpr bool operator>=(Int128 a, Int128 b) { return !(a < b); }

  constexpr std::uint64_t Low() const { return low_; }
  constexpr std::uint64_t High() const { return high_; }

 private:
  constexpr Int128(std::uint64_t low, std::uint64_t high) : low_(low), high_(high) {}
  constexpr bool Negative() const { return (high_ >> 63) != 0; }

  // Long division of the magnitudes, then the signs of C's truncating
  // division: the quotient is negative when the signs differ, the remainder
  // takes the dividend's sign. A zero divisor is the caller's fault, as with
  // the native type; the callers check it first.
  static constexpr Int128 DivMod(Int128 a, Int128 b, bool wantRemainder) {
    const bool negativeA = a.Negative(), negativeB = b.Negative();
    const Int128 n = negativeA ? -a : a;
    const Int128 d = negativeB ? -b : b;
    Int128 quotient, remainder;
    for (int bit = 127; bit >= 0; --bit) {
      remainder = Int128((remainder.low_ << 1) | (((bit >= 64 ? n.high_ >> (bit - 64) : n.low_ >> bit)) & 1),
                         (remainder.high_ << 1) | (remainder.low_ >> 63));
      if (!(Unsigned(remainder) < Unsigned(d))) {
        remainder = remainder - d;
        if (bit >= 64) {
          quotient.high_ |= std::uint64_t{1} << (bit - 64);
        } else {
          quotient.low_ |= std::uint64_t{1} << bit;
        }
      }
    }
    if (wantRemainder) return negativeA ? -remainder : remainder;
    return negativeA != negativeB ? -quotient : quotient;
  }

  struct UnsignedView {
    std::uint64_t low, high;
    friend constexpr bool operator<(UnsignedView a, UnsignedView b) {
      return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
  };
  static constexpr UnsignedView Unsigned(Int128 v) { return {v.low_, v.high_}; }

  std::uint64_t low_ = 0;
  std::uint64_t high_ = 0;
};

#if defined(__SIZEOF_INT128__)
__extension__ typedef __int128 Wide;
#else
using Wide = Int128;
#endif

}  // namespace media
