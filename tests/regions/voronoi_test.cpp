// The Voronoi diagram of outline points: sites and vertices of small point sets, the order of
// events (ties from left to right, an event before a site only when not below it, the stop
// after the last site), cocircular points merged into one vertex, branches around a site, the
// internal checks, random point sets against scipy's Qhull, and outlines moved far from the
// origin: every vertex the centre of an empty circle, and Qhull's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "regions/voronoi.h"
#include "support/list_sweep.h"
#include "support/python_checker.h"

namespace {

using ::testing::StartsWith;

const std::string kSource = "src/regions/voronoi.cpp";

struct TBox {
  double MinX, MinY, MaxX, MaxY;
};

TBox BoundsOf(const std::vector<T2DCoordDef>& points) {
  TBox box{1e300, 1e300, -1e300, -1e300};
  for (const T2DCoordDef& p : points) {
    box.MinX = std::min<double>(box.MinX, p.x);
    box.MinY = std::min<double>(box.MinY, p.y);
    box.MaxX = std::max<double>(box.MaxX, p.x);
    box.MaxY = std::max<double>(box.MaxY, p.y);
  }
  return box;
}

// A diagram with the points its sites point into. The creator goes first, then the diagram,
// then the points.
class VoronoiTest : public ::testing::Test {
protected:
  void Build(std::vector<T2DCoordDef> input) { Build(input, BoundsOf(input)); }
  void Build(std::vector<T2DCoordDef> input, const TBox& box) {
    points = std::move(input);
    std::vector<const T2DCoordDef*> pointers;
    for (const T2DCoordDef& p : points) pointers.push_back(&p);
    creator.Build(pointers, &diagram, box.MinX, box.MinY, box.MaxX, box.MaxY);
  }
  TContourPoint* Site(std::size_t index) { return diagram.FindContourPoint(&points[index]); }
  // The vertex within 0.001 of (x, y), or null.
  TVoronoiVertex* VertexAt(double x, double y) {
    for (const auto& v : diagram.Vertices)
      if (std::fabs(v->x - x) < 0.001 && std::fabs(v->y - y) < 0.001) return v;
    return nullptr;
  }
  std::set<const T2DCoordDef*> SitePoints(const TVoronoiVertex& v, std::size_t count) {
    std::set<const T2DCoordDef*> result;
    for (std::size_t i = 0; i < count && i < v.ContourPoints.size(); ++i) result.insert(v.ContourPoints[i]->Coord);
    return result;
  }
  // No vertex holds two branches for one pair of sites, and every branch joins sites of its ends.
  ::testing::AssertionResult BranchesAreConsistent() {
    for (const auto& v : diagram.Vertices) {
      for (std::size_t i = 0; i < v->Branches.size(); ++i) {
        const TVoronoiBranch* b = v->Branches[i];
        if (!v->HasSite(b->ContourPoints[0]) || !v->HasSite(b->ContourPoints[1]))
          return ::testing::AssertionFailure() << "a branch at (" << v->x << ", " << v->y << ") joins other sites";
        for (std::size_t k = i + 1; k < v->Branches.size(); ++k)
          if (v->Branches[k]->Separates(b->ContourPoints[0], b->ContourPoints[1]))
            return ::testing::AssertionFailure() << "two branches of one pair at (" << v->x << ", " << v->y << ")";
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<T2DCoordDef> points;
  CVoronoiDiagram diagram;
  CVoronoiDiagramCreator creator;
};

TEST_F(VoronoiTest, TwoPointsGiveTwoSitesHighestFirstAndNoVertex) {
  Build({{0, 0}, {1, 3}});
  ASSERT_EQ(diagram.ContourPoints.size(), 2u);
  EXPECT_EQ(diagram.ContourPoints[0]->Coord, &points[1]);
  EXPECT_EQ(diagram.ContourPoints[1]->Coord, &points[0]);
  EXPECT_TRUE(diagram.Vertices.empty());
}

TEST_F(VoronoiTest, ThreePointsGiveTheirCircumcentreWhenItLiesInTheBox) {
  struct Case {
    const char* what;
    std::vector<T2DCoordDef> points;
    TBox box;
    bool vertex;
    double x, y;
  } cases[] = {
      {"acute, box of the points", {{0, 0}, {4, 0}, {2, 3}}, {0, 0, 4, 3}, true, 2, 5.0 / 6},
      {"obtuse, box of the points", {{0, 0}, {10, 0}, {5, 1}}, {0, 0, 10, 1}, false, 0, 0},
      {"obtuse, box around the centre", {{0, 0}, {10, 0}, {5, 1}}, {-20, -20, 20, 20}, true, 5, -12},
      {"obtuse, centre on the box edge", {{0, 0}, {10, 0}, {5, 1}}, {0, -12, 10, 1}, true, 5, -12},
  };
  for (const Case& c : cases) {
    Build(c.points, c.box);
    ASSERT_EQ(diagram.Vertices.size(), c.vertex ? 1u : 0u) << c.what;
    if (!c.vertex) continue;
    TVoronoiVertex& v = *diagram.Vertices[0];
    EXPECT_NEAR(v.x, c.x, 1e-5) << c.what;
    EXPECT_NEAR(v.y, c.y, 1e-5) << c.what;
    EXPECT_EQ(SitePoints(v, 3), (std::set<const T2DCoordDef*>{&points[0], &points[1], &points[2]})) << c.what;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Site(i)->Vertices, std::vector<TVoronoiVertex*>{&v}) << c.what;
  }
}

TEST_F(VoronoiTest, CollinearPointsGiveNoVertex) {
  const std::vector<std::vector<T2DCoordDef>> sets = {
      {{3, 2}, {-1, 2}, {7, 2}, {0, 2}, {5, 2}},          // one height, any order
      {{0, 0}, {1, 1}, {2.5f, 2.5f}, {4, 4}, {9, 9}},     // slanted
      {{1, 0}, {1, 3}, {1, 1}, {1, 7}},                   // upright
  };
  for (const auto& set : sets) {
    Build(set, {-10, -10, 10, 10});
    EXPECT_EQ(diagram.ContourPoints.size(), set.size());
    EXPECT_TRUE(diagram.Vertices.empty()) << set[0].x << ", " << set[0].y;
  }
}

// A (-1, 2) and B (1, 2) meet at x = 0; S (0, 0) right below that breakpoint splits B's arc,
// so the vanishing arc is B's copy between A and S: the vertex's sites read A, B, S (left,
// middle, right). Splitting A's arc would have made them S, A, B.
TEST_F(VoronoiTest, ASiteRightBelowABreakpointSplitsTheArcOnItsRight) {
  Build({{-1, 2}, {1, 2}, {0, 0}});
  ASSERT_EQ(diagram.Vertices.size(), 1u);
  const TVoronoiVertex& v = *diagram.Vertices[0];
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 1.25f);
  ASSERT_EQ(v.ContourPoints.size(), 3u);
  EXPECT_EQ(v.ContourPoints[0]->Coord, &points[0]);
  EXPECT_EQ(v.ContourPoints[1]->Coord, &points[1]);
  EXPECT_EQ(v.ContourPoints[2]->Coord, &points[2]);
}

// A, B, C lie on the circle of radius 5 about the origin, whose event comes at -5; D lies near
// its bottom. An event comes before a site only when it is not below it: D just inside the
// circle is met first and takes part in every vertex there (the circle of A, B, C is not empty),
// D on the circle or below it comes after the vertex of A, B, C. Taken the other way within a
// tolerance, such events made vertices of circles that held other sites.
TEST_F(VoronoiTest, AnEventComesBeforeASiteOnlyWhenNotBelowIt) {
  struct Case {
    float dy;
    bool eventFirst;
  } cases[] = {{-4.99999f, false}, {-4.9998f, false}, {-5.0f, true}, {-5.00001f, true}};
  for (const Case& c : cases) {
    Build({{-4, 3}, {0, 5}, {4, 3}, {0, c.dy}}, {-10, -10, 10, 10});
    ASSERT_FALSE(diagram.Vertices.empty());
    const TVoronoiVertex& first = *diagram.Vertices[0];
    EXPECT_NEAR(first.x, 0, 0.001);
    EXPECT_NEAR(first.y, 0, 0.001);
    const bool madeWithoutD = SitePoints(first, 3) == std::set<const T2DCoordDef*>{&points[0], &points[1], &points[2]};
    EXPECT_EQ(madeWithoutD, c.eventFirst) << c.dy;
  }
}

// A, B, C on the circle of radius 10 about the origin, whose event comes after the last site;
// a far cluster E, F, G has its own event first. At that event every breakpoint lies outside
// the small box about the origin, so the sweep stops and the origin's vertex is never made.
TEST_F(VoronoiTest, AfterTheLastSiteTheSweepStopsOnceNoBreakpointIsInTheBox) {
  const std::vector<T2DCoordDef> near = {{-8, 6}, {0, 10}, {6, 8}};
  std::vector<T2DCoordDef> both = near;
  both.insert(both.end(), {{98, 7}, {100, 9}, {102, 7}});
  struct Case {
    const char* what;
    std::vector<T2DCoordDef> points;
    TBox box;
    bool originVertex;
  } cases[] = {
      {"near points only", near, {-1, -1, 1, 1}, true},
      {"far cluster, small box", both, {-1, -1, 1, 1}, false},
      {"far cluster, box around all", both, {-200, -200, 200, 200}, true},
  };
  for (const Case& c : cases) {
    Build(c.points, c.box);
    EXPECT_EQ(VertexAt(0, 0) != nullptr, c.originVertex) << c.what;
  }
}

// Every cell of a grid has four cocircular corners: two events at each cell centre make one
// vertex with four sites. The events of one row share their sweep position and are taken from
// left to right, so the vertices are made row by row, each row from the left.
TEST_F(VoronoiTest, CocircularPointsMakeOneVertexMadeRowByRowFromTheLeft) {
  std::vector<T2DCoordDef> grid;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) grid.push_back({static_cast<float>(i), static_cast<float>(j)});
  std::shuffle(grid.begin(), grid.end(), std::mt19937(7));
  Build(grid);

