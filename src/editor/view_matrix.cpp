/*
 * Builds the editor's projection and model matrices from elementary steps and carries points
 * through them in both directions. Each step fills a fresh identity matrix and hands it to
 * Multiply, which appends it on the right, so the step called last acts first on a point.
 * ProjectPoint applies model, projection, division by w and viewport in turn; UnProjectPoint
 * inverts the product of both matrices and goes the same way back.
 */
#include "editor/view_matrix.h"

#include <cmath>

#include "geometry/transform_matrix.h"

namespace {

// out = a x b for column-major arrays.
void Product(const double a[16], const double b[16], double out[16]) {
  // Gathered in a local array because Multiply passes M both as a and as out; writing into out
  // directly would overwrite factors still to be read.
  double r[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = s;
    }
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void Transform(const double m[16], const double in[4], double out[4]) {
  for (int row = 0; row < 4; ++row)
    out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

// The inverse of a column-major matrix. The array of the transpose is the same memory, and
// the inverse of the transpose is the transpose of the inverse, so the placement matrices'
// inversion serves unchanged.
bool Invert(const double m[16], double out[16]) {
  TTransformMatrix source, inverse;
  for (int i = 0; i < 16; ++i) source.M[i] = m[i];
  if (!TTransformMatrix::Invert(source, inverse)) return false;
  for (int i = 0; i < 16; ++i) out[i] = inverse.M[i];
  return true;
}

}  // namespace

void TGLMatrix::Multiply(const TGLMatrix& other) { Product(M, other.M, M); }

void TGLMatrix::Translate(double x, double y, double z) {
  TGLMatrix t;
  t.M[12] = x;
  t.M[13] = y;
  t.M[14] = z;
  Multiply(t);
}

void TGLMatrix::Scale(double x, double y, double z) {
  TGLMatrix s;
  s.M[0] = x;
  s.M[5] = y;
  s.M[10] = z;
  Multiply(s);
}

void TGLMatrix::RotateZ(double degrees) {
  // With 90 degrees M[1] is 1 and M[4] is -1, so (1, 0) turns to (0, 1): positive angles run
  // counterclockwise.
  const double a = degrees * 0.017453292519943295;
  TGLMatrix r;
  r.M[0] = std::cos(a);
  r.M[1] = std::sin(a);
  r.M[4] = -std::sin(a);
  r.M[5] = std::cos(a);
  Multiply(r);
}

void TGLMatrix::Ortho2D(double left, double right, double bottom, double top) {
  TGLMatrix o;
  // With left 0 and right 200 the factor is 0.01 and the shift -1, so x = 200 lands on 1. Opposite
  // limits must differ, as their differences are divisors.
  o.M[0] = 2.0 / (right - left);
  o.M[5] = 2.0 / (top - bottom);
  o.M[10] = -1.0;
  o.M[12] = -(right + left) / (right - left);
  o.M[13] = -(top + bottom) / (top - bottom);
  Multiply(o);
}

void TGLMatrix::PickMatrix(double x, double y, double width, double height, const int viewport[4]) {
  // An empty pick square leaves the matrix as it was. Otherwise a 10 pixel square in an 800 pixel
  // viewport is enlarged 80 times to fill the clip range.
  if (width <= 0 || height <= 0) return;
  Translate((viewport[2] - 2 * (x - viewport[0])) / width, (viewport[3] - 2 * (y - viewport[1])) / height, 0);
  Scale(viewport[2] / width, viewport[3] / height, 1.0);
}

bool ProjectPoint(double x, double y, double z, const TGLMatrix& model, const TGLMatrix& projection,
                  const int viewport[4], double& winX, double& winY, double& winZ) {
  const double in[4] = {x, y, z, 1.0};
  double eye[4], clip[4];
  Transform(model.M, in, eye);
  Transform(projection.M, eye, clip);
  if (clip[3] == 0.0) return false;
  for (int i = 0; i < 3; ++i) clip[i] /= clip[3];
  winX = viewport[0] + (1 + clip[0]) * viewport[2] / 2;
  winY = viewport[1] + (1 + clip[1]) * viewport[3] / 2;
  winZ = (1 + clip[2]) / 2;
  return true;
}

bool UnProjectPoint(double winX, double winY, double winZ, const TGLMatrix& model, const TGLMatrix& projection,
                    const int viewport[4], double& x, double& y, double& z) {
  if (viewport[2] == 0 || viewport[3] == 0) return false;
  double both[16], inverse[16];
  // Model acts first on a point, so it stands on the right.
  Product(projection.M, model.M, both);
  if (!Invert(both, inverse)) return false;
  const double in[4] = {(winX - viewport[0]) * 2 / viewport[2] - 1, (winY - viewport[1]) * 2 / viewport[3] - 1,
                        2 * winZ - 1, 1.0};
  double out[4];
  Transform(inverse, in, out);
  if (out[3] == 0.0) return false;
  x = out[0] / out[3];
  y = out[1] / out[3];
  z = out[2] / out[3];
  return true;
}
