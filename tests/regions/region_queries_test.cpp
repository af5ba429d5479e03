// The analyzer's questions about a machine's regions: whether a circle fits in the material,
// sharp corners, distances between regions and from a bend line, and the extreme horizontal
// edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

#include "regions/region_analyzer.h"
#include "support/machine_view.h"
#include "support/region_shapes.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The distance from the point to the nearest side of the axis-parallel rectangle it lies in.
double Clearance(const CEPoint& p, double x0, double y0, double x1, double y1) {
  return std::min({p.x - x0, x1 - p.x, p.y - y0, y1 - p.y});
}

}  // namespace

// A 10 x 10 square shrinks to nothing by 10: its width (10) and its area (100 <= pi 20²) say
// that no circle of 20 fits. A 100 x 100 square keeps a piece with no hole over it: a circle of
// 10 fits, centred on the piece's first corner.
TEST(CircleFit, SingleSquares) {
  MachineView m;
  m.Rectangle(0, 0, 10, 10);
  C2DAnalyzer analyzer;
  EXPECT_TRUE(analyzer.NoCircleFitsInRegion(20, &m.view, kLaser));
  EXPECT_FALSE(analyzer.LocationFound);
  EXPECT_GT(Clearance(analyzer.Location, 0, 0, 10, 10), 0.0);

  MachineView n;
  n.Rectangle(0, 0, 100, 100);
  C2DAnalyzer big;
  EXPECT_FALSE(big.NoCircleFitsInRegion(10, &n.view, kLaser));
  EXPECT_TRUE(big.LocationFound);
  EXPECT_TRUE(Near(big.Location, {5, 5}, 1e-9));
  // A negative diameter is taken by its size.
  EXPECT_FALSE(big.NoCircleFitsInRegion(-10, &n.view, kLaser));
  EXPECT_TRUE(big.NoCircleFitsInRegion(101, &n.view, kLaser));
}

TEST(CircleFit, AMachineWithoutRegionsGivesFalse) {
  MachineView m;
  m.Rectangle(0, 0, 100, 100, mttMill);
  C2DAnalyzer analyzer;
  EXPECT_FALSE(analyzer.NoCircleFitsInRegion(10, &m.view, kLaser));
  EXPECT_FALSE(analyzer.NoCircleFitsInRegion(10, nullptr, kLaser));
}

// Holes grown by the radius decide: a web between holes narrower than the circle leaves no
// centre free, a wider one does, and the place found is clear of every wall.
TEST(CircleFit, HolesNarrowTheMaterial) {
  struct Case {
    double spacing;  // centre distance of the holes in the row
    double diameter;
    bool noneFits;
  } cases[] = {
      // Webs of 4 between holes of 6 and of 2 beside them: up to about 5.1 fits where four
      // webs meet.
      {10, 6, true},
      {10, 4, false},
      // Webs of 10 between the holes, the plate 10 high.
      {16, 9, false},
      {16, 10.5, true},
  };
  for (const Case& c : cases) {
    MachineView m;
    const int holes = 6;
    const double length = c.spacing * holes;
    m.Rectangle(0, 0, length, 10);
    for (int i = 0; i < holes; ++i) m.Circle(c.spacing / 2 + i * c.spacing, 5, 3);
    C2DAnalyzer analyzer;
    EXPECT_EQ(analyzer.NoCircleFitsInRegion(c.diameter, &m.view, kLaser), c.noneFits)
        << c.spacing << " " << c.diameter;
    EXPECT_EQ(analyzer.LocationFound, !c.noneFits);
    if (!c.noneFits) {
      EXPECT_GE(Clearance(analyzer.Location, 0, 0, length, 10), c.diameter / 2 - 1e-6);
      for (int i = 0; i < holes; ++i)
        EXPECT_GE(PointDistance(analyzer.Location, {c.spacing / 2 + i * c.spacing, 5}) - 3, c.diameter / 2 - 1e-6);
    }
  }
}

// A hole whose grown outline covers the whole shrunk plate leaves no centre: covered at once.
TEST(CircleFit, AHoleOverTheWholePieceCoversIt) {
  MachineView m;
  m.Rectangle(0, 0, 30, 30);
  m.Rectangle(4, 4, 26, 26);
  C2DAnalyzer analyzer;
  EXPECT_TRUE(analyzer.NoCircleFitsInRegion(5, &m.view, kLaser));
  EXPECT_FALSE(analyzer.NoCircleFitsInRegion(3, &m.view, kLaser));
  EXPECT_TRUE(analyzer.LocationFound);
}

