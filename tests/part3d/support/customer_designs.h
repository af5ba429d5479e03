// A seeded generator of the designs customers draw, for the solid checks: laser plates (plain,
// chamfered, notched or stepped outlines) with holes near and over the edge, keyholes, slots,
// perforation grids and rows on one line or a few thousandths off it, cuts over the outline and
// shoulders over a corner, cuts meeting closely (round a speck, edge to edge, a few hundredths
// apart, slots end to end) and grids beside holes of other sizes; milled blocks with chamfered and
// notched outlines, crossing pockets (of equal and different depth, in both orders, beside through
// cuts), stepped pockets sharing an edge, nested pockets and islands, counterbores, bosses standing
// above the block, shoulders drawn over the edge, blind holes from below, rows of blind and through
// holes on one line or a few thousandths off it, through circles, slots and rectangles; bent sheets
// with one to three bends and holes near them. Many near their
// limits (a hole a few hundredths from the edge, centres a few thousandths off one line), some of
// every kind mixed.
//
// A design is plain data (outlines in the Top view with their heights, bend lines), so that the
// same seed always gives the same design, whatever else ran before; it is drawn into a Top view
// with DrawDesign, told in a few lines with Describe (a reproducer), and handed to the
// independent measure (tests/part3d/customer_design_check.py) as one JSON line with DesignJson.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "machines/machine_types.h"

namespace customer_designs {

inline constexpr double kPi = std::numbers::pi;

enum class TKind { Plate, Milled, Bent };

inline const char* KindName(TKind k) {
  switch (k) {
    case TKind::Plate: return "plate";
    case TKind::Milled: return "milled";
    default: return "bent";
  }
}

struct TPoint {
  double X = 0.0, Y = 0.0;
};

// A closed outline: a polygon of straights or a circle. Height: for a milled outline the absolute
// height of its floor or top (0: through); for the laser's lines none (the sheet's thickness).
struct TOutline {
  bool IsCircle = false;
  std::vector<TPoint> Points;  // the polygon's corners, in order
  double Cx = 0.0, Cy = 0.0, R = 0.0;
  double Height = 0.0;
  std::string Role;
  // A slot's polygon, told by its middle line and half-width.
  bool IsSlot = false;
  TPoint SlotA, SlotB;
  double SlotHalf = 0.0;  // what the generator drew it as ("pocket", "hole over the edge", ...)
  // Drawn in the Bottom view (a milled hole or pocket from below): its height is then the
  // material left over it, measured from the block's top down (the block's height less its depth).
  bool FromBelow = false;
};

struct TBendLine {
  TPoint A, B;
  double Degrees = 90.0;
};

struct TDesign {
  std::uint64_t Seed = 0;
  TKind Kind = TKind::Plate;
  std::string Family;
  // The sheet's thickness (plates and bent parts) or the block's height (its outline's height).
  double Thickness = 1.0;
  // The first outline is the part's main outline; the others are drawn after it in order.
  std::vector<TOutline> Outlines;
  std::vector<TBendLine> Bends;
};

// ------------------------------------------------------------------------------ the generator

// splitmix64: the same numbers on every platform and standard library.
class TRandom {
public:
  explicit TRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [a, b).
  double Uniform(double a, double b) { return a + (b - a) * static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // In [a, b], on a grid of the step (customers type round numbers).
  double Grid(double a, double b, double step) {
    const auto n = static_cast<std::int64_t>(std::floor((b - a) / step + 1e-9));
    return a + step * static_cast<double>(Below(static_cast<int>(n) + 1));
  }
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
  }

private:
  std::uint64_t state_;
};

inline TOutline Rect(double x0, double y0, double x1, double y1, double height, const char* role) {
  TOutline o;
  o.Points = {{std::min(x0, x1), std::min(y0, y1)},
              {std::max(x0, x1), std::min(y0, y1)},
              {std::max(x0, x1), std::max(y0, y1)},
              {std::min(x0, x1), std::max(y0, y1)}};
  o.Height = height;
  o.Role = role;
  return o;
}

inline TOutline Circle(double cx, double cy, double r, double height, const char* role) {
  TOutline o;
  o.IsCircle = true;
  o.Cx = cx;
  o.Cy = cy;
  o.R = r;
  o.Height = height;
  o.Role = role;
  return o;
}

// The outline drawn in the Bottom view instead: a hole or pocket milled from below, depth deep
// into a block of the height t.
inline TOutline FromTheBottom(TOutline o, double t, double depth) {
  o.FromBelow = true;
  o.Height = t - depth;
  return o;
}

inline TOutline Polygon(std::vector<TPoint> points, double height, const char* role) {
  TOutline o;
  o.Points = std::move(points);
  o.Height = height;
  o.Role = role;
  return o;
}

// A slot of the half-width round the segment a-b, its ends half circles of eight straights each
// (a polygon the customer drew, so that its area is exact).
inline TOutline Slot(TPoint a, TPoint b, double halfWidth, double height, const char* role) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, l = std::hypot(dx, dy);
  const double ux = dx / l, uy = dy / l;
  const double start = std::atan2(uy, ux) - kPi / 2;
  std::vector<TPoint> p;
  for (int i = 0; i <= 8; ++i) {
    const double t = start + kPi * i / 8.0;
    p.push_back({b.X + halfWidth * std::cos(t), b.Y + halfWidth * std::sin(t)});
  }
  for (int i = 0; i <= 8; ++i) {
    const double t = start + kPi + kPi * i / 8.0;
    p.push_back({a.X + halfWidth * std::cos(t), a.Y + halfWidth * std::sin(t)});
  }
  TOutline o = Polygon(std::move(p), height, role);
  o.IsSlot = true;
  o.SlotA = a;
  o.SlotB = b;
  o.SlotHalf = halfWidth;
  return o;
}

// An L-shaped outline W x H with the corner (W - cw, H - ch)..(W, H) cut away.
inline TOutline LOutline(double w, double h, double cw, double ch, double height) {
  return Polygon({{0, 0}, {w, 0}, {w, h - ch}, {w - cw, h - ch}, {w - cw, h}, {0, h}}, height, "L outline");
}

// ---- laser plates

// A plate's outline W x H as customers draw them: a rectangle, two opposite corners chamfered
// (as the 45-degree corners of a bracket), a notch drawn into the outline itself, or a step.
inline TOutline PlateOutline(TRandom& r, double w, double h) {
  switch (r.Below(4)) {
    case 0: {
      const double c = r.Grid(2, std::min(w, h) / 4, 0.5);
      return Polygon({{0, 0}, {w - c, 0}, {w, c}, {w, h}, {c, h}, {0, h - c}}, 0, "chamfered plate");
    }
    case 1: {
      const double nw = r.Grid(4, w / 4, 0.5), depth = r.Grid(2, h / 3, 0.5), x = r.Grid(2, w - nw - 2, 0.5);
      return Polygon({{0, 0}, {x, 0}, {x, depth}, {x + nw, depth}, {x + nw, 0}, {w, 0}, {w, h}, {0, h}}, 0,
                     "notched plate");
    }
    case 2: {
      const double sh = r.Grid(3, h / 2, 0.5), sw = r.Grid(5, w / 3, 0.5);
      return Polygon({{0, 0}, {w, 0}, {w, h - sh}, {w - sw, h - sh}, {w - sw, h}, {0, h}}, 0, "stepped plate");
    }
    default: return Rect(0, 0, w, h, 0, "plate");
  }
}

