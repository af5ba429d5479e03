#include "geometry/tangents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tangent point q of circle (c, r) seen from p: on the circle, radius square to q-p.
void ExpectTangentPoint(double cx, double cy, double r, double px, double py, double qx, double qy) {
  EXPECT_NEAR(std::hypot(qx - cx, qy - cy), r, 1e-7 * std::fmax(1.0, r));
  const double dot = (qx - cx) * (px - qx) + (qy - cy) * (py - qy);
  EXPECT_NEAR(dot / (r * std::hypot(px - qx, py - qy)), 0.0, 1e-7);
}

TEST(TangentPoints, FromAPointOutsideTwoPointsSquareToTheRadius) {
  struct Case {
    double cx, cy, r, px, py;
  } cases[] = {{0, 0, 5, 10, 3}, {2, -1, 1, -4, 7}, {0, 0, 1000, 3000, 500}, {0, 0, 5, 0, 100},
               {0, 0, 1, 2, 0}, {3, 3, 2, -7, 3}};  // the last two level with the centre
  for (const Case& c : cases) {
    double x1, y1, x2, y2;
    ASSERT_EQ(TangentPointsToCircle(c.cx, c.cy, c.r, c.px, c.py, x1, y1, x2, y2), 2) << c.r << " " << c.px;
    ExpectTangentPoint(c.cx, c.cy, c.r, c.px, c.py, x1, y1);
    ExpectTangentPoint(c.cx, c.cy, c.r, c.px, c.py, x2, y2);
    EXPECT_GT(std::hypot(x1 - x2, y1 - y2), 1e-6);
  }
}

TEST(TangentPoints, NoneFromInsideOnOrNearTheHorizontalDiameter) {
  double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
  EXPECT_EQ(TangentPointsToCircle(0, 0, 5, 1, 1, x1, y1, x2, y2), 0);
  EXPECT_EQ(x1, 0.0);
  EXPECT_EQ(y2, 0.0);
  EXPECT_EQ(TangentPointsToCircle(0, 0, 5, 5, 0, x1, y1, x2, y2), 0);
  // Seen from far above, the tangent points lie 0.0025 above the horizontal diameter.
  EXPECT_EQ(TangentPointsToCircle(0, 0, 5, 0, 10000, x1, y1, x2, y2), 0);
}

TEST(TangentPoints, ArcKeepsThePointsOnItsRange) {
  double x1, y1, x2, y2;
  // Seen from the right, the tangent points of the unit circle lie at x = 0.5.
  EXPECT_EQ(TangentPointsToArc(0, 0, 1, -M_PI / 2, M_PI, 2, 0, x1, y1, x2, y2), 2);
  EXPECT_EQ(TangentPointsToArc(0, 0, 1, M_PI / 2, M_PI, 2, 0, x1, y1, x2, y2), 0);
  // Only the lower tangent point lies on the lower half: it moves into the first slot.
  ASSERT_EQ(TangentPointsToArc(0, 0, 1, M_PI, M_PI, 2, 0, x1, y1, x2, y2), 1);
  EXPECT_NEAR(x1, 0.5, 1e-9);
  EXPECT_LT(y1, 0.0);
}

// Every found tangent touches both circles.
void ExpectCommonTangent(const double t[4], double ax, double ay, double ar, double bx, double by,
                         double br) {
  ASSERT_TRUE(TCommonTangents::Found(t));
  EXPECT_NEAR(std::hypot(t[0] - ax, t[1] - ay), ar, 1e-7);
  EXPECT_NEAR(std::hypot(t[2] - bx, t[3] - by), br, 1e-7);
  const double dx = t[2] - t[0], dy = t[3] - t[1], len = std::hypot(dx, dy);
  EXPECT_NEAR(((t[0] - ax) * dx + (t[1] - ay) * dy) / len, 0.0, 1e-7);
  EXPECT_NEAR(((t[2] - bx) * dx + (t[3] - by) * dy) / len, 0.0, 1e-7);
}

TEST(CommonTangents, CountsByHowTheCirclesLie) {
  struct Case {
    double ax, ay, ar, bx, by, br;
    int crossing, outer;
  } cases[] = {
      {0, 0, 5, 20, 0, 2, 2, 2},    // apart
      {0, 0, 5, 6, 0, 3, 0, 2},     // intersecting
      {0, 0, 10, 1, 0, 2, 0, 0},    // one inside the other
      {3, 4, 4, -9, 12, 1.5, 2, 2}, // apart, slanted
      {0, 0, 3, 10, -10, 3, 2, 2},  // equal radii, the second lower
      {0, 0, 2, 0, 10, 2, 2, 2},    // equal radii, vertical centre line
  };
  for (const Case& c : cases) {
    TCommonTangents t;
    EXPECT_EQ(CommonTangentsOfCircles(c.ax, c.ay, c.ar, c.bx, c.by, c.br, t), c.crossing);
    int outer = 0;
    for (int i = 0; i < 2; ++i) {
      if (i < c.crossing) ExpectCommonTangent(t.Crossing[i], c.ax, c.ay, c.ar, c.bx, c.by, c.br);
      if (TCommonTangents::Found(t.Outer[i])) {
        ++outer;
        ExpectCommonTangent(t.Outer[i], c.ax, c.ay, c.ar, c.bx, c.by, c.br);
      }
    }
    EXPECT_EQ(outer, c.outer) << c.bx << " " << c.by;
    if (c.crossing == 0) {
      EXPECT_FALSE(TCommonTangents::Found(t.Crossing[0]));
    }
  }
}

TEST(CommonTangents, EqualCirclesGiveParallelLinesOneRadiusFromTheCentreLine) {
  TCommonTangents t;
  CommonTangentsOfCircles(0, 0, 3, 10, -10, 3, t);
  for (const auto& line : t.Outer) {
    // Parallel to the centre line (1, -1) and 3 away from it.
    EXPECT_NEAR((line[2] - line[0]) + (line[3] - line[1]), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(line[0] + line[1]) / std::sqrt(2.0), 3.0, 1e-9);
  }
}

TEST(CommonTangents, EqualCirclesOnAVerticalCentreLine) {
  // Above and below: the outer tangents are x = 3 and x = -3, touching at the centres' heights.
  for (double by : {10.0, -10.0}) {
    TCommonTangents t;
    CommonTangentsOfCircles(0, 0, 3, 0, by, 3, t);
    double xs[2];
    for (int k = 0; k < 2; ++k) {
      const double* line = t.Outer[k];
      ASSERT_TRUE(TCommonTangents::Found(line)) << by;
      EXPECT_NEAR(line[0], line[2], 1e-9) << by;
      EXPECT_NEAR(std::fabs(line[0]), 3.0, 1e-9) << by;
      EXPECT_NEAR(line[1], 0.0, 1e-9) << by;
      EXPECT_NEAR(line[3], by, 1e-9) << by;
      xs[k] = line[0];
    }
    EXPECT_NEAR(xs[0], -xs[1], 1e-9) << by;  // one on each side
  }
}

}  // namespace
