// Closing the gaps of an imported drawing: which open ends are joined, how each kind of line
// gives way, what stays open; the indexed search against the plain scan.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "exchange/gap_closing.h"
#include "geometry/spatial_index.h"

namespace {

TImportShape Straight(double x0, double y0, double x1, double y1) {
  TImportShape s;
  s.Kind = TImportShapeKind::Straight;
  s.P[0] = {x0, y0};
  s.P[1] = {x1, y1};
  return s;
}

TImportShape Arc(double cx, double cy, double r, double start, double sweep) {
  TImportShape s;
  s.Kind = TImportShapeKind::Arc;
  s.P[0] = {cx, cy};
  s.Radius = r;
  s.Start = start;
  s.Sweep = sweep;
  return s;
}

TImportShape Bezier(T2DPoint a, T2DPoint b, T2DPoint c, T2DPoint d) {
  TImportShape s;
  s.Kind = TImportShapeKind::Bezier;
  s.P[0] = a, s.P[1] = b, s.P[2] = c, s.P[3] = d;
  return s;
}

void ExpectPoint(const T2DPoint& p, double x, double y, double tolerance = 1e-9) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

TEST(GapClosing, JoinsTheEndsWithinTheToleranceOnly) {
  struct TCase {
    double Gap;
    double Tolerance;
    std::int64_t Closed;
    std::int64_t Open;
  } cases[] = {
      {0.01, 0.05, 1, 2},
      {0.2, 0.05, 0, 4},
      {0.049, 0.05, 1, 2},
      {0.01, 0.0, 0, 4},
      // Ends less than 0.0001 apart meet already: nothing to close, nothing open between them.
      {0.00009, 0.0, 0, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.Gap << " tolerance " << c.Tolerance);
    std::vector<TImportShape> shapes = {Straight(0, 0, 10, 0), Straight(10 + c.Gap, 0, 20, 0)};
    const TGapClosing r = CloseGaps(shapes, c.Tolerance);
    EXPECT_EQ(r.GapsClosed, c.Closed);
    EXPECT_EQ(r.OpenEndsLeft, c.Open);
    if (c.Closed == 1) {
      // Two straights meet half-way.
      ExpectPoint(shapes[0].P[1], 10 + c.Gap / 2, 0);
      ExpectPoint(shapes[1].P[0], 10 + c.Gap / 2, 0);
    }
  }
}

TEST(GapClosing, AnOutlineWithOneGapIsClosedAndTheNearestPairWins) {
  // A 100 x 50 rectangle whose last side stops 0.03 short, and a loose straight whose end lies
  // 0.04 from the same corner: the nearer end is joined, the loose one stays open.
  std::vector<TImportShape> shapes = {Straight(0, 0, 100, 0), Straight(100, 0, 100, 50), Straight(100, 50, 0, 50),
                                      Straight(0, 50, 0, 0.03), Straight(0, -0.04, 0, -10)};
  const TGapClosing r = CloseGaps(shapes, 0.05);
  EXPECT_EQ(r.GapsClosed, 1);
  EXPECT_EQ(r.OpenEndsLeft, 2);
  ExpectPoint(shapes[0].P[0], 0, 0.015);
  ExpectPoint(shapes[3].P[1], 0, 0.015);
  ExpectPoint(shapes[4].P[0], 0, -0.04);
}

TEST(GapClosing, EachKindOfLineGivesWayAsItCan) {
  {
    // A straight goes to the arc's end; the arc stays.
    std::vector<TImportShape> s = {Arc(0, 0, 10, 0, M_PI / 2), Straight(0.02, 10.01, -20, 10)};
    EXPECT_EQ(CloseGaps(s, 0.05).GapsClosed, 1);
    EXPECT_EQ(s[0].Radius, 10);
    ExpectPoint(s[1].P[0], 0, 10, 1e-12);
  }
  {
    // A Bezier piece moves its end and its handle together.
    std::vector<TImportShape> s = {Bezier({0, 0}, {5, 5}, {10, 5}, {15, 0}), Arc(25, 0, 10.02, M_PI / 2, M_PI / 2)};
    EXPECT_EQ(CloseGaps(s, 0.05).GapsClosed, 1);
    ExpectPoint(s[0].P[3], 25 - 10.02, 0, 1e-9);
    ExpectPoint(s[0].P[2], 10 - 0.02, 5, 1e-9);
  }
  {
    // Of two arcs, the first is drawn again through its other end and its middle to the
    // second's end.
    std::vector<TImportShape> s = {Arc(0, 0, 10, 0, M_PI / 2), Arc(0, 20.03, 10, M_PI, M_PI / 2)};
    const T2DPoint fixed = ArcStartPoint(s[0]);
    const T2DPoint target = ArcEndPoint(s[1]);
    EXPECT_EQ(CloseGaps(s, 0.05).GapsClosed, 1);
    ExpectPoint(ArcStartPoint(s[0]), fixed.x, fixed.y, 1e-9);
    ExpectPoint(ArcEndPoint(s[0]), target.x, target.y, 1e-9);
    ExpectPoint(ArcEndPoint(s[1]), target.x, target.y, 0);
    // Bent, not moved: the redrawn arc strays from the old circle by no more than the gap.
    for (int k = 0; k <= 50; ++k) {
      const double a = s[0].Start + s[0].Sweep * k / 50.0;
      const T2DPoint p{s[0].P[0].x + s[0].Radius * std::cos(a), s[0].P[0].y + s[0].Radius * std::sin(a)};
      EXPECT_LE(std::fabs(std::hypot(p.x, p.y) - 10), 0.03 + 1e-9) << k;
    }
  }
  {
    // A Bezier piece that closes on itself has no open end.
    std::vector<TImportShape> s = {Bezier({0, 0}, {10, 10}, {-10, 10}, {0, 0})};
    EXPECT_EQ(CloseGaps(s, 0.05).OpenEndsLeft, 0);
  }
}

TEST(GapClosing, TheIndexedSearchAnswersAsThePlainScan) {
  // Short straights end to end with random gaps, shuffled.
  std::mt19937 random(127);
  std::uniform_real_distribution<double> gap(0.0, 0.1), angle(0.0, 2 * M_PI);
  std::vector<TImportShape> shapes;
  T2DPoint at{0, 0};
  for (int i = 0; i < 3000; ++i) {
    const double a = angle(random);
    const T2DPoint next{at.x + 2 * std::cos(a), at.y + 2 * std::sin(a)};
    shapes.push_back(Straight(at.x, at.y, next.x, next.y));
    const double g = gap(random), b = angle(random);
    at = T2DPoint{next.x + g * std::cos(b), next.y + g * std::sin(b)};
  }
  std::shuffle(shapes.begin(), shapes.end(), random);
  std::vector<TImportShape> indexed = shapes, plain = shapes;
  const TGapClosing a = CloseGaps(indexed, 0.05);
  TGapClosing b;
  {
    CPlainScans scans;
    b = CloseGaps(plain, 0.05);
  }
  EXPECT_GT(a.GapsClosed, 0);
  EXPECT_EQ(a.GapsClosed, b.GapsClosed);
  EXPECT_EQ(a.OpenEndsLeft, b.OpenEndsLeft);
  ASSERT_EQ(indexed.size(), plain.size());
  for (std::size_t i = 0; i < indexed.size(); ++i) {
    EXPECT_EQ(indexed[i].P[0].x, plain[i].P[0].x);
    EXPECT_EQ(indexed[i].P[1].y, plain[i].P[1].y);
  }
}

}  // namespace