// Whether p lies inside the polygon (crossing count; on the edge counts either way).
inline bool InsidePolygon(const std::vector<TPoint>& poly, TPoint p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const TPoint& a = poly[i];
    const TPoint& b = poly[j];
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) in = !in;
  }
  return in;
}

inline double SegmentDistance(TPoint a, TPoint b, TPoint p) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(a.X + t * dx - p.X, a.Y + t * dy - p.Y);
}

// Whether the cut takes something out of the plate's outline: it reaches inside it (a cut wholly
// outside the outline of a chamfered or notched plate would be a part of its own).
inline bool ReachesThePlate(const TOutline& plate, const TOutline& cut) {
  const std::vector<TPoint>& poly = plate.Points;
  if (cut.IsCircle) {
    if (InsidePolygon(poly, {cut.Cx, cut.Cy})) return true;
    for (std::size_t i = 0; i < poly.size(); ++i)
      if (SegmentDistance(poly[i], poly[(i + 1) % poly.size()], {cut.Cx, cut.Cy}) < cut.R - 0.05) return true;
    return false;
  }
  for (const TPoint& p : cut.Points)
    if (InsidePolygon(poly, p)) return true;
  for (const TPoint& p : poly)
    if (InsidePolygon(cut.Points, p)) return true;
  return false;
}

// The cuts of a plate that reach it; the others go.
inline void KeepCutsOnThePlate(TDesign& d) {
  if (d.Outlines.size() < 2) return;
  const TOutline plate = d.Outlines.front();
  std::vector<TOutline> kept{plate};
  for (std::size_t i = 1; i < d.Outlines.size(); ++i)
    if (ReachesThePlate(plate, d.Outlines[i])) kept.push_back(d.Outlines[i]);
  d.Outlines = std::move(kept);
}

// Holes near the edge (a few hundredths to two millimetres of web) and over it (the circle's
// centre inside or outside the edge, a corner too), and a few holes well inside.
inline void PlateHolesAtTheEdge(TDesign& d, TRandom& r) {
  const double w = r.Grid(40, 360, 5), h = r.Grid(30, 120, 5);
  d.Outlines.push_back(PlateOutline(r, w, h));
  const int n = 2 + r.Below(6);
  for (int k = 0; k < n; ++k) {
    const double rad = r.Grid(1.5, std::min(12.0, h / 5), 0.25);
    const int edge = r.Below(4);
    const int how = r.Below(3);  // 0 near, 1 over, 2 inside
    double off = 0.0;           // the circle's distance inwards from the edge to its centre
    if (how == 0) off = rad + r.Pick(std::vector<double>{0.05, 0.1, 0.3, 0.5, 1.0, 2.0});
    else if (how == 1) off = r.Uniform(-0.6 * rad, 0.7 * rad);
    else off = rad + r.Uniform(3.0, std::max(3.5, h / 2 - rad - 1));
    double cx = 0, cy = 0;
    const double along = r.Uniform(rad + 2, (edge < 2 ? w : h) - rad - 2);
    switch (edge) {
      case 0: cx = along, cy = off; break;
      case 1: cx = along, cy = h - off; break;
      case 2: cx = off, cy = along; break;
      default: cx = w - off, cy = along; break;
    }
    d.Outlines.push_back(Circle(cx, cy, rad, 0, how == 0 ? "hole near the edge" : how == 1 ? "hole over the edge" : "hole"));
  }
  if (r.Chance(0.3)) {  // one over a corner
    const double rad = r.Grid(2, std::min(10.0, h / 4), 0.5);
    d.Outlines.push_back(Circle(w - r.Uniform(-0.5 * rad, 0.5 * rad), h - r.Uniform(-0.5 * rad, 0.5 * rad), rad, 0,
                                "hole over a corner"));
  }
  KeepCutsOnThePlate(d);
}

// Keyholes: a circle over a slot running from it (as the bracket), with plain slots and a
// hole or two; sometimes the keyhole's circle reaches over the edge.
inline void PlateKeyholes(TDesign& d, TRandom& r) {
  const double w = r.Grid(50, 300, 5), h = r.Grid(40, 120, 5);
  d.Outlines.push_back(PlateOutline(r, w, h));
  const int n = 1 + r.Below(3);
  for (int k = 0; k < n; ++k) {
    const double rad = r.Grid(2.5, 8, 0.25), half = rad * r.Uniform(0.35, 0.7);
    const double cx = r.Uniform(rad + 1.5, w - rad - 1.5);
    const double cy = r.Uniform(rad + 1.5, h / 2);
    const double l = r.Uniform(1.5 * rad, std::max(1.6 * rad, h - cy - half - 2));
    const bool up = r.Chance(0.7);
    const TPoint a{cx, cy + (up ? 0.5 * rad : 0.0)};
    const TPoint b{cx + (up ? 0.0 : std::min(l, w - cx - half - 2)), cy + (up ? std::min(l, h - cy - half - 2) : 0.0)};
    if (std::hypot(b.X - a.X, b.Y - a.Y) < 0.5) continue;
    // Either order: the circle first or the slot first.
    if (r.Chance(0.5)) {
      d.Outlines.push_back(Circle(cx, cy, rad, 0, "keyhole circle"));
      d.Outlines.push_back(Slot(a, b, half, 0, "keyhole slot"));
    } else {
      d.Outlines.push_back(Slot(a, b, half, 0, "keyhole slot"));
      d.Outlines.push_back(Circle(cx, cy, rad, 0, "keyhole circle"));
    }
  }
  if (r.Chance(0.5)) {
    const double half = r.Grid(1, 3, 0.25);
    const double x = r.Uniform(half + 2, w - half - 2);
    d.Outlines.push_back(Slot({x, h * 0.6}, {x, h - half - r.Pick(std::vector<double>{0.1, 1.0, 3.0})}, half, 0, "slot"));
  }
  if (r.Chance(0.4)) {  // a notch: a circle over the edge
    const double rad = r.Grid(3, 10, 0.25);
    d.Outlines.push_back(Circle(r.Uniform(rad, w - rad), r.Chance(0.5) ? 0.0 : h, rad, 0, "hole over the edge"));
  }
  KeepCutsOnThePlate(d);
}

