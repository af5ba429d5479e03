/*
 * Checks the points and end marks that the segment and circle intersection routines return, on
 * circles whose crossings are easily worked out by hand. The helpers fix the full-circle
 * arguments, while tests of arcs call the routines directly with a start angle and a sweep.
 * Results come back in a TIntersectionList, emptied before a call whose records are read by index
 * if it already holds some. Curves that lie on each other yield no points but set the global
 * IntersectionOverlapFlag, which must be read before the next call.
 */
#include "geometry/circle_intersect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"

namespace {

constexpr double kHalfPi = kPi / 2;

// The circle has radius 5 about the origin. With the full-circle argument true, the start angle
// and sweep are simply passed as 0.
int SegmentWithCircle(double x1, double y1, double x2, double y2, TIntersectionList& out,
                      bool tangents = true) {
  return IntersectSegmentWithCircular(x1, y1, x2, y2, 0, 0, 5, true, 0, 0, out, nullptr, nullptr,
                                      tangents);
}

TEST(SegmentWithCircular, ThroughTheCentreGivesTheFartherPointFirst) {
  TIntersectionList out;
  // The order is fixed: the point 15 away from the segment's start precedes the one 5 away.
  ASSERT_EQ(SegmentWithCircle(-10, 0, 10, 0, out), 2);
  EXPECT_NEAR(out[0].X, 5, 1e-12);
  EXPECT_NEAR(out[1].X, -5, 1e-12);
  EXPECT_FALSE(out[0].AtEnd1);
  EXPECT_FALSE(out[0].AtEnd2);
}

TEST(SegmentWithCircular, SegmentEndingOnTheCircle) {
  TIntersectionList out;
  ASSERT_EQ(SegmentWithCircle(0, 0, 5, 0, out), 1);
  EXPECT_NEAR(out[0].X, 5, 1e-12);
  // A full circle has no ends of its own, so AtEnd2 here marks the segment's end.
  EXPECT_TRUE(out[0].AtEnd2);
}

TEST(SegmentWithCircular, TangentPointOnlyWithTangentsUnlessAtAnEnd) {
  TIntersectionList out;
  EXPECT_EQ(SegmentWithCircle(-10, 5, 10, 5, out, true), 1);
  EXPECT_NEAR(out[0].X, 0, 1e-9);
  EXPECT_NEAR(out[0].Y, 5, 1e-9);
  out.clear();
  EXPECT_EQ(SegmentWithCircle(-10, 5, 10, 5, out, false), 0);
  // The same touch point (0, 5) is now the segment's end, so it counts even with tangents off. The
  // call before added nothing, so out[0] belongs to this one.
  EXPECT_EQ(SegmentWithCircle(-10, 5, 0, 5, out, false), 1);
  EXPECT_TRUE(out[0].AtEnd2);
}

TEST(SegmentWithCircular, ChordBetweenTheArcEndsGivesTheTwoEndRecords) {
  TIntersectionList out;
  // Arc from 0 over π/2: ends (5, 0) and (0, 5).
  ASSERT_EQ(IntersectSegmentWithCircular(5, 0, 0, 5, 0, 0, 5, false, 0, kHalfPi, out, nullptr,
                                         nullptr, true),
            2);
  EXPECT_NEAR(out[0].X, 0, 1e-12);  // the arc's end first, then its start
  EXPECT_NEAR(out[0].Y, 5, 1e-12);
  EXPECT_NEAR(out[1].X, 5, 1e-12);
  for (const auto& r : out) {
    EXPECT_TRUE(r.AtEnd1);
    EXPECT_TRUE(r.AtEnd2);
  }
}

TEST(SegmentWithCircular, EndTouchAndOneMoreCrossing) {
  TIntersectionList out;
  // Half circle from 0 over π; the segment starts on its start point (5, 0) and crosses it
  // again at (-4, 3).
  const int n = IntersectSegmentWithCircular(5, 0, -7, 4, 0, 0, 5, false, 0, kPi, out, nullptr,
                                             nullptr, true);
  ASSERT_EQ(n, 2);
  // The shared end is recorded ahead of the plain crossing, whatever their distances.
  EXPECT_TRUE(out[0].AtEnd1);
  EXPECT_TRUE(out[0].AtEnd2);
  EXPECT_FALSE(out[1].AtEnd1);
  EXPECT_NEAR(out[1].X, -4, 1e-9);
  EXPECT_NEAR(out[1].Y, 3, 1e-9);
}

TEST(SegmentWithCircular, FullTurnArcKeepsItsCrossings) {
  TIntersectionList out;
  // The sweep is a whole turn but the full-circle argument is false. Folding 2π to 0 would leave
  // an empty arc and lose both crossings.
  EXPECT_EQ(IntersectSegmentWithCircular(-10, 0, 10, 0, 0, 0, 5, false, 1.0, kTwoPi, out, nullptr,
                                         nullptr, true),
            2);
  // A segment that starts on the single end point of a full-turn arc and crosses it again.
  out.clear();
  const double sx = 5 * std::cos(1.0), sy = 5 * std::sin(1.0);
  // The segment runs through the centre to twice the radius on the far side, so it leaves the
  // circle at (-sx, -sy).
  const int n = IntersectSegmentWithCircular(sx, sy, -sx * 2, -sy * 2, 0, 0, 5, false, 1.0, kTwoPi,
                                             out, nullptr, nullptr, true);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(out[1].X, -sx, 1e-9);
  EXPECT_NEAR(out[1].Y, -sy, 1e-9);
}

TEST(SegmentWithCircular, StrictRangeFlagNarrowsTheFullCircleTest) {
  TIntersectionList out;
  // The segment stops 5e-5 short of the circle. That gap is within the default tolerance, but the
  // strict flag turns the same call into a miss.
  EXPECT_EQ(SegmentWithCircle(0, 0, 5 - 5e-5, 0, out), 1);
  out.clear();
  ScopedIntersectionFlag strict(StrictCircleRangeFlag, true);
  EXPECT_EQ(SegmentWithCircle(0, 0, 5 - 5e-5, 0, out), 0);
}

TEST(SegmentWithCircular, ZeroLengthSegmentGivesNothing) {
  TIntersectionList out;
  // The point lies exactly on the circle, yet a segment without direction is given no record.
  EXPECT_EQ(SegmentWithCircle(5, 0, 5, 0, out), 0);
}

// Two unit circles with their centres d apart on the x axis, so they touch at d = 2.
int Circles(double d, TIntersectionList& out, bool tangents) {
  return IntersectCircles(0, 0, 1, 0, 0, true, d, 0, 1, 0, 0, true, out, tangents);
}

TEST(IntersectCircles, TwoCrossingsAndTheTangentTouch) {
  TIntersectionList out;
  ASSERT_EQ(Circles(1, out, true), 2);
  EXPECT_NEAR(out[0].X, 0.5, 1e-12);
  // The crossings lie at x = d/2 = 0.5 and y = ±sqrt(1 - 0.25). Which comes first is left open, so
  // only the size and the opposite signs are checked.
  EXPECT_NEAR(std::fabs(out[0].Y), std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(out[0].Y, -out[1].Y, 1e-12);
  out.clear();
  EXPECT_EQ(Circles(2, out, false), 0);
  EXPECT_EQ(Circles(2, out, true), 1);
  EXPECT_NEAR(out[0].X, 1, 1e-12);
  out.clear();
  EXPECT_EQ(Circles(2.00005, out, true), 1);  // still touching within the tolerance
  out.clear();
  EXPECT_EQ(Circles(2.001, out, true), 0);
  EXPECT_EQ(Circles(0.5e-5, out, true), 0);  // concentric equal: overlap, no points
  EXPECT_TRUE(IntersectionOverlapFlag);
}

TEST(IntersectCircles, ArcsKeepOnlyPointsInsideTheirSweep) {
  TIntersectionList out;
  // Upper half arc of circle 1 against full circle 2: only the upper crossing.
  ASSERT_EQ(IntersectCircles(0, 0, 1, 0, kPi, false, 1, 0, 1, 0, 0, true, out, true), 1);
  EXPECT_GT(out[0].Y, 0);
  EXPECT_FALSE(out[0].AtEnd1);
  EXPECT_FALSE(out[0].AtEnd2);
}

TEST(IntersectCircles, ConcentricArcRules) {
  // Each arc is a start and a sweep, not a start and an end. In "share a stretch" the arcs cover 0
  // to 2 and 1 to 3, so 1 to 2 is common and no point is given. In the last row 6 +
  // 0.283185307179586 is 2π, which must match the second arc's start at 0.
  struct Case {
    const char* name;
    double s1, w1, s2, w2;
    int count;
    bool overlap;
  } cases[] = {
      {"end to start", 0, kHalfPi, kHalfPi, kHalfPi, 1, false},
      {"close a full circle", 0, kPi, kPi, kPi, 2, false},
      {"apart", 0, 1, 2, 1, 0, false},
      {"share a stretch", 0, 2, 1, 2, 0, true},
      {"same start", 0, 1, 0, 2, 0, true},
      {"second inside first", 0, kPi, 1, 1, 0, true},
      {"first inside second", 1, 1, 0, kPi, 0, true},
      {"end to start across zero", 6, 0.283185307179586, 0, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIntersectionList out;
    EXPECT_EQ(IntersectCircles(0, 0, 3, c.s1, c.w1, false, 0, 0, 3, c.s2, c.w2, false, out, true),
              c.count);
    // The last row expects false after several that expect true, so a value left over from an
    // earlier call would fail here.
    EXPECT_EQ(IntersectionOverlapFlag, c.overlap);
    for (const auto& r : out) {
      EXPECT_TRUE(r.AtEnd1 && r.AtEnd2);
      EXPECT_NEAR(std::hypot(r.X, r.Y), 3, 1e-12);
    }
  }
}

TEST(IntersectCircles, ArcsMeetingEndToEnd) {
  TIntersectionList out;
  // Arc 1 about (0,0) from 0 over π/2 ends at (0, 1); arc 2 about (0, 2) from 3π/2 over π/2
  // starts at (0, 1).
  ASSERT_EQ(IntersectCircles(0, 0, 1, 0, kHalfPi, false, 0, 2, 1, 3 * kHalfPi, kHalfPi, false, out,
                             true),
            1);
  // The whole circles only touch at this point, their centres being 2 apart with radii of 1, so it
  // is a tangent point and an end of both arcs.
  EXPECT_NEAR(out[0].X, 0, 1e-12);
  EXPECT_NEAR(out[0].Y, 1, 1e-12);
  EXPECT_TRUE(out[0].AtEnd1 && out[0].AtEnd2);
}

TEST(IntersectCircles, FullTurnArcKeepsItsCrossings) {
  TIntersectionList out;
  // The crossings at angles π/3 and 5π/3 both lie within the turn that starts at 0.5.
  EXPECT_EQ(IntersectCircles(0, 0, 1, 0.5, kTwoPi, false, 1, 0, 1, 0, 0, true, out, true), 2);
}

}  // namespace
