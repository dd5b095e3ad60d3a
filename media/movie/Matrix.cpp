/*
 * Classifies, multiplies and applies 3x3 movie matrices. The arithmetic runs in doubles: ToReal
 * undoes the two fixed-point formats, and ToFixed rounds and saturates on the way back.
 * TransformRect sends its corners through TransformPoints, while ClassifyMatrix compares the
 * stored integers directly.
 */
#include "media/movie/Matrix.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {
constexpr double kOne16 = 65536.0;
constexpr double kOne30 = 1073741824.0;

// The matrix as doubles, each entry scaled by its own fixed-point format.
void ToReal(const Matrix& matrix, double out[3][3]) {
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Column 2 holds u, v and w in 2.30, so a stored 0x40000000 becomes 1.0 there, as 0x10000
      // does in the other columns.
      out[row][column] = matrix.m[row][column] / (column == 2 ? kOne30 : kOne16);
    }
  }
}

std::int32_t ToFixed(double value, double one) {
  double scaled = std::round(value * one);
  // Clamping must precede the cast, since converting a double beyond the 32-bit range is
  // undefined: 40000.0 in 16.16 becomes 2147483647.
  scaled = std::clamp(scaled, -2147483648.0, 2147483647.0);
  return static_cast<std::int32_t>(scaled);
}

std::int16_t ToShort(double value) {
  return static_cast<std::int16_t>(std::clamp(std::round(value), -32768.0, 32767.0));
}
}  // namespace

MatrixType ClassifyMatrix(const Matrix& matrix) {
  const auto& m = matrix.m;
  // The tests run from the most general class down, each relying on the earlier ones having
  // failed. Comparisons are exact, so a scale of 0x10001 already counts as scaling.
  if (m[0][2] != 0 || m[1][2] != 0 || m[2][2] != 0x40000000) return kPerspectiveMatrixType;
  bool translates = m[2][0] != 0 || m[2][1] != 0;
  if (m[0][1] != 0 || m[1][0] != 0) return translates ? kLinearTranslateMatrixType : kLinearMatrixType;
  bool scales = m[0][0] != 0x10000 || m[1][1] != 0x10000;
  if (scales) return translates ? kScaleTranslateMatrixType : kScaleMatrixType;
  return translates ? kTranslateMatrixType : kIdentityMatrixType;
}

Matrix Concatenate(const Matrix& a, const Matrix& b) {
  // Row vectors: p' = p * A * B.
  double ra[3][3];
  double rb[3][3];
  ToReal(a, ra);
  ToReal(b, rb);
  Matrix out;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += ra[row][k] * rb[k][column];
      out.m[row][column] = ToFixed(sum, column == 2 ? kOne30 : kOne16);
    }
  }
  return out;
}

bool TransformPoints(const Matrix& matrix, FixedPoint* points, std::int32_t count) {
  if (!points || count < 0) return false;
  double r[3][3];
  ToReal(matrix, r);
  bool ok = true;
  for (std::int32_t i = 0; i < count; ++i) {
    double x = points[i].x / kOne16;
    double y = points[i].y / kOne16;
    double w = r[0][2] * x + r[1][2] * y + r[2][2];
    // A point with a zero divisor keeps its old value and the loop goes on, so other points may
    // have changed even when the result is false.
    if (w == 0) {
      ok = false;
      continue;
    }
    double nx = (r[0][0] * x + r[1][0] * y + r[2][0]) / w;
    double ny = (r[0][1] * x + r[1][1] * y + r[2][1]) / w;
    points[i].x = ToFixed(nx, kOne16);
    points[i].y = ToFixed(ny, kOne16);
  }
  return ok;
}

Rect TransformRect(const Matrix& matrix, std::int32_t widthFixed, std::int32_t heightFixed) {
  FixedPoint corners[4] = {{0, 0}, {widthFixed, 0}, {0, heightFixed}, {widthFixed, heightFixed}};
  TransformPoints(matrix, corners, 4);
  // All four corners count, because a rotation or negative scale can move any of them to an edge:
  // scaling x by -1 over a width of 100 gives left -100 and right 0.
  double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
  for (const auto& corner : corners) {
    left = std::min<double>(left, corner.x);
    right = std::max<double>(right, corner.x);
    top = std::min<double>(top, corner.y);
    bottom = std::max<double>(bottom, corner.y);
  }
  Rect out;
  out.left = ToShort(left / kOne16);
  out.right = ToShort(right / kOne16);
  out.top = ToShort(top / kOne16);
  out.bottom = ToShort(bottom / kOne16);
  return out;
}

}  // namespace media
