#include "geometry/spline_intersect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"

namespace {

TBezierCurve Curve(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                   double y3) {
  return {{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}};
}

// x = 30t, y = 60t(1-t)(1-2t): an S through (15, 0).
const TBezierCurve kS = Curve(0, 0, 10, 20, 20, -20, 30, 0);

void ExpectOnSpline(const TPlacedBezier& s, const TIntersectPoint2DStruct& r, double t,
                    double tol) {
  const T2DPoint p = s.At(t);
  EXPECT_NEAR(p.x, r.X, tol);
  EXPECT_NEAR(p.y, r.Y, tol);
}

TEST(Bezier, SplitEqualsDeCasteljau) {
  const TBezierCurve c = Curve(1, 2, 4, 9, 8, -3, 12, 5);
  for (double t : {0.25, 0.5, 0.8}) {
    TBezierCurve left, right;
    SplitBezier(t, c, left, right);
    // de Casteljau
    auto lerp = [t](T2DPoint a, T2DPoint b) { return T2DPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
    const T2DPoint p01 = lerp(c.P[0], c.P[1]), p12 = lerp(c.P[1], c.P[2]), p23 = lerp(c.P[2], c.P[3]);
    const T2DPoint q0 = lerp(p01, p12), q1 = lerp(p12, p23), m = lerp(q0, q1);
    const T2DPoint expectL[4] = {c.P[0], p01, q0, m}, expectR[4] = {m, q1, p23, c.P[3]};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(left.P[i].x, expectL[i].x, 1e-12);
      EXPECT_NEAR(left.P[i].y, expectL[i].y, 1e-12);
      EXPECT_NEAR(right.P[i].x, expectR[i].x, 1e-12);
      EXPECT_NEAR(right.P[i].y, expectR[i].y, 1e-12);
    }
  }
}

TEST(Bezier, BoundsAndLength) {
  double minX, minY, maxX, maxY;
  BezierBounds(kS, minX, minY, maxX, maxY);
  const double yMax = 60 * (0.5 - std::sqrt(3) / 6) * (0.5 + std::sqrt(3) / 6) * (std::sqrt(3) / 3);
  EXPECT_NEAR(minX, 0, 1e-12);
  EXPECT_NEAR(maxX, 30, 1e-12);
  EXPECT_NEAR(maxY, yMax, 1e-9);
  EXPECT_NEAR(minY, -yMax, 1e-9);
  EXPECT_NEAR(BezierLength(Curve(0, 0, 1, 1, 2, 2, 3, 3)), 3 * std::sqrt(2), 1e-9);
}

TEST(SplineWithSegment, ThreeCrossingsInOrderOfTheParameter) {
  const TPlacedBezier s = MakePlacedBezier(100, 50, kS);
  TIntersectionList out;
  // y = -0.5 (x - 15.25) relative to the spline's start: three crossings near t = 0.15, 0.5
  // and 0.85, none on a polyline point.
  ASSERT_EQ(IntersectBezierWithSegment(s, 95.25, 60, 135.25, 40, out, nullptr, nullptr), 3);
  const double approx[3] = {0.5 - std::sqrt(0.125), 0.5, 0.5 + std::sqrt(0.125)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[i].Position1, approx[i], 0.02);
    ExpectOnSpline(s, out[i], out[i].Position1, 1e-9);
    // on the straight
    EXPECT_NEAR((out[i].Y - 50) + 0.5 * (out[i].X - 115.25), 0, 1e-9);
    EXPECT_FALSE(out[i].AtEnd1);
    EXPECT_FALSE(out[i].AtEnd2);
  }
  EXPECT_LT(out[0].Position1, out[1].Position1);
  EXPECT_LT(out[1].Position1, out[2].Position1);
}

TEST(SplineWithSegment, SegmentEndingOnTheSplinesFirstPoint) {
  const TPlacedBezier s = MakePlacedBezier(0, 0, kS);
  TIntersectionList out;
  ASSERT_EQ(IntersectBezierWithSegment(s, -10, -10, 0, 0, out, nullptr, nullptr), 1);
  EXPECT_EQ(out[0].Position1, 0);
  EXPECT_TRUE(out[0].AtEnd1);
  EXPECT_TRUE(out[0].AtEnd2);
}