// Perforations: grids of small holes (up to 16 x 8), the rows' centres on one line or each a few
// thousandths off it (as typed or imported coordinates lie), a row of holes on one line beside
// the grid, and slots in a row, end to end a little apart.
inline void PlatePerforated(TDesign& d, TRandom& r) {
  const double w = r.Grid(60, 260, 10), h = r.Grid(40, 140, 10);
  d.Outlines.push_back(PlateOutline(r, w, h));
  const double rad = r.Grid(0.75, 4, 0.25), pitch = 2 * rad + r.Grid(0.5, 6, 0.5);
  const double x0 = r.Chance(0.5) ? 5.0 : r.Grid(5, std::max(5.0, w / 3), 0.5);
  const int columns = std::max(1, std::min(16, static_cast<int>((w - x0 - 5) / pitch)));
  const int rows = std::max(1, std::min(8, static_cast<int>((h - 10) / pitch)));
  const int off = r.Below(3);  // 0 on the line, 1 a few thousandths off, 2 off in x and y
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const double dy = off > 0 ? 0.001 * (1 + (i * 7 + j * 3) % 4) : 0.0;
      const double dx = off > 1 ? 0.001 * ((i * 5 + j * 11) % 5) : 0.0;
      d.Outlines.push_back(Circle(x0 + rad + pitch * i + dx, 5 + rad + pitch * j + dy, rad, 0, "perforation"));
    }
  const double top = 5 + rad + pitch * (rows - 1) + rad;
  if (x0 > 20 && r.Chance(0.6)) {  // a row of holes on one line left of the grid
    const double rr = r.Grid(0.75, std::min(3.0, (x0 - 6) / 4), 0.25);
    const double y = r.Chance(0.5) ? 5 + rad + pitch * r.Below(rows) : r.Grid(5 + rr, h - 5 - rr, 0.5);
    for (double x = 3 + rr; x + rr < x0 - 2; x += 2 * rr + r.Grid(0.5, 4, 0.5))
      d.Outlines.push_back(Circle(x, y, rr, 0, "hole in a row"));
  }
  if (h - top > 8 && r.Chance(0.7)) {
    const double half = std::min(2.0, (h - top - 4) / 4);
    for (double x = 8; x + 8 < w; x += 4 * half + r.Grid(4, 12, 1))
      d.Outlines.push_back(Slot({x, top + 2 + half}, {x, h - 2 - half}, half, 0, "slot"));
  }
  KeepCutsOnThePlate(d);
}

// Cuts over the outline: rectangles and circles reaching over the edges (notches), an L outline,
// cuts that overlap each other inside.
inline void PlateCutsOverTheOutline(TDesign& d, TRandom& r) {
  const double w = r.Grid(60, 345, 5), h = r.Grid(40, 100, 5);
  if (r.Chance(0.4)) d.Outlines.push_back(LOutline(w, h, w * r.Uniform(0.2, 0.5), h * r.Uniform(0.3, 0.6), 0));
  else d.Outlines.push_back(PlateOutline(r, w, h));
  const int n = 1 + r.Below(4);
  for (int k = 0; k < n; ++k) {
    const int shape = r.Below(4);
    if (shape == 3) {  // a shoulder: a corner cut away, drawn over both edges
      const double sw = r.Grid(3, w / 4, 0.5), sh = r.Grid(3, h / 3, 0.5), over = r.Grid(0, 3, 1);
      d.Outlines.push_back(r.Chance(0.5) ? Rect(-over, -over, sw, sh, 0, "shoulder over the edge")
                                         : Rect(w - sw, -over, w + over, sh, 0, "shoulder over the edge"));
      continue;
    }
    if (shape == 0) {  // a notch drawn past the edge
      const double nw = r.Grid(4, std::min(30.0, w / 4), 0.5), depth = r.Grid(2, h / 3, 0.5);
      const double x = r.Uniform(2, w * 0.5 - nw);
      d.Outlines.push_back(r.Chance(0.5) ? Rect(x, -r.Grid(1, 5, 1), x + nw, depth, 0, "notch over the edge")
                                         : Rect(x, 0, x + nw, depth, 0, "notch to the edge"));
    } else if (shape == 1) {  // a circle over the edge
      const double rad = r.Grid(2, std::min(12.0, h / 4), 0.25);
      d.Outlines.push_back(Circle(r.Uniform(rad, w * 0.5), r.Chance(0.5) ? r.Uniform(-0.5 * rad, 0.5 * rad) : h * 0.5,
                                  rad, 0, "hole over the edge"));
      if (d.Outlines.back().Cy == h * 0.5) {  // on the left edge instead
        d.Outlines.back().Cx = r.Uniform(-0.5 * rad, 0.5 * rad);
      }
    } else {  // two cuts overlapping inside
      const double rad = r.Grid(2, std::min(10.0, h / 5), 0.25);
      const double cx = r.Uniform(rad + 3, w * 0.5 - 2 * rad), cy = r.Uniform(rad + 3, h - 2 * rad - 3);
      d.Outlines.push_back(Circle(cx, cy, rad, 0, "overlapping hole"));
      d.Outlines.push_back(Rect(cx, cy - rad * 0.5, cx + 2 * rad, cy + rad * 0.5, 0, "overlapping rectangle"));
    }
  }
  KeepCutsOnThePlate(d);
}

// Through cuts meeting closely: three round a speck of material a few hundredths across (their
// outlines crossing pairwise), cuts touching edge to edge, cuts a few hundredths apart, and slots
// end to end; on an outline of any kind, with a hole or two over its edge.
inline void PlateCutsMeetingClosely(TDesign& d, TRandom& r) {
  const double w = r.Grid(60, 240, 5), h = r.Grid(40, 120, 5);
  d.Outlines.push_back(PlateOutline(r, w, h));
  const int n = 1 + r.Below(3);
  for (int k = 0; k < n; ++k) {
    const double cx = r.Uniform(0.2 * w, 0.8 * w), cy = r.Uniform(0.3 * h, 0.7 * h);
    switch (r.Below(4)) {
      case 0: {  // three circles round a speck: their centres on a triangle, each short of the middle
        const double R = r.Grid(3, std::min(10.0, h / 6), 0.5);
        const double gap = r.Pick(std::vector<double>{0.005, 0.01, 0.02, 0.04, 0.1});
        const double turn = r.Uniform(0, 2 * kPi / 3);
        for (int c = 0; c < 3; ++c) {
          const double a = turn + 2 * kPi * c / 3;
          d.Outlines.push_back(Circle(cx + R * std::cos(a), cy + R * std::sin(a), R - gap, 0, "cut round a speck"));
        }
        break;
      }
      case 1: {  // two rectangles sharing an edge, a circle over their corner
        const double a = r.Grid(3, 12, 0.5), b = r.Grid(3, 10, 0.5);
        d.Outlines.push_back(Rect(cx - a, cy - b, cx, cy, 0, "cut touching another"));
        d.Outlines.push_back(Rect(cx, cy - b, cx + a, cy + b * 0.5, 0, "cut touching another"));
        if (r.Chance(0.5)) d.Outlines.push_back(Circle(cx, cy, r.Grid(1, b / 2, 0.25), 0, "circle over their corner"));
        break;
      }
      case 2: {  // a row of cuts a few hundredths apart
        const double rad = r.Grid(1.5, 6, 0.25), gap = r.Pick(std::vector<double>{0.02, 0.05, 0.1});
        for (int c = 0; c < 3; ++c)
          d.Outlines.push_back(Circle(cx + c * (2 * rad + gap), cy, rad, 0, "cut a few hundredths from another"));
        break;
      }
      default: {  // slots end to end, a little apart or their ends overlapping
        const double half = r.Grid(0.75, 3, 0.25), l = r.Grid(5, 20, 0.5);
        const double gap = r.Pick(std::vector<double>{-0.5 * half, 0.02, 0.3, 1.0});
        double x = cx - l;
        for (int c = 0; c < 3; ++c, x += l + 2 * half + gap)
          d.Outlines.push_back(Slot({x, cy}, {x + l, cy}, half, 0, "slot end to end"));
        break;
      }
    }
  }
  if (r.Chance(0.5)) {
    const double rad = r.Grid(2, std::min(8.0, h / 5), 0.25);
    d.Outlines.push_back(Circle(r.Uniform(rad, w - rad), r.Chance(0.5) ? r.Uniform(-0.5 * rad, 0.5 * rad) : h, rad, 0,
                                "hole over the edge"));
  }
  KeepCutsOnThePlate(d);
}