  ASSERT_EQ(diagram.Vertices.size(), 25u);
  for (std::size_t k = 0; k < 25; ++k) {
    const TVoronoiVertex& v = *diagram.Vertices[k];
    EXPECT_EQ(v.x, 0.5f + static_cast<float>(k % 5)) << k;
    EXPECT_EQ(v.y, 4.5f - static_cast<float>(k / 5)) << k;
    EXPECT_EQ(v.ContourPoints.size(), 4u) << k;
  }

  for (const auto& site : diagram.ContourPoints) diagram.BuildSiteBranches(site);
  EXPECT_TRUE(BranchesAreConsistent());
  // An inner grid point: closed branches to its four axis neighbours, open ones to the four
  // diagonal ones (they share one vertex only).
  const auto inner = std::find_if(points.begin(), points.end(), [](auto& p) { return p.x == 2 && p.y == 3; });
  TContourPoint* site = diagram.FindContourPoint(&*inner);
  std::set<std::pair<float, float>> closed, open;
  for (const TVoronoiBranch* b : site->Branches) {
    const TContourPoint* other = b->ContourPoints[0] == site ? b->ContourPoints[1] : b->ContourPoints[0];
    (b->Vertices[1] ? closed : open).insert({other->Coord->x, other->Coord->y});
  }
  EXPECT_EQ(closed, (std::set<std::pair<float, float>>{{1, 3}, {3, 3}, {2, 2}, {2, 4}}));
  EXPECT_EQ(open, (std::set<std::pair<float, float>>{{1, 2}, {1, 4}, {3, 2}, {3, 4}}));
}

TEST_F(VoronoiTest, PointsOfOneCircleShareOneVertexAndTheirBranchesStayConsistent) {
  for (int n : {4, 12, 60}) {
    std::vector<T2DCoordDef> ring;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.141592653589793 * i / n + 0.1;
      ring.push_back({static_cast<float>(1 + 5 * std::cos(a)), static_cast<float>(2 + 5 * std::sin(a))});
    }
    Build(ring);
    ASSERT_EQ(diagram.Vertices.size(), 1u) << n;
    EXPECT_NEAR(diagram.Vertices[0]->x, 1, 1e-4);
    EXPECT_NEAR(diagram.Vertices[0]->y, 2, 1e-4);
    EXPECT_EQ(diagram.Vertices[0]->ContourPoints.size(), static_cast<std::size_t>(n));
    for (const auto& site : diagram.ContourPoints) diagram.BuildSiteBranches(site);
    EXPECT_TRUE(BranchesAreConsistent()) << n;
  }
}

