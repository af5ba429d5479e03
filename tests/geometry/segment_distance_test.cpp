// Distances between segments, tangent segment counts and the smallest-box rotation search.
#include "geometry/segment_distance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"
#include "geometry/min_area_rotation.h"
#include "geometry/tangent_segments.h"

namespace {

struct DistanceCase {
  const char* name;
  T2DPoint a1, a2, b1, b2;
  double distance;
  T2DPoint p, q;
};

TEST(SegmentsDistance, TableOfCases) {
  const DistanceCase cases[] = {
      // The perpendicular from (5, 3) meets A at (5, 0): p is the foot, q the end it came from.
      {"perpendicular", {0, 0}, {10, 0}, {5, 3}, {5, 8}, 3.0, {5, 0}, {5, 3}},
      // No perpendicular either way: the nearest ends, p on B and q on A.
      {"ends only", {0, 0}, {1, 0}, {3, 4}, {6, 8}, std::sqrt(20.0), {3, 4}, {1, 0}},
      // Parallel segments overlapping in x: 2 apart; the first of the equal perpendiculars
      // (through A's second end) answers.
      {"parallel", {0, 0}, {10, 0}, {4, 2}, {14, 2}, 2.0, {10, 2}, {10, 0}},
      // Crossing segments are 0 apart, at the crossing.
      {"crossing", {0, 0}, {10, 0}, {5, -5}, {5, 5}, 0.0, {5, 0}, {5, 0}},
      // A T junction touches.
      {"touching", {0, 0}, {10, 0}, {5, 0}, {5, 5}, 0.0, {5, 0}, {5, 0}},
      // Collinear segments sharing a stretch.
      {"overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, 0.0, {10, 0}, {10, 0}},
      // A perpendicular exists (from (0, 0) onto B) but the nearest ends are closer.
      {"ends nearer than a perpendicular", {0, 0}, {10, 0}, {11, 1}, {-5, 40}, std::sqrt(2.0),
       {10, 0}, {11, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T2DPoint p, q;
    const double d = SegmentsDistance(c.a1, c.a2, c.b1, c.b2, p, q);
    EXPECT_NEAR(d, c.distance, 1e-9);
    EXPECT_NEAR(p.x, c.p.x, 1e-9);
    EXPECT_NEAR(p.y, c.p.y, 1e-9);
    EXPECT_NEAR(q.x, c.q.x, 1e-9);
    EXPECT_NEAR(q.y, c.q.y, 1e-9);
    EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), d, 1e-9);
  }
}

TEST(TangentSegmentCount, CoversTheCircleWithinTheDistance) {
  // c = 10 / 10.5, h = 0.3098: ceil(2 pi / 0.6196) = 11.
  EXPECT_EQ(CircleTangentSegmentCount(10.0, 0.5), 11);
  // A quarter of the same circle needs a quarter as many, rounded up.
  EXPECT_EQ(ArcTangentSegmentCount(10.0, kPi / 2, 0.5), 3);
  // A distance as large as the radius: 2 acos(1/2) = 120 degrees per segment.
  EXPECT_EQ(CircleTangentSegmentCount(10.0, 10.0), 3);
}

TEST(TangentSegmentCount, RefusesDistancesThatAdmitNoSegment) {
  EXPECT_EQ(CircleTangentSegmentCount(10.0, 0.0), 0);
  EXPECT_EQ(CircleTangentSegmentCount(10.0, -1.0), 0);
  EXPECT_EQ(ArcTangentSegmentCount(10.0, 1.0, 0.0), 0);
  EXPECT_EQ(ArcTangentSegmentCount(10.0, 1.0, std::nan("")), 0);
}

// The box of a w x h rectangle turned by base + angle.
TBoxAtAngle RectangleBox(double w, double h, double base) {
  return [=](double angle, double& width, double& height) {
    const double c = std::fabs(std::cos(base + angle)), s = std::fabs(std::sin(base + angle));
    width = w * c + h * s;
    height = w * s + h * c;
  };
}

TEST(MinimumAreaRotationSearch, AxisParallelRectangleStaysWhereItIs) {
  double width = 0, height = 0;
  // Both first steps grow the box: the answer is no turn at all, with the rectangle's size.
  EXPECT_EQ(MinimumAreaRotationSearch(RectangleBox(20, 10, 0.0), width, height), 0.0);
  EXPECT_DOUBLE_EQ(width, 20.0);
  EXPECT_DOUBLE_EQ(height, 10.0);
}

TEST(MinimumAreaRotationSearch, ReturnsTheTurnOfTheSmallestBoxNotOneStepPast) {
  const double step = kMinimumAreaRotationStep;
  struct Case {
    double base;      // the rectangle starts turned by this
    double expected;  // the search should undo it, to the nearest step
  } cases[] = {{30 * step, -30 * step}, {-12 * step, 12 * step}, {5.5 * step, -5 * step}};
  for (const auto& c : cases) {
    double width = 0, height = 0;
    const double total = MinimumAreaRotationSearch(RectangleBox(20, 10, c.base), width, height);
    EXPECT_NEAR(total, c.expected, 1e-9) << c.base;
    // The size reported is the one at the returned turn.
    double w = 0, h = 0;
    RectangleBox(20, 10, c.base)(total, w, h);
    EXPECT_DOUBLE_EQ(width, w);
    EXPECT_DOUBLE_EQ(height, h);
  }
}

TEST(MinimumAreaRotationSearch, ShapeWithoutMinimumEndsWithinATurn) {
  // A box that shrinks a little at every step (noise) must not walk on forever.
  int calls = 0;
  double width = 0, height = 0;
  MinimumAreaRotationSearch(
      [&](double, double& w, double& h) {
        ++calls;
        w = 10.0 - 1e-9 * calls;
        h = 10.0;
      },
      width, height);
  EXPECT_LT(calls, 3700);
}

}  // namespace
