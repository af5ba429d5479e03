// Designs drawn in a Top view as mill lines at their heights, each line with mill parameters of
// its own: the stock check's designs in the tests' planning and the whole parts drawn as the job's
// part in the running program alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/straight.h"
#include "mill/mill_params.h"

namespace stock_check_test {

constexpr double kPi = std::numbers::pi;
constexpr std::uint8_t kMillLine = 0;

inline CMillParams* GiveMillParams(CDrawingPrim* item) {
  CMillParams* first = nullptr;
  for (int i = 0; i < item->GetItemsCount(); ++i) {
    CDrawingPrim* member = item->GetItem(i);
    member->MachineType = kMillLine;
    auto* params = new CMillParams();
    member->ReplaceMachineParams(params, true);
    if (first == nullptr) first = params;
  }
  if (item->GetItemsCount() == 0) {
    first = new CMillParams();
    item->ReplaceMachineParams(first, true);
  }
  item->MachineType = kMillLine;
  return first;
}

// The arc of radius r that rounds the corner v of the path a, v, b: it leaves the line from a at
// In and meets the line to b at Out, round Centre, from the angle Start on by Sweep (as the two
// angles' difference, not yet brought into a turn: each caller chooses its way round).
struct TCornerArc {
  T2DPoint In, Out, Centre;
  double Start = 0, Sweep = 0;
};

inline TCornerArc RoundCorner(const T2DPoint& a, const T2DPoint& v, const T2DPoint& b, double r) {
  const double ux = a.x - v.x, uy = a.y - v.y, lu = std::hypot(ux, uy);
  const double wx = b.x - v.x, wy = b.y - v.y, lw = std::hypot(wx, wy);
  const double half = std::acos(std::clamp((ux * wx + uy * wy) / (lu * lw), -1.0, 1.0)) / 2;
  const double t = r / std::tan(half);
  TCornerArc arc;
  arc.In = {v.x + ux / lu * t, v.y + uy / lu * t};
  arc.Out = {v.x + wx / lw * t, v.y + wy / lw * t};
  const double bx = ux / lu + wx / lw, by = uy / lu + wy / lw, lb = std::hypot(bx, by);
  arc.Centre = {v.x + bx / lb * r / std::sin(half), v.y + by / lb * r / std::sin(half)};
  arc.Start = std::atan2(arc.In.y - arc.Centre.y, arc.In.x - arc.Centre.x);
  arc.Sweep = std::atan2(arc.Out.y - arc.Centre.y, arc.Out.x - arc.Centre.x) - arc.Start;
  return arc;
}

// What a design of the table is drawn with, in the Top view.
struct TDraw {
  CMachineDrawingContainer& View;