// The rhombus A (0, 1), B (-2, 0), C (2, 0), D (0, -1) has the vertices (-0.75, 0) and
// (0.75, 0); A and D share both, A and B (or C) only one.
TEST_F(VoronoiTest, BranchesAroundASiteJoinTheVerticesItSharesWithItsNeighbour) {
  Build({{0, 1}, {-2, 0}, {2, 0}, {0, -1}});
  TVoronoiVertex* left = VertexAt(-0.75, 0);
  TVoronoiVertex* right = VertexAt(0.75, 0);
  ASSERT_TRUE(left && right);
  ASSERT_EQ(diagram.Vertices.size(), 2u);

  TContourPoint* a = Site(0);
  diagram.BuildSiteBranches(a);
  ASSERT_EQ(a->Branches.size(), 3u);
  const TVoronoiBranch* ad = nullptr;
  for (const TVoronoiBranch* b : a->Branches) {
    EXPECT_EQ(b->ContourPoints[0], a);
    if (b->ContourPoints[1] == Site(3)) ad = b;
    else EXPECT_EQ(b->Vertices[1], nullptr) << "a branch to B or C is open";
  }
  ASSERT_NE(ad, nullptr);
  EXPECT_EQ(std::set<TVoronoiVertex*>(ad->Vertices, ad->Vertices + 2), (std::set<TVoronoiVertex*>{left, right}));

  // D's branches reuse the one to A and add those to B and C.
  TContourPoint* d = Site(3);
  diagram.BuildSiteBranches(d);
  EXPECT_EQ(d->Branches.size(), 3u);
  EXPECT_EQ(std::count(d->Branches.begin(), d->Branches.end(), ad), 1);
  EXPECT_EQ(diagram.Branches.size(), 5u);
  EXPECT_EQ(left->Branches.size(), 3u);
  EXPECT_EQ(right->Branches.size(), 3u);
}

