// Random simple polygons with vertices on a coarse grid, so that probes meet vertices and edges
// and outlines share edges and corners, checked against shapely: point-in-region against
// covers, the crossings of two outlines against the intersection of their boundaries, and the
// closed chain's orientation and start against the polygon.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "regions/ce_crossings.h"
#include "regions/ce_region.h"
#include "support/python_checker.h"
#include "support/region_shapes.h"

namespace {

// n distinct grid points of [0, 10]², joined in the order of their direction from a point
// near their middle: as a rule a simple polygon (the checker skips those that are not).
std::vector<CEPoint> GridPolygon(std::mt19937& rng) {
  std::uniform_int_distribution<int> coordinate(0, 10), count(4, 10);
  const int n = count(rng);
  std::set<std::pair<int, int>> used;
  std::vector<CEPoint> points;
  while (static_cast<int>(points.size()) < n) {
    const int x = coordinate(rng), y = coordinate(rng);
    if (used.insert({x, y}).second) points.push_back({double(x), double(y)});
  }
  CEPoint middle{0.123, 0.0457};
  for (const CEPoint& p : points) {
    middle.x += p.x / n;
    middle.y += p.y / n;
  }
  std::sort(points.begin(), points.end(), [&](const CEPoint& a, const CEPoint& b) {
    return std::atan2(a.y - middle.y, a.x - middle.x) < std::atan2(b.y - middle.y, b.x - middle.x);
  });
  return points;
}

// The polygon's edges in a shuffled order, each run either way, closed by CloseChain.
std::unique_ptr<CERegion> ShuffledRegion(const std::vector<CEPoint>& points, std::mt19937& rng, bool& closed) {
  std::vector<std::pair<CEPoint, CEPoint>> edges;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CEPoint& a = points[i];
    const CEPoint& b = points[(i + 1) % points.size()];
    edges.push_back(rng() % 2 ? std::pair{a, b} : std::pair{b, a});
  }
  std::shuffle(edges.begin(), edges.end(), rng);
  auto region = std::make_unique<CERegion>();
  for (const auto& [a, b] : edges) region->Append(std::make_unique<CEStraight>(a, b));
  closed = region->CloseChain();
  return region;
}

void WritePoints(std::ostream& out, const std::vector<CEPoint>& points) {
  out << points.size();
  for (const CEPoint& p : points) out << ' ' << p.x << ' ' << p.y;
}

TEST(RegionsAgainstShapely, PointTestsCrossingsAndClosing) {
  std::mt19937 rng(20240611);
  constexpr int kPolygons = 40;
  std::ostringstream input;
  input.precision(17);
  std::vector<std::unique_ptr<CERegion>> regions;
  int records = 0;
  for (int k = 0; k < kPolygons; ++k) {
    const std::vector<CEPoint> polygon = GridPolygon(rng);
    input << "P p" << k << ' ';
    WritePoints(input, polygon);
    input << '\n';

    bool closed = false;
    regions.push_back(ShuffledRegion(polygon, rng, closed));
    CERegion& region = *regions.back();
    input << "O o" << k << " p" << k << ' ' << closed << ' ';
    WritePoints(input, ChainStarts(region));
    input << '\n';
    ++records;

    for (int i = -1; i <= 21; ++i) {
      for (int j = -1; j <= 21; ++j) {
        const CEPoint p{i * 0.5, j * 0.5};
        input << "C c" << k << '_' << i << '_' << j << " p" << k << ' ' << p.x << ' ' << p.y << ' '
              << region.ContainsPoint(p) << '\n';
        ++records;
      }
    }
  }
  for (int k = 0; k + 1 < kPolygons; ++k) {
    CERegion::IntersectRegion(regions[k].get(), regions[k + 1].get());
    std::vector<CEPoint> crossings;
    for (unsigned i = 0; i < CrossingPoints().Count(); ++i) crossings.push_back(CrossingPoints().GetAt(i).Point);
    input << "I i" << k << " p" << k << " p" << k + 1 << ' ';
    WritePoints(input, crossings);
    input << '\n';
    ++records;
  }

  const std::vector<std::string> verdicts = RunPythonChecker("region_shapely_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  int checkedChains = 0, checkedCrossings = 0;
  for (const std::string& v : verdicts) {
    EXPECT_NE(v.rfind("BAD", 0), 0u) << v;
    if (v.rfind("OK o", 0) == 0) ++checkedChains;
    if (v.rfind("OK i", 0) == 0) ++checkedCrossings;
  }
  // Most of the random outlines are simple polygons and so are checked.
  EXPECT_GE(checkedChains, kPolygons * 3 / 4);
  EXPECT_GE(checkedCrossings, kPolygons / 2);
}

}  // namespace