// A chamfered or notched plate with a grid of holes a few thousandths off their rows beside holes
// and a rectangle of other sizes (the bracket whose solid came out 3 % heavy), by kind.
inline void PlateGridBesideHoles(TDesign& d, TRandom& r) {
  const double w = r.Grid(50, 200, 5), h = r.Grid(50, 200, 5);
  d.Outlines.push_back(PlateOutline(r, w, h));
  const double rad = r.Grid(2, std::min(8.0, w / 16), 0.5), pitch = 2 * rad + r.Grid(0.5, 3, 0.1);
  const int n = 2 + r.Below(4);
  const double x0 = r.Uniform(rad + 4, w / 4), y0 = r.Uniform(h / 4, h / 3);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      d.Outlines.push_back(Circle(x0 + pitch * i, y0 + pitch * j + 0.001 * (1 + (i * 7 + j * 3) % 4), rad, 0, "grid hole"));
  const int others = 2 + r.Below(4);
  for (int k = 0; k < others; ++k) {
    const double rr = r.Grid(1, std::min(8.0, h / 8), 0.25);
    d.Outlines.push_back(Circle(r.Uniform(rr + 1, w - rr - 1), r.Uniform(rr + 0.5, h - rr - 1), rr, 0, "hole"));
  }
  if (r.Chance(0.7)) {
    const double x = r.Uniform(0.6 * w, 0.8 * w), y = r.Uniform(0.1 * h, 0.3 * h);
    d.Outlines.push_back(Rect(x, y, x + r.Grid(3, w / 6, 0.25), y + r.Grid(3, h / 8, 0.25), 0, "rectangle"));
  }
  KeepCutsOnThePlate(d);
}

// ---- milled blocks (heights absolute; the block's outline at the block's height)

inline double Floor(TRandom& r, double t) { return r.Grid(std::min(1.0, t * 0.2), t - 1.0, 0.5); }

// Two grooves crossing: equal floors or different ones, the deeper one drawn first or second,
// the longer one deeper or shallower; a third sometimes.
inline void MilledCrossingPockets(TDesign& d, TRandom& r) {
  const double w = r.Grid(60, 240, 5), h = r.Grid(40, 120, 5), t = r.Grid(6, 30, 1);
  d.Thickness = t;
  d.Outlines.push_back(Rect(0, 0, w, h, t, "block"));
  const double f1 = Floor(r, t);
  const double f2 = r.Chance(0.35) ? f1 : Floor(r, t);
  const double y0 = r.Uniform(5, h / 2 - 5), gh = r.Grid(4, std::max(4.0, h / 2 - 6), 0.5);
  const double x0 = r.Uniform(5, w / 2 - 5), gw = r.Grid(4, std::max(4.0, w / 3), 0.5);
  TOutline a = Rect(r.Uniform(2, x0 - 1), y0, r.Uniform(x0 + gw + 1, w - 2), y0 + gh, f1, "long groove");
  TOutline b = Rect(x0, r.Uniform(2, y0 - 1), x0 + gw, r.Uniform(y0 + gh + 1, h - 2), f2, "cross groove");
  if (r.Chance(0.5)) std::swap(a, b);
  d.Outlines.push_back(a);
  d.Outlines.push_back(b);
  if (r.Chance(0.3)) {
    const double x1 = r.Uniform(w / 2 + 2, w - 12);
    d.Outlines.push_back(Rect(x1, r.Uniform(2, y0 - 1), x1 + r.Grid(3, 8, 0.5), r.Uniform(y0 + gh + 1, h - 2),
                              r.Chance(0.5) ? f1 : Floor(r, t), "third groove"));
  }
}

// Stepped pockets sharing an edge (side by side at different floors), sometimes a round pocket
// and a counterbore beside them.
inline void MilledSteppedPockets(TDesign& d, TRandom& r) {
  const double w = r.Grid(80, 260, 5), h = r.Grid(30, 100, 5), t = r.Grid(5, 25, 0.5);
  d.Thickness = t;
  d.Outlines.push_back(Rect(0, 0, w, h, t, "block"));
  const double y0 = r.Uniform(3, h / 3), y1 = r.Uniform(2 * h / 3, h - 3);
  double x = r.Uniform(3, w / 4);
  const int steps = 2 + r.Below(2);
  for (int k = 0; k < steps; ++k) {
    const double step = r.Grid(6, std::max(6.0, w / 5), 0.5);
    if (x + step > w - 3) break;
    d.Outlines.push_back(Rect(x, y0, x + step, y1, Floor(r, t), "stepped pocket"));
    x += step;
  }
  if (x + 25 < w) {
    const double rad = r.Grid(3, std::min(10.0, h / 4), 0.5);
    d.Outlines.push_back(Circle(r.Uniform(x + rad + 2, w - rad - 2), h / 2, rad, Floor(r, t), "round pocket"));
  }
}

// A pocket with a deeper pocket inside it and an island standing in it; a counterbore (a wide
// shallow circle round a narrower deeper or through one).
inline void MilledNestedPockets(TDesign& d, TRandom& r) {
  const double w = r.Grid(80, 200, 5), h = r.Grid(60, 120, 5), t = r.Grid(8, 30, 1);
  d.Thickness = t;
  d.Outlines.push_back(Rect(0, 0, w, h, t, "block"));
  const double f = r.Grid(t * 0.5, t - 1, 0.5);
  const double px0 = r.Uniform(4, 10), py0 = r.Uniform(4, 10), px1 = w * r.Uniform(0.5, 0.6), py1 = h - r.Uniform(4, 10);
  d.Outlines.push_back(Rect(px0, py0, px1, py1, f, "outer pocket"));
  const double ix0 = px0 + r.Uniform(3, 6), iy0 = py0 + r.Uniform(3, 6);
  const double ix1 = ix0 + (px1 - px0) * r.Uniform(0.2, 0.35), iy1 = py1 - r.Uniform(3, 6);
  const double inner = r.Grid(1, f - 0.5, 0.5);
  d.Outlines.push_back(Rect(ix0, iy0, ix1, iy1, r.Chance(0.2) ? 0.0 : inner, "inner pocket"));
  if (px1 - ix1 > 16) {
    const double rad = std::min((px1 - ix1) / 4, (py1 - py0) / 4);
    d.Outlines.push_back(Circle((ix1 + px1) / 2, (py0 + py1) / 2, rad, r.Grid(f + 0.5, t + 3, 0.5), "island"));
  }
  const double cr = r.Grid(4, std::min(10.0, (w - px1) / 3), 0.5);
  const double cx = r.Uniform(px1 + cr + 3, w - cr - 3), cy = r.Uniform(cr + 3, h - cr - 3);
  d.Outlines.push_back(Circle(cx, cy, cr, r.Grid(t * 0.5, t - 0.5, 0.5), "counterbore"));
  d.Outlines.push_back(Circle(cx, cy, cr * r.Uniform(0.4, 0.7), r.Chance(0.5) ? 0.0 : r.Grid(0.5, t * 0.4, 0.5),
                              "counterbore's hole"));
}

