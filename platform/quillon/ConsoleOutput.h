#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quillon::console {

// The console's text output: UTF-16 text in, numbers written in the current
// base (decimal until switched). Without a sink everything written is kept
// for Text(); with one, Flush hands the text kept so far to the sink as UTF-8
// and forgets it.
class OutputStream {
 public:
  enum class Base { kDecimal, kHexadecimal };

  OutputStream() = default;
  explicit OutputStream(std::ostream& sink) : sink_(&sink) {}

  OutputStream& operator<<(std::u16string_view text);
  OutputStream& operator<<(const char16_t* text);
  OutputStream& operator<<(char16_t c);
  // Hexadecimal: lower-case digits, no prefix; a negative value is written as
  // its two's-complement form of the value's width.
  OutputStream& operator<<(std::int32_t value);
  OutputStream& operator<<(std::uint32_t value);
  OutputStream& operator<<(std::int64_t value);
  OutputStream& operator<<(OutputStream& (*manipulator)(OutputStream&)) { return manipulator(*this); }

  void SetBase(Base base) { base_ = base; }
  Base GetBase() const { return base_; }
  void Flush();

  const std::u16string& Text() const { return text_; }

 private:
  void WriteUnsigned(std::uint64_t value);

  std::ostream* sink_ = nullptr;
  std::u16string text_;
  Base base_ = Base::kDecimal;
};

OutputStream& hex(OutputStream& stream);
OutputStream& dec(OutputStream& stream);
OutputStream& flush(OutputStream& stream);

}  // namespace quillon::console
