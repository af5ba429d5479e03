// Relative positions of primitives and of a primitive and a closed region.
#include <cmath>

#include <gtest/gtest.h>

#include "drawing/kernel/primitive_positions.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "support/shapes.h"
#include "support/test_group.h"

namespace {

// Arc angles are passed in radians as a start and a sweep, so `30 * kDeg, 90 * kDeg` describes an
// arc running from 30 to 120 degrees.
constexpr double kDeg = kPi / 180.0;

// A square outline 0..10 made of four straights.
struct Square {
  // The straights run bottom, right, top, left, each starting where the one before ended and the
  // fourth returning to (0, 0), which is what makes the group a closed region. The group refers to
  // lines made through the Shapes object, so that object is declared before the Square and
  // outlives it.
  explicit Square(Shapes& s, double size = 10.0) {
    group.Members = {s.Straight(0, 0, size, 0), s.Straight(size, 0, size, size), s.Straight(size, size, 0, size),
                     s.Straight(0, size, 0, 0)};
  }
  TestGroup group;
};

}  // namespace

TEST(PointsOnSameSide, DiagonalLine) {
  // Relative to y = x, the point (2, 1) has y - x = -1 and (1, 2) has +1, so they lie on opposite
  // sides. In the next call the values are -1 and -2, with the same sign.
  EXPECT_FALSE(PointsOnSameSide(0, 0, 1, 1, 2, 1, 1, 2));
  EXPECT_TRUE(PointsOnSameSide(0, 0, 1, 1, 2, 1, 3, 1));
  // Both on the line count as one side; one on it and one off do not.
  EXPECT_TRUE(PointsOnSameSide(0, 0, 1, 1, 2, 2, 5, 5));
  EXPECT_FALSE(PointsOnSameSide(0, 0, 1, 1, 2, 2, 3, 1));
  // A horizontal line is not turned.
  EXPECT_TRUE(PointsOnSameSide(0, 0, 4, 0, 1, 1, 7, 3));
  EXPECT_FALSE(PointsOnSameSide(0, 0, 4, 0, 1, 1, 7, -3));
}

TEST(Straights, CollinearityUsesTheDeterminantToleranceOf008) {
  Shapes s;
  // The base has length 1 on purpose: a determinant grows with the base's length, and here it
  // equals the plain height of the point above the line. Over a base of length 10, a height of
  // 0.07 would already give 0.7.
  CStraight* base = s.Straight(0, 0, 1, 0);
  // det(P, (0,0), (1,0)) is P.y: both ends at 0.07 pass, both at 0.08 do not.
  EXPECT_TRUE(StraightsCollinear(base, s.Straight(3, 0.07, 5, 0.07)));
  EXPECT_FALSE(StraightsCollinear(base, s.Straight(3, 0.08, 5, 0.08)));
  // The difference of the two determinants counts too.
  EXPECT_FALSE(StraightsCollinear(base, s.Straight(3, 0.05, 5, -0.05)));
  // Here the caller passes the tolerance. The base is again of length 1, and the heights of
  // 0.00005 are half of the allowed 0.0001.
  EXPECT_TRUE(PointsNearLine({0, 0}, {1, 0}, {2, 0.00005}, {3, 0.00005}, 0.0001));
}

TEST(Straights, EqualityIsWithin1e9InEitherOrder) {
  Shapes s;
  CStraight* a = s.Straight(0, 0, 10, 5);
  EXPECT_TRUE(StraightsEqual(a, s.Straight(10, 5, 0, 0)));
  // The end is off by 5e-10, half the tolerance; the next check is off by 1e-8, ten times the
  // tolerance, and must fail.
  EXPECT_TRUE(StraightsEqual(a, s.Straight(0, 0, 10 + 5e-10, 5)));
  EXPECT_FALSE(StraightsEqual(a, s.Straight(0, 0, 10 + 1e-8, 5)));
  EXPECT_TRUE(PrimitivesAreEqual(a, s.Straight(10, 5, 0, 0)));
}

