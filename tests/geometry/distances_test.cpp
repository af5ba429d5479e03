#include <gtest/gtest.h>

#include <cmath>

#include "geometry/distances.h"

namespace {

void ExpectSegment(const TSegment2D& s, double x1, double y1, double x2, double y2) {
  EXPECT_NEAR(s.Start.x, x1, 1e-9);
  EXPECT_NEAR(s.Start.y, y1, 1e-9);
  EXPECT_NEAR(s.End.x, x2, 1e-9);
  EXPECT_NEAR(s.End.y, y2, 1e-9);
}

TEST(SolveQuadratic, Cases) {
  struct Case {
    double a, b, c;
    int count;
    double r0, r1;
  } cases[] = {
      {1, -2, 1, 1, 1, 1},
      {0, 2, -4, 1, 2, 2},
      {0, 0, 5, 0, 0, 0},
      {1, 0, -4, 2, 2, -2},
      {1, 0, 4, 0, 0, 0},
      {-1, 0, 4, 2, -2, 2},                       // (-b + sqrt D) / 2a comes first
      {1, 2 * std::sqrt(1.0), 1 - 1.25e-10, 1, -1, -1},  // discriminant 5e-10 counts as 0
      {1e-11, 2, -4, 1, 2, 2},                    // a vanishing leading coefficient
  };
  for (const Case& c : cases) {
    double roots[2] = {99, 99};
    const int n = SolveQuadratic(c.a, c.b, c.c, roots);
    EXPECT_EQ(n, c.count) << c.a << " " << c.b << " " << c.c;
    if (n > 0) {
      EXPECT_NEAR(roots[0], c.r0, 1e-9);
      EXPECT_NEAR(roots[1], c.r1, 1e-9);
    } else {
      EXPECT_EQ(roots[0], 99);
    }
  }
}

TEST(PerpendicularFromPoint, AxisAndSlantedSegments) {
  const TSegment2D vertical{{1, 0}, {1, 5}};
  ExpectSegment(PerpendicularFromPoint(vertical, nullptr, 4, 2), 1, 2, 4, 2);
  const double d = 1;
  ExpectSegment(PerpendicularFromPoint(vertical, &d, 4, 2), 5, 2, 3, 2);
  const TSegment2D horizontal{{0, 1}, {5, 1}};
  ExpectSegment(PerpendicularFromPoint(horizontal, nullptr, 2, 4), 2, 1, 2, 4);
  ExpectSegment(PerpendicularFromPoint(horizontal, &d, 2, 4), 2, 5, 2, 3);
  const TSegment2D diagonal{{0, 0}, {4, 4}};
  ExpectSegment(PerpendicularFromPoint(diagonal, nullptr, 0, 4), 2, 2, 0, 4);
  const double h = std::sqrt(2.0);
  const TSegment2D across = PerpendicularFromPoint(diagonal, &h, 2, 2);
  EXPECT_NEAR(across.Length(), 2 * h, 1e-9);
  EXPECT_NEAR((across.End.x - across.Start.x) + (across.End.y - across.Start.y), 0, 1e-9);
}

TEST(ShortestConnector, Cases) {
  // Parallel horizontal segments 2 apart overlapping in x: a perpendicular of length 2.
  const TSegment2D a{{0, 0}, {10, 0}}, b{{3, 2}, {15, 2}};
  const TSegment2D c = ShortestConnector(a, b);
  EXPECT_NEAR(c.Length(), 2, 1e-9);
  ExpectSegment(c, 3, 0, 3, 2);  // the foot on a of b's start, from a to b

  // In line, one after the other with a gap of 1: the end-to-end connector.
  const TSegment2D e = ShortestConnector(TSegment2D{{0, 0}, {4, 0}}, TSegment2D{{5, 0}, {9, 0}});
  ExpectSegment(e, 4, 0, 5, 0);

  // A foot outside the other segment is not a candidate.
  const TSegment2D f = ShortestConnector(TSegment2D{{0, 0}, {1, 0}}, TSegment2D{{3, 1}, {3, 5}});
  ExpectSegment(f, 1, 0, 3, 1);

  // Crossing segments are at distance 0.
  const TSegment2D x = ShortestConnector(TSegment2D{{0, 0}, {4, 4}}, TSegment2D{{0, 4}, {4, 0}});
  EXPECT_NEAR(x.Length(), 0, 1e-12);
  ExpectSegment(x, 2, 2, 2, 2);
}

TEST(EndConnectors, OrderAndShortest) {
  const TSegment2D s{{0, 0}, {1, 0}}, t{{5, 0}, {2, 0}};
  const auto all = EndPointConnectors(s, t);
  ExpectSegment(all[0], 0, 0, 5, 0);
  ExpectSegment(all[1], 1, 0, 2, 0);
  ExpectSegment(all[2], 0, 0, 2, 0);
  ExpectSegment(all[3], 1, 0, 5, 0);
  ExpectSegment(ShortestEndConnector(s, t), 1, 0, 2, 0);
  // Equal lengths: the first candidate (s.start - t.start) wins.
  ExpectSegment(ShortestEndConnector(TSegment2D{{0, 0}, {0, 2}}, TSegment2D{{1, 0}, {1, 2}}), 0, 0, 1, 0);
}

TEST(IsPointOnSegment, ResidualAndRange) {
  const TSegment2D s{{0, 0}, {4, 2}};
  EXPECT_TRUE(IsPointOnSegment(s, 2, 1));
  EXPECT_FALSE(IsPointOnSegment(s, 6, 3));   // on the line, beyond the end
  EXPECT_FALSE(IsPointOnSegment(s, 2, 1.01));
  const TSegment2D v{{1, 0}, {1, 5}};
  EXPECT_TRUE(IsPointOnSegment(v, 1, 5.00005));
  EXPECT_FALSE(IsPointOnSegment(v, 1, 6));
}

}  // namespace
