// Wall and face toolpaths checked by shapely (toolpath_shapely_check.py): the cutting moves of a
// wall lie at the offset from it, its slew moves start and end in the air (an inner wall's are
// its links between loops: its approach comes down from above the stock), and the tool's discs
// along a face's passes cover the face.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "toolpaths/face_toolpath.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/wall_toolpath.h"
#include "regions/support/python_checker.h"
#include "millops/support/mill_view.h"

namespace {

constexpr TColorRef kWork = kToolpathWorkColor;
constexpr TColorRef kSlew = kToolpathSlewColor;

// A line as points: arcs in chords of sagitta 1e-5 (travelled either way, the points are the same).
std::vector<T2DPoint> Points(CGraphic* line) {
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    const double r = arc->Radius, sweep = arc->GetDeltaAngle();
    const double step = 2 * std::acos(1 - 1e-5 / r);
    const int n = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    std::vector<T2DPoint> points;
    for (int k = 0; k <= n; ++k) {
      const double a = arc->GetStartAngle() + sweep * k / n;
      points.push_back({arc->PositionX + r * std::cos(a), arc->PositionY + r * std::sin(a)});
    }
    return points;
  }
  // Straights: their ends and points between, so that a straight off the offset line shows.
  const T2DPoint a = CGraphic::GetEndPoint(line, 0), b = CGraphic::GetEndPoint(line, 1);
  std::vector<T2DPoint> points;
  for (int k = 0; k <= 20; ++k) points.push_back({a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20});
  return points;
}

class ToolpathShapely : public MillViewTest {
protected:
  // The region's lines as the checker's records.
  void WriteOutline(const std::string& id, CDrawingPrim* region) {
    for (int i = 0; i < region->GetItemsCount(); ++i) {
      CDrawingPrim* member = region->GetItem(i);
      if (auto* circle = dynamic_cast<CCircle*>(member)) {
        input << "A " << id << ' ' << circle->PositionX << ' ' << circle->PositionY << ' ' << circle->Radius << " 0 "
              << kTwoPi << '\n';
      } else if (auto* arc = dynamic_cast<CArc*>(member)) {
        input << "A " << id << ' ' << arc->PositionX << ' ' << arc->PositionY << ' ' << arc->Radius << ' '
              << arc->GetStartAngle() << ' ' << arc->GetDeltaAngle() << '\n';
      } else {
        auto* line = static_cast<CGraphic*>(member);
        const T2DPoint a = CGraphic::GetEndPoint(line, 0), b = CGraphic::GetEndPoint(line, 1);
        input << "G " << id << ' ' << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n';
      }
    }
  }
  void Wall(const std::string& id, CDrawingPrim* region, bool inside, double offset, bool air, bool approach) {
    CDrawingPrim* path =
        BuildWallToolpath(&view, region, nullptr, inside, offset, 2 * offset, kWork, kSlew, approach, air, nullptr, true, 0);
    ASSERT_NE(path, nullptr) << id;
    input << "S " << id << ' ' << offset << ' ' << (inside ? 1 : 0) << '\n';
    WriteOutline(id, region);
    int work = 0;
    for (int i = 0; i < path->GetItemsCount(); ++i) {
      auto* move = static_cast<CGraphic*>(path->GetItem(i));
      if (move->DrawAttributes.Colour == kWork) {
        const std::vector<T2DPoint> points = Points(move);
        input << "W " << id << ' ' << points.size();
        for (const T2DPoint& p : points) input << ' ' << p.x << ' ' << p.y;
        input << '\n';
        ++work;
      } else {
        const T2DPoint a = CGraphic::GetEndPoint(move, 0), b = CGraphic::GetEndPoint(move, 1);
        input << "V " << id << ' ' << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n';
      }
    }
    EXPECT_GT(work, 0) << id;
    input << "E " << id << '\n';
    ++cases;
  }
  void Face(const std::string& id, CDrawingPrim* face, double d) {
    CDrawingPrim* path = BuildFaceToolpath(&view, face, d, kWork, kSlew, true, nullptr, true);
    ASSERT_NE(path, nullptr) << id;
    double minX, minY, maxX, maxY;
    face->GetBounds(minX, minY, maxX, maxY);
    input << "F " << id << ' ' << minX << ' ' << minY << ' ' << maxX << ' ' << maxY << ' ' << d << '\n';
    for (int i = 0; i < path->GetItemsCount(); ++i) {
      auto* move = static_cast<CGraphic*>(path->GetItem(i));
      if (move->DrawAttributes.Colour != kWork) continue;
      const T2DPoint a = CGraphic::GetEndPoint(move, 0), b = CGraphic::GetEndPoint(move, 1);
      input << "P " << id << ' ' << a.x << ' ' << a.y << ' ' << b.x << ' ' << b.y << '\n';
    }
    input << "E " << id << '\n';
    ++cases;
  }
  // A closed region of straights and arcs: each corner (x, y, r) rounded by r (0: sharp).
  CGroup* Rounded(const std::vector<std::array<double, 3>>& corners, double height) {
    std::vector<CGraphic*> lines;
    const std::size_t n = corners.size();
    std::vector<T2DPoint> in(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto& prev = corners[(i + n - 1) % n];
      const auto& c = corners[i];
      const auto& next = corners[(i + 1) % n];
      const double r = c[2];
      const double ux = prev[0] - c[0], uy = prev[1] - c[1], vx = next[0] - c[0], vy = next[1] - c[1];
      const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
      // Rounded corners are right angles here: the arc's ends lie r along each side.
      in[i] = {c[0] + ux / lu * r, c[1] + uy / lu * r};
      out[i] = {c[0] + vx / lv * r, c[1] + vy / lv * r};
    }
    for (std::size_t i = 0; i < n; ++i) {
      const auto& c = corners[i];
      if (c[2] > 0) {
        // The arc's centre lies r in along both sides; it runs counter-clockwise from in to out
        // for a corner turning left.
        const double cx = in[i].x + out[i].x - c[0], cy = in[i].y + out[i].y - c[1];
        const double a0 = std::atan2(in[i].y - cy, in[i].x - cx), a1 = std::atan2(out[i].y - cy, out[i].x - cx);
        double sweep = a1 - a0;
        while (sweep <= 0) sweep += kTwoPi;
        lines.push_back(view.AddArc(true, T2DPoint{cx, cy}, c[2], a0, sweep));
      }
      lines.push_back(view.AddStraight(true, out[i], in[(i + 1) % n]));
    }
    return Region(lines, height);
  }

