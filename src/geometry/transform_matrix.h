// The 4x4 placement matrix of items, faces and folds.
//
// Sixteen doubles in row-major order, applied to row vectors: a point (x, y, z) becomes
// (x, y, z, 1) x M, so the translation sits in the last row (elements 12, 13, 14).
// The composing operations put the new operation in front (M := op x M): the operation
// added last acts first on a point.
#pragma once

#include <cstdint>

struct TTransformMatrix {
  double M[16] = {1.0, 0.0, 0.0, 0.0,  //
                  0.0, 1.0, 0.0, 0.0,  //
                  0.0, 0.0, 1.0, 0.0,  //
                  0.0, 0.0, 0.0, 1.0};

  double& At(int row, int col) { return M[row * 4 + col]; }
  double At(int row, int col) const { return M[row * 4 + col]; }

  static TTransformMatrix Identity() { return TTransformMatrix{}; }

  static void SetIdentity(TTransformMatrix& m);
  // out = a x b. out may be a or b.
  static void Multiply(const TTransformMatrix& a, const TTransformMatrix& b, TTransformMatrix& out);
  // m = t x m: with row vectors, t acts before what m already held.
  static void PreMultiply(TTransformMatrix& m, const TTransformMatrix& t);
  static void Translate(TTransformMatrix& m, double dx, double dy, double dz);
  static void Scale(TTransformMatrix& m, double sx, double sy, double sz);
  // A turn of the angle (radians) about z (axis 0), y (axis 1) or x (axis 2); another axis
  // value leaves m as it is.
  static void Rotate(TTransformMatrix& m, double angle, std::uint8_t axis);
  // A turn about the direction (ax, ay, az) through the origin, counter-clockwise when looking
  // against the direction. A zero direction leaves m as it is.
  static void RotateAboutAxis(TTransformMatrix& m, double angle, double ax, double ay, double az);
  // out[i] = sum over k of v[k] x M[k][i].
  static void MultiplyVector(const TTransformMatrix& m, const double v[4], double out[4]);
  // v = v x m, in place.
  static void TransformVector(const TTransformMatrix& m, double v[4]);
  // (x, y, z, 1) x m.
  static void TransformPoint(const TTransformMatrix& m, double x, double y, double z, double& ox,
                             double& oy, double& oz);
  // r = the inverse of m (adjugate over determinant). A singular matrix (|det| < 1e-300) has
  // no inverse: r becomes the identity and the result is false.
  static bool Invert(const TTransformMatrix& m, TTransformMatrix& r);
  static double Determinant(const TTransformMatrix& m);
  // The placed xy-plane's x and y axes crossed: its normal, as long as the area a unit square of
  // that plane gets.
  static void PlaneNormal(const TTransformMatrix& m, double n[3]) {
    n[0] = m.M[1] * m.M[6] - m.M[2] * m.M[5];
    n[1] = m.M[2] * m.M[4] - m.M[0] * m.M[6];
    n[2] = m.M[0] * m.M[5] - m.M[1] * m.M[4];
  }
};
static_assert(sizeof(TTransformMatrix) == 128, "the stream form is 16 float64");

// (x, y, z, 1) x m, as single-precision values.
void TransformPoint3D(const TTransformMatrix& m, double x, double y, double z, float& ox, float& oy,
                      float& oz);