TEST_F(VoronoiTest, ABuildStartsCleanAndTheCreatorEmptiesItsDiagramWhenItGoes) {
  Build({{0, 0}, {4, 0}, {2, 3}, {9, 9}});
  Build({{0, 0}, {4, 0}, {2, 3}});
  EXPECT_EQ(diagram.ContourPoints.size(), 3u);
  EXPECT_EQ(diagram.Vertices.size(), 1u);
  {
    CVoronoiDiagram other;
    {
      CVoronoiDiagramCreator creator2;
      const std::vector<const T2DCoordDef*> pointers = {&points[0], &points[1], &points[2]};
      creator2.Build(pointers, &other, 0, 0, 4, 3);
      EXPECT_EQ(other.Vertices.size(), 1u);
    }
    EXPECT_TRUE(other.ContourPoints.empty());
    EXPECT_TRUE(other.Vertices.empty());
  }
}

TEST_F(VoronoiTest, BrokenRulesOfUseAreInternalErrors) {
  const T2DCoordDef a{0, 0}, b{1, 1};
  const T2DCoordDef stranger{0, 0};
  Build({{0, 0}, {4, 0}, {2, 3}});
  struct Case {
    const char* text;
    std::function<void()> operation;
  } cases[] = {
      {"_VoronoiDiagram", [&] { CVoronoiDiagramCreator().Build({&a, &b}, nullptr, 0, 0, 1, 1); }},
      {"_InputPoints.size() > 1", [&] { CVoronoiDiagramCreator().Build({&a}, &diagram, 0, 0, 1, 1); }},
      {"Result != NULL", [&] { diagram.FindContourPoint(&stranger); }},
      {"Inserted", [&] {
         TVoronoiVertex& v = *diagram.Vertices[0];
         TVoronoiBranch twin;
         twin.ContourPoints[0] = v.ContourPoints[1];
         twin.ContourPoints[1] = v.ContourPoints[0];
         diagram.BuildSiteBranches(v.ContourPoints[0]);
         v.AddBranch(&twin);
       }},
  };
  for (const Case& c : cases) EXPECT_THAT(FatalText(c.operation), StartsWith(FatalPrefix(c.text, kSource))) << c.text;
}