  CGroup* Group(std::vector<CGraphic*> lines, double height) {
    CGroup* g = View.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(kMillLine);
    GiveMillParams(g);
    g->SetHeight(1, height);
    return g;
  }
  CGroup* Rect(double x0, double y0, double x1, double y1, double height) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0, height);
  }
  CCircle* Circle(double cx, double cy, double r, double height) {
    CCircle* c = View.AddCircleForMachine(kMillLine, true, cx, cy, r);
    GiveMillParams(c);
    c->SetHeight(1, height);
    return c;
  }
  // A pocket whose outline is one arc of a whole turn.
  CArc* OneArc(double cx, double cy, double r, double start, double height) {
    CArc* a = View.AddArcForMachine(kMillLine, true, cx, cy, r, start, 2 * kPi);
    GiveMillParams(a);
    a->SetHeight(1, height);
    return a;
  }
  // A polygon given anticlockwise, its convex corners rounded by r (a pocket's corners the tools
  // reach), its reflex ones sharp.
  CGroup* Polygon(const std::vector<T2DPoint>& p, double r, double height) {
    const std::size_t n = p.size();
    std::vector<T2DPoint> in(n), out(n);
    std::vector<CGraphic*> arcs(n, nullptr);
    for (std::size_t k = 0; k < n; ++k) {
      const T2DPoint& a = p[(k + n - 1) % n];
      const T2DPoint& v = p[k];
      const T2DPoint& b = p[(k + 1) % n];
      const double cross = (v.x - a.x) * (b.y - v.y) - (v.y - a.y) * (b.x - v.x);
      in[k] = out[k] = v;
      if (r <= 0 || cross <= 0) continue;
      const TCornerArc corner = RoundCorner(a, v, b, r);
      in[k] = corner.In;
      out[k] = corner.Out;
      double e = corner.Sweep;
      while (e <= 0) e += 2 * kPi;
      arcs[k] = View.AddArcForMachine(kMillLine, true, corner.Centre.x, corner.Centre.y, r, corner.Start, e);
    }
    std::vector<CGraphic*> lines;
    for (std::size_t k = 0; k < n; ++k) {
      if (arcs[k] != nullptr) lines.push_back(arcs[k]);
      lines.push_back(View.AddStraight(true, out[k], in[(k + 1) % n]));
    }
    return Group(lines, height);
  }
  // The outline through the corners p (anticlockwise), corner k rounded by r[k] (0: sharp), a
  // reflex corner too (its arc about a centre in the metal); the straights between the arcs, a
  // hair's too, but none where two arcs meet.
  CGroup* RoundedOutline(const std::vector<T2DPoint>& p, const std::vector<double>& r, double height) {
    const std::size_t n = p.size();
    std::vector<T2DPoint> in(p), out(p);
    std::vector<CGraphic*> arcs(n, nullptr);
    for (std::size_t k = 0; k < n; ++k) {
      if (r[k] <= 0) continue;
      const T2DPoint& a = p[(k + n - 1) % n];
      const T2DPoint& v = p[k];
      const T2DPoint& b = p[(k + 1) % n];
      const double cross = (v.x - a.x) * (b.y - v.y) - (v.y - a.y) * (b.x - v.x);
      const TCornerArc c = RoundCorner(a, v, b, r[k]);
      in[k] = c.In;
      out[k] = c.Out;
      const double a0 = std::atan2(c.In.y - c.Centre.y, c.In.x - c.Centre.x);
      const double a1 = std::atan2(c.Out.y - c.Centre.y, c.Out.x - c.Centre.x);
      double start = cross > 0 ? a0 : a1, sweep = cross > 0 ? a1 - a0 : a0 - a1;
      while (sweep <= 0) sweep += 2 * kPi;
      arcs[k] = View.AddArcForMachine(kMillLine, true, c.Centre.x, c.Centre.y, r[k], start, sweep);
    }
    std::vector<CGraphic*> lines;
    for (std::size_t k = 0; k < n; ++k) {
      if (arcs[k] != nullptr) lines.push_back(arcs[k]);
      const T2DPoint& from = out[k];
      const T2DPoint& to = in[(k + 1) % n];
      if (std::hypot(to.x - from.x, to.y - from.y) > 1e-9) lines.push_back(View.AddStraight(true, from, to));
    }
    return Group(lines, height);
  }
  // A half disc standing on its straight side.
  CGroup* HalfDisc(double cx, double cy, double r, double turn, double height) {
    const T2DPoint a{cx + r * std::cos(turn), cy + r * std::sin(turn)};
    const T2DPoint b{cx - r * std::cos(turn), cy - r * std::sin(turn)};
    return Group({View.AddArcForMachine(kMillLine, true, cx, cy, r, turn, kPi), View.AddStraight(true, b, a)}, height);
  }
  CGroup* Star(double cx, double cy, double outer, double inner, int points, double r, double height) {
    std::vector<T2DPoint> p;
    for (int k = 0; k < 2 * points; ++k) {
      const double a = kPi / 2 + k * kPi / points, radius = k % 2 == 0 ? outer : inner;
      p.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return Polygon(p, r, height);
  }
  CGroup* Triangle(double cx, double cy, double size, double turn, double height) {
    std::vector<T2DPoint> p;
    for (int k = 0; k < 3; ++k)
      p.push_back({cx + size * std::cos(turn + k * 2 * kPi / 3), cy + size * std::sin(turn + k * 2 * kPi / 3)});
    return Polygon(p, 0, height);
  }
  void Groove(CDrawingPrim* line, double below, double width, double into) {
    TGrooveParameters groove;
    groove.Values[0] = below;
    groove.Values[1] = width;
    groove.Values[2] = into;
    dynamic_cast<CMillParams*>(line->GetMachineParams())->FNearSide.Grooves.push_back(groove);
  }
};

}  // namespace stock_check_test