// A row of blind holes on one line beside a pocket, a boss, a through circle and a through
// rectangle: the cracked block, by kind.
inline void MilledRowOfHoles(TDesign& d, TRandom& r) {
  const double w = r.Grid(120, 260, 5), h = r.Grid(40, 80, 5), t = r.Grid(5, 20, 0.5);
  d.Thickness = t;
  d.Outlines.push_back(Rect(0, 0, w, h, t, "block"));
  const double px1 = w * r.Uniform(0.25, 0.4), py0 = r.Uniform(3, h / 3);
  const double pf = Floor(r, t);
  d.Outlines.push_back(Rect(r.Uniform(3, 8), py0, px1, h - r.Uniform(3, 8), pf, "pocket"));
  const double rad = r.Grid(1.5, 4, 0.25), gap = r.Pick(std::vector<double>{0.0, 0.2, 1.0, 3.0});
  const double row = r.Chance(0.5) ? py0 + rad + r.Uniform(0.5, 3) : py0;  // on the pocket's corner line or near it
  const double hf = Floor(r, t);
  const double first = px1 + gap + rad + 0.3, pitch = 2 * rad + 2;
  const int n = std::max(2, std::min(3 + r.Below(5), static_cast<int>((0.6 * w - first) / pitch)));
  for (int k = 0; k < n; ++k) d.Outlines.push_back(Circle(first + k * pitch, row, rad, hf, "blind hole in a row"));
  if (r.Chance(0.6)) {
    const double br = r.Grid(3, std::min(8.0, h / 4), 0.5);
    d.Outlines.push_back(Circle(w * 0.75, h * 0.7, br, t + r.Grid(1, 6, 0.5), "boss"));
  }
  d.Outlines.push_back(Circle(w - r.Uniform(8, 12), h * 0.2, r.Grid(2, std::min(4.0, 0.15 * h - 1), 0.5), 0, "through circle"));
  d.Outlines.push_back(Rect(w * 0.62, 3, w * 0.62 + r.Grid(3, 8, 0.5), h * 0.35, 0, "through rectangle"));
}

// An L block with a stepped pocket, a counterbore, a boss and a round pocket elsewhere (the
// issue's open solid, by kind), mixed with what the others draw.
inline void MilledMixed(TDesign& d, TRandom& r) {
  const double w = r.Grid(150, 260, 5), h = r.Grid(30, 60, 5), t = r.Grid(5, 15, 0.5);
  d.Thickness = t;
  const double cw = w * r.Uniform(0.2, 0.35), ch = h * r.Uniform(0.3, 0.5);
  d.Outlines.push_back(LOutline(w, h, cw, ch, t));
  const double x0 = w * r.Uniform(0.3, 0.4), y0 = r.Uniform(2, 9), y1 = h - ch - r.Uniform(1, 3);
  const double x1 = x0 + r.Grid(10, 25, 0.5), x2 = x1 + r.Grid(4, 10, 0.5);
  const double f1 = r.Grid(0.5 * t, t - 1, 0.5), f2 = r.Chance(0.3) ? f1 : r.Grid(0.3 * t, t - 1, 0.5);
  d.Outlines.push_back(Rect(x0, y0, x1, y1 > y0 + 4 ? y1 : y0 + 4, f1, "stepped pocket"));
  d.Outlines.push_back(Rect(x1, y0, x2, y1 > y0 + 4 ? y1 : y0 + 4, f2, "stepped pocket"));
  const double cr = r.Grid(3, std::min(8.0, h / 5), 0.5), cx = r.Uniform(cr + 4, x0 - cr - 4);
  d.Outlines.push_back(Circle(cx, h / 2, cr, r.Grid(0.5 * t, t - 0.5, 0.5), "counterbore"));
  d.Outlines.push_back(Circle(cx, h / 2, cr * 0.5, 0, "counterbore's hole"));
  const double bx = x2 + r.Uniform(8, 15);
  if (bx + 10 < w - cw) d.Outlines.push_back(Circle(bx, (h - ch) / 2, r.Grid(2, 5, 0.5), t + r.Grid(1, 5, 0.5), "boss"));
  d.Outlines.push_back(Circle(w - r.Uniform(8, 12), (h - ch) / 2, r.Grid(2, 5, 0.5), Floor(r, t), "round pocket"));
  if (r.Chance(0.5)) {  // crossing pockets too
    const double gx = r.Uniform(cx + cr + 4, x0 - 8);
    if (gx + 4 < x0 - 2) {
      d.Outlines.push_back(Rect(gx, 2, gx + 4, h - 2, Floor(r, t), "cross groove"));
      d.Outlines.push_back(Rect(gx - 3, h / 2 - 2, std::min(x0 - 1, gx + 9), h / 2 + 2, Floor(r, t), "cross groove"));
    }
  }
}

// A block W x H with its corners (W, 0) and (0, H) chamfered by the given sizes (0: square).
inline TOutline ChamferedBlock(double w, double h, double c1, double c2, double t) {
  std::vector<TPoint> p{{0, 0}};
  if (c1 > 0) p.insert(p.end(), {{w - c1, 0}, {w, c1}});
  else p.push_back({w, 0});
  p.push_back({w, h});
  if (c2 > 0) p.insert(p.end(), {{c2, h}, {0, h - c2}});
  else p.push_back({0, h});
  return Polygon(std::move(p), t, "block");
}

// A row of n circles of radius rad along y = y from x = x0, pitch apart, their centres a few
// thousandths off the line (as typed or imported coordinates are) when offLine.
inline void RowOfHoles(TDesign& d, TRandom& r, double x0, double y, int n, double rad, double pitch, double height,
                       bool offLine, bool fromBelow, const char* role) {
  for (int k = 0; k < n; ++k) {
    const double dy = offLine ? 0.001 * (1 + (k * 7 + static_cast<int>(r.Below(3))) % 4) : 0.0;
    TOutline hole = Circle(x0 + k * pitch, y + dy, rad, height, role);
    if (fromBelow) hole.FromBelow = true;
    d.Outlines.push_back(hole);
  }
}

