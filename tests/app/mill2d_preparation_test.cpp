// A design prepared for 2D milling: the export lines give way to the cutter's paths, inside
// every hole and outside the outline at half the cutter's diameter, the outline last. The paths
// are checked against shapely's buffer of each outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/mill2d_preparation.h"
#include "common/shapely_contours.h"
#include "drawing/circular.h"
#include "drawing/machine_services.h"
#include "drawing/straight.h"
#include "regions/support/machine_view.h"

namespace {

// Shapely's buffer of each outline against the lines we made: the largest distance either way.
constexpr const char* kChecker = R"(
import sys
from shapely.geometry import MultiLineString, Point, box
shapes, lines = {}, {}
d = 0.0
for row in open(sys.argv[1]):
    p = row.split()
    if not p:
        continue
    if p[0] == 'D':
        d = float(p[1])
    elif p[0] == 'OUTER':
        shapes['outer'] = box(*map(float, p[1:5])).buffer(d / 2, 256).exterior
    elif p[0] == 'HOLE':
        cx, cy, r = map(float, p[2:5])
        shapes[p[1]] = Point(cx, cy).buffer(r, 256).buffer(-d / 2, 256).exterior
    elif p[0] == 'SEG':
        v = list(map(float, p[2:]))
        lines.setdefault(p[1], []).append(list(zip(v[0::2], v[1::2])))
with open(sys.argv[2], 'w') as out:
    for name, ring in shapes.items():
        if name not in lines:
            out.write('BAD %s no path\n' % name)
            continue
        ours = MultiLineString(lines[name])
        # Both ways: every point of ours near the ring, every vertex of the ring near ours.
        h = max([ring.distance(Point(p)) for part in lines[name] for p in part] +
                [ours.distance(Point(p)) for p in ring.coords])
        out.write(('OK %s\n' if h < 0.02 else 'BAD %s off by %g\n') % ((name,) if h < 0.02 else (name, h)))
)";

// The name ties a hole's HOLE row to the SEG rows of its path in the checker's input, so it must
// be unique and contain no blanks.
struct THole {
  const char* name;
  double cx, cy, r;
};

// Points along a line of a path.
std::vector<T2DPoint> Samples(CGraphic* line) {
  // Stays empty for any other kind of object, which the caller that needs points catches by asking
  // for at least two.
  std::vector<T2DPoint> points;
  if (auto* s = dynamic_cast<CStraight*>(line)) {
    points.push_back({s->PositionX, s->PositionY});
    points.push_back(s->GetEndPoint());
  } else if (auto* a = dynamic_cast<CArc*>(line)) {
    for (int k = 0; k <= 64; ++k) {
      // The delta angle carries its sign, so the samples run from the arc's start to its end in
      // its own direction.
      const double t = a->GetStartAngle() + a->GetDeltaAngle() * k / 64.0;
      points.push_back({a->PositionX + a->Radius * std::cos(t), a->PositionY + a->Radius * std::sin(t)});
    }
  } else if (auto* c = dynamic_cast<CCircle*>(line)) {
    for (int k = 0; k <= 256; ++k) {
      // k = 256 repeats the first point, which closes the ring. With radius 8 the chords stray
      // from the circle by about 0.0006, far below the checker's tolerance of 0.02.
      const double t = 6.283185307179586 * k / 256.0;
      points.push_back({c->PositionX + c->Radius * std::cos(t), c->PositionY + c->Radius * std::sin(t)});
    }
  }
  return points;
}

class Mill2D : public ::testing::Test {
protected:
  // The export lines in the view's order.
  std::vector<CGraphic*> ExportLines() {
    std::vector<CGraphic*> lines;
    for (int i = 0; i < m.view.GetGraphObjCount(); ++i) {
      CGraphic* item = m.view.GetGraphObj(i);
      // The filter keeps the view's order, on which the check that the outline comes last depends.
      if (item != nullptr && item->GetLineMachineTool() == mttExport) lines.push_back(item);
    }
    return lines;
  }
  MachineView m;
};

