/*
 * Checks a 4x4 matrix of doubles kept row by row in the flat array M, with points multiplied as
 * row vectors from the left. The tests start from identity, chain Translate, Rotate and Scale on
 * it, and compare entries or mapped points with hand-worked values. The inverse is checked twice:
 * its product with the source must be identity within a tolerance, and its entries must equal a
 * separately coded cofactor expansion bit for bit. A short test at the end covers the marker value
 * for an undefined point. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include <numbers>

#include "geometry/point.h"
#include "geometry/transform_matrix.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance is absolute and meant for small coordinates. It is needed because kPi / 2 is
// rounded, so a quarter turn leaves about 6e-17 where the exact result is 0.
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
  // The diagonal of a flat 4x4 array lies at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.M[i], (i % 5 == 0) ? 1.0 : 0.0);
  TTransformMatrix::Translate(m, 3, 4, 5);
  EXPECT_EQ(m.M[12], 3.0);
  EXPECT_EQ(m.M[13], 4.0);
  EXPECT_EQ(m.M[14], 5.0);
  ExpectPoint(m, 1, 1, 1, 4, 5, 6);
}

TEST(TransformMatrix, RotationAboutEachAxisTurnsCounterClockwise) {
  // Each quarter turn carries one unit vector onto the next axis in the cycle x, y, z, x, so a
  // turn in the wrong direction gives -1 instead of 1.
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
  // The row number is the axis code given to Rotate. The lengths 2, 3 and 5 are deliberately not
  // 1: the results agree only if RotateAboutAxis normalises the direction.
  const double dirs[3][3] = {{0, 0, 2}, {0, 3, 0}, {5, 0, 0}};
  for (std::uint8_t axis = 0; axis < 3; ++axis) {
    TTransformMatrix a, b;
    TTransformMatrix::Rotate(a, 0.7, axis);
    TTransformMatrix::RotateAboutAxis(b, 0.7, dirs[axis][0], dirs[axis][1], dirs[axis][2]);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.M[i], b.M[i], 1e-15) << int(axis) << " " << i;
  }
  TTransformMatrix z;
  // A zero direction cannot be normalised. A NaN from dividing by its length would fail the
  // comparison below, since NaN equals nothing.
  TTransformMatrix::RotateAboutAxis(z, 1.0, 0, 0, 0);
  EXPECT_EQ(z.M[0], 1.0);
}

TEST(TransformMatrix, OperationAddedLastActsFirst) {
  // Translate, then scale, then rotate: a point is rotated, then scaled, then moved.
  TTransformMatrix m;
  TTransformMatrix::Translate(m, 10, 20, 0);
  // The unequal factors expose a wrong order: scaling before the turn would take (1,0) to (2,0),
  // (0,2) and then (10,22).
  TTransformMatrix::Scale(m, 2, 3, 1);
  TTransformMatrix::Rotate(m, kPi / 2, 0);
  ExpectPoint(m, 1, 0, 0, 10, 23, 0);  // (1,0) -> (0,1) -> (0,3) -> (10,23)
}

TEST(TransformMatrix, MultiplyIsRowTimesColumnAndMayWriteIntoAnOperand) {
  TTransformMatrix a, b, c;
  for (int i = 0; i < 16; ++i) {
    a.M[i] = i + 1;
    // Gives small whole numbers from -2 to 2, so all the sums are exact and can be compared
    // without a tolerance.
    b.M[i] = (i * 7) % 5 - 2;
  }
  TTransformMatrix::Multiply(a, b, c);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(i, k) * b.At(k, j);
      EXPECT_EQ(c.At(i, j), s);
    }
  // The target is also the left operand. Entries stored before their row had been fully read would
  // spoil the later sums, and c, computed apart, would show it.
  TTransformMatrix::Multiply(a, b, a);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.M[i], c.M[i]);
  // The sums start from +0 as the plain loop's do: products that are all -0 sum to +0 (a
  // placement's zeros keep their sign, and with it the faces' bits).
  TTransformMatrix n, p;
  for (double& v : n.M) v = -0.0;
  // Here -0 times 1 or 0 is -0. A sum begun with the first product would stay -0, while +0 plus -0
  // is +0; signbit is used because == cannot tell them apart.
  TTransformMatrix::Multiply(n, TTransformMatrix{}, p);
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::signbit(p.M[i])) << i;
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
  // With a fourth component of 1 the last row is added once: (1+1, 1+2, 1+3). Unlike
  // TransformVector, this call leaves its input alone and writes to out.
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
  // The factors multiply to a determinant of 4, far from the limit at which Invert refuses.
  TTransformMatrix::Scale(m, 2, 0.5, 4);
  TTransformMatrix inv, prod;
  ASSERT_TRUE(TTransformMatrix::Invert(m, inv));
  TTransformMatrix::Multiply(m, inv, prod);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.M[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12);
  float x, y, z;
  double px, py, pz;
  TTransformMatrix::TransformPoint(m, 1.5, -2, 7, px, py, pz);
  // This function returns floats, so the round trip is compared at float precision.
  TransformPoint3D(inv, px, py, pz, x, y, z);
  EXPECT_FLOAT_EQ(x, 1.5f);
  EXPECT_FLOAT_EQ(y, -2.0f);
  EXPECT_FLOAT_EQ(z, 7.0f);
}

TEST(TransformMatrix, SingularMatrixIsRefusedInsteadOfFilledWithInfinities) {
  TTransformMatrix m;
  TTransformMatrix::Scale(m, 1, 0, 1);  // flattens y
  TTransformMatrix r;
  // A planted value shows that a refused inversion resets the result to identity rather than
  // leaving the old contents.
  r.M[3] = 42;
  EXPECT_FALSE(TTransformMatrix::Invert(m, r));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r.M[i], (i % 5 == 0) ? 1.0 : 0.0);
}

// The textbook adjugate: each cofactor the 3x3 determinant left when its row and column are
// struck out, expanded along its first row.
double ReferenceCofactor(const TTransformMatrix& m, int row, int col) {
  // The indices that remain after striking one out; row 1 gives r = {0, 2, 3}.
  int r[3], c[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != row) r[n++] = i;
  for (int j = 0, n = 0; j < 4; ++j)
    if (j != col) c[n++] = j;
  auto a = [&](int i, int j) { return m.At(r[i], c[j]); };
  // Keep the grouping and order of these terms: another order may round differently and change the
  // last bits that are compared.
  const double minor = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                       a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                       a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  return (row + col) % 2 == 0 ? minor : -minor;
}

// Compares representations, so +0 and -0 differ here although == calls them equal.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The inverse shares the minors' 2x2 determinants; it must give the textbook adjugate's very
// bits (the faces' points are made through it), for the placements the solids use and for any
// matrix.
TEST(TransformMatrix, InvertGivesTheTextbookAdjugatesBits) {
  std::vector<std::pair<const char*, TTransformMatrix>> cases;
  auto add = [&](const char* name, auto make) {
    TTransformMatrix m;
    make(m);
    cases.emplace_back(name, m);
  };
  add("identity", [](TTransformMatrix&) {});
  add("translation", [](TTransformMatrix& m) { TTransformMatrix::Translate(m, 12.5, -3.25, 1e4); });
  // Includes both zeros and angles whose sine or cosine is tiny, where signs of zero and rounding
  // are most easily lost.
  for (const double a : {0.0, -0.0, 1e-9, 0.7, kPi / 2, kPi, 4.0, 2 * kPi - 1e-12})
    for (std::uint8_t axis = 0; axis < 3; ++axis)
      add("turn about an axis", [&](TTransformMatrix& m) {
        TTransformMatrix::Translate(m, 300.5, 17.25, -4);
        TTransformMatrix::Rotate(m, a, axis);
      });
  // A wall's placement: at its edge's start, turned to the edge, stood up.
  for (const double a : {0.0, 0.3, 1.9, kPi, 5.1})
    add("wall", [&](TTransformMatrix& m) {
      TTransformMatrix::Translate(m, 123.456f, 78.9f, 10.0);
      TTransformMatrix::Rotate(m, a, 0);
      TTransformMatrix::Rotate(m, kPi / 2, 2);
    });
  add("about a slanted axis", [](TTransformMatrix& m) {
    TTransformMatrix::Translate(m, 5, -3, 2);
    TTransformMatrix::RotateAboutAxis(m, 0.9, 1, 2, 3);
  });
  add("scaled and mirrored", [](TTransformMatrix& m) {
    TTransformMatrix::Scale(m, -2, 0.5, 4);
    TTransformMatrix::RotateAboutAxis(m, 2.2, -1, 0.5, 3);
  });
  // The determinant is 1e-200, still above the 1e-300 limit, so this one is inverted while the
  // next case is refused.
  add("nearly flat", [](TTransformMatrix& m) { TTransformMatrix::Scale(m, 1, 1e-200, 1); });
  add("flat", [](TTransformMatrix& m) { TTransformMatrix::Scale(m, 1, 0, 1); });
  // Fills the fourth column, which stays 0, 0, 0, 1 in the placements above, so a shortcut that
  // assumes those values fails here.
  add("projective column", [](TTransformMatrix& m) {
    m.M[3] = 0.25;
    m.M[7] = -1.5;
    m.M[11] = 3;
  });
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits divided by 2^53 give a value in [0, 1), stretched to [-100, 100). The fixed
    // seed makes each run use the same matrices.
    return static_cast<double>(seed >> 11) / 9007199254740992.0 * 200.0 - 100.0;
  };
  for (int k = 0; k < 50; ++k)
    add("any matrix", [&](TTransformMatrix& m) {
      for (double& v : m.M) v = next();
    });
  for (const auto& [name, m] : cases) {
    double det = 0.0;
    for (int j = 0; j < 4; ++j) det += m.At(0, j) * ReferenceCofactor(m, 0, j);
    EXPECT_TRUE(SameBits(TTransformMatrix::Determinant(m), det)) << name;
    TTransformMatrix r;
    const bool inverted = TTransformMatrix::Invert(m, r);
    ASSERT_EQ(inverted, std::isfinite(det) && std::fabs(det) >= 1e-300) << name;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // The adjugate is the transpose of the cofactors, so cofactor (0, 1) is looked up at entry
        // (1, 0) of the inverse.
        const double expected = inverted ? ReferenceCofactor(m, i, j) / det : (i == j ? 1.0 : 0.0);
        EXPECT_TRUE(SameBits(r.At(j, i), expected)) << name << " (" << j << ", " << i << ") " << r.At(j, i) << " "
                                                    << expected;
      }
  }
}

TEST(UndefinedPoint, DefinedOnlyBeyondTheTolerance) {
  EXPECT_FALSE(IsDefinedPoint(UndefinedPoint));
  // The tolerance applies to each coordinate, not to the distance: both are off by 0.00009, about
  // 0.000127 diagonally, and the point still counts as undefined, while 0.00011 in one coordinate
  // is enough below.
  EXPECT_FALSE(IsDefinedPoint({0.010100101 + 0.00009, 0.010100101 - 0.00009}));
  EXPECT_TRUE(IsDefinedPoint({0.010100101 + 0.00011, 0.010100101}));
  EXPECT_TRUE(IsDefinedPoint({0.010100101, 0.010100101 - 0.00011}));
  EXPECT_TRUE(IsDefinedPoint({0, 0}));
}

}  // namespace
