#include "geometry/point_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// The ids a scan over every point finds within reach in x and in y.
std::set<int> Scan(const std::vector<T2DPoint>& points, const T2DPoint& p, double reach) {
  std::set<int> ids;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (std::fabs(points[i].x - p.x) <= reach && std::fabs(points[i].y - p.y) <= reach) ids.insert(static_cast<int>(i));
  return ids;
}

// Every point within reach is found, each once, wherever the points lie against the cell
// edges, on both sides of zero and far out, while the table grows through several sizes.
TEST(PointCellsTest, FindsEveryPointWithinReachOnceAsAScanWould) {
  std::mt19937 random(77);
  struct Case {
    const char* name;
    double cell, reach, spread, offset;
  };
  const Case cases[] = {
      {"joining distance", 0.004, 0.0015, 0.05, 0.0},
      {"reach as wide as a cell", 0.002, 0.002, 0.02, -0.01},
      {"far from the origin", 0.004, 0.001, 0.05, 1.0e6},
      {"reach over many cells", 0.001, 0.0045, 0.03, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_real_distribution<double> coordinate(c.offset - c.spread, c.offset + c.spread);
    CPointCells cells(c.cell);
    std::vector<T2DPoint> points;
    // Points on cell edges and repeated points besides random ones.
    for (int k = -3; k <= 3; ++k) points.push_back({c.offset + k * c.cell, c.offset - k * c.cell});
    points.push_back(points.front());
    for (int i = 0; i < 700; ++i) points.push_back({coordinate(random), coordinate(random)});
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(cells.Add(points[i]), static_cast<int>(i));
    EXPECT_EQ(cells.Count(), points.size());

    std::vector<T2DPoint> asked(points.begin(), points.begin() + 20);
    for (int i = 0; i < 200; ++i) asked.push_back({coordinate(random), coordinate(random)});
    for (const T2DPoint& p : asked) {
      std::multiset<int> found;
      cells.ForNear(p, c.reach, [&](int id) { found.insert(id); });
      const std::set<int> expected = Scan(points, p, c.reach);
      // Each once; none within reach missed; any more only a hair beyond it.
      EXPECT_EQ(std::set<int>(found.begin(), found.end()).size(), found.size());
      for (int id : expected) EXPECT_EQ(found.count(id), 1u) << "point " << id;
      for (int id : found) {
        const T2DPoint& q = cells.Point(id);
        EXPECT_LE(std::max(std::fabs(q.x - p.x), std::fabs(q.y - p.y)), c.reach + c.cell);
      }
    }
  }
}

// Points that are no numbers keep their id but are never found, and asking about one finds
// nothing.
TEST(PointCellsTest, PointsThatAreNoNumbersAreNeverFound) {
  CPointCells cells(0.004);
  EXPECT_EQ(cells.Add({NAN, 0.0}), 0);
  EXPECT_EQ(cells.Add({INFINITY, 1.0}), 1);
  EXPECT_EQ(cells.Add({0.0, 0.0}), 2);
  std::vector<int> found;
  cells.ForNear({0.0, 0.0}, 1.0, [&](int id) { found.push_back(id); });
  EXPECT_EQ(found, std::vector<int>{2});
  found.clear();
  cells.ForNear({NAN, NAN}, 1.0, [&](int id) { found.push_back(id); });
  EXPECT_TRUE(found.empty());
}

}  // namespace
