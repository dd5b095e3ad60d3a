#pragma once
#include <cstdint>

// What the renderer knows about each of its format codes: how a picture of
// that code lies in memory, and for the four BGRA/ARGB codes how their
// components are stored, which is all a conversion between them needs.
namespace pixmill {

enum class Shape {
  kRows,    // `height` rows, each row's pixels packed in groups
  kBlock,   // one block of a fixed size whatever the picture's dimensions
  kPlanar,  // separate luma and chroma planes (sized here, never converted)
};

struct PixelFormat {
  std::int32_t code;
  Shape shape;
  // kRows: a row of w pixels takes ceil(w / groupPixels) * groupBytes bytes.
  std::int32_t groupPixels;
  std::int32_t groupBytes;
  // kBlock: the bytes of one stored frame.
  std::int32_t blockBytes;
  // The BGRA/ARGB codes: bytes per component (1 or 2; 0 for every other
  // code) and whether alpha comes first in memory.
  std::int32_t componentBytes;
  bool alphaFirst;
};

// The description of `code`, or null for a code the renderer does not know.
const PixelFormat* FindPixelFormat(std::int32_t code);

// Bytes of one row of `width` pixels of a kRows format, in 64 bits so that
// no width overflows it.
std::int64_t RowBytesOf(const PixelFormat& format, std::int64_t width);

}  // namespace pixmill