// The top of kS lies between two polyline points, above the chord that joins them. A
// straight or circle touching it there from above, and a straight ending on the spline from
// above, meet no chord; they are found all the same, each once.
TEST(SplineWithSegment, TouchesAndEndsOnTheConvexSideAreFound) {
  const TPlacedBezier s = MakePlacedBezier(0, 0, kS);
  const double tTop = 0.5 - std::sqrt(3.0) / 6;
  const T2DPoint top = s.At(tTop);
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    double t;
    bool atEnd2;
  } cases[] = {
      {"tangent at the top", 0, top.y, 30, top.y, tTop, false},
      {"ends on it from above", 6.5625, 7, 6.5625, 5.767822265625, 0.21875, true},
      {"ends on it from below", 6.5625, 0, 6.5625, 5.767822265625, 0.21875, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIntersectionList out;
    ASSERT_EQ(IntersectBezierWithSegment(s, c.x1, c.y1, c.x2, c.y2, out, nullptr, nullptr), 1);
    EXPECT_NEAR(out[0].Position1, c.t, 1e-7);
    ExpectOnSpline(s, out[0], c.t, 1e-7);
    EXPECT_FALSE(out[0].AtEnd1);
    EXPECT_EQ(out[0].AtEnd2, c.atEnd2);
  }
  // A straight just above the top meets nothing.
  TIntersectionList none;
  EXPECT_EQ(IntersectBezierWithSegment(s, 0, top.y + 1e-6, 30, top.y + 1e-6, none, nullptr, nullptr), 0);
}

