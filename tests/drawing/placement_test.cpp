// Farthest outline points from a line, tangent segment counts of items, the smallest-box turn
// of an item and the crossings outside a straight's span.
#include "drawing/kernel/placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "region_fixture.h"

namespace {

TEST(FarthestPolygonPointFromLine, NearerAndFartherSides) {
  RegionFixture f;
  // x from 0 to 10, the line x = 3 running up: 7 to its right, 3 to its left.
  CGroup* region = f.Polygon({{0, 0}, {10, 0}, {10, 4}, {0, 4}});
  float distance = 0, foot[2] = {0, 0}, point[2] = {0, 0};
  ASSERT_TRUE(FarthestPolygonPointFromLine(region, 3, -10, 3, 10, distance, true, foot, point));
  EXPECT_NEAR(distance, 3.0f, 1e-5);
  EXPECT_NEAR(point[0], 0.0f, 1e-5);
  EXPECT_NEAR(foot[0], 3.0f, 1e-5);
  EXPECT_NEAR(foot[1], point[1], 1e-5);
  ASSERT_TRUE(FarthestPolygonPointFromLine(region, 3, -10, 3, 10, distance, false, foot, point));
  EXPECT_NEAR(distance, 7.0f, 1e-5);
  EXPECT_NEAR(point[0], 10.0f, 1e-5);
  EXPECT_NEAR(foot[0], 3.0f, 1e-5);
  EXPECT_NEAR(foot[1], point[1], 1e-5);

  // A slanted line: y = x through the square; the corners (10, 0) and (0, 4) lie either side.
  ASSERT_TRUE(FarthestPolygonPointFromLine(region, 0, 0, 1, 1, distance, false, foot, point));
  EXPECT_NEAR(distance, 10.0f / std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(point[0], 10.0f, 1e-5);
  EXPECT_NEAR(point[1], 0.0f, 1e-5);
  EXPECT_NEAR(foot[0], 5.0f, 1e-4);
  EXPECT_NEAR(foot[1], 5.0f, 1e-4);

  // A line beside the region: the outline lies on one side only.
  EXPECT_FALSE(FarthestPolygonPointFromLine(region, 20, 0, 20, 1, distance, true, foot, point));
}

TEST(TangentSegmentCount, OfItems) {
  RegionFixture f;
  EXPECT_EQ(CircleTangentSegmentCount(f.Circle(0, 0, 10), 0.5), 11);
  EXPECT_EQ(ArcTangentSegmentCount(f.Arc(0, 0, 10, 1, kPi / 2), 0.5), 3);
  EXPECT_EQ(ArcTangentSegmentCount(f.Arc(0, 0, 10, 1, kPi / 2), 0.0), 0);
}

TEST(MinimumAreaRotation, AxisParallelRectangleNeedsNoTurn) {
  RegionFixture f;
  CGroup* rectangle = f.Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  double width = 0, height = 0;
  EXPECT_EQ(MinimumAreaRotation(rectangle, width, height), 0.0);
  EXPECT_DOUBLE_EQ(width, 20.0);
  EXPECT_DOUBLE_EQ(height, 10.0);
  // The item is not changed.
  EXPECT_DOUBLE_EQ(rectangle->GetObj(0)->PositionX, 0.0);
}

TEST(MinimumAreaRotation, TurnedRectangleIsTurnedBack) {
  RegionFixture f;
  const double angle = 2.0 * kPi / 180.0;  // 20 steps
  const double c = std::cos(angle), s = std::sin(angle);
  auto turned = [&](double x, double y) { return T2DPoint{x * c - y * s, x * s + y * c}; };
  CGroup* rectangle = f.Polygon({turned(0, 0), turned(20, 0), turned(20, 10), turned(0, 10)});
  double width = 0, height = 0;
  EXPECT_NEAR(MinimumAreaRotation(rectangle, width, height), -angle, 1e-9);
  EXPECT_NEAR(width, 20.0, 1e-6);
  EXPECT_NEAR(height, 10.0, 1e-6);
}

TEST(MinimumAreaRotation, ArcsCountWithTheirRealExtent) {
  RegionFixture f;
  // A half disc of radius 10 lying on its diameter: its box is 20 x 10 and no turn shrinks it.
  CGroup* half = f.Group({f.Arc(0, 0, 10, 0, kPi), f.Straight(-10, 0, 10, 0)});
  double width = 0, height = 0;
  EXPECT_EQ(MinimumAreaRotation(half, width, height), 0.0);
  EXPECT_NEAR(width, 20.0, 1e-9);
  EXPECT_NEAR(height, 10.0, 1e-9);
}

TEST(CountOuterCrossings, CountsPairsBeforeAndAfterTheSpan) {
  RegionFixture f;
  // A comb of three teeth open at the top, crossed at y = 5: six crossings along the line.
  CGroup* comb = f.Polygon({{0, 0}, {50, 0}, {50, 10}, {40, 10}, {40, 3}, {30, 3}, {30, 10},
                            {20, 10}, {20, 3}, {10, 3}, {10, 10}, {0, 10}});
  CStraight* line = f.Straight(19, 5, 31, 5);  // meets x = 20 and x = 30
  int before = -1, after = -1;
  ASSERT_TRUE(CountOuterCrossings(line, comb, before, after));
  // Crossings of the extension: 0, 10, 20, 30, 40, 50. The span's first point is the third,
  // its last the fourth: before 2 / 2 = 1, after (6 - 3 - 1) / 2 = 1.
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  // The straight itself is left as it was.
  EXPECT_DOUBLE_EQ(line->PositionX, 19.0);
  EXPECT_DOUBLE_EQ(line->DeltaX, 12.0);

  CStraight* inside = f.Straight(2, 5, 8, 5);
  EXPECT_FALSE(CountOuterCrossings(inside, comb, before, after));
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, 0);
}

}  // namespace