// Corners that need a joint when the outline moves away from the material: the square's four,
// none on a circle or a slot, and the regions of a machine summed.
TEST(SharpCorners, CountsPerRegionAndSummed) {
  struct Case {
    const char* name;
    void (*draw)(MachineView&);
    int corners;
  } cases[] = {
      {"square", [](MachineView& m) { m.Rectangle(0, 0, 10, 10); }, 4},
      {"circle", [](MachineView& m) { m.Circle(0, 0, 5); }, 0},
      {"slot", [](MachineView& m) { m.Draw(0, -3).Line(20, -3).Arc(20, 0, kPi).Line(0, 3).Arc(0, 0, kPi).Group(); }, 0},
      {"L", [](MachineView& m) { m.Polygon({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}); }, 5},
      // A hole's outline moves into the hole: only its inner corners need a joint.
      {"plate with holes", [](MachineView& m) {
         m.Rectangle(0, 0, 40, 20);
         m.Rectangle(2, 2, 8, 8);
         m.Circle(20, 10, 3);
         m.Polygon({{25, 2}, {35, 2}, {35, 5}, {28, 5}, {28, 12}, {25, 12}});
       }, 5},
      {"other machine", [](MachineView& m) { m.Rectangle(0, 0, 10, 10, mttMill); }, 0},
  };
  for (const Case& c : cases) {
    MachineView m;
    c.draw(m);
    C2DAnalyzer analyzer;
    EXPECT_EQ(analyzer.CountSharpCorners(&m.view, kLaser), c.corners) << c.name;
  }
}

TEST(RegionDistance, BetweenTwoRegions) {
  MachineView m;
  CCircle* a = m.Circle(0, 0, 2);
  CCircle* b = m.Circle(10, 0, 3);
  CGroup* touching = m.Rectangle(13, -1, 20, 1);  // touches b at (13, 0)
  CGroup* crossing = m.Rectangle(-1, -1, 1, 5);   // crosses a
  CGroup* milled = m.Rectangle(0, 10, 4, 14, mttMill);
  C2DAnalyzer analyzer;
  TPointPair pair;
  EXPECT_FLOAT_EQ(analyzer.GetMinDistanceBetweenRegions(a, b, &pair), 5.0f);
  EXPECT_TRUE(Near(pair.First, {2, 0}, 1e-6));
  EXPECT_TRUE(Near(pair.Second, {7, 0}, 1e-6));
  EXPECT_EQ(analyzer.GetMinDistanceBetweenRegions(b, touching, nullptr), 0.0f);
  EXPECT_EQ(analyzer.GetMinDistanceBetweenRegions(a, crossing, nullptr), 0.0f);
  // Regions of different machines are measured all the same.
  EXPECT_FLOAT_EQ(analyzer.GetMinDistanceBetweenRegions(milled, a, nullptr), 8.0f);
}

// A bend line against a hole's outline polygon: 0 where it crosses, the gap where it passes.
TEST(RegionDistance, FromABendLine) {
  MachineView m;
  CCircle* hole = m.Circle(20, 20, 5);
  CGroup* cutout = m.Rectangle(40, 10, 50, 30);
  C2DAnalyzer analyzer;
  EXPECT_EQ(analyzer.GetMinDistanceLineToRegion(hole, 0, 22, 100, 22), 0.0f);
  EXPECT_EQ(analyzer.GetMinDistanceLineToRegion(cutout, 45, 0, 45, 100), 0.0f);
  EXPECT_NEAR(analyzer.GetMinDistanceLineToRegion(cutout, 0, 33, 100, 33), 3.0f, 1e-5);
  EXPECT_NEAR(analyzer.GetMinDistanceLineToRegion(cutout, 52, 0, 52, 5), std::hypot(2.0, 5.0), 1e-5);
  // The circle's polygon lies on the circle up to its chord sagitta.
  EXPECT_NEAR(analyzer.GetMinDistanceLineToRegion(hole, 0, 28, 100, 28), 3.0f, 0.05);
}

// Only the edges near the line are measured; the answer is the nearest edge's all the same,
// wherever the line lies: across the outline, through a notch, beside a tip, far off.
TEST(RegionDistance, FromABendLineToAnOutlineOfManyEdges) {
  MachineView m;
  std::vector<T2DPoint> points;
  for (int i = 0; i < 3000; ++i) {
    const double a = 2 * kPi * i / 3000, r = 90 + 10 * std::sin(37 * a) + 3 * std::cos(11 * a);
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  CGroup* star = m.Polygon(points);
  // Segment to segment, in double precision.
  auto pointToSegment = [](const T2DPoint& p, const T2DPoint& a, const T2DPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
  };
  auto segments = [&](const T2DPoint& a, const T2DPoint& b, const T2DPoint& c, const T2DPoint& d) {
    auto side = [](const T2DPoint& o, const T2DPoint& p, const T2DPoint& q) {
      return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return 0.0;
    return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b), pointToSegment(d, a, b)});
  };
  const struct {
    T2DPoint from, to;
  } lines[] = {{{103, -50}, {103, 50}}, {{-200, 0}, {200, 1}}, {{0, 0}, {50, 50}},  {{150, 150}, {160, 170}},
               {{-95, -5}, {-94, 5}},   {{0, 87}, {0, 120}},   {{-300, 10}, {-250, -10}}};
  C2DAnalyzer analyzer;
  for (const auto& line : lines) {
    double expected = DBL_MAX;
    for (std::size_t i = 0; i < points.size(); ++i)
      expected = std::min(expected, segments(line.from, line.to, points[i], points[(i + 1) % points.size()]));
    EXPECT_NEAR(analyzer.GetMinDistanceLineToRegion(star, line.from.x, line.from.y, line.to.x, line.to.y), expected,
                1e-4 * (1 + expected))
        << line.from.x << ' ' << line.from.y;
  }
}

