#pragma once
#include <cstdint>

namespace media {

// A 3x3 transform as movies store it: a b u / c d v / x y w, where a b c d
// x y are 16.16 fixed point and u v w are 2.30. A point (x, y) maps to
// (a x + c y + tx, b x + d y + ty) over (u x + v y + w).
struct Matrix {
  std::int32_t m[3][3] = {{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x40000000}};

  static Matrix Identity() { return Matrix{}; }
  bool operator==(const Matrix&) const = default;
};

struct FixedPoint {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
};

struct Rect {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
  bool operator==(const Rect&) const = default;
};

// The toolbox's matrix classes, from the simplest that describes the matrix.
enum MatrixType : std::int16_t {
  kIdentityMatrixType = 0,
  kTranslateMatrixType = 1,
  kScaleMatrixType = 2,
  kScaleTranslateMatrixType = 3,
  kLinearMatrixType = 4,
  kLinearTranslateMatrixType = 5,
  kPerspectiveMatrixType = 6,
};

MatrixType ClassifyMatrix(const Matrix& matrix);
// a then b: the matrix that applies a first.
Matrix Concatenate(const Matrix& a, const Matrix& b);
// Maps points through the matrix in place; false when a point maps to
// infinity (perspective with a zero divisor).
bool TransformPoints(const Matrix& matrix, FixedPoint* points, std::int32_t count);
// The bounding box of (0, 0, width, height) mapped through the matrix.
Rect TransformRect(const Matrix& matrix, std::int32_t widthFixed, std::int32_t heightFixed);

}  // namespace media
