#include "platform/quillon/ConsoleOutput.h"

#include "platform/quillon/Utf.h"

namespace quillon::console {

OutputStream& OutputStream::operator<<(std::u16string_view text) {
  text_.append(text);
  return *this;
}

OutputStream& OutputStream::operator<<(const char16_t* text) {
  if (text != nullptr) text_.append(text);
  return *this;
}

OutputStream& OutputStream::operator<<(char16_t c) {
  text_.push_back(c);
  return *this;
}

OutputStream& OutputStream::operator<<(std::int32_t value) {
  if (base_ == Base::kHexadecimal) {
    WriteUnsigned(static_cast<std::uint32_t>(value));
  } else {
    if (value < 0) text_.push_back(u'-');
    WriteUnsigned(value < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                            : static_cast<std::uint64_t>(value));
  }
  return *this;
}

OutputStream& OutputStream::operator<<(std::uint32_t value) {
  WriteUnsigned(value);
  return *this;
}

OutputStream& OutputStream::operator<<(std::int64_t value) {
  if (base_ == Base::kHexadecimal) {
    WriteUnsigned(static_cast<std::uint64_t>(value));
  } else {
    if (value < 0) text_.push_back(u'-');
    WriteUnsigned(value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
  }
  return *this;
}

void OutputStream::WriteUnsigned(std::uint64_t value) {
  const std::uint64_t radix = base_ == Base::kHexadecimal ? 16 : 10;
  char16_t digits[24];
  int count = 0;
  do {
    const auto digit = static_cast<unsigned>(value % radix);
    digits[count++] = static_cast<char16_t>(digit < 10 ? u'0' + digit : u'a' + (digit - 10));
    value /= radix;
  } while (value != 0);
  while (count > 0) text_.push_back(digits[--count]);
}

void OutputStream::Flush() {
  if (sink_ == nullptr) return;
  // Flushed text belongs to the sink now; keeping it would grow a long
  // console session without bound.
  // Unformatted: the sink may be another module's stream (a host's console
  // written by a plug-in's copy of this library), and a plain write asks
  // nothing of its locale.
  const std::string bytes = utility::UTF16to8(text_);
  sink_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  sink_->flush();
  text_.clear();
}

OutputStream& hex(OutputStream& stream) {
  stream.SetBase(OutputStream::Base::kHexadecimal);
  return stream;
}

OutputStream& dec(OutputStream& stream) {
  stream.SetBase(OutputStream::Base::kDecimal);
  return stream;
}

OutputStream& flush(OutputStream& stream) {
  stream.Flush();
  return stream;
}

}  // namespace quillon::console
