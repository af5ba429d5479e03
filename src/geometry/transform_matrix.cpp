#include "geometry/transform_matrix.h"

#include <cmath>

void TTransformMatrix::SetIdentity(TTransformMatrix& m) { m = TTransformMatrix{}; }

void TTransformMatrix::Multiply(const TTransformMatrix& a, const TTransformMatrix& b,
                                TTransformMatrix& out) {
  TTransformMatrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.At(i, k) * b.At(k, j);
      r.At(i, j) = s;
    }
  }
  out = r;
}

void TTransformMatrix::PreMultiply(TTransformMatrix& m, const TTransformMatrix& t) {
  Multiply(t, m, m);
}

void TTransformMatrix::Translate(TTransformMatrix& m, double dx, double dy, double dz) {
  TTransformMatrix t;
  t.M[12] = dx;
  t.M[13] = dy;
  t.M[14] = dz;
  PreMultiply(m, t);
}

void TTransformMatrix::Scale(TTransformMatrix& m, double sx, double sy, double sz) {
  TTransformMatrix t;
  t.M[0] = sx;
  t.M[5] = sy;
  t.M[10] = sz;
  PreMultiply(m, t);
}

void TTransformMatrix::Rotate(TTransformMatrix& m, double angle, std::uint8_t axis) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  TTransformMatrix t;
  switch (axis) {
    case 0:  // about z
      t.At(0, 0) = c;
      t.At(0, 1) = s;
      t.At(1, 0) = -s;
      t.At(1, 1) = c;
      break;
    case 1:  // about y
      t.At(0, 0) = c;
      t.At(0, 2) = -s;
      t.At(2, 0) = s;
      t.At(2, 2) = c;
      break;
    case 2:  // about x
      t.At(1, 1) = c;
      t.At(1, 2) = s;
      t.At(2, 1) = -s;
      t.At(2, 2) = c;
      break;
    default:
      break;
  }
  PreMultiply(m, t);
}

void TTransformMatrix::RotateAboutAxis(TTransformMatrix& m, double angle, double ax, double ay,
                                       double az) {
  const double len = std::sqrt(ax * ax + ay * ay + az * az);
  if (len < 1e-300) return;
  const double x = ax / len, y = ay / len, z = az / len;
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  // The column-vector rotation matrix, transposed for row vectors.
  TTransformMatrix t;
  t.At(0, 0) = c + x * x * k;
  t.At(1, 0) = x * y * k - z * s;
  t.At(2, 0) = x * z * k + y * s;
  t.At(0, 1) = y * x * k + z * s;
  t.At(1, 1) = c + y * y * k;
  t.At(2, 1) = y * z * k - x * s;
  t.At(0, 2) = z * x * k - y * s;
  t.At(1, 2) = z * y * k + x * s;
  t.At(2, 2) = c + z * z * k;
  PreMultiply(m, t);
}

void TTransformMatrix::MultiplyVector(const TTransformMatrix& m, const double v[4], double out[4]) {
  double r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = v[0] * m.At(0, i) + v[1] * m.At(1, i) + v[2] * m.At(2, i) + v[3] * m.At(3, i);
  }
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

void TTransformMatrix::TransformVector(const TTransformMatrix& m, double v[4]) {
  MultiplyVector(m, v, v);
}

void TTransformMatrix::TransformPoint(const TTransformMatrix& m, double x, double y, double z,
                                      double& ox, double& oy, double& oz) {
  const double v[4] = {x, y, z, 1.0};
  double r[4];
  MultiplyVector(m, v, r);
  ox = r[0];
  oy = r[1];
  oz = r[2];
}

namespace {

// The 3x3 minor of m without the given row and column.
double Minor(const TTransformMatrix& m, int row, int col) {
  int r[3], c[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != row) r[n++] = i;
  for (int j = 0, n = 0; j < 4; ++j)
    if (j != col) c[n++] = j;
  auto a = [&](int i, int j) { return m.At(r[i], c[j]); };
  return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
         a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
         a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

double Cofactor(const TTransformMatrix& m, int row, int col) {
  const double minor = Minor(m, row, col);
  return ((row + col) % 2 == 0) ? minor : -minor;
}

}  // namespace

double TTransformMatrix::Determinant(const TTransformMatrix& m) {
  double det = 0.0;
  for (int j = 0; j < 4; ++j) det += m.At(0, j) * Cofactor(m, 0, j);
  return det;
}

bool TTransformMatrix::Invert(const TTransformMatrix& m, TTransformMatrix& r) {
  const double det = Determinant(m);
  if (!std::isfinite(det) || std::fabs(det) < 1e-300) {
    SetIdentity(r);
    return false;
  }
  TTransformMatrix inv;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The adjugate is the transposed cofactor matrix.
      inv.At(j, i) = Cofactor(m, i, j) / det;
    }
  }
  r = inv;
  return true;
}

void TransformPoint3D(const TTransformMatrix& m, double x, double y, double z, float& ox, float& oy,
                      float& oz) {
  double rx, ry, rz;
  TTransformMatrix::TransformPoint(m, x, y, z, rx, ry, rz);
  ox = static_cast<float>(rx);
  oy = static_cast<float>(ry);
  oz = static_cast<float>(rz);
}
