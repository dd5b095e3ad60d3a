#include "platform/quillon/FoldCase.h"

namespace quillon::utility {
namespace {

constexpr bool IsEven(char16_t c) { return (c & 1) == 0; }

// One code unit at a time: every fold handled here maps a BMP character to a
// BMP character, so surrogate pairs pass through untouched.
char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c < 0x100) {
    if (c == 0x00B5) return 0x03BC;  // micro sign folds to Greek mu
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
    return c;
  }
  if (c < 0x180) {  // Latin Extended-A: mostly upper/lower pairs
    if (c == 0x0130 || c == 0x0131 || c == 0x0138 || c == 0x0149) return c;  // no simple fold
    if (c == 0x0178) return 0x00FF;
    if (c == 0x017F) return 0x0073;  // long s
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) {
      return IsEven(c) ? c : static_cast<char16_t>(c + 1);
    }
    return IsEven(c) ? static_cast<char16_t>(c + 1) : c;
  }
  if (c >= 0x0370 && c < 0x0400) {  // Greek
    if (c == 0x0386) return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A) return static_cast<char16_t>(c + 37);
    if (c == 0x038C) return 0x03CC;
    if (c == 0x038E || c == 0x038F) return static_cast<char16_t>(c + 63);
    if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB)) return static_cast<char16_t>(c + 32);
    if (c == 0x03C2) return 0x03C3;  // final sigma compares equal to sigma
    return c;
  }
  if (c >= 0x0400 && c < 0x0530) {  // Cyrillic and its supplement
    if (c <= 0x040F) return static_cast<char16_t>(c + 80);
    if (c <= 0x042F) return static_cast<char16_t>(c + 32);
    if (c == 0x04C0) return 0x04CF;
    if (c >= 0x04C1 && c <= 0x04CE) return IsEven(c) ? c : static_cast<char16_t>(c + 1);
    if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F)) {
      return IsEven(c) ? static_cast<char16_t>(c + 1) : c;
    }
    return c;
  }
  if (c >= 0x0531 && c <= 0x0556) return static_cast<char16_t>(c + 48);  // Armenian
  if (c >= 0x1E00 && c <= 0x1EFF) {  // Latin Extended Additional
    if (c == 0x1E9E) return 0x00DF;  // capital sharp s
    if ((c <= 0x1E95) || c >= 0x1EA0) return IsEven(c) ? static_cast<char16_t>(c + 1) : c;
    return c;
  }
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);  // full-width Latin
  return c;
}

}  // namespace

std::u16string FoldCase(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = Fold(c);
  return folded;
}

}  // namespace quillon::utility
