#include "geometry/transform_matrix.h"

#include <cmath>

void TTransformMatrix::SetIdentity(TTransformMatrix& m) { m = TTransformMatrix{}; }

void TTransformMatrix::Multiply(const TTransformMatrix& a, const TTransformMatrix& b,
                                TTransformMatrix& out) {
  TTransformMatrix r;
  for (int i = 0; i < 4; ++i) {
    const double a0 = a.At(i, 0), a1 = a.At(i, 1), a2 = a.At(i, 2), a3 = a.At(i, 3);
    // Summed from 0 in the order of k, as the plain row-times-column loop does (the same bits,
    // a signed zero included).
    for (int j = 0; j < 4; ++j) r.At(i, j) = 0.0 + a0 * b.At(0, j) + a1 * b.At(1, j) + a2 * b.At(2, j) + a3 * b.At(3, j);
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

// The sixteen cofactors of m, each 3x3 minor expanded along its first row exactly as the
// textbook expansion does (the same products, sums and order, so the same bits), the 2x2
// determinants of its lower two rows shared between the minors: only rows (1, 2), (1, 3) and
// (2, 3) are ever the lower two, with any two of the four columns.
struct TCofactors {
  double C[4][4];

  explicit TCofactors(const TTransformMatrix& m) {
    // The 2x2 determinants of two lower rows over the columns (c1 < c2): l[c1][c2].
    double l23[4][4], l13[4][4], l12[4][4];
    Lower(m, 2, 3, l23);
    Lower(m, 1, 3, l13);
    Lower(m, 1, 2, l12);
    Row(m, 0, 1, l23);
    Row(m, 1, 0, l23);
    Row(m, 2, 0, l13);
    Row(m, 3, 0, l12);
  }

  static void Lower(const TTransformMatrix& m, int r1, int r2, double l[4][4]) {
    for (int c1 = 0; c1 < 3; ++c1)
      for (int c2 = c1 + 1; c2 < 4; ++c2) l[c1][c2] = m.At(r1, c1) * m.At(r2, c2) - m.At(r1, c2) * m.At(r2, c1);
  }

  // The minor over the columns c0 < c1 < c2 with r0 as its first row.
  static double Minor(const TTransformMatrix& m, int r0, const double l[4][4], int c0, int c1, int c2) {
    return m.At(r0, c0) * l[c1][c2] - m.At(r0, c1) * l[c0][c2] + m.At(r0, c2) * l[c0][c1];
  }

  // The cofactors of the row, whose minors' first row is r0 and lower rows gave l.
  void Row(const TTransformMatrix& m, int row, int r0, const double l[4][4]) {
    const bool odd = row % 2 != 0;
    C[row][0] = Signed(odd, Minor(m, r0, l, 1, 2, 3));
    C[row][1] = Signed(!odd, Minor(m, r0, l, 0, 2, 3));
    C[row][2] = Signed(odd, Minor(m, r0, l, 0, 1, 3));
    C[row][3] = Signed(!odd, Minor(m, r0, l, 0, 1, 2));
  }

  static double Signed(bool negative, double v) { return negative ? -v : v; }

  // Along the first row, in column order.
  double Determinant(const TTransformMatrix& m) const {
    double det = 0.0;
    for (int j = 0; j < 4; ++j) det += m.At(0, j) * C[0][j];
    return det;
  }
};

}  // namespace

double TTransformMatrix::Determinant(const TTransformMatrix& m) { return TCofactors(m).Determinant(m); }

bool TTransformMatrix::Invert(const TTransformMatrix& m, TTransformMatrix& r) {
  const TCofactors cofactors(m);
  const double det = cofactors.Determinant(m);
  if (!std::isfinite(det) || std::fabs(det) < 1e-300) {
    SetIdentity(r);
    return false;
  }
  TTransformMatrix inv;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // The adjugate is the transposed cofactor matrix.
      inv.At(j, i) = cofactors.C[i][j] / det;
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
