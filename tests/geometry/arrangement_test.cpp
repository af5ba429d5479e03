// The arrangement of closed loops: faces told which loops hold them, whether the loops cross,
// nest, float apart, share an edge or end on one another's edge; the edges between faces; the
// loops that hold a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "geometry/arrangement.h"

namespace {

std::vector<T2DCoordDef> Box(float x0, float y0, float x1, float y1, bool clockwise = false) {
  std::vector<T2DCoordDef> p = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (clockwise) std::reverse(p.begin(), p.end());
  return p;
}

// The area of the faces each set of loops holds (by the sets' names), summed over the
// arrangement's cycles; the outside (held by none) left out.
std::map<std::string, double> AreasBySet(const CLoopArrangement& a) {
  std::map<std::string, double> areas;
  for (const CLoopArrangement::TFace& f : a.Faces()) {
    std::string name;
    for (std::int32_t l : f.Loops) name += static_cast<char>('A' + l);
    if (!name.empty()) areas[name] += f.Area;
  }
  for (auto it = areas.begin(); it != areas.end();)
    it = std::fabs(it->second) < 1e-9 ? areas.erase(it) : std::next(it);
  return areas;
}

// The length of the edges that part a face inside the loop from one outside it.
double RimOf(const CLoopArrangement& a, std::int32_t loop) {
  double rim = 0.0;
  for (const CLoopArrangement::TEdge& e : a.Edges()) {
    auto holds = [&](std::int32_t face) {
      const auto& loops = a.Faces()[static_cast<std::size_t>(face)].Loops;
      return std::find(loops.begin(), loops.end(), loop) != loops.end();
    };
    if (holds(e.Left) != holds(e.Right)) rim += e.Length;
  }
  return rim;
}

TEST(LoopArrangement, FacesKnowTheLoopsThatHoldThem) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<T2DCoordDef>> Loops;
    std::map<std::string, double> Areas;
    std::vector<std::vector<std::int32_t>> Around;
  };
  const std::vector<TCase> cases = {
      {"two squares crossing", {Box(0, 0, 4, 4), Box(2, 2, 6, 6, true)}, {{"A", 12}, {"B", 12}, {"AB", 4}}, {{}, {}}},
      {"two squares floating inside a third",
       {Box(0, 0, 10, 10), Box(2, 2, 4, 4), Box(6, 6, 8, 8, true)},
       {{"A", 92}, {"AB", 4}, {"AC", 4}},
       {{}, {0}, {0}}},
      {"stepped pockets sharing an edge",
       {Box(0, 0, 10, 10), Box(2, 2, 5, 8), Box(5, 2, 8, 8)},
       {{"A", 64}, {"AB", 18}, {"AC", 18}},
       {{}, {0}, {0}}},
      {"a notch over the edge", {Box(0, 0, 10, 10), Box(4, -2, 6, 3)}, {{"A", 94}, {"AB", 6}, {"B", 4}}, {{}, {}}},
      {"a notch drawn to the edge", {Box(0, 0, 10, 10), Box(4, 0, 6, 3)}, {{"A", 94}, {"AB", 6}}, {{}, {0}}},
      {"an island in a pocket touching its corner",
       {Box(0, 0, 10, 10), Box(2, 2, 8, 8), Box(2, 2, 4, 4)},
       {{"A", 64}, {"AB", 32}, {"ABC", 4}},
       {{}, {0}, {0, 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CLoopArrangement a;
    for (const auto& loop : c.Loops) a.AddLoop(loop);
    a.Build();
    const auto areas = AreasBySet(a);
    ASSERT_EQ(areas.size(), c.Areas.size());
    for (const auto& [set, area] : c.Areas) {
      ASSERT_TRUE(areas.count(set)) << set;
      EXPECT_NEAR(areas.at(set), area, 1e-6) << set;
    }
    for (std::size_t l = 0; l < c.Loops.size(); ++l) {
      EXPECT_EQ(a.Around(static_cast<std::int32_t>(l)), c.Around[l]) << l;
      double perimeter = 0.0;
      const auto& loop = c.Loops[l];
      for (std::size_t k = 0; k < loop.size(); ++k)
        perimeter += std::hypot(loop[(k + 1) % loop.size()].x - loop[k].x, loop[(k + 1) % loop.size()].y - loop[k].y);
      EXPECT_NEAR(RimOf(a, static_cast<std::int32_t>(l)), perimeter, 1e-6) << l;
    }
  }
}

}  // namespace
