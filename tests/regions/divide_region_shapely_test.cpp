// Random outlines (convex, convex with a hole, stars) cut by random lines across them, checked
// against shapely: the line splits the polygon with its hole into pieces, and the pieces on each
// side must be our groups of that side, as many and of the same area.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "regions/divide_region.h"
#include "support/python_checker.h"

namespace {


// Builds random polygons, lets CDivideRegion divide each along a line, and has a Python script
// judge the groups that come out. RandomShape draws one case, and DrawPolygon puts its rings into
// a view of its own. The corners, the line and the resulting groups then go as text records into
// one stream, tied together by a case id. The script runs once, after the last case, and answers
// with one verdict per case. Rings are stored without repeating the first corner, so code that
// walks the edges wraps round from the last corner, and an empty Hole means there is none.
struct Shape {
  std::vector<T2DPoint> Outline;
  std::vector<T2DPoint> Hole;
  T2DPoint Start, End;
};

// Cross product over the length of a-b, so the distance is to the endless line, not the segment; a
// and b must differ. With a (0,0), b (0,6) and p (2,1) it is |0*1 - 6*2| / 6 = 2.
double DistanceToLine(const T2DPoint& p, const T2DPoint& a, const T2DPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

// Kind 0: a convex outline; 1: the same with a hole the line crosses; 2: a star. The line runs
// well beyond the outline, crosses it and passes no corner closer than 0.01.
Shape RandomShape(std::mt19937& rng, int kind) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng); };
  // A rejected shape is drawn again from scratch and uses up random numbers, so a change to the
  // drawing or the acceptance test also alters the cases after it.
  for (;;) {
    Shape s;
    const T2DPoint centre{between(-50, 50), between(-50, 50)};
    const double radius = between(5, 40);
    if (kind == 2) {
      const int n = 4 + static_cast<int>(rng() % 5);
      const double inner = between(0.2, 0.6);
      for (int i = 0; i < 2 * n; ++i) {
        // Corners are pi/n apart and each shifts by at most 0.3 of that step, so neighbours stay
        // at least 0.4 of a step apart. They keep their order round the centre and the star cannot
        // cross itself.
        const double a = kPi * (i + between(-0.3, 0.3)) / n;
        const double r = radius * (i % 2 == 0 ? 1.0 : inner);
        s.Outline.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
      }
    } else {
      const int n = 3 + static_cast<int>(rng() % 7);
      std::vector<double> angles;
      for (int i = 0; i < n; ++i) angles.push_back(between(0, kTwoPi));
      // Taken in angular order, points on an ellipse form a convex polygon; unsorted, the edges
      // could cross.
      std::sort(angles.begin(), angles.end());
      const double squeeze = between(0.4, 1.0), turn = between(0, kPi);
      for (double a : angles) {
        const double u = radius * std::cos(a), v = radius * squeeze * std::sin(a);
        s.Outline.push_back({centre.x + u * std::cos(turn) - v * std::sin(turn), centre.y + u * std::sin(turn) + v * std::cos(turn)});
      }
    }
    // The corners' mean lies inside a convex outline: the hole shrinks towards it.
    T2DPoint middle{0, 0};
    for (const T2DPoint& p : s.Outline) {
      middle.x += p.x / s.Outline.size();
      middle.y += p.y / s.Outline.size();
    }
    if (kind == 1) {
      const double k = between(0.2, 0.5);
      // Scaling by k below 1 towards an inside point keeps the hole within the outline: with k
      // 0.25, a corner 8 from the middle gives a hole corner 2 from it.
      for (const T2DPoint& p : s.Outline) s.Hole.push_back({middle.x + k * (p.x - middle.x), middle.y + k * (p.y - middle.y)});
    }
    const double a = between(0, kTwoPi);
    const double reach = kind == 1 ? 0.02 : kind == 0 ? 0.1 : 0.6;
    const T2DPoint through{middle.x + between(-reach, reach) * radius, middle.y + between(-reach, reach) * radius};
    // Outline corners lie within 2.85 radii of the through point (1 to the centre, 1 to the
    // middle, 0.85 for the largest offset), so 3 radii each way puts both ends outside.
    s.Start = {through.x - 3 * radius * std::cos(a), through.y - 3 * radius * std::sin(a)};
    s.End = {through.x + 3 * radius * std::cos(a), through.y + 3 * radius * std::sin(a)};
    bool clear = true;
    for (const auto* ring : {&s.Outline, &s.Hole})
      for (const T2DPoint& p : *ring) clear = clear && DistanceToLine(p, s.Start, s.End) > 0.01;
    // The line must cross the outline (a star's arm may be all it meets).
    int crossed = 0;
    for (std::size_t i = 0; i < s.Outline.size(); ++i) {
      const T2DPoint& p = s.Outline[i];
      const T2DPoint& q = s.Outline[(i + 1) % s.Outline.size()];
      // The sign tells the side of the line: for a line from (0,0) up to (0,6), the point (2,1)
      // gives -12, on the right. An edge whose ends differ in sign is crossed.
      const double sp = (s.End.x - s.Start.x) * (p.y - s.Start.y) - (s.End.y - s.Start.y) * (p.x - s.Start.x);
      const double sq = (s.End.x - s.Start.x) * (q.y - s.Start.y) - (s.End.y - s.Start.y) * (q.x - s.Start.x);
      if ((sp < 0) != (sq < 0)) ++crossed;
    }
    if (clear && crossed > 0) return s;
  }
}