TEST_F(Mill2D, AnOutlineWithTwoHolesGivesTwoInsidePathsAndTheOutsidePathLast) {
  // Half the diameter is the offset: the hole paths get radii 8 - 2 = 6 and 10 - 2 = 8, and the
  // outside path runs 2 beyond the rectangle.
  const double d = 4.0;
  const THole holes[] = {{"hole0", 25, 30, 8}, {"hole1", 70, 30, 10}};
  m.Rectangle(0, 0, 100, 60, mttMill);
  for (const THole& h : holes) m.Circle(h.cx, h.cy, h.r, mttMill);
  // Earlier export lines go.
  CStraight* old = m.view.AddStraightForMachine(mttExport, true, -50, -50, -40, -50);
  // Taken before the call, because the line is removed there and its pointer must not be used
  // afterwards.
  const std::int32_t oldIdent = old->GetIdent();

  const TMill2DPaths result = PrepareMill2DPaths(m.view, d);
  EXPECT_EQ(result.InsidePaths, 2);
  EXPECT_TRUE(result.OutsidePath);
  EXPECT_EQ(m.view.FindItemByIdent(oldIdent), nullptr);

  // Each line belongs to the outline or to the nearer hole; the outline comes last.
  ShapelyContourCheck check("mill2d");
  ASSERT_TRUE(check.Ready());
  std::ofstream in(check.Input());
  in << "D " << d << "\nOUTER 0 0 100 60\n";
  for (const THole& h : holes) in << "HOLE " << h.name << ' ' << h.cx << ' ' << h.cy << ' ' << h.r << '\n';
  std::vector<std::string> order;
  const std::vector<CGraphic*> lines = ExportLines();
  ASSERT_FALSE(lines.empty());
  for (CGraphic* line : lines) {
    const std::vector<T2DPoint> points = Samples(line);
    ASSERT_GE(points.size(), 2u);
    std::string owner = "outer";
    // For a straight line, which has two samples, this is its end point; for arcs and circles it
    // is the middle sample.
    const T2DPoint mid = points[points.size() / 2];
    // The outside path lies 2 beyond the rectangle, so only hole paths pass this test. The centres
    // are 45 apart and the larger path has radius 8, so a point is at most 8 from its own centre
    // and at least 37 from the other.
    if (mid.x > 0 && mid.x < 100 && mid.y > 0 && mid.y < 60)
      owner = std::hypot(mid.x - holes[0].cx, mid.y - holes[0].cy) < std::hypot(mid.x - holes[1].cx, mid.y - holes[1].cy)
                  ? holes[0].name
                  : holes[1].name;
    // A name is added only when the owner changes, so a path interrupted by another would appear
    // twice and make the list longer than three.
    if (order.empty() || order.back() != owner) order.push_back(owner);
    in << "SEG " << owner;
    for (const T2DPoint& p : points) in << ' ' << p.x << ' ' << p.y;
    in << '\n';
  }
  // Flushes the rows to disk before Python reads them.
  in.close();
  ASSERT_EQ(order.size(), 3u) << "each path in one piece";
  EXPECT_EQ(order.back(), "outer");
  // The holes may come in either order; only the outline's place is fixed.
  EXPECT_NE(order[0], order[1]);

  {
    // The inner block closes the script file before the interpreter is started on it.
    std::ofstream script(check.Input() + ".py");
    script << kChecker;
  }
  const std::string command =
      "/usr/bin/python3 '" + check.Input() + ".py' '" + check.Input() + "' '" + check.Input() + ".out'";
  // The script also ends with 0 when a path is off, so this shows only that it ran. The result is
  // in the verdict lines.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(check.Input() + ".out");
  std::string verdict;
  int verdicts = 0;
  while (std::getline(out, verdict)) {
    if (verdict.empty()) continue;
    ++verdicts;
    EXPECT_EQ(verdict.rfind("OK ", 0), 0u) << verdict;
  }
  // One verdict for each shape, the outline and two holes. Without this count an empty output file
  // would pass.
  EXPECT_EQ(verdicts, 3);
  // The view's selection is left empty.
  EXPECT_EQ(m.view.ftmpGroup->GetItemsCount(), 0);
}

TEST_F(Mill2D, SeparateOutlinesGetInsidePathsOnly) {
  m.Rectangle(0, 0, 20, 20, mttMill);
  m.Rectangle(40, 0, 60, 20, mttMill);
  // Neither square encloses the other, so there is no common outline to cut around. The offset is
  // 1, which puts the paths at 1 to 19 and 41 to 59 in x.
  const TMill2DPaths result = PrepareMill2DPaths(m.view, 2.0);
  EXPECT_EQ(result.InsidePaths, 2);
  EXPECT_FALSE(result.OutsidePath);
  for (CGraphic* line : ExportLines())
    for (const T2DPoint& p : Samples(line)) {
      // The margin of 1e-6 allows for rounding, as the paths lie exactly on these limits.
      const bool inFirst = p.x >= 1 - 1e-6 && p.x <= 19 + 1e-6;
      const bool inSecond = p.x >= 41 - 1e-6 && p.x <= 59 + 1e-6;
      EXPECT_TRUE((inFirst || inSecond) && p.y >= 1 - 1e-6 && p.y <= 19 + 1e-6) << p.x << ", " << p.y;
    }
}

TEST_F(Mill2D, ADiameterThatIsNotPositiveChangesNothing) {
  m.Rectangle(0, 0, 20, 20, mttMill);
  m.view.AddStraightForMachine(mttExport, true, -50, -50, -40, -50);
  // NaN is neither above nor below zero, so a check for d <= 0 alone would let it through.
  for (double d : {0.0, -3.0, std::nan("")}) {
    const TMill2DPaths result = PrepareMill2DPaths(m.view, d);
    EXPECT_EQ(result.InsidePaths, 0);
    EXPECT_FALSE(result.OutsidePath);
    // The earlier export line is still there, so the diameter is judged before any old lines are
    // removed.
    EXPECT_EQ(ExportLines().size(), 1u);
  }
}

}  // namespace