// A chamfered block (sometimes notched through to the edge) with a stepped pocket of two
// rectangles sharing an edge, the second reaching near the chamfer or over the edge, a round
// pocket, a through hole and bosses standing above the block.
inline void MilledChamferedSteps(TDesign& d, TRandom& r) {
  const double w = r.Grid(80, 260, 5), h = r.Grid(40, 110, 5), t = r.Grid(5, 20, 0.5);
  d.Thickness = t;
  const double c1 = r.Grid(3, std::min(w, h) / 6, 0.5), c2 = r.Chance(0.7) ? r.Grid(3, std::min(w, h) / 6, 0.5) : 0.0;
  d.Outlines.push_back(ChamferedBlock(w, h, c1, c2, t));
  const double y0 = r.Grid(std::max(3.0, c1 * 0.3), h * 0.3, 0.5), y1 = std::min(h - 3, y0 + r.Grid(8, h * 0.5, 0.5));
  // The second rectangle reaches to within a millimetre or two of the chamfer at its near edge,
  // or over the block's edge and the chamfer (a shoulder).
  const bool over = r.Chance(0.35);
  const double x2 = over ? w + r.Grid(1, 8, 0.5) : std::min(w, w - c1 + y0) - r.Pick(std::vector<double>{1.0, 1.5, 3.0, 6.0});
  const double split = std::min(x2, w - c1) - r.Grid(6, std::max(6.0, w * 0.15), 0.5);
  const double x0 = split - r.Grid(4, std::max(4.0, w * 0.12), 0.5);
  const double f1 = Floor(r, t), f2 = r.Chance(0.25) ? f1 : Floor(r, t);
  d.Outlines.push_back(Rect(x0, y0, split, y1, f1, "stepped pocket"));
  d.Outlines.push_back(Rect(split, y0, x2, y1, f2, over ? "stepped shoulder over the edge" : "stepped pocket beside the chamfer"));
  const double band = x0 - 4;  // what lies left of the pockets
  if (band > 40) {
    const double rp = r.Grid(2, 5, 0.5);
    d.Outlines.push_back(Circle(band * 0.25, rp + r.Uniform(3, 8), rp, Floor(r, t), "round pocket"));
    const double rh = r.Grid(3, std::min(10.0, h / 5), 0.5);
    d.Outlines.push_back(Circle(band * 0.25, h * 0.5, rh, 0, "through hole"));
    const double b1 = r.Grid(3, std::min(7.0, band / 8), 0.25), b2 = r.Grid(2, std::min(5.0, band / 10), 0.25);
    d.Outlines.push_back(Circle(band * 0.6, h * 0.45, b1, t + r.Grid(2, 13, 0.5), "boss"));
    d.Outlines.push_back(Circle(band * 0.6, h * 0.8, b2, t + r.Grid(2, 8, 0.5), "boss"));
  }
  if (r.Chance(0.4) && band > 30) {
    const double nx = r.Uniform(band * 0.35, band * 0.5);
    d.Outlines.push_back(Rect(nx, 0, nx + r.Grid(4, 10, 0.5), r.Grid(3, 8, 0.5), 0, "notch to the edge"));
  }
}

// Two (sometimes three) pockets of one depth crossing, beside through cuts (a circle, a slot at an
// angle, a rectangle), a boss standing above the block and a blind hole from below.
inline void MilledEqualCrossings(TDesign& d, TRandom& r) {
  const double w = r.Grid(40, 120, 2.5), h = r.Grid(40, 100, 2.5), t = r.Grid(8, 20, 1);
  d.Thickness = t;
  const double c = r.Grid(2.5, std::min(w, h) / 5, 0.5);
  d.Outlines.push_back(ChamferedBlock(w, h, c, r.Chance(0.6) ? c : 0.0, t));
  const double f = Floor(r, t);
  // The pockets in the right part, the through cuts in the left fifth.
  const double px = w * 0.35, pw = w * 0.6 - c * 0.5;
  const double ax0 = px + r.Uniform(0, pw * 0.15), ax1 = px + pw * r.Uniform(0.8, 1.0);
  const double ay0 = h * r.Uniform(0.25, 0.35), ay1 = ay0 + h * r.Uniform(0.15, 0.3);
  const double bx0 = px + pw * r.Uniform(0.35, 0.5), bx1 = bx0 + pw * r.Uniform(0.2, 0.35);
  const double by0 = std::max(c * 0.8 + 2, h * r.Uniform(0.1, 0.2)), by1 = h * r.Uniform(0.55, 0.7);
  d.Outlines.push_back(Rect(ax0, ay0, ax1, ay1, f, "crossing pocket"));
  d.Outlines.push_back(Rect(bx0, by0, bx1, by1, f, "crossing pocket"));
  if (r.Chance(0.3))
    d.Outlines.push_back(Rect((ax0 + bx0) / 2, ay0 + 1, (ax0 + bx0) / 2 + r.Grid(3, 6, 0.5), by1 - 1, f, "third crossing pocket"));
  const double lx = w * 0.15;
  const double rc = r.Grid(1.5, std::min(4.0, lx * 0.4), 0.25);
  d.Outlines.push_back(Circle(lx, h * 0.25, rc, 0, "through circle"));
  const double half = r.Grid(1, 2, 0.25), a = r.Uniform(0.3, 1.2), l = r.Uniform(3, 7);
  d.Outlines.push_back(Slot({lx - 0.5 * l * std::cos(a), h * 0.65 - 0.5 * l * std::sin(a)},
                            {lx + 0.5 * l * std::cos(a), h * 0.65 + 0.5 * l * std::sin(a)}, half, 0, "through slot"));
  d.Outlines.push_back(Rect(lx - r.Grid(1.5, 3, 0.25), h * 0.42, lx + r.Grid(1.5, 3, 0.25), h * 0.5, 0, "through rectangle"));
  const double bx = px + pw * 0.1, by = h * r.Uniform(0.78, 0.85);
  d.Outlines.push_back(Rect(bx, by, bx + r.Grid(3, 6, 0.5), by + r.Grid(2.5, 4, 0.5), t + r.Grid(2, 8, 0.5), "boss"));
  const double hr = r.Grid(1.5, 3, 0.25);
  d.Outlines.push_back(FromTheBottom(Circle(px + pw * 0.75, h * 0.85, hr, 0, "blind hole from below"), t,
                                     r.Grid(t * 0.3, t * 0.7, 0.5)));
}

// A shoulder drawn over the outline's edge, a counterbore, bosses of two heights and a blind hole
// from below; half of them with grooves of different depth crossing beside the counterbores.
inline void MilledShoulders(TDesign& d, TRandom& r) {
  const double w = r.Grid(50, 150, 5), h = r.Grid(40, 100, 5), t = r.Grid(8, 20, 0.5);
  d.Thickness = t;
  const double c1 = r.Grid(3, std::min(w, h) / 4, 0.5), c2 = r.Chance(0.6) ? r.Grid(3, std::min(w, h) / 4, 0.5) : 0.0;
  d.Outlines.push_back(ChamferedBlock(w, h, c1, c2, t));
  // The shoulder over the bottom edge (or the top one), down to a floor, in the second quarter.
  const double sx0 = w * r.Uniform(0.22, 0.3), sx1 = sx0 + w * r.Uniform(0.12, 0.2);
  const double over = r.Grid(1, 5, 1), reach = r.Grid(4, h * 0.2, 0.5);
  const bool bottom = r.Chance(0.6);
  d.Outlines.push_back(bottom ? Rect(sx0, -over, sx1, reach, Floor(r, t), "shoulder over the edge")
                              : Rect(sx0, h - reach, sx1, h + over, Floor(r, t), "shoulder over the edge"));
  const double cr = r.Grid(3, std::min(7.0, h / 8), 0.5);
  const double cx = w * r.Uniform(0.55, 0.65), cy = bottom ? h - c2 * 0.5 - cr - r.Uniform(4, 8) : cr + r.Uniform(4, 8);
  d.Outlines.push_back(Circle(cx, cy, cr, t - r.Grid(1, std::max(1.0, t * 0.4), 0.5), "counterbore"));
  d.Outlines.push_back(Circle(cx, cy, cr * r.Uniform(0.5, 0.7), 0, "counterbore's hole"));
  const double b1 = r.Grid(3, std::min(7.0, h / 7), 0.5), b2 = r.Grid(2, 4, 0.5);
  d.Outlines.push_back(Circle(w * 0.66, h * 0.45, b1, t + r.Grid(2, 8, 0.5), "boss"));
  d.Outlines.push_back(Circle(w * 0.72 + b1, bottom ? h * 0.2 : h * 0.7, b2, t + r.Grid(4, 14, 0.5), "taller boss"));
  d.Outlines.push_back(FromTheBottom(Circle(w * 0.1, bottom ? h * 0.15 : h * 0.75, r.Grid(2, std::min(5.0, w * 0.05), 0.5), 0,
                                            "blind hole from below"),
                                     t, r.Grid(t * 0.3, t * 0.85, 0.5)));
  if (r.Chance(0.5)) {  // grooves of different depth crossing beside the counterbore
    const double gx0 = w * 0.04 + 4, gx1 = sx0 - 3, gy = h * r.Uniform(0.4, 0.55);
    if (gx1 - gx0 > 10) {
      d.Outlines.push_back(Rect(gx0, gy, gx1, gy + r.Grid(4, 8, 0.5), Floor(r, t), "groove"));
      const double ux = r.Uniform(gx0 + 2, gx1 - 6);
      d.Outlines.push_back(Rect(ux, h * 0.3, ux + r.Grid(3, 5, 0.5), h * 0.8, Floor(r, t), "crossing groove"));
    }
  }
}

