/*
 * Checks which tangent lines exist between circles and arcs, and from a point to one of them. The
 * cases place members apart, cutting each other, one inside the other and nearly concentric, then
 * compare the number of lines and where they touch. Arcs add the condition that the touching point
 * must lie on their sweep.
 */
#include "drawing/kernel/tangent_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/angles.h"
#include "support/shapes.h"

namespace {

TEST(TangentLines, KindsBetweenTwoCircles) {
  Shapes shapes;
  CCircle* small = shapes.Circle(20, 0, 2);
  CCircle* large = shapes.Circle(0, 0, 5);
  std::vector<TTangentSegment> lines;
  ASSERT_TRUE(TangentLinesOfCirculars(small, large, tkOnLines, lines));
  // Separate circles have two outer and two crossing tangents.
  ASSERT_EQ(lines.size(), 4u);
  for (const TTangentSegment& s : lines) {
    // Drawn from the larger member to the smaller one.
    EXPECT_NEAR(std::hypot(s.OnLarger.x, s.OnLarger.y), 5.0, 1e-7);
    EXPECT_NEAR(std::hypot(s.OnSmaller.x - 20, s.OnSmaller.y), 2.0, 1e-7);
  }
  ASSERT_TRUE(TangentLinesOfCirculars(small, large, tkCrossing, lines));
  EXPECT_EQ(lines.size(), 2u);
  ASSERT_TRUE(TangentLinesOfCirculars(small, large, tkOuter, lines));
  EXPECT_EQ(lines.size(), 2u);
}

TEST(TangentLines, IntersectingCirclesHaveOnlyOuterLines) {
  Shapes shapes;
  std::vector<TTangentSegment> lines;
  // The centres are 6 apart, between 5 - 3 = 2 and 5 + 3 = 8, so the circles cut each other and no
  // crossing tangent exists.
  ASSERT_TRUE(TangentLinesOfCirculars(shapes.Circle(0, 0, 5), shapes.Circle(6, 0, 3), tkOnLines, lines));
  EXPECT_EQ(lines.size(), 2u);
  // The small circle lies wholly inside, as 1 is less than 10 - 2. That still counts as success,
  // and the two lines from the call before must be cleared.
  ASSERT_TRUE(TangentLinesOfCirculars(shapes.Circle(0, 0, 10), shapes.Circle(1, 0, 2), tkOnLines, lines));
  EXPECT_TRUE(lines.empty());
}

TEST(TangentLines, ArcFacingAwayKeepsTheTangentsThatTouchIt) {
  Shapes shapes;
  // The left half of the small circle faces the large one: only the crossing tangents touch it.
  CArc* left = shapes.Arc(20, 0, 2, kPi / 2, kPi);
  std::vector<TTangentSegment> lines;
  ASSERT_TRUE(TangentLinesOfCirculars(shapes.Circle(0, 0, 5), left, tkOnLines, lines));
  ASSERT_EQ(lines.size(), 2u);
  // Crossing tangents touch at x = 20 - 2 * 7/20 = 19.3, outer ones at 20 + 2 * 3/20 = 20.3, which
  // is off this arc.
  for (const TTangentSegment& s : lines) EXPECT_LT(s.OnSmaller.x, 20.0);
}

TEST(TangentLines, ConcentricMembersAndMemberKinds) {
  Shapes shapes;
  std::vector<TTangentSegment> lines;
  EXPECT_FALSE(TangentLinesOfCirculars(shapes.Circle(1, 1, 5), shapes.Circle(1.00005, 1, 2), tkOnLines, lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(IsTangentMember(shapes.Circle(0, 0, 1)));
  EXPECT_TRUE(IsTangentMember(shapes.Arc(0, 0, 1, 0, 1)));
  EXPECT_FALSE(IsTangentMember(shapes.Straight(0, 0, 1, 1)));
  CCircle* a = shapes.Circle(0, 0, 2);
  CCircle* b = shapes.Circle(5, 0, 2.00005);
  EXPECT_EQ(LargerTangentMember(a, b), b);  // within 0.0001 the second counts as larger
}

TEST(TangentLines, PointsFromAPointOnAnItem) {
  Shapes shapes;
  T2DPoint p, q;
  // The tangents from (2, 0) touch the unit circle at x = 0.5, on its right half; the arc below
  // covers only the left half and so gets none.
  EXPECT_EQ(TangentPointsFromPoint(shapes.Circle(0, 0, 1), 2, 0, p, q), 2);
  EXPECT_EQ(TangentPointsFromPoint(shapes.Arc(0, 0, 1, kPi / 2, kPi), 2, 0, p, q), 0);
}

}  // namespace