TEST(Overlap, CollinearStraights) {
  Shapes s;
  // The start value (-1, -1) matches none of the expected points, so a call that returned true
  // without writing the point would be noticed.
  T2DPoint p{-1, -1};
  // Meeting only at a common end point is no overlap.
  EXPECT_FALSE(PrimitivesOverlap(s.Straight(0, 0, 5, 0), s.Straight(5, 0, 10, 0), p));
  // [0,10] and [0,5]: the common stretch holds the point 5.
  ASSERT_TRUE(PrimitivesOverlap(s.Straight(0, 0, 10, 0), s.Straight(0, 0, 5, 0), p));
  EXPECT_DOUBLE_EQ(p.x, 5.0);
  EXPECT_DOUBLE_EQ(p.y, 0.0);
  // Diagonal: one starts inside the other.
  ASSERT_TRUE(PrimitivesOverlap(s.Straight(0, 0, 10, 10), s.Straight(4, 4, 20, 20), p));
  // The second straight starts at (4, 4), inside the first, and that start is the point reported.
  EXPECT_DOUBLE_EQ(p.x, 4.0);
  // Parallel but apart, and crossing, are no overlap.
  EXPECT_FALSE(PrimitivesOverlapTest(s.Straight(0, 0, 10, 0), s.Straight(0, 1, 10, 1)));
  EXPECT_FALSE(PrimitivesOverlapTest(s.Straight(0, 0, 10, 0), s.Straight(5, -5, 5, 5)));
  // Equal straights overlap at the first one's start.
  ASSERT_TRUE(PrimitivesOverlap(s.Straight(0, 0, 10, 0), s.Straight(10, 0, 0, 0), p));
  EXPECT_DOUBLE_EQ(p.x, 0.0);
}

TEST(Overlap, StraightSplineBehavesLikeAStraight) {
  Shapes s;
  // The numbers are x, y pairs of four control points. With the four on y = 0 the curve is a
  // straight stretch from 0 to 10; in the second spline the inner two are raised to y = 2, so it
  // bows away from the axis.
  CSpline* flat = s.Spline({0, 0, 3, 0, 7, 0, 10, 0});
  CSpline* bent = s.Spline({0, 0, 3, 2, 7, 2, 10, 0});
  EXPECT_TRUE(SplineIsStraight(flat));
  EXPECT_FALSE(SplineIsStraight(bent));
  T2DPoint p{};
  ASSERT_TRUE(PrimitivesOverlap(flat, s.Straight(0, 0, 5, 0), p));
  EXPECT_DOUBLE_EQ(p.x, 5.0);
  // Swapping the arguments must give the same point, 5, so the spline is handled as a straight in
  // either position.
  ASSERT_TRUE(PrimitivesOverlap(s.Straight(0, 0, 5, 0), flat, p));
  EXPECT_DOUBLE_EQ(p.x, 5.0);
  // These two meet end to end at (10, 0), which is no overlap, just as for two straights. The bent
  // spline below shares the start (0, 0) with the straight but no stretch of it.
  EXPECT_FALSE(PrimitivesOverlapTest(flat, s.Straight(10, 0, 20, 0)));
  EXPECT_FALSE(PrimitivesOverlapTest(bent, s.Straight(0, 0, 5, 0)));
}

TEST(Arcs, EqualityAndOverlapOnOneCircle) {
  Shapes s;
  // Spans 30 to 120 degrees. The next arc covers the remaining 270 degrees of the same circle, so
  // comparing end points alone would wrongly take the two for equal. The third spans 60 to 150 and
  // shares the stretch from 60 to 120 with this one.
  CArc* a30_120 = s.Arc(0, 0, 10, 30 * kDeg, 90 * kDeg);
  CArc* a120_390 = s.Arc(0, 0, 10, 120 * kDeg, 270 * kDeg);  // the same ends, the other way round
  CArc* a60_150 = s.Arc(0, 0, 10, 60 * kDeg, 90 * kDeg);
  EXPECT_FALSE(PrimitivesAreEqual(a30_120, a120_390));
  EXPECT_FALSE(PrimitivesOverlapTest(a30_120, a120_390));
  EXPECT_TRUE(PrimitivesAreEqual(a30_120, s.Arc(0, 0, 10, 30 * kDeg, 90 * kDeg)));
  // A centre shifted by 0.00005 still counts as the same circle, while a shift of 0.0002 does not.
  EXPECT_TRUE(PrimitivesAreEqual(a30_120, s.Arc(0.00005, 0, 10, 30 * kDeg, 90 * kDeg)));
  EXPECT_FALSE(PrimitivesAreEqual(a30_120, s.Arc(0.0002, 0, 10, 30 * kDeg, 90 * kDeg)));
  // Two halves that meet at angle 0 are complementary, not equal.
  EXPECT_FALSE(PrimitivesAreEqual(s.Arc(0, 0, 10, 0, 180 * kDeg), s.Arc(0, 0, 10, 180 * kDeg, 180 * kDeg)));
  EXPECT_TRUE(PrimitivesAreEqual(s.Arc(0, 0, 10, 0, 180 * kDeg), s.Arc(0, 0, 10, 0, 180 * kDeg)));

  T2DPoint p{};
  ASSERT_TRUE(PrimitivesOverlap(a30_120, a60_150, p));
  // The reported point is the start of the second arc, at 60 degrees, which lies inside the first:
  // about (5, 8.66).
  EXPECT_NEAR(p.x, 10 * std::cos(60 * kDeg), 1e-9);
  EXPECT_NEAR(p.y, 10 * std::sin(60 * kDeg), 1e-9);
  // Arcs that only share an end point, or lie on different circles, do not overlap.
  EXPECT_FALSE(PrimitivesOverlapTest(a30_120, s.Arc(0, 0, 10, 120 * kDeg, 30 * kDeg)));
  // A radius larger by 0.001 makes it another circle, although the angle ranges do overlap.
  EXPECT_FALSE(PrimitivesOverlapTest(a30_120, s.Arc(0, 0, 10.001, 60 * kDeg, 90 * kDeg)));

  // The range 40 to 60 degrees lies within 30 to 120. The arc in the next check runs on to 150, 30
  // degrees past the end, so overlapping is not enough to lie on the other.
  EXPECT_TRUE(PrimitiveLiesOn(s.Arc(0, 0, 10, 40 * kDeg, 20 * kDeg), a30_120));
  EXPECT_FALSE(PrimitiveLiesOn(a60_150, a30_120));
}

