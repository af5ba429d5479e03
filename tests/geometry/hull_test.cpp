#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/hull.h"
#include "geometry/polygon.h"

namespace {

CPolygon Make(std::vector<T2DCoordDef> pts) {
  CPolygon p;
  p.AllocatePoints(static_cast<std::int32_t>(pts.size()));
  p.Points = pts;
  return p;
}

TEST(ConvexHull, SquareGivesFourEdgesAndASquareRectangle) {
  CConvexHull hull(Make({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 2}}));
  const TMinimalRectangle r = hull.GetMinimalRectangle();
  EXPECT_TRUE(hull.HullValid);
  EXPECT_TRUE(hull.RectangleValid);
  EXPECT_EQ(hull.Edges.size(), 4u);
  EXPECT_NEAR(r.Length, 4, 1e-6);
  EXPECT_NEAR(r.Width, 4, 1e-6);
}

TEST(ConvexHull, WrapStartsAtTheFirstLowestPointAndRunsCounterClockwise) {
  CConvexHull hull(Make({{0, 5}, {3, 0}, {1, 0}, {3, 5}}));
  hull.BuildHull();
  ASSERT_EQ(hull.Edges.size(), 4u);
  EXPECT_EQ(hull.Edges[0].FromX, 3.0f);  // the first of the two lowest points
  EXPECT_EQ(hull.Edges[0].FromY, 0.0f);
  double s = 0;
  for (const TConvexHullEdge& e : hull.Edges) s += e.FromX * e.ToY - e.ToX * e.FromY;
  EXPECT_GT(s, 0);
  EXPECT_EQ(hull.Edges.back().ToX, 3.0f);
  EXPECT_EQ(hull.Edges.back().ToY, 0.0f);
}

TEST(ConvexHull, RectangleOfARotatedRectangle) {
  // A 10 x 2 rectangle turned by atan(3/4).
  CConvexHull hull(Make({{0, 0}, {8, 6}, {6.8f, 7.6f}, {-1.2f, 1.6f}}));
  const TMinimalRectangle r = hull.GetMinimalRectangle();
  EXPECT_NEAR(r.Length, 10, 1e-5);
  EXPECT_NEAR(r.Width, 2, 1e-5);
  for (const T2DCoordDef& c : r.Corners) {
    const bool isInput = (std::fabs(c.x - 0) < 1e-4 && std::fabs(c.y) < 1e-4) ||
                         (std::fabs(c.x - 8) < 1e-4 && std::fabs(c.y - 6) < 1e-4) ||
                         (std::fabs(c.x - 6.8) < 1e-4 && std::fabs(c.y - 7.6) < 1e-4) ||
                         (std::fabs(c.x + 1.2) < 1e-4 && std::fabs(c.y - 1.6) < 1e-4);
    EXPECT_TRUE(isInput) << c.x << ", " << c.y;
  }
}

TEST(ConvexHull, DegeneratePointSets) {
  // Repeated points, a repeated start among them: the hull is still the triangle.
  CConvexHull repeated(Make({{0, 0}, {5, 0}, {0, 5}, {0, 0}, {5, 0}}));
  repeated.BuildHull();
  EXPECT_TRUE(repeated.HullValid);
  EXPECT_EQ(repeated.Edges.size(), 3u);

  // Collinear points: no valid hull; the rectangle is the segment.
  CConvexHull line(Make({{0, 0}, {3, 4}, {6, 8}}));
  const TMinimalRectangle lr = line.GetMinimalRectangle();
  EXPECT_FALSE(line.HullValid);
  EXPECT_NEAR(lr.Length, 10, 1e-6);
  EXPECT_NEAR(lr.Width, 0, 1e-6);

  // One point or none: a rectangle of no size.
  CConvexHull one(Make({{2, 3}, {2, 3}}));
  const TMinimalRectangle r1 = one.GetMinimalRectangle();
  EXPECT_FALSE(one.HullValid);
  EXPECT_EQ(r1.Length, 0);
  EXPECT_EQ(r1.Corners[2].x, 2.0f);
  CConvexHull none{CPolygon()};
  EXPECT_EQ(none.GetMinimalRectangle().Width, 0);
}

// Random clouds, grid points full of collinear runs, and a big circle: the hull turns
// counter-clockwise from the first lowest point, every input point lies inside or on it, and the
// chosen rectangle is the smallest of those fitted along each edge.
TEST(ConvexHull, HullAndRectangleOfManyPointSets) {
  std::mt19937 rng(77u);
  std::vector<std::vector<T2DCoordDef>> sets;
  for (int round = 0; round < 200; ++round) {
    std::vector<T2DCoordDef> pts(3 + rng() % 60);
    const bool grid = round % 2 == 0;
    for (T2DCoordDef& p : pts)
      p = grid ? T2DCoordDef{static_cast<float>(rng() % 5), static_cast<float>(rng() % 5)}
               : T2DCoordDef{static_cast<float>(rng() % 10000) / 97.0f, static_cast<float>(rng() % 10000) / 89.0f};
    sets.push_back(pts);
  }
  std::vector<T2DCoordDef> circle(3000);
  for (std::size_t i = 0; i < circle.size(); ++i) {
    const double a = 2.0 * M_PI * i / circle.size();
    circle[i] = {static_cast<float>(5000 * std::cos(a)), static_cast<float>(3000 * std::sin(a))};
  }
  sets.push_back(circle);
  for (std::size_t n = 0; n < sets.size(); ++n) {
    const std::vector<T2DCoordDef>& pts = sets[n];
    CConvexHull hull(Make(pts));
    hull.BuildHull();
    if (!hull.HullValid) continue;  // all on one line
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (pts[i].y < pts[lowest].y) lowest = i;
    ASSERT_EQ(hull.Edges.front().FromX, pts[lowest].x) << n;
    ASSERT_EQ(hull.Edges.front().FromY, pts[lowest].y) << n;
    for (std::size_t k = 0; k < hull.Edges.size(); ++k) {
      const TConvexHullEdge& e = hull.Edges[k];
      ASSERT_EQ(e.ToX, hull.Edges[(k + 1) % hull.Edges.size()].FromX) << n;
      for (const T2DCoordDef& q : pts) {
        const double cross = (static_cast<double>(e.ToX) - e.FromX) * (static_cast<double>(q.y) - e.FromY) -
                             (static_cast<double>(e.ToY) - e.FromY) * (static_cast<double>(q.x) - e.FromX);
        ASSERT_GE(cross, -1e-6) << n << ": a point right of edge " << k;
      }
    }
    const TMinimalRectangle r = hull.GetMinimalRectangle();
    double least = 1e300;
    for (std::size_t k = 0; k < hull.Edges.size(); ++k) {
      hull.FitRectangle(k);
      least = std::min(least, hull.Length * hull.Width);
    }
    EXPECT_NEAR(r.Length * r.Width, least, 1e-9 * least + 1e-9) << n;
  }
}

}  // namespace