void WritePoints(std::ostream& out, const std::vector<T2DPoint>& points) {
  out << points.size();
  for (const T2DPoint& p : points) out << ' ' << p.x << ' ' << p.y;
}

// Writes one record per group: kind, id, member count, then four coordinates per straight. The
// function must return void for ASSERT_NE, which on failure leaves this function only, not the
// test.
void WriteGroups(std::ostream& out, char kind, const std::string& id, const TListT<CGroup>& groups) {
  for (CGroup* g : groups) {
    out << kind << ' ' << id << ' ' << g->GetItemsCount();
    for (int i = 0; i < g->GetItemsCount(); ++i) {
      auto* s = dynamic_cast<CStraight*>(g->GetItem(i));
      ASSERT_NE(s, nullptr);
      out << ' ' << s->GetStartPoint().x << ' ' << s->GetStartPoint().y << ' ' << s->GetEndPoint().x << ' '
          << s->GetEndPoint().y;
    }
    out << '\n';
  }
}

CGroup* DrawPolygon(CMachineDrawingContainer& view, const std::vector<T2DPoint>& points) {
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const T2DPoint& a = points[i];
    // The modulo closes the ring: with 4 points the last straight runs from point 3 to point 0.
    const T2DPoint& b = points[(i + 1) % points.size()];
    lines.push_back(view.AddStraightForMachine(mttUndefined, true, a.x, a.y, b.x, b.y));
  }
  return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
}

TEST(DivideRegionAgainstShapely, SideAreasMatchTheSplitPolygon) {
  RegisterDrawingClasses();
  // The fixed seed repeats the same cases on every run, though another standard library may turn
  // it into different shapes.
  std::mt19937 rng(20240917);
  constexpr int kCases = 120;
  std::ostringstream input;
  // 17 significant digits carry a double through text unchanged.
  input.precision(17);
  for (int k = 0; k < kCases; ++k) {
    // Half of them stars, which the line may cross many times.
    const Shape shape = RandomShape(rng, std::min(k % 4, 2));
    CMachineDrawingContainer view(nullptr);
    DrawPolygon(view, shape.Outline);
    if (!shape.Hole.empty()) DrawPolygon(view, shape.Hole);
    CStraight* line = view.AddStraightForMachine(mttUndefined, true, shape.Start.x, shape.Start.y, shape.End.x, shape.End.y);
    // The constructor does the whole division. The groups must be written out before this pass of
    // the loop ends, while the view still exists.
    CDivideRegion division(&view, line, 1.0);

    const std::string id = "c" + std::to_string(k);
    input << "C " << id << ' ';
    WritePoints(input, shape.Outline);
    input << '\n';
    if (!shape.Hole.empty()) {
      input << "H " << id << ' ';
      WritePoints(input, shape.Hole);
      input << '\n';
    }
    input << "L " << id << ' ' << shape.Start.x << ' ' << shape.Start.y << ' ' << shape.End.x << ' ' << shape.End.y << '\n';
    WriteGroups(input, 'R', id, division.RightRegions);
    WriteGroups(input, 'G', id, division.LeftRegions);
  }

  const std::vector<std::string> verdicts = RunPythonChecker("divide_region_shapely_check.py", input.str());
  // Without this count, an empty answer would pass, as the loop below would have nothing to check.
  ASSERT_EQ(static_cast<int>(verdicts.size()), kCases) << "the checker did not run";
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // OK; otherwise the verdict itself is printed.
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