  std::ostringstream input;
  int cases = 0;
};

TEST_F(ToolpathShapely, WallsAtTheOffsetSlewsInTheAirFacesCovered) {
  input.precision(17);
  // Outlines counter-clockwise, corners turning left; a right-angle rounding on convex corners.
  CGroup* plate = Rounded({{0, 0, 5}, {80, 0, 5}, {80, 50, 0}, {50, 50, 0}, {50, 30, 0}, {30, 30, 0}, {30, 50, 0},
                           {0, 50, 5}},
                          20);
  Wall("rounded_plate_outside", plate, false, 2, false, true);
  Wall("rounded_plate_in_the_air", plate, false, 2, true, true);
  CGroup* ell = Polygon({{100, 0}, {160, 0}, {160, 20}, {120, 20}, {120, 60}, {100, 60}}, 5);
  Wall("concave_pocket", ell, true, 3, false, false);
  Wall("concave_pocket_finer", ell, true, 1.5, false, false);
  CCircle* hole = Circle(200, 30, 12, 0);
  Wall("round_hole", hole, true, 1.5, false, false);
  CGroup* slot = Rounded({{230, 0, 10}, {300, 0, 10}, {300, 24, 10}, {230, 24, 10}}, 0);
  Wall("slot", slot, true, 4, false, false);
  CGroup* rooms = Polygon({{0, 100}, {40, 100}, {40, 119}, {60, 119}, {60, 100}, {100, 100}, {100, 140}, {60, 140},
                           {60, 121}, {40, 121}, {40, 140}, {0, 140}},
                          2);
  Wall("two_rooms", rooms, true, 3, false, false);
  Face("face_tall", Rect(200, 100, 210, 130, 0), 8);
  Face("face_wide", Rect(220, 100, 300, 117, 0), 6.35);
  Face("face_low", Rect(320, 100, 340, 103, 0), 8);
  const std::vector<std::string> verdicts =
      RunPythonChecker("toolpath_shapely_check.py", input.str(), "toolpaths");
  ASSERT_EQ(static_cast<int>(verdicts.size()), cases) << "the checker did not run";
  for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("OK", 0), 0u) << v;
}

}  // namespace
