#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/point.h"
#include "geometry/transform_matrix.h"

namespace {

constexpr double kPi = std::numbers::pi;

void ExpectPoint(const TTransformMatrix& m, double x, double y, double z, double ex, double ey,
                 double ez) {
  double ox, oy, oz;
  TTransformMatrix::TransformPoint(m, x, y, z, ox, oy, oz);
  EXPECT_NEAR(ox, ex, 1e-12);
  EXPECT_NEAR(oy, ey, 1e-12);
  EXPECT_NEAR(oz, ez, 1e-12);
}

TEST(TransformMatrix, NewMatrixIsIdentityAndTranslationSitsInTheLastRow) {
  TTransformMatrix m;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.M[i], (i % 5 == 0) ? 1.0 : 0.0);
  TTransformMatrix::Translate(m, 3, 4, 5);
  EXPECT_EQ(m.M[12], 3.0);
  EXPECT_EQ(m.M[13], 4.0);
  EXPECT_EQ(m.M[14], 5.0);
  ExpectPoint(m, 1, 1, 1, 4, 5, 6);
}

TEST(TransformMatrix, RotationAboutEachAxisTurnsCounterClockwise) {
  struct Case {
    std::uint8_t axis;
    double in[3];
    double out[3];
  } cases[] = {
      {0, {1, 0, 0}, {0, 1, 0}},  // about z: x -> y
      {1, {0, 0, 1}, {1, 0, 0}},  // about y: z -> x
      {2, {0, 1, 0}, {0, 0, 1}},  // about x: y -> z
      {7, {1, 2, 3}, {1, 2, 3}},  // unknown axis: no turn
  };
  for (const Case& c : cases) {
    TTransformMatrix m;
    TTransformMatrix::Rotate(m, kPi / 2, c.axis);
    ExpectPoint(m, c.in[0], c.in[1], c.in[2], c.out[0], c.out[1], c.out[2]);
  }
}

TEST(TransformMatrix, RotateAboutAxisAgreesWithTheAxisTurns) {
  const double dirs[3][3] = {{0, 0, 2}, {0, 3, 0}, {5, 0, 0}};
  for (std::uint8_t axis = 0; axis < 3; ++axis) {
    TTransformMatrix a, b;
    TTransformMatrix::Rotate(a, 0.7, axis);
    TTransformMatrix::RotateAboutAxis(b, 0.7, dirs[axis][0], dirs[axis][1], dirs[axis][2]);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.M[i], b.M[i], 1e-15) << int(axis) << " " << i;
  }
  TTransformMatrix z;
  TTransformMatrix::RotateAboutAxis(z, 1.0, 0, 0, 0);
  EXPECT_EQ(z.M[0], 1.0);
}

TEST(TransformMatrix, OperationAddedLastActsFirst) {
  // Translate, then scale, then rotate: a point is rotated, then scaled, then moved.
  TTransformMatrix m;
  TTransformMatrix::Translate(m, 10, 20, 0);
  TTransformMatrix::Scale(m, 2, 3, 1);
  TTransformMatrix::Rotate(m, kPi / 2, 0);
  ExpectPoint(m, 1, 0, 0, 10, 23, 0);  // (1,0) -> (0,1) -> (0,3) -> (10,23)
}

TEST(TransformMatrix, MultiplyIsRowTimesColumnAndMayWriteIntoAnOperand) {
  TTransformMatrix a, b, c;
  for (int i = 0; i < 16; ++i) {
    a.M[i] = i + 1;
    b.M[i] = (i * 7) % 5 - 2;
  }
  TTransformMatrix::Multiply(a, b, c);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(i, k) * b.At(k, j);
      EXPECT_EQ(c.At(i, j), s);
    }
  TTransformMatrix::Multiply(a, b, a);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.M[i], c.M[i]);
}

TEST(TransformMatrix, VectorRoutinesUseRowVectors) {
  TTransformMatrix m;
  TTransformMatrix::Translate(m, 1, 2, 3);
  double v[4] = {1, 1, 1, 0};  // a direction: translation does not apply
  TTransformMatrix::TransformVector(m, v);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[2], 1.0);
  EXPECT_EQ(v[3], 0.0);
  const double p[4] = {1, 1, 1, 1};
  double out[4];
  TTransformMatrix::MultiplyVector(m, p, out);
  EXPECT_EQ(out[0], 2.0);
  EXPECT_EQ(out[1], 3.0);
  EXPECT_EQ(out[2], 4.0);
  EXPECT_EQ(out[3], 1.0);
}

TEST(TransformMatrix, InvertUndoesAPlacement) {
  TTransformMatrix m;
  TTransformMatrix::Translate(m, 5, -3, 2);
  TTransformMatrix::RotateAboutAxis(m, 0.9, 1, 2, 3);
  TTransformMatrix::Scale(m, 2, 0.5, 4);
  TTransformMatrix inv, prod;
  ASSERT_TRUE(TTransformMatrix::Invert(m, inv));
  TTransformMatrix::Multiply(m, inv, prod);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.M[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12);
  float x, y, z;
  double px, py, pz;
  TTransformMatrix::TransformPoint(m, 1.5, -2, 7, px, py, pz);
  TransformPoint3D(inv, px, py, pz, x, y, z);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, -2.0f);
  EXPECT_FLOAT_EQ(z, 7.0f);
}

TEST(TransformMatrix, SingularMatrixIsRefusedInsteadOfFilledWithInfinities) {
  TTransformMatrix m;
  TTransformMatrix::Scale(m, 1, 0, 1);  // flattens y
  TTransformMatrix r;
  r.M[3] = 42;
  EXPECT_FALSE(TTransformMatrix::Invert(m, r));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.M[i], (i % 5 == 0) ? 1.0 : 0.0);
}

TEST(UndefinedPoint, DefinedOnlyBeyondTheTolerance) {
  EXPECT_FALSE(IsDefinedPoint(UndefinedPoint));
  EXPECT_FALSE(IsDefinedPoint({0.010100101 + 0.00009, 0.010100101 - 0.00009}));
  EXPECT_TRUE(IsDefinedPoint({0.010100101 + 0.00011, 0.010100101}));
  EXPECT_TRUE(IsDefinedPoint({0.010100101, 0.010100101 - 0.00011}));
  EXPECT_TRUE(IsDefinedPoint({0, 0}));
}

}  // namespace