// The highest or lowest horizontal edge, its collinear pieces joined, against a length.
TEST(ExtremeEdges, HorizontalEdgeLengths) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> outline;
    bool top;
    double length;
    bool expected;
  } cases[] = {
      {"top", {{0, 0}, {30, 0}, {30, 10}, {0, 10}}, true, 30, true},
      {"bottom", {{0, 0}, {30, 0}, {30, 10}, {0, 10}}, false, 30, true},
      {"wrong length", {{0, 0}, {30, 0}, {30, 10}, {0, 10}}, true, 29, false},
      {"split bottom", {{0, 0}, {12, 0}, {30, 0}, {30, 10}, {0, 10}}, false, 30, true},
      {"split top", {{0, 0}, {30, 0}, {30, 10}, {20, 10}, {0, 10}}, true, 30, true},
      // A step: the top edge is the higher one, the bottom the full one.
      {"step top", {{0, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 14}, {0, 14}}, true, 20, true},
      {"step bottom", {{0, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 14}, {0, 14}}, false, 30, true},
      // Below y = -1 the top edge is found like any other.
      {"below -1 top", {{0, -20}, {30, -20}, {30, -5}, {0, -5}}, true, 30, true},
      {"below -1 no edge", {{0, -20}, {30, -20}, {30, -5}, {0, -5}}, true, 0, false},
      {"no horizontal edge", {{0, 0}, {10, 5}, {0, 10}}, true, 0, true},
  };
  for (const Case& c : cases) {
    MachineView m;
    CGroup* region = m.Polygon(c.outline);
    C2DAnalyzer analyzer;
    EXPECT_EQ(analyzer.ExtremeHorizontalEdgeHasLength(region, c.top, c.length), c.expected) << c.name;
  }
  MachineView m;
  CGroup* plate = m.Rectangle(0, 0, 30, 10);
  plate->InsertObj(m.Circle(15, 5, 2));
  C2DAnalyzer analyzer;
  EXPECT_FALSE(analyzer.ExtremeHorizontalEdgeHasLength(plate, true, 30));
  EXPECT_FALSE(analyzer.ExtremeHorizontalEdgeHasLength(m.Circle(50, 5, 2), false, 0));
}

// Queries only read the drawing and keep their crossings per thread: workers asking about the
// same view at once get the answers of one thread alone.
TEST(Analyzer, QueriesOnSeveralThreadsAtOnce) {
  MachineView m;
  m.Draw(0, 0).Line(60, 0).Spline(66, 10, 66, 20, 60, 30).Line(0, 30).Line(0, 0).Group();
  CCircle* hole = m.Circle(20, 15, 5);
  CGroup* slot = m.Draw(35, 12).Line(45, 12).Arc(45, 15, kPi).Line(35, 18).Arc(35, 15, kPi).Group();
  struct Answers {
    bool none = false;
    int corners = 0;
    float distance = 0;
    float contouring = 0;
    bool operator==(const Answers&) const = default;
  };
  auto ask = [&] {
    C2DAnalyzer analyzer;
    Answers a;
    a.none = analyzer.NoCircleFitsInRegion(8, &m.view, kLaser);
    a.corners = analyzer.CountSharpCorners(&m.view, kLaser);
    a.distance = analyzer.GetMinDistanceBetweenRegions(hole, slot, nullptr);
    a.contouring = analyzer.GetMinContouringDiameter(m.view.FindFirstRegion(kLaser), false);
    return a;
  };
  const Answers alone = ask();
  std::vector<Answers> answers(4);
  std::vector<std::thread> workers;
  for (Answers& a : answers)
    workers.emplace_back([&a, &ask] {
      for (int k = 0; k < 20; ++k) a = ask();
    });
  for (std::thread& t : workers) t.join();
  for (const Answers& a : answers) EXPECT_TRUE(a == alone);
  EXPECT_FLOAT_EQ(alone.distance, 7.0f);
}

TEST(Analyzer, SolveQuadraticForwardsToTheKernel) {
  double roots[2] = {0, 0};
  EXPECT_EQ(C2DAnalyzer::SolveQuadratic(1, -3, 2, roots), 2);
  EXPECT_EQ(roots[0], 2);
  EXPECT_EQ(roots[1], 1);
  EXPECT_EQ(C2DAnalyzer::SolveQuadratic(1, 0, 1, roots), 0);
  EXPECT_EQ(C2DAnalyzer::SolveQuadratic(0, 2, -4, roots), 1);
  EXPECT_EQ(roots[0], 2);
}