// Rows of holes whose centres lie a few thousandths off one line: blind or through from the top,
// blind from below; beside a notch to the edge, a stepped pocket and a boss.
inline void MilledRowsOffLine(TDesign& d, TRandom& r) {
  const double w = r.Grid(100, 260, 5), h = r.Grid(40, 90, 5), t = r.Grid(5, 20, 0.5);
  d.Thickness = t;
  d.Outlines.push_back(ChamferedBlock(w, h, r.Chance(0.5) ? r.Grid(3, 10, 0.5) : 0.0, 0.0, t));
  const double rad = r.Grid(1, 3.5, 0.25), pitch = 2 * rad + r.Grid(0.5, 4, 0.5);
  const int n = 4 + r.Below(7);
  const double x0 = w * 0.05 + rad + 2;
  const bool through = r.Chance(0.4);
  RowOfHoles(d, r, x0, h * r.Uniform(0.2, 0.3), n, rad, pitch, through ? 0.0 : Floor(r, t), r.Chance(0.7), false,
             through ? "through hole in a row" : "blind hole in a row");
  if (r.Chance(0.6))
    RowOfHoles(d, r, x0 + r.Uniform(0, pitch), h * r.Uniform(0.55, 0.7), n, rad, pitch, t - r.Grid(t * 0.3, t * 0.6, 0.5),
               r.Chance(0.7), true, "blind hole from below in a row");
  const double x = x0 + n * pitch + 6;
  if (x + 45 < w) {
    d.Outlines.push_back(Rect(x, 0, x + r.Grid(5, 12, 0.5), r.Grid(3, h * 0.2, 0.5), 0, "notch to the edge"));
    const double s0 = x + r.Uniform(2, 6), split = s0 + r.Grid(6, 15, 0.5), s1 = split + r.Grid(6, 15, 0.5);
    const double y0 = h * 0.35, y1 = h * 0.8;
    d.Outlines.push_back(Rect(s0, y0, split, y1, Floor(r, t), "stepped pocket"));
    d.Outlines.push_back(Rect(split, y0, s1, y1, Floor(r, t), "stepped pocket"));
    if (s1 + 15 < w) d.Outlines.push_back(Circle(s1 + 9, h * 0.5, r.Grid(2, 5, 0.5), t + r.Grid(1, 8, 0.5), "boss"));
  }
}

// ---- bent sheets: bend lines straight across the plate, parallel, one to three; holes near them

inline void BentSheet(TDesign& d, TRandom& r) {
  const double t = r.Pick(std::vector<double>{0.8, 1.0, 1.5, 2.0, 3.0});
  d.Thickness = t;
  const int bends = 1 + r.Below(3);
  const double pitch = r.Grid(15, 60, 5);
  const double along = bends * pitch + pitch;  // the plate's length across the bends
  const double across = r.Grid(30, 120, 5);
  const bool vertical = r.Chance(0.5);  // bend lines parallel to y (else to x)
  const double w = vertical ? along : across, h = vertical ? across : along;
  d.Outlines.push_back(Rect(0, 0, w, h, 0, "sheet"));
  const std::vector<double> angles{90, -90, 45, 120, -60, 90};
  for (int k = 1; k <= bends; ++k) {
    const double c = pitch * k;
    TBendLine b;
    b.Degrees = r.Pick(angles);
    b.A = vertical ? TPoint{c, 0} : TPoint{0, c};
    b.B = vertical ? TPoint{c, h} : TPoint{w, c};
    d.Bends.push_back(b);
    // Holes near the bend: their edge a little off the line, on either side.
    if (r.Chance(0.7)) {
      const double rad = r.Grid(1, std::min(5.0, pitch / 4), 0.25);
      const double side = r.Chance(0.5) ? 1.0 : -1.0;
      const double off = side * (rad + r.Pick(std::vector<double>{0.5, 1.0, 2.0, 3 * t}));
      const double at = r.Uniform(rad + 3, across - rad - 3);
      d.Outlines.push_back(vertical ? Circle(c + off, at, rad, 0, "hole near a bend") : Circle(at, c + off, rad, 0, "hole near a bend"));
    }
  }
  if (r.Chance(0.5)) {  // a slot in the first flat
    const double half = r.Grid(1, std::min(3.0, pitch / 6), 0.25);
    const double m = pitch / 2;
    d.Outlines.push_back(vertical ? Slot({m, across * 0.3}, {m, across * 0.7}, half, 0, "slot")
                                  : Slot({across * 0.3, m}, {across * 0.7, m}, half, 0, "slot"));
  }
}

// The design of the seed. The kind goes round plates, milled blocks and bent sheets; the family
// within a kind is drawn from the seed.
inline TDesign Generate(std::uint64_t seed) {
  TDesign d;
  d.Seed = seed;
  TRandom r(seed);
  switch (seed % 3) {
    case 0: {
      d.Kind = TKind::Plate;
      d.Thickness = r.Pick(std::vector<double>{1.0, 1.5, 2.0, 3.0, 5.0, 10.0, 20.0});
      switch (r.Below(6)) {
        case 0: d.Family = "plate: holes near and over the edge"; PlateHolesAtTheEdge(d, r); break;
        case 1: d.Family = "plate: keyholes and slots"; PlateKeyholes(d, r); break;
        case 2: d.Family = "plate: perforations"; PlatePerforated(d, r); break;
        case 3: d.Family = "plate: cuts meeting closely"; PlateCutsMeetingClosely(d, r); break;
        case 4: d.Family = "plate: a grid beside holes"; PlateGridBesideHoles(d, r); break;
        default: d.Family = "plate: cuts over the outline"; PlateCutsOverTheOutline(d, r); break;
      }
      break;
    }
    case 1: {
      d.Kind = TKind::Milled;
      switch (r.Below(9)) {
        case 0: d.Family = "milled: crossing pockets"; MilledCrossingPockets(d, r); break;
        case 1: d.Family = "milled: stepped pockets"; MilledSteppedPockets(d, r); break;
        case 2: d.Family = "milled: nested pockets and counterbores"; MilledNestedPockets(d, r); break;
        case 3: d.Family = "milled: a row of holes beside a pocket"; MilledRowOfHoles(d, r); break;
        case 4: d.Family = "milled: L block, mixed"; MilledMixed(d, r); break;
        case 5: d.Family = "milled: chamfered block, stepped pocket, bosses"; MilledChamferedSteps(d, r); break;
        case 6: d.Family = "milled: crossing pockets of one depth beside through cuts"; MilledEqualCrossings(d, r); break;
        case 7: d.Family = "milled: shoulder over the edge, counterbore, bosses, hole from below"; MilledShoulders(d, r); break;
        default: d.Family = "milled: rows of holes off a line"; MilledRowsOffLine(d, r); break;
      }
      break;
    }
    default:
      d.Kind = TKind::Bent;
      d.Family = "bent: one to three bends";
      BentSheet(d, r);
      break;
  }
  return d;
}