TEST(Circles, CircleAndArcOfTheSameCircle) {
  Shapes s;
  CCircle* circle = s.Circle(3, 4, 5);
  CArc* arc = s.Arc(3, 4, 5, 1.0, 2.0);
  // The arc covers just 2 radians, yet it equals the full circle in either order: with a circle in
  // the pair, centre and radius decide and the angles do not count.
  EXPECT_TRUE(PrimitivesAreEqual(circle, arc));
  EXPECT_TRUE(PrimitivesAreEqual(arc, circle));
  EXPECT_TRUE(PrimitivesOverlapTest(circle, arc));
  EXPECT_TRUE(PrimitiveLiesOn(arc, circle));
  EXPECT_TRUE(PrimitiveLiesOn(circle, s.Circle(3, 4, 5)));
  // The radius is held much tighter than the centre: 1e-8 is too much here, while the centre in
  // the next check is off by 0.00009 in both x and y and still passes.
  EXPECT_FALSE(PrimitivesAreEqual(circle, s.Circle(3, 4, 5 + 1e-8)));
  EXPECT_TRUE(PrimitivesAreEqual(circle, s.Circle(3.00009, 3.99991, 5)));
}

TEST(Splines, EqualityForwardAndBackward) {
  Shapes s;
  CSpline* a = s.Spline({0, 0, 1, 2, 3, 2, 4, 0});
  EXPECT_TRUE(SplinesEqual(a, s.Spline({0, 0, 1, 2, 3, 2, 4, 0})));
  // The same control points listed from the other end describe the same curve. Below, one inner
  // control point is off by 0.001 and the splines differ, although their ends still agree.
  EXPECT_TRUE(SplinesEqual(a, s.Spline({4, 0, 3, 2, 1, 2, 0, 0})));
  EXPECT_FALSE(SplinesEqual(a, s.Spline({0, 0, 1, 2.001, 3, 2, 4, 0})));
  EXPECT_TRUE(PrimitivesAreEqual(a, s.Spline({4, 0, 3, 2, 1, 2, 0, 0})));
}

TEST(Splines, SplineOnArc) {
  Shapes s;
  // The usual cubic for a quarter circle of radius 10 strays up to about 0.0027 from it.
  const double k = 0.5522847498 * 10;
  // The curve runs from (10, 0) to (0, 10), with inner control points at about (10, 5.52) and
  // (5.52, 10). The tolerances 0.003 and 0.0001 used below lie on either side of its deviation
  // from the circle.
  CSpline* quarter = s.Spline({10, 0, 10, k, k, 10, 0, 10});
  CArc* arc = s.Arc(0, 0, 10, 0, kPi / 2);
  EXPECT_TRUE(SplineOnArc(quarter, arc, 0.003, true));
  EXPECT_FALSE(SplineOnArc(quarter, arc, 0.0001, true));
  // The arc's range matters: a shorter arc does not carry the spline.
  EXPECT_FALSE(SplineOnArc(quarter, s.Arc(0, 0, 10, 0, kPi / 4), 0.003, false));
  // Ends must match when asked.
  EXPECT_FALSE(SplineOnArc(quarter, s.Arc(0, 0, 10, 0, kPi), 0.003, true));
  // The half circle covers the spline's range from 0 to 90 degrees, but ends at (-10, 0) instead
  // of (0, 10). It therefore passes only with the last argument false.
  EXPECT_TRUE(SplineOnArc(quarter, s.Arc(0, 0, 10, 0, kPi), 0.003, false));
}

