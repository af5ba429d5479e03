#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/line_approximation.h"
#include "geometry/polygon.h"

namespace {

constexpr double kPi = std::numbers::pi;

TEST(LineApproximation, ArcChordCounts) {
  struct Case {
    double radius, sweep, step;
    bool limited;
    std::int32_t points;
  } cases[] = {
      {0.05, 2 * kPi, 1, true, 16},     // a step larger than the radius: 16 chords a turn
      {100, 2 * kPi, 1, true, 96},      // limited: at most 96 a turn
      {100, 2 * kPi, 1, false, 628},    // unlimited
      {10, kPi / 2, 1, true, 15},       // 0.1 rad chords over a quarter turn
      {10, 0.05, 1, true, 3},           // too short an arc still gets three points
      // Sizes no real part has (a hostile file's): the count stops at the cap.
      {10, 1e9, 1, true, kMaxCurveSegments},          // a sweep of many turns
      {1e9, 2 * kPi, 1, false, kMaxCurveSegments},    // a radius of a thousand kilometres
      {10, std::nan(""), 1, false, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArcApproximationPointCount(c.radius, c.sweep, c.step, c.limited), c.points)
        << c.radius << " " << c.sweep;
  }
  EXPECT_DOUBLE_EQ(ArcChordAngle(0.05, 1, true), kPi / 8);
  EXPECT_DOUBLE_EQ(ArcChordAngle(100, 1, true), 2 * kPi / 96);
  EXPECT_DOUBLE_EQ(ArcChordAngle(0, 1, true), kPi / 8);
}

TEST(LineApproximation, SplinePointCounts) {
  EXPECT_EQ(SplineApproximationPointCount(2.5, 1, true), 3);
  EXPECT_EQ(SplineApproximationPointCount(200, 1, true), 48);
  EXPECT_EQ(SplineApproximationPointCount(200, 1, false), 200);
  EXPECT_EQ(SplineApproximationPointCount(10, 0, true), 3);
  EXPECT_EQ(SplineApproximationPointCount(1e30, 1, false), kMaxCurveSegments);
  EXPECT_EQ(SplineApproximationPointCount(std::nan(""), 1, false), 3);
}

TEST(LineApproximation, ArcPointsRunFromTheFirstEndToTheLast) {
  const T2DPoint s{10, 0}, e{0, 10};
  const auto pts = ApproximateArc(0, 0, 10, 0, kPi / 2, 5, s, e, false);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_FLOAT_EQ(pts[0].x, 10);
  EXPECT_NEAR(pts[1].x, 10 * std::cos(kPi / 8), 1e-5);
  EXPECT_NEAR(pts[3].x, 10 * std::cos(3 * kPi / 8), 1e-5);
  EXPECT_FLOAT_EQ(pts[4].y, 10);
  // A reversed arc starts at its end point; its inner points follow in the same direction.
  const auto rev = ApproximateArc(0, 0, 10, 0, kPi / 2, 5, e, s, true);
  EXPECT_FLOAT_EQ(rev[0].y, 10);
  EXPECT_NEAR(rev[1].x, 10 * std::cos(3 * kPi / 8), 1e-5);
  EXPECT_NEAR(rev[3].x, 10 * std::cos(kPi / 8), 1e-5);
  EXPECT_FLOAT_EQ(rev[4].x, 10);
}

TEST(LineApproximation, ThickArcBand) {
  EXPECT_EQ(BuildThickArcOutline(0, 0, 5, 0, kPi, 0.0001, 1), nullptr);
  // Radius 0.3 and width 1: the inner side is the centre.
  const auto thin = BuildThickArcOutline(1, 2, 0.3, 0, kPi, 1.0, 1);
  ASSERT_NE(thin, nullptr);
  const std::int32_t outer = ArcApproximationPointCount(0.8, kPi, 1, true);
  ASSERT_EQ(thin->PointCount, outer + 1);
  EXPECT_FLOAT_EQ(thin->Points.back().x, 1);
  EXPECT_FLOAT_EQ(thin->Points.back().y, 2);
  // A half ring of radii 9 and 11 with fine chords: area close to pi (11^2 - 9^2) / 2.
  const auto band = BuildThickArcOutline(0, 0, 10, 0, kPi, 2, 0.05);
  ASSERT_NE(band, nullptr);
  EXPECT_NEAR(band->Area, kPi * (121 - 81) / 2, 0.05);
  EXPECT_FALSE(band->IsSelfIntersecting());
}

TEST(LineApproximation, RingJoinsOuterAndInnerWithASeam) {
  CPolygon outer, inner;
  outer.Points = {{11, 0}, {0, 11}, {-11, 0}, {0, -11}};
  outer.PointCount = 4;
  inner.Points = {{9, 0}, {0, 9}, {-9, 0}};
  inner.PointCount = 3;
  const auto ring = JoinRingOutlines(outer, inner);
  ASSERT_EQ(ring->PointCount, 4 + 3 + 2);
  EXPECT_FLOAT_EQ(ring->Points[4].x, 11);   // first outer point again
  EXPECT_FLOAT_EQ(ring->Points[5].x, -9);   // inner points from the last
  EXPECT_FLOAT_EQ(ring->Points[7].x, 9);
  EXPECT_FLOAT_EQ(ring->Points[8].x, -9);   // the last inner point again
  const TBandRadii r = BandRadii(10, 2);
  EXPECT_EQ(r.Outer, 11);
  EXPECT_EQ(r.Inner, 9);
  EXPECT_TRUE(r.HasInner);
  EXPECT_FALSE(BandRadii(0.3, 1).HasInner);
}

}  // namespace