TEST(SplineWithCircular, TouchesAndCapsOnTheConvexSideAreFound) {
  const TPlacedBezier s = MakePlacedBezier(0, 0, kS);
  const double tTop = 0.5 - std::sqrt(3.0) / 6;
  const T2DPoint top = s.At(tTop);
  {
    // A circle sitting on the top.
    TIntersectionList out;
    ASSERT_EQ(IntersectBezierWithCircular(s, top.x, top.y + 3, 3, true, 0, 0, out, nullptr, nullptr), 1);
    EXPECT_NEAR(out[0].Position1, tTop, 1e-6);
    EXPECT_NEAR(out[0].X, top.x, 1e-6);
  }
  struct Case {
    const char* what;
    bool isCircle;
    double start, sweep;
    int points;
  } cases[] = {
      // The circle's bottom cuts the cap over the top twice, within one chord's depth.
      {"circle", true, 0, 0, 2},
      {"lower half arc", false, kPi, kPi, 2},
      {"upper half arc", false, 0, kPi, 0},
      // An arc ending at the bottom of the circle keeps the crossing on its side only.
      {"lower left quarter", false, kPi, kPi / 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIntersectionList out;
    EXPECT_EQ(IntersectBezierWithCircular(s, 6.34, 10, 4.228, c.isCircle, c.start, c.sweep, out, nullptr, nullptr),
              c.points);
    for (const auto& r : out) {
      EXPECT_NEAR(std::hypot(r.X - 6.34, r.Y - 10), 4.228, 1e-9);
      ExpectOnSpline(s, r, r.Position1, 1e-9);
      EXPECT_FALSE(r.AtEnd2);
    }
  }
}

TEST(SplineWithCircular, CrossingsLieOnBothCurves) {
  const TPlacedBezier s = MakePlacedBezier(0, 0, kS);
  TIntersectionList out;
  const int n = IntersectBezierWithCircular(s, 15, 0, 5, true, 0, 0, out, nullptr, nullptr);
  ASSERT_EQ(n, 2);
  for (const auto& r : out) {
    EXPECT_NEAR(std::hypot(r.X - 15, r.Y), 5, 1e-8);
    ExpectOnSpline(s, r, r.Position1, 1e-7);
  }
  EXPECT_LT(out[0].Position1, out[1].Position1);
  EXPECT_FALSE(StrictCircleRangeFlag);  // restored
}

TEST(SplineWithCircular, CrossingAtAPolylinePointIsFoundTwice) {
  // A straight spline x = 30t: one polyline point per millimetre, so the crossings at x = 6
  // and x = 14 are points of the polyline.
  const TPlacedBezier s = MakePlacedBezier(0, 0, Curve(0, 0, 10, 0, 20, 0, 30, 0));
  TIntersectionList out;
  EXPECT_EQ(IntersectBezierWithCircular(s, 10, 3, 5, true, 0, 0, out, nullptr, nullptr), 4);
  for (const auto& r : out) EXPECT_NEAR(std::fabs(r.X - 10), 4, 1e-9);
}

TEST(SplineWithSpline, CrossingsCarryBothParameters) {
  const TPlacedBezier a = MakePlacedBezier(0, 0, kS);
  const TPlacedBezier b = MakePlacedBezier(0, 0, Curve(0, 4, 10, -12, 20, 12, 30, -4));
  TIntersectionList out;
  const int n = IntersectBezierWithBezier(a, b, out, nullptr, nullptr);
  ASSERT_GE(n, 1);
  for (const auto& r : out) {
    ExpectOnSpline(a, r, r.Position1, 1e-7);
    ExpectOnSpline(b, r, r.Position2, 1e-7);
  }
  EXPECT_FALSE(IntersectionOverlapFlag);
}

TEST(SplineWithSpline, TheLargerSplineComesFirst) {
  CDrawingPrim* small = reinterpret_cast<CDrawingPrim*>(0x10);
  CDrawingPrim* big = reinterpret_cast<CDrawingPrim*>(0x20);
  const TPlacedBezier large = MakePlacedBezier(0, 0, kS);
  const TPlacedBezier little = MakePlacedBezier(14, -2, Curve(0, 0, 1, 2, 2, 2, 3, 4));
  TIntersectionList out;
  ASSERT_GE(IntersectBezierWithBezier(little, large, out, small, big), 1);
  for (const auto& r : out) {
    EXPECT_EQ(r.Primitive1, big);
    EXPECT_EQ(r.Primitive2, small);
    ExpectOnSpline(large, r, r.Position1, 1e-7);
    ExpectOnSpline(little, r, r.Position2, 1e-7);
  }
}

TEST(SplineWithSpline, IdenticalSplinesOverlapWithoutPoints) {
  const TPlacedBezier a = MakePlacedBezier(3, 4, kS);
  TIntersectionList out;
  EXPECT_EQ(IntersectBezierWithBezier(a, a, out, nullptr, nullptr), 0);
  EXPECT_TRUE(IntersectionOverlapFlag);
}

// Two splines that share a stretch meet in many points; they are all reported (no point is
// lost behind the overlap flag), and the flag tells that the splines run along each other.
TEST(SplineWithSpline, SharedStretchReportsItsPointsAndTheOverlap) {
  TBezierCurve left, right;
  SplitBezier(0.6, kS, left, right);
  const TPlacedBezier whole = MakePlacedBezier(0, 0, kS);
  const TPlacedBezier part = MakePlacedBezier(0, 0, left);
  TIntersectionList out;
  const int n = IntersectBezierWithBezier(whole, part, out, nullptr, nullptr);
  EXPECT_GT(n, 10);
  EXPECT_EQ(static_cast<int>(out.size()), n);
  EXPECT_TRUE(IntersectionOverlapFlag);
  for (const auto& r : out) ExpectOnSpline(whole, r, r.Position1, 1e-3);
}

TEST(SortDistanceIndex, AscendingByDistance) {
  TDistanceIndex d[4] = {{3, 0}, {1, 1}, {2, 2}, {0.5, 3}};
  SortDistanceIndex(d, 0, 3);
  EXPECT_EQ(d[0].Index, 3);
  EXPECT_EQ(d[1].Index, 1);
  EXPECT_EQ(d[3].Index, 0);
}

}  // namespace