TEST(Touch, TangentsOfEveryHandledPair) {
  Shapes s;
  CCircle* circle = s.Circle(0, 0, 5);
  // The spline rows follow from the curve's middle, (first + 3 * second + 3 * third + last) / 8.
  // With inner heights of -4/3 that is (4 - 4 - 4 + 4) / 8 = 0, so the curve just reaches y = 0 at
  // x = 0. With -4 it is (4 - 12 - 12 + 4) / 8 = -2, so it dips below and meets the axis twice.
  // Two circles touch where the centre distance equals the radius sum, 5 + 3 = 8; at 6 they cross.
  const struct {
    const char* name;
    CDrawingPrim* a;
    CDrawingPrim* b;
    bool touch;
  } cases[] = {
      {"circle, tangent straight", circle, s.Straight(-10, 5, 10, 5), true},
      {"straight, tangent circle", s.Straight(-10, 5, 10, 5), circle, true},
      {"circle, crossing straight", circle, s.Straight(-10, 0, 10, 0), false},
      {"circle, straight short of the tangent point", circle, s.Straight(-10, 5, -3, 5), false},
      {"arc, tangent straight", s.Arc(0, 0, 5, 0, kPi), s.Straight(-10, 5, 10, 5), true},
      {"arc, crossing straight", s.Arc(0, 0, 5, 0, kPi), s.Straight(0, 0, 0, 10), false},
      {"circles touching outside", circle, s.Circle(8, 0, 3), true},
      {"circles crossing", circle, s.Circle(6, 0, 3), false},
      {"concentric circles", circle, s.Circle(0, 0, 5), false},
      {"arc touching circle", s.Arc(8, 0, 3, kPi / 2, kPi), circle, true},
      {"arcs touching", s.Arc(0, 0, 5, -kPi / 2, kPi), s.Arc(8, 0, 3, kPi / 2, kPi), true},
      {"straight, spline touching it", s.Straight(-10, 0, 10, 0), s.Spline({-4, 4, -2, -4.0 / 3, 2, -4.0 / 3, 4, 4}), true},
      {"straight, spline crossing it twice", s.Straight(-10, 0, 10, 0), s.Spline({-4, 4, -2, -4, 2, -4, 4, 4}), false},
      // One meeting point is all the test asks: a single crossing counts as well.
      {"straight, spline crossing it once", s.Straight(-10, 0, 10, 0), s.Spline({-4, 4, -2, -4, 2, -4, 4, -4}), true},
      {"circle, spline touching it from outside", s.Circle(0, -3, 3), s.Spline({-4, 4, -2, -4.0 / 3, 2, -4.0 / 3, 4, 4}), true},
      {"circle, spline crossing into it", s.Circle(0, -3, 3), s.Spline({-4, 4, -2, -4, 2, -4, 4, -4}), false},
      {"circle, spline apart", s.Circle(0, 10, 4), s.Spline({-4, 4, -2, 8, 2, 8, 4, 4}), false},
      {"straight, straight", s.Straight(0, 0, 10, 0), s.Straight(10, 0, 20, 5), false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the row's name tells which pair failed.
  for (const auto& c : cases) EXPECT_EQ(PrimitivesTouch(c.a, c.b), c.touch) << c.name;
}

TEST(LiesOn, StraightsAndCircles) {
  Shapes s;
  EXPECT_TRUE(PrimitiveLiesOn(s.Straight(2, 0, 5, 0), s.Straight(0, 0, 10, 0)));
  // The relation has a direction: the short straight lies on the long one, not the reverse. The
  // straight in the next check starts on the other but runs on from 10 to 15.
  EXPECT_FALSE(PrimitiveLiesOn(s.Straight(0, 0, 10, 0), s.Straight(2, 0, 5, 0)));
  EXPECT_FALSE(PrimitiveLiesOn(s.Straight(5, 0, 15, 0), s.Straight(0, 0, 10, 0)));
  // The circle lies on an arc covering just 1 radian, since both belong to the same circle.
  EXPECT_TRUE(PrimitiveLiesOn(s.Circle(1, 1, 2), s.Arc(1, 1, 2, 0, 1)));
  EXPECT_FALSE(PrimitiveLiesOn(s.Circle(1, 1, 2), s.Straight(0, 0, 10, 0)));
}

TEST(CommonEndPoint, FixedOrderOfTheEndPairs) {
  Shapes s;
  // Each output names an end of its primitive: 0 is the start and 1 the end.
  std::uint8_t ea = 0, eb = 0;
  ASSERT_TRUE(FindCommonEndPoint(s.Straight(0, 0, 10, 0), s.Straight(0, 0, 10, 0), ea, eb));
  // Identical straights share both their starts and their ends; the pair of starts is the one
  // reported.
  EXPECT_EQ(ea, 0);
  EXPECT_EQ(eb, 0);
  ASSERT_TRUE(FindCommonEndPoint(s.Straight(0, 0, 10, 0), s.Straight(10, 0, 0, 0), ea, eb));
  // For reversed straights, start with end and end with start both match. The answer 0, 1 shows
  // that the first straight's start takes precedence over its end.
  EXPECT_EQ(ea, 0);
  EXPECT_EQ(eb, 1);
  ASSERT_TRUE(FindCommonEndPoint(s.Straight(0, 0, 10, 0), s.Straight(10.00009, 0, 20, 0), ea, eb));
  EXPECT_EQ(ea, 1);
  EXPECT_EQ(eb, 0);
  EXPECT_FALSE(FindCommonEndPoint(s.Straight(0, 0, 10, 0), s.Straight(10.0002, 0, 20, 0), ea, eb));
  // A failed search overwrites both outputs with 255, so the values of the preceding success do
  // not survive.
  EXPECT_EQ(ea, 255);
  EXPECT_EQ(eb, 255);
  // A circle has no end points.
  EXPECT_FALSE(FindCommonEndPoint(s.Circle(0, 0, 1), s.Straight(1, 0, 2, 0), ea, eb));
}

TEST(Regions, LineAndRegionInsideTests) {
  Shapes s;
  Square square(s);
  EXPECT_TRUE(IsLineInsideRegion(&square.group, s.Straight(2, 2, 8, 8)));
  // One end lies beyond the right edge at x = 12; in the next check both ends do.
  EXPECT_FALSE(IsLineInsideRegion(&square.group, s.Straight(2, 2, 12, 8)));
  EXPECT_FALSE(IsLineInsideRegion(&square.group, s.Straight(12, 2, 18, 8)));
  // Lying on the outline counts as inside.
  EXPECT_TRUE(IsLineInsideRegion(&square.group, s.Straight(0, 2, 0, 8)));

  EXPECT_TRUE(IsRegionInsideRegion(s.Circle(5, 5, 2), &square.group));
  // This circle reaches x = 9 + 2 = 11 and so crosses the right edge, although its centre is
  // inside. The next one is wholly apart.
  EXPECT_FALSE(IsRegionInsideRegion(s.Circle(9, 5, 2), &square.group));
  EXPECT_FALSE(IsRegionInsideRegion(s.Circle(50, 5, 2), &square.group));

  // An outline that does not close is no region for either test.
  TestGroup open;
  // Two sides of a square, leaving (10, 10) and (0, 0) unconnected. Both tests answer false for
  // it, whereas PrimitivePositionToRegion raises an assertion for the same outline.
  open.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10)};
  EXPECT_FALSE(IsLineInsideRegion(&open, s.Straight(5, 1, 6, 1)));
  EXPECT_FALSE(IsRegionInsideRegion(s.Circle(8, 2, 0.5), &open));
}

