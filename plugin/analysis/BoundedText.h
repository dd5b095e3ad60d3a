#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace reelwick {

// Writes a NUL-terminated text into a caller's buffer of fixed capacity:
// everything that does not fit is cut, and the buffer always ends in NUL
// (when it has room for one). Nothing is ever written past capacity bytes.
class BoundedText {
 public:
  BoundedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(buffer ? capacity : 0) {
    if (capacity_ > 0) buffer_[0] = '\0';
  }

  bool Valid() const { return capacity_ > 0; }
  std::size_t Length() const { return length_; }
  // True once something had to be cut.
  bool Truncated() const { return truncated_; }

  void Append(char c) {
    if (length_ + 1 < capacity_) {
      buffer_[length_++] = c;
      buffer_[length_] = '\0';
    } else {
      truncated_ = true;
    }
  }

  void Append(std::string_view text) {
    if (!Valid()) return;
    const std::size_t room = capacity_ - 1 - length_;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n < text.size()) truncated_ = true;
    if (n > 0) std::memcpy(buffer_ + length_, text.data(), n);
    length_ += n;
    buffer_[length_] = '\0';
  }

  __attribute__((format(printf, 2, 3))) void AppendFormat(const char* format, ...) {
    char scratch[64];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    if (n < 0) return;
    const std::size_t produced = static_cast<std::size_t>(n) < sizeof scratch ? static_cast<std::size_t>(n)
                                                                               : sizeof scratch - 1;
    if (produced < static_cast<std::size_t>(n)) truncated_ = true;
    Append(std::string_view(scratch, produced));
  }

  // After a cut, drops the start of a multi-byte character left without its
  // continuation bytes, so a cut text is still well formed.
  void DropIncompleteCharacter() {
    if (!truncated_ || length_ == 0) return;
    std::size_t start = length_;
    while (start > 0 && (static_cast<unsigned char>(buffer_[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return;
    const unsigned char lead = static_cast<unsigned char>(buffer_[start - 1]);
    if (lead < 0xC0) return;  // the text ends in a single-byte character
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length_ - (start - 1) < need) {
      length_ = start - 1;
      buffer_[length_] = '\0';
    }
  }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool truncated_ = false;
};

}  // namespace reelwick