// The tree and the queue must take events in the same order as the plain sweep: the same
// vertices, made in the same order from the same arcs (coincident ones merged), on random
// points, on grid points full of shared heights and cocircular quadruples, and on outlines.
TEST(VoronoiAgainstListSweep, SameVerticesInTheSameOrder) {
  std::mt19937 rng(4242);
  std::vector<std::pair<std::string, std::vector<T2DCoordDef>>> sets;
  for (int n : {20, 60, 250}) {
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
    for (T2DCoordDef& p : points) p = {coordinate(rng), coordinate(rng)};
    sets.push_back({"random " + std::to_string(n), points});
  }
  for (int round = 0; round < 4; ++round) {
    std::vector<T2DCoordDef> grid;
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) grid.push_back({static_cast<float>(i), static_cast<float>(j * 0.5)});
    std::shuffle(grid.begin(), grid.end(), rng);
    grid.resize(30 + 10 * round);
    sets.push_back({"grid " + std::to_string(round), grid});
  }
  {
    std::vector<T2DCoordDef> outline;  // a rectangle's outline points, 0.25 apart
    for (int i = 0; i < 16; ++i) outline.push_back({i * 0.25f, 0});
    for (int i = 0; i < 8; ++i) outline.push_back({4, i * 0.25f});
    for (int i = 0; i < 16; ++i) outline.push_back({4 - i * 0.25f, 2});
    for (int i = 0; i < 8; ++i) outline.push_back({0, 2 - i * 0.25f});
    sets.push_back({"rectangle outline", outline});
    std::vector<T2DCoordDef> ring, moved;
    for (int i = 0; i < 40; ++i) {
      const double x = 7 * std::cos(i * 0.15708), y = 7 * std::sin(i * 0.15708);
      ring.push_back({static_cast<float>(x), static_cast<float>(y)});
      moved.push_back({static_cast<float>(x + 1234.5), static_cast<float>(y - 2345.25)});
    }
    sets.push_back({"ring", ring});
    sets.push_back({"ring moved far", moved});
  }
  for (const auto& [name, points] : sets) {
    std::vector<const T2DCoordDef*> pointers;
    for (const T2DCoordDef& p : points) pointers.push_back(&p);
    const TBox box = BoundsOf(points);
    std::vector<TListSweepVertex> expected;
    for (const TListSweepVertex& v : CListSweep().Run(pointers, box.MinX, box.MinY, box.MaxX, box.MaxY)) {
      const bool seen = std::any_of(expected.begin(), expected.end(), [&](const TListSweepVertex& e) {
        return std::fabs(double(e.x) - v.x) < 0.0001 && std::fabs(double(e.y) - v.y) < 0.0001;
      });
      if (!seen) expected.push_back(v);
    }
    CVoronoiDiagram diagram;
    CVoronoiDiagramCreator creator;
    creator.Build(pointers, &diagram, box.MinX, box.MinY, box.MaxX, box.MaxY);
    ASSERT_EQ(diagram.Vertices.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const TVoronoiVertex& v = *diagram.Vertices[i];
      EXPECT_EQ(v.CentreX, expected[i].x) << name << " vertex " << i;
      EXPECT_EQ(v.CentreY, expected[i].y) << name << " vertex " << i;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(v.ContourPoints[k]->Coord, expected[i].Sites[k]) << name << " vertex " << i;
    }
  }
}