TEST(PositionToRegion, CodesForEveryCase) {
  Shapes s;
  Square square(s);
  // Overlap outranks crossing: the straight from (5, 10) to (15, 10) leaves the square yet is
  // reported as overlapping an edge. The circle at the corner meets two edges, at (8, 10) and (10,
  // 8), hence several crossings. The circle of radius 20 encloses the square without meeting it,
  // and that counts as apart.
  const struct {
    const char* name;
    CGraphic* line;
    std::uint8_t code;
  } cases[] = {
      {"inside", s.Straight(2, 2, 8, 3), rpInside},
      {"circle inside", s.Circle(5, 5, 3), rpInside},
      {"along an edge", s.Straight(2, 0, 8, 0), rpOverlapsEdge},
      {"along an edge and beyond", s.Straight(5, 10, 15, 10), rpOverlapsEdge},
      {"one crossing", s.Straight(5, 5, 15, 5), rpOneCrossing},
      {"through", s.Straight(-5, 5, 15, 5), rpSeveralCrossings},
      {"circle across a corner", s.Circle(10, 10, 2), rpSeveralCrossings},
      {"end on a corner from outside", s.Straight(10, 10, 15, 15), rpTouches},
      {"tangent circle outside", s.Circle(12, 5, 2), rpTouches},
      {"apart", s.Straight(20, 20, 30, 30), rpApart},
      {"circle around", s.Circle(5, 5, 20), rpApart},
  };
  for (const auto& c : cases) EXPECT_EQ(PrimitivePositionToRegion(c.line, &square.group), c.code) << c.name;
}

