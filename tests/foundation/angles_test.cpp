/*
 * Checks the plane geometry helpers that turn vectors into angles, rotate points, fold angles and
 * test points against arcs and boxes. Angles are in radians, and most tests run a table of inputs
 * with the expected result, printing the row that fails. An arc is given by its start and sweep.
 * Its ends have a tolerance, taken as an angle when the radius is 0 and as a distance along the
 * circle otherwise.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"

namespace {

constexpr double kEps = 1e-12;

TEST(VectorAngle, AxesQuadrantsAndTheNullVector) {
  // The left half plane continues past π, so (-1, -1) gives 5π/4 and not -3π/4. A dx of 1e-11
  // counts as zero: the true angle of (1e-11, 5) is 2e-12 short of π/2, which is more than kEps
  // allows.
  struct Case { double dx, dy, angle; } cases[] = {
      {0, 0, -kPi / 2},   {0, 1, kPi / 2},  {0, -1, -kPi / 2}, {1e-11, 5, kPi / 2},
      {-1, 0, kPi},       {1, 0, 0},        {1, -1, -kPi / 4}, {-1, -1, 5 * kPi / 4},
      {-1, 1, 3 * kPi / 4},
  };
  for (const auto& c : cases) {
    // 99 is none of the expected angles, so a call that leaves the output unset fails.
    double a = 99;
    VectorAngle(c.dx, c.dy, a);
    EXPECT_NEAR(a, c.angle, kEps) << c.dx << "," << c.dy;
    EXPECT_EQ(VectorAngle(c.dx, c.dy), a);
  }
}

TEST(CartesianToPolar, TinyVectorIsZeroAngleAndLength) {
  double a = 1, r = 1;
  CartesianToPolar(1e-11, -1e-11, a, r);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(r, 0);
  CartesianToPolar(-3, 4, a, r);
  EXPECT_DOUBLE_EQ(r, 5);
  EXPECT_NEAR(a, kPi - std::atan(4.0 / 3.0), kEps);
}

TEST(PolarPointAround, TurnsAboutTheCentre) {
  double x, y;
  // The offset from the centre is (1, 0); a quarter turn makes it (0, 1), which puts the point at
  // (1, 1).
  PolarPointAround(2, 0, 1, 0, x, y, kPi / 2);
  EXPECT_NEAR(x, 1, kEps);
  EXPECT_NEAR(y, 1, kEps);
  float fx, fy;
  PolarPointAroundF(2, 0, 1, 0, fx, fy, kPi);
  EXPECT_FLOAT_EQ(fx, 0.0f);
  EXPECT_NEAR(fy, 0.0f, 1e-6);
  // A point on the centre stays there.
  PolarPointAround(1, 1, 1, 1, x, y, 1.0);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}

TEST(NormalizeAngle, FoldsByWholeTurnsIntoHalfOpenRange) {
  // The last row needs four turns added, not three: -3 turns - 1 is still negative after three.
  struct Case { double in, out; } cases[] = {
      {0, 0}, {kTwoPi, 0}, {-0.5, kTwoPi - 0.5}, {7.0, 7.0 - kTwoPi},
      {-kTwoPi, 0}, {-2 * kTwoPi, 0}, {3 * kTwoPi + 1, 1}, {-3 * kTwoPi - 1, kTwoPi - 1},
  };
  for (const auto& c : cases) {
    const double g = NormalizeAngle(c.in);
    EXPECT_NEAR(g, c.out, 1e-9) << c.in;
    // The tolerance above would accept a tiny negative result or exactly 2π; these two checks keep
    // the range half open.
    EXPECT_GE(g, 0) << c.in;
    EXPECT_LT(g, kTwoPi) << c.in;
  }
}

TEST(AngleInRange, TableOfEndsWrapsAndRadii) {
  // In the first row the arc ends at 6.4, which folds to about 0.117, so 0.05 lies inside. An
  // angle of -1e-7 folds to just under 2π, so closeness to the start has to be measured across the
  // zero direction as well.
  struct Case { double a, start, sweep, r; bool in; } cases[] = {
      {0.05, 6.2, 0.2, 0, true},         // the range wraps past 2π
      {1.0, 0, 1.0, 0, true},            // end inclusive
      {1.00005, 0, 1.0, 0, true},        // within 1e-4 rad
      {1.0002, 0, 1.0, 0, false},
      {1.00005, 0, 1.0, 1000, false},    // 0.05 away from the end at radius 1000
      {1.00001, 0, 1.0, 5, true},        // 0.00005 away
      {0.5, 0, 1.0, 5, true},            // strictly inside
      {-0.5, 0, 1.0, 5, false},
      {3.0, 1.0, kTwoPi, 5, true},       // full turn
      {3.0, 1.0, 10.0, 0, true},
      {0.5 + kTwoPi, 0, 1.0, 5, true},   // the angle is folded
      {0.5, -kTwoPi, 1.0, 5, true},      // the start is folded
      {-1e-7, 0, 1.0, 5, true},          // just below a start of 0: 5e-7 along the circle
      {-1e-7, 0, 1.0, 0, true},
      {kTwoPi - 0.05, 0, 1.0, 5, false}, // 0.25 along the circle
  };
  for (const auto& c : cases)
    EXPECT_EQ(AngleInRange(c.a, c.start, c.sweep, c.r), c.in)
        << c.a << " " << c.start << " " << c.sweep << " " << c.r;
}

TEST(AngleInRangeExact, TighterTolerances) {
  EXPECT_FALSE(AngleInRangeExact(1.00005, 0, 1.0, 0));
  EXPECT_TRUE(AngleInRangeExact(1.0 + 5e-10, 0, 1.0, 0));
  // 0.00001 rad past the end at radius 5 is 5e-5 along the circle, which AngleInRange accepts and
  // the exact test refuses.
  EXPECT_FALSE(AngleInRangeExact(1.00001, 0, 1.0, 5));
  EXPECT_TRUE(AngleInRangeExact(1.0 + 1e-9, 0, 1.0, 5));
  EXPECT_TRUE(AngleInRangeExact(0.5, 0, 1.0, 5));
}

TEST(ArcPointTests, DirectionFromTheCentre) {
  // Arc about (10, 10), radius 2, from 0 over a quarter turn.
  EXPECT_TRUE(IsAngleOfPointInArc(10, 10, 2, 0, kPi / 2, 11, 11));
  EXPECT_FALSE(IsAngleOfPointInArc(10, 10, 2, 0, kPi / 2, 9, 11));
  EXPECT_TRUE(IsAngleOfPointInArc(10, 10, 2, 0, kPi / 2, 12, 10));
  EXPECT_TRUE(IsAngleOfPointInArcExact(10, 10, 2, 0, kPi / 2, 10, 12));
  // Moving x by 1e-5 at distance 2 turns the direction about 5e-6 rad past the end, already too
  // far for the exact test.
  EXPECT_FALSE(IsAngleOfPointInArcExact(10, 10, 2, 0, kPi / 2, 10 - 1e-5, 12));

  EXPECT_TRUE(IsPointInArcRange(10, 10, 2, 0, kPi / 2, 11, 11));
  EXPECT_TRUE(IsPointInArcRange(10, 10, 2, 0, kPi / 2, 12, 10));     // on the start
  EXPECT_TRUE(IsPointInArcRange(10, 10, 2, 0, kPi / 2, 12, 10 - 1e-13));
  EXPECT_FALSE(IsPointInArcRange(10, 10, 2, 0, kPi / 2, 12, 10 - 1e-6));
  // With a full turn the distance from the centre plays no part: (0, 0) is about 14 away from an
  // arc of radius 2.
  EXPECT_TRUE(IsPointInArcRange(10, 10, 2, 1, kTwoPi, 0, 0));
}

TEST(AngleBetweenLines, SmallerAngleInZeroToPi) {
  // The last row straddles the zero direction, where plainly subtracting folded angles would give
  // nearly a full turn instead of about 0.199.
  struct Case { double bx, by, cx, cy, angle; } cases[] = {
      {1, 0, -1, -1, 3 * kPi / 4}, {1, 0, -1, 0, kPi}, {1, 0, 1, 0, 0},
      {0, 1, 1, 0, kPi / 2},       {-1, -1, -1, 1, kPi / 2}, {1, 1, -1, -1, kPi},
      {1, -0.1, 1, 0.1, 2 * std::atan(0.1)},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AngleBetweenLines(0, 0, c.bx, c.by, c.cx, c.cy), c.angle, 1e-9)
        << c.bx << "," << c.by << " / " << c.cx << "," << c.cy;
  // The first row again, moved by (5, 5), so the vertex must be subtracted from both points.
  EXPECT_NEAR(AngleBetweenLines(5, 5, 6, 5, 4, 4), 3 * kPi / 4, 1e-9);
}

TEST(IsPointInBox, BordersIncludedCornersInAnyOrder) {
  EXPECT_TRUE(IsPointInBox(0, 0, 0, 0, 2, 2));
  EXPECT_TRUE(IsPointInBox(1, 1, 2, 2, 0, 0));
  EXPECT_TRUE(IsPointInBox(2, 0, 0, 2, 2, 0));
  EXPECT_FALSE(IsPointInBox(2.0001, 1, 0, 0, 2, 2));
  // Unlike the arc tests, the box has no tolerance: 1e-9 outside is outside.
  EXPECT_FALSE(IsPointInBox(1, -1e-9, 0, 0, 2, 2));
}

}  // namespace
