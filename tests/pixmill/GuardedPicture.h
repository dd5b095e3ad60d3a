#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A picture buffer for the renderer's tests: every byte that is not part of
// the picture's rows (padding after each row, guard bytes before and after
// the whole buffer) holds a sentinel, so a test can see both what a call
// wrote and that it wrote nothing else. It hands out the address and row
// bytes a host would pass: the first row and +stride for a top-down buffer,
// the top row at the end of the buffer and -stride for a bottom-up one.
namespace pixmilltest {

inline constexpr std::uint8_t kSentinel = 0xA5;
inline constexpr std::size_t kGuard = 64;

class GuardedPicture {
 public:
  GuardedPicture(std::size_t rowLength, std::size_t padding, int height, bool bottomUp)
      : rowLength_(rowLength),
        stride_(rowLength + padding),
        height_(height),
        bottomUp_(bottomUp),
        bytes_(2 * kGuard + stride_ * static_cast<std::size_t>(height), kSentinel) {}

  // The picture's top row, as the caller passes it.
  std::uint8_t* First() { return Row(0); }
  const std::uint8_t* First() const { return Row(0); }
  std::int32_t RowBytes() const {
    return bottomUp_ ? -static_cast<std::int32_t>(stride_) : static_cast<std::int32_t>(stride_);
  }

  // Row y of the picture, 0 at the top.
  std::uint8_t* Row(int y) { return bytes_.data() + Offset(y); }
  const std::uint8_t* Row(int y) const { return bytes_.data() + Offset(y); }

  // Writes the picture's rows from `rows`, rowLength bytes each, top first.
  void Fill(const std::vector<std::uint8_t>& rows) {
    for (int y = 0; y < height_; ++y) {
      for (std::size_t i = 0; i < rowLength_; ++i) Row(y)[i] = rows[static_cast<std::size_t>(y) * rowLength_ + i];
    }
  }

  // The picture's rows, top first.
  std::vector<std::uint8_t> Picture() const {
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < height_; ++y) rows.insert(rows.end(), Row(y), Row(y) + rowLength_);
    return rows;
  }

  // How many bytes outside the picture's rows no longer hold the sentinel.
  std::size_t TouchedOutside() const {
    std::vector<bool> inside(bytes_.size(), false);
    for (int y = 0; y < height_; ++y) {
      for (std::size_t i = 0; i < rowLength_; ++i) inside[Offset(y) + i] = true;
    }
    std::size_t touched = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) touched += !inside[i] && bytes_[i] != kSentinel;
    return touched;
  }

  // Whether every byte of the buffer, picture included, still holds the
  // sentinel: nothing was written at all.
  bool Untouched() const {
    for (auto b : bytes_) {
      if (b != kSentinel) return false;
    }
    return true;
  }

 private:
  std::size_t Offset(int y) const {
    const auto row = static_cast<std::size_t>(bottomUp_ ? height_ - 1 - y : y);
    return kGuard + row * stride_;
  }

  std::size_t rowLength_;
  std::size_t stride_;
  int height_;
  bool bottomUp_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pixmilltest