TEST(PositionToRegion, CrossingPointIsReported) {
  Shapes s;
  Square square(s);
  T2DPoint p{-1, -1};
  ASSERT_EQ(PrimitivePositionToRegion(s.Straight(5, 5, 15, 5), &square.group, p), rpOneCrossing);
  // The straight starts inside at (5, 5) and leaves through the right edge, x = 10.
  EXPECT_NEAR(p.x, 10.0, 1e-9);
  EXPECT_NEAR(p.y, 5.0, 1e-9);
  // Through the square: the point of the last edge that was crossed (the left one).
  ASSERT_EQ(PrimitivePositionToRegion(s.Straight(15, 5, -5, 5), &square.group, p), rpSeveralCrossings);
  EXPECT_NEAR(p.x, 0.0, 1e-9);
  // No crossing leaves the point alone.
  p = {-1, -1};
  // The point was reset just before, so a value left from the previous call cannot be mistaken for
  // one written here.
  EXPECT_EQ(PrimitivePositionToRegion(s.Straight(20, 20, 30, 30), &square.group, p), rpApart);
  EXPECT_EQ(p.x, -1.0);
}

TEST(PositionToRegion, RegionThatDoesNotCloseIsAnInternalError) {
  Shapes s;
  TestGroup open;
  open.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10)};
  // While this guard lives, a failed assertion is thrown as EAssertionFailed, which the catch
  // below relies on.
  ScopedThrowingAssertions guard;
  try {
    PrimitivePositionToRegion(s.Straight(1, 1, 2, 2), &open);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    // The message is searched for the text of the failing condition, so an assertion raised for
    // another reason does not pass. Rewording that condition in the kernel means changing this
    // text too.
    EXPECT_NE(e.Message().find("!Region->FictPolygon"), std::string::npos) << e.Message();
  }
}

TEST(PositionToRegion, RegionWithArcsAndManyMembers) {
  Shapes s;
  TestGroup rounded;  // 40 x 30 with a rounded upper right corner
  // The arc about (30, 20) runs from (40, 20) to (30, 30) and so joins the right side to the top;
  // without that exact fit the outline would not close.
  rounded.Members = {s.Straight(0, 0, 40, 0), s.Straight(40, 0, 40, 20), s.Arc(30, 20, 10, 0, kPi / 2),
                     s.Straight(30, 30, 0, 30), s.Straight(0, 30, 0, 0)};
  // The start is about 7.07 from the arc's centre, within the radius of 10, so the straight begins
  // inside and leaves once through the arc, near (37.07, 27.07).
  EXPECT_EQ(PrimitivePositionToRegion(s.Straight(35, 25, 45, 35), &rounded), rpOneCrossing);
  // This arc spans 0.2 to 0.7 radians of the corner's own circle, within its range of 0 to about
  // 1.57.
  EXPECT_EQ(PrimitivePositionToRegion(s.Arc(30, 20, 10, 0.2, 0.5), &rounded), rpOverlapsEdge);
  // The point (39, 29) is inside the 40 x 30 box but about 12.73 from the arc's centre, hence
  // outside the rounded corner. A test by the box alone would get this wrong.
  EXPECT_EQ(PrimitivePositionToRegion(s.Straight(39, 29, 45, 35), &rounded), rpApart);
  EXPECT_EQ(PrimitivePositionToRegion(s.Straight(10, 10, 20, 20), &rounded), rpInside);
}