// ------------------------------------------------------------------------------ out

// With a decimal point whatever the program's locale (the checkers read C numbers).
inline std::string Number(double v, int digits = 10) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
  return std::string(text, end.ptr);
}

// The design in a few lines: what to draw to see it again.
inline std::string Describe(const TDesign& d) {
  std::string s = "seed " + std::to_string(d.Seed) + " (" + d.Family + "), " +
                  (d.Kind == TKind::Milled ? "block height " : "sheet ") + Number(d.Thickness) + "\n";
  for (const TOutline& o : d.Outlines) {
    s += "  " + o.Role + ": ";
    if (o.IsCircle) {
      s += "circle (" + Number(o.Cx) + ", " + Number(o.Cy) + ") r " + Number(o.R);
    } else if (o.IsSlot) {
      s += "slot (" + Number(o.SlotA.X) + ", " + Number(o.SlotA.Y) + ")-(" + Number(o.SlotB.X) + ", " +
           Number(o.SlotB.Y) + ") half-width " + Number(o.SlotHalf) + " (ends of 8 straights)";
    } else if (o.Points.size() == 4 && o.Points[0].Y == o.Points[1].Y && o.Points[1].X == o.Points[2].X &&
               o.Points[2].Y == o.Points[3].Y && o.Points[3].X == o.Points[0].X) {
      s += "rectangle (" + Number(o.Points[0].X) + ", " + Number(o.Points[0].Y) + ")-(" + Number(o.Points[2].X) + ", " +
           Number(o.Points[2].Y) + ")";
    } else {
      s += "polygon";
      for (const TPoint& p : o.Points) s += " (" + Number(p.X) + ", " + Number(p.Y) + ")";
    }
    if (d.Kind == TKind::Milled) s += " at height " + Number(o.Height);
    if (o.FromBelow) s += " in the Bottom view";
    s += "\n";
  }
  for (const TBendLine& b : d.Bends)
    s += "  bend (" + Number(b.A.X) + ", " + Number(b.A.Y) + ")-(" + Number(b.B.X) + ", " + Number(b.B.Y) + ") " +
         Number(b.Degrees) + " degrees\n";
  return s;
}

// One JSON object on one line. Each circle carries the numbers of straights the builders turn it
// into at the given steps (an exact circle where the figure is to be exact: 0).
// The figures' copies were scaled by the scales (the preview's to about 300 wide).
inline std::string DesignJson(const TDesign& d, const std::vector<std::vector<int>>& circleSides,
                              const std::vector<std::string>& figures, const std::vector<double>& scales) {
  std::string s = "{\"seed\": " + std::to_string(d.Seed) + ", \"kind\": \"" + KindName(d.Kind) +
                  "\", \"thickness\": " + Number(d.Thickness) + ", \"figures\": [";
  for (std::size_t i = 0; i < figures.size(); ++i) s += (i ? ", \"" : "\"") + figures[i] + "\"";
  s += "], \"scales\": [";
  for (std::size_t i = 0; i < scales.size(); ++i) s += (i ? ", " : "") + Number(scales[i], 17);
  s += "], \"outlines\": [";
  std::size_t circle = 0;
  for (std::size_t i = 0; i < d.Outlines.size(); ++i) {
    const TOutline& o = d.Outlines[i];
    s += i ? ", {" : "{";
    s += "\"height\": " + Number(o.Height);
    if (o.FromBelow) s += ", \"below\": true";
    if (o.IsCircle) {
      s += ", \"circle\": [" + Number(o.Cx) + ", " + Number(o.Cy) + ", " + Number(o.R) + "], \"sides\": [";
      for (std::size_t f = 0; f < figures.size(); ++f)
        s += (f ? ", " : "") + std::to_string(circle < circleSides.size() && f < circleSides[circle].size()
                                                  ? circleSides[circle][f]
                                                  : 0);
      s += "]";
      ++circle;
    } else {
      s += ", \"points\": [";
      for (std::size_t k = 0; k < o.Points.size(); ++k)
        s += (k ? ", [" : "[") + Number(o.Points[k].X) + ", " + Number(o.Points[k].Y) + "]";
      s += "]";
    }
    s += "}";
  }
  s += "], \"bends\": [";
  for (std::size_t i = 0; i < d.Bends.size(); ++i) {
    const TBendLine& b = d.Bends[i];
    s += (i ? ", [" : "[") + Number(b.A.X) + ", " + Number(b.A.Y) + ", " + Number(b.B.X) + ", " + Number(b.B.Y) + ", " +
         Number(b.Degrees) + "]";
  }
  return s + "]}";
}

// ------------------------------------------------------------------------------ drawing

// Draws the design into the Top view as a customer would: the laser's closed outlines (plates and
// bent sheets) or the mill's (milled blocks, each at its absolute height; those from below in the
// Bottom view), and the bender's lines with their angles. Returns the bend lines.
inline std::vector<CStraight*> DrawDesign(const TDesign& d, CMachineDrawingContainer& topView,
                                          CMachineDrawingContainer* bottomView = nullptr) {
  const std::uint8_t code = d.Kind == TKind::Milled ? mtMill : mtLaserCutter;
  for (const TOutline& o : d.Outlines) {
    CMachineDrawingContainer& top = o.FromBelow && bottomView != nullptr ? *bottomView : topView;
    if (o.IsCircle) {
      CCircle* c = top.AddCircleForMachine(code, true, o.Cx, o.Cy, o.R);
      c->SetLineMachineTool(code);
      if (d.Kind == TKind::Milled) c->SetHeight(1, o.Height);
      continue;
    }
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < o.Points.size(); ++i) {
      const TPoint& a = o.Points[i];
      const TPoint& b = o.Points[(i + 1) % o.Points.size()];
      lines.push_back(top.AddStraightForMachine(code, true, a.X, a.Y, b.X, b.Y));
    }
    CGroup* g = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(code);
    if (d.Kind == TKind::Milled)
      for (int i = 0; i < g->GetItemsCount(); ++i) g->GetItem(i)->SetHeight(1, o.Height);
  }
  std::vector<CStraight*> bends;
  for (const TBendLine& b : d.Bends) {
    CStraight* line = topView.AddStraightForMachine(mtBending, true, b.A.X, b.A.Y, b.B.X, b.B.Y);
    if (CBenderParams* params = BenderParamsOf(line)) params->BendAngle = b.Degrees * kPi / 180.0;
    bends.push_back(line);
  }
  return bends;
}

}  // namespace customer_designs