// Random points in general position: our vertices are Qhull's, and Qhull's inside the hull are
// ours.
TEST(VoronoiAgainstQhull, RandomPointSets) {
  std::mt19937 rng(20240703);
  std::uniform_real_distribution<float> coordinate(0.0f, 100.0f);
  std::ostringstream input;
  input.precision(9);
  int records = 0;
  for (int n : {3, 5, 10, 30, 100, 300, 1000, 3000}) {
    for (int round = 0; round < 3; ++round) {
      std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
      for (T2DCoordDef& p : points) p = {coordinate(rng), coordinate(rng)};
      std::vector<const T2DCoordDef*> pointers;
      for (const T2DCoordDef& p : points) pointers.push_back(&p);
      const TBox box = BoundsOf(points);
      CVoronoiDiagram diagram;
      CVoronoiDiagramCreator creator;
      creator.Build(pointers, &diagram, box.MinX, box.MinY, box.MaxX, box.MaxY);
      input << "D n" << n << '_' << round << ' ' << n;
      for (const T2DCoordDef& p : points) input << ' ' << p.x << ' ' << p.y;
      input << ' ' << diagram.Vertices.size();
      for (const auto& v : diagram.Vertices) input << ' ' << v->x << ' ' << v->y;
      input << '\n';
      ++records;
    }
  }
  const std::vector<std::string> verdicts = RunPythonChecker("voronoi_scipy_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace

namespace {

// Points repeated in the input (an outline closed by its first point again, one point given
// twice, a polygon whose arcs end where the next line starts) are one site each: the vertices
// are still Qhull's, every repeated point finds the site of its first occurrence, and there are
// as many sites as places.
TEST(VoronoiAgainstQhull, CoincidentPointsAreOneSite) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> coordinate(0.0f, 100.0f);
  std::vector<std::pair<std::string, std::vector<T2DCoordDef>>> sets;
  for (int n : {10, 100, 1000}) {
    std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
    for (T2DCoordDef& p : points) p = {coordinate(rng), coordinate(rng)};
    std::vector<T2DCoordDef> twice = points;
    twice.push_back(points[n / 2]);  // one point given again at the end
    sets.push_back({"one repeated " + std::to_string(n), twice});
    std::vector<T2DCoordDef> doubled;  // every point twice in a row
    for (const T2DCoordDef& p : points) {
      doubled.push_back(p);
      doubled.push_back(p);
    }
    sets.push_back({"all doubled " + std::to_string(n), doubled});
  }
  std::vector<T2DCoordDef> outline;  // a star outline closed by its first point
  for (int i = 0; i <= 60; ++i) {
    const double a = 2 * 3.141592653589793 * (i % 60) / 60, r = i % 2 ? 30 : 50;
    outline.push_back({static_cast<float>(50 + r * std::cos(a)), static_cast<float>(50 + r * std::sin(a))});
  }
  sets.push_back({"closed outline", outline});
  // Minus zero and zero are one place.
  sets.push_back({"signed zero", {{0.0f, 0.0f}, {-0.0f, 0.0f}, {10, 0}, {0, 10}, {7, 8}}});

  std::ostringstream input;
  input.precision(9);
  int records = 0;
  for (const auto& [name, points] : sets) {
    std::vector<const T2DCoordDef*> pointers;
    for (const T2DCoordDef& p : points) pointers.push_back(&p);
    const TBox box = BoundsOf(points);
    CVoronoiDiagram diagram;
    CVoronoiDiagramCreator creator;
    creator.Build(pointers, &diagram, box.MinX, box.MinY, box.MaxX, box.MaxY);

    std::vector<T2DCoordDef> distinct;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto first = std::find_if(points.begin(), points.end(), [&](const T2DCoordDef& q) {
        return q.x == points[i].x && q.y == points[i].y;
      });
      const TContourPoint* site = diagram.FindContourPoint(&points[i]);
      EXPECT_EQ(site->Coord, &*first) << name << " point " << i;
      if (&*first == &points[i]) distinct.push_back(points[i]);
    }
    EXPECT_EQ(diagram.ContourPoints.size(), distinct.size()) << name;

    std::string id = name;
    std::replace(id.begin(), id.end(), ' ', '_');
    input << "D " << id << ' ' << distinct.size();
    for (const T2DCoordDef& p : distinct) input << ' ' << p.x << ' ' << p.y;
    input << ' ' << diagram.Vertices.size();
    for (const auto& v : diagram.Vertices) input << ' ' << v->x << ' ' << v->y;
    input << '\n';
    ++records;
  }
  const std::vector<std::string> verdicts = RunPythonChecker("voronoi_scipy_check.py", input.str());
  ASSERT_EQ(static_cast<int>(verdicts.size()), records) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace

// A creator and diagram built again hand out their earlier objects: each build must equal one
// made by a fresh pair, whatever sizes came before (a large set, then a small one, then one
// with repeated points and cocircular ones).
TEST(VoronoiReuse, ABuildOnReusedObjectsEqualsAFreshBuild) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
  std::vector<std::vector<T2DCoordDef>> sets;
  for (std::size_t size : {400u, 12u, 150u}) {
    std::vector<T2DCoordDef> set(size);
    for (T2DCoordDef& p : set) p = {coordinate(random), coordinate(random)};
    sets.push_back(set);
  }
  std::vector<T2DCoordDef> square;  // a sampled square: ties and cocircular events
  for (int i = 0; i < 40; ++i) {
    const float t = static_cast<float>(i % 10);
    const T2DCoordDef side[4] = {{t, 0}, {10, t}, {10 - t, 10}, {0, 10 - t}};
    square.push_back(side[i / 10]);
  }
  square.push_back(square[3]);
  sets.push_back(square);

  // What a diagram says, by point indexes: the sites in order, and the vertices with their
  // sites; vertex places exactly.
  auto describe = [](const CVoronoiDiagram& diagram, const std::vector<T2DCoordDef>& points) {
    std::ostringstream text;
    auto index = [&](const TContourPoint* site) { return site->Coord - points.data(); };
    for (const TContourPoint* site : diagram.ContourPoints) text << index(site) << ' ';
    text << '\n';
    for (const TVoronoiVertex* v : diagram.Vertices) {
      text << v->x << ',' << v->y << ':';
      for (const TContourPoint* site : v->ContourPoints) text << ' ' << index(site);
      text << '\n';
    }
    return text.str();
  };
  auto pointers = [](const std::vector<T2DCoordDef>& points) {
    std::vector<const T2DCoordDef*> result;
    for (const T2DCoordDef& p : points) result.push_back(&p);
    return result;
  };
  CVoronoiDiagram reused;
  CVoronoiDiagramCreator reusedCreator;
  for (int round = 0; round < 2; ++round) {
    for (const auto& set : sets) {
      const TBox box = BoundsOf(set);
      reusedCreator.Build(pointers(set), &reused, box.MinX, box.MinY, box.MaxX, box.MaxY);
      CVoronoiDiagram fresh;
      CVoronoiDiagramCreator freshCreator;
      freshCreator.Build(pointers(set), &fresh, box.MinX, box.MinY, box.MaxX, box.MaxY);
      ASSERT_EQ(describe(reused, set), describe(fresh, set)) << set.size() << " points, round " << round;
      for (TContourPoint* site : reused.ContourPoints) {
        reused.BuildSiteBranches(site);
        fresh.BuildSiteBranches(fresh.FindContourPoint(site->Coord));
      }
      EXPECT_EQ(reused.Branches.size(), fresh.Branches.size());
    }
  }
}

namespace {

// The points of outlines as the thickness gives them to the diagram: straights of five
// segments, arcs of some degrees a step, a circle of 99 points turned by any angle.
std::vector<T2DCoordDef> RoundedSquare(double x0, double y0, double side, double r) {
  std::vector<std::pair<double, double>> points;
  auto line = [&](double ax, double ay, double bx, double by) {
    for (int k = 0; k < 5; ++k) points.push_back({ax + (bx - ax) * k / 5, ay + (by - ay) * k / 5});
  };
  auto arc = [&](double cx, double cy, double from) {
    for (int k = 0; k < 8; ++k) {
      const double a = from + 1.5707963267948966 * k / 8;
      points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
  };
  const double x1 = x0 + side, y1 = y0 + side, q = 1.5707963267948966;
  line(x0 + r, y0, x1 - r, y0);
  arc(x1 - r, y0 + r, -q);
  line(x1, y0 + r, x1, y1 - r);
  arc(x1 - r, y1 - r, 0);
  line(x1 - r, y1, x0 + r, y1);
  arc(x0 + r, y1 - r, q);
  line(x0, y1 - r, x0, y0 + r);
  arc(x0 + r, y0 + r, 2 * q);
  std::vector<T2DCoordDef> result;
  for (const auto& [x, y] : points) result.push_back({static_cast<float>(x), static_cast<float>(y)});
  return result;
}

std::vector<T2DCoordDef> Circle(double cx, double cy, double r, int n, double turn) {
  std::vector<T2DCoordDef> result;
  for (int k = 0; k < n; ++k) {
    const double a = turn + 2 * 3.141592653589793 * k / n;
    result.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
  }
  return result;
}

// Outlines moved to a few hundred and a few thousand mm, and onto offsets that round their points
// onto coarse float steps, where arc points lie all but on one circle and many share a height.
// Rounded to floats, the centres of such circles differed by more than the sweep's tolerance,
// and events it needed were dropped as above the sweep line: the 25 mm island of the sample
// plate, moved by (220, 520), got a vertex 3.3 mm off any Voronoi vertex. Its six points at the
// top right corner alone showed it. Every vertex must be the centre of an empty circle (no site
// nearer than its own, but for the last bits) and Qhull's, and Qhull's inside the hull ours.
// (Farther out, Qhull merges the facets of a circle's points, which rounding has left up to a
// few hundredths off one circle, into one vertex: there the empty circles alone are checked.)
TEST(VoronoiOfMovedOutlines, VerticesAreTheCentresOfEmptyCirclesAndQhulls) {
  std::vector<std::pair<std::string, std::vector<T2DCoordDef>>> sets;
  std::set<std::string> forQhull{"island_corner"};
  sets.push_back({"island_corner", {{270, 564.21051f}, {270, 565.105286f}, {270, 566}, {266, 570}, {265.105255f, 570}, {264.210541f, 570}}});
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> turn(0, 0.0317);
  const std::pair<double, double> offsets[] = {{0, 0}, {220, 520}, {660, 1300}, {-1234.5, 876.25}, {2048, 2048}, {4096, -4096}};
  for (const auto& [dx, dy] : offsets) {
    const std::string at = std::to_string(static_cast<int>(dx)) + '_' + std::to_string(static_cast<int>(dy));
    sets.push_back({"island_" + at, RoundedSquare(dx + 25, dy + 25, 25, 4)});
    forQhull.insert(sets.back().first);
    for (int k = 0; k < 3; ++k) {
      sets.push_back({"circle_" + at + '_' + std::to_string(k), Circle(dx + 485, dy + 102, 2.5, 99, turn(rng))});
      if (std::max(std::fabs(dx), std::fabs(dy)) <= 520) forQhull.insert(sets.back().first);
    }
  }
  std::ostringstream input;
  input.precision(9);
  for (const auto& [name, points] : sets) {
    std::vector<const T2DCoordDef*> pointers;
    for (const T2DCoordDef& p : points) pointers.push_back(&p);
    const TBox box = BoundsOf(points);
    CVoronoiDiagram diagram;
    CVoronoiDiagramCreator creator;
    creator.Build(pointers, &diagram, box.MinX, box.MinY, box.MaxX, box.MaxY);
    double worst = 0;
    for (const auto& v : diagram.Vertices) {
      auto distance = [&](const T2DCoordDef& p) { return std::hypot(v->CentreX - p.x, v->CentreY - p.y); };
      double nearest = 1e300;
      for (const T2DCoordDef& p : points) nearest = std::min(nearest, distance(p));
      worst = std::max(worst, distance(*v->ContourPoints[0]->Coord) - nearest);
    }
    EXPECT_LT(worst, 1e-9) << name << ": a vertex whose circle holds a site";
    if (!forQhull.count(name)) continue;
    input << "D " << name << ' ' << points.size();
    for (const T2DCoordDef& p : points) input << ' ' << p.x << ' ' << p.y;
    input << ' ' << diagram.Vertices.size();
    input.precision(17);
    for (const auto& v : diagram.Vertices) input << ' ' << v->CentreX << ' ' << v->CentreY;
    input.precision(9);
    input << '\n';
  }
  const std::vector<std::string> verdicts = RunPythonChecker("voronoi_scipy_check.py", input.str());
  ASSERT_EQ(verdicts.size(), forQhull.size()) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
