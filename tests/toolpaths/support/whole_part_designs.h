// Seeded random whole milled parts of the kinds shops send, drawn in the Top view as the stock
// check draws its designs (support/design_draw.h): a block 30 to 150 mm wide and long and
// 8 to 40 mm high, at times with its outline lowered round a raised, rounded plateau; in it
// rectangular, rounded, L-shaped, triangular and other polygonal, and round pockets at several
// depths, pockets inside pockets, islands and bosses (round, square, rounded, triangular) near the
// walls and near each other, up to the top or lower, a boss at a round pocket's centre; drilled
// (drill-shaped), flat-bottomed and through holes of drill sizes and between them (those an end
// mill finishes), on the top and in pocket floors; through round pockets, often with a groove
// (the core their wall's pass frees); grooves on round pocket walls and on round bosses. The
// corners of a pocket have radii of their own, an L's inner corner too, its arms at times just
// wider than a tool; and now and then two corner arcs are joined by a straight of 0.01 to
// 0.2 mm, as imported drawings have them (an arm's end a half circle split by it, a pocket's
// corner next to the material's rounded corner). Sizes, gaps and depths are drawn up to their
// limits (gaps narrower than the smallest end mill now and then, a groove below its wall's foot
// now and then), so that the planner meets what it must refuse too.
//
// Heights are absolute, as the mill's region preparation leaves them: a hole's bottom stays
// drill-shaped only for a blind hole with nothing inside it. Every feature drawn is written as a
// line of the part's description, so that a part found faulty can be told in a few lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "toolpaths/support/design_draw.h"

namespace whole_part {

using stock_check_test::kPi;
using stock_check_test::TDraw;

// Where features may go: a box (its corners rounded by Corner), a disc, or an L of two boxes.
struct TArea {
  enum TKind { kBox, kDisc, kL } Kind = kBox;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, Corner = 0;  // the box; the L's first box
  double CX = 0, CY = 0, R = 0;                       // the disc
  double BX0 = 0, BY0 = 0, BX1 = 0, BY1 = 0;          // the L's second box
  double Top = 0;                                     // the height of the area's surface

  static bool InBox(double x0, double y0, double x1, double y1, double corner, double x, double y, double rho) {
    if (x - rho < x0 || x + rho > x1 || y - rho < y0 || y + rho > y1) return false;
    if (corner <= 0) return true;
    const double cx = std::clamp(x, x0 + corner, x1 - corner), cy = std::clamp(y, y0 + corner, y1 - corner);
    return cx == x || cy == y || std::hypot(x - cx, y - cy) + rho <= corner;
  }
  // Whether a disc of radius rho at (x, y) lies inside, gap from the walls.
  bool Fits(double x, double y, double rho, double gap) const {
    switch (Kind) {
      case kDisc:
        return std::hypot(x - CX, y - CY) + rho + gap <= R;
      case kL:
        return InBox(X0, Y0, X1, Y1, 0, x, y, rho + gap) || InBox(BX0, BY0, BX1, BY1, 0, x, y, rho + gap);
      case kBox:
        return InBox(X0, Y0, X1, Y1, Corner, x, y, rho + gap);
    }
    return false;
  }
  void Bounds(double& x0, double& y0, double& x1, double& y1) const {
    if (Kind == kDisc) {
      x0 = CX - R, y0 = CY - R, x1 = CX + R, y1 = CY + R;
    } else {
      x0 = X0, y0 = Y0, x1 = X1, y1 = Y1;
      if (Kind == kL) x0 = std::min(x0, BX0), y0 = std::min(y0, BY0), x1 = std::max(x1, BX1), y1 = std::max(y1, BY1);
    }
  }
  // The radius of the largest disc inside (a lower bound for an L).
  double Inner() const {
    if (Kind == kDisc) return R;
    const double a = std::min(X1 - X0, Y1 - Y0) / 2;
    return Kind == kL ? std::max(a, std::min(BX1 - BX0, BY1 - BY0) / 2) : a;
  }
};

struct TPlaced {
  double X, Y, Rho;
};

class CWholePartGenerator {
 public:
  CWholePartGenerator(TDraw& draw, std::uint32_t seed) : D(draw), Random(seed * 2654435761u + 170u) {}

  // Draws the part; the lines of its description.
  std::vector<std::string> Draw() {
    const double w = Uniform(30, 150), l = Uniform(30, 150);
    Height = Chance(0.6) ? Uniform(8, 30) : Uniform(8, 40);
    Width = w, Length = l;
    const double outlineCorner = Chance(0.3) ? Uniform(2, std::min(10.0, std::min(w, l) / 4)) : 0.0;
    TArea top;
    top.Kind = TArea::kBox;
    top.X0 = 0, top.Y0 = 0, top.X1 = w, top.Y1 = l, top.Corner = outlineCorner;
    top.Top = Height;
    if (Chance(0.3) && std::min(w, l) > 50) {
      // The outline lowered round a raised plateau.
      const double step = Uniform(1, std::min(8.0, Height * 0.45));
      Outline(w, l, outlineCorner, Height - step);
      // The step round the plateau either as narrow as the plateau's wall pass reaches across or
      // wide enough for the roughing mill and the allowances: a step between the two keeps a fin
      // along the outline that neither cuts (as an L arm between them keeps a strip).
      const auto inset = [&] { return Chance(0.3) ? Uniform(2, 3) : Uniform(14, 16); };
      const double in[4] = {inset(), inset(), inset(), inset()};
      TArea plateau;
      plateau.X0 = in[0], plateau.Y0 = in[1], plateau.X1 = w - in[2], plateau.Y1 = l - in[3];
      plateau.Corner = Uniform(2, std::min(12.0, std::min(plateau.X1 - plateau.X0, plateau.Y1 - plateau.Y0) / 3));
      plateau.Top = Height;
      D.Polygon(
          {{plateau.X0, plateau.Y0}, {plateau.X1, plateau.Y0}, {plateau.X1, plateau.Y1}, {plateau.X0, plateau.Y1}},
          plateau.Corner, Height);
      Note("plateau %.2f,%.2f-%.2f,%.2f corners R%.2f at %.2f (outline step %.2f)", plateau.X0, plateau.Y0, plateau.X1,
           plateau.Y1, plateau.Corner, Height, step);
      top = plateau;
    } else {
      Outline(w, l, outlineCorner, Height);
    }
    std::vector<TPlaced> placed;
    Fill(top, 1 + Pick(4), 0, placed);
    return Lines;
  }

  double Width = 0, Length = 0, Height = 0;

 private:
  void Outline(double w, double l, double corner, double height) {
    if (corner > 0)
      D.Polygon({{0, 0}, {w, 0}, {w, l}, {0, l}}, corner, height);
    else
      D.Rect(0, 0, w, l, height);
    Note("block %.2f x %.2f x %.2f%s, outline at %.2f", w, l, Height,
         corner > 0 ? (" corners R" + Number(corner)).c_str() : "", height);
  }

  // A place in the area for a disc of radius rho, gap from its walls and from what is there.
  bool Place(const TArea& area, std::vector<TPlaced>& placed, double rho, double gap, double& x, double& y) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    area.Bounds(x0, y0, x1, y1);
    for (int tries = 0; tries < 40; ++tries) {
      x = Uniform(x0 + rho + gap, std::max(x0 + rho + gap, x1 - rho - gap));
      y = Uniform(y0 + rho + gap, std::max(y0 + rho + gap, y1 - rho - gap));
      if (!area.Fits(x, y, rho, gap)) continue;
      if (std::any_of(placed.begin(), placed.end(),
                      [&](const TPlaced& p) { return std::hypot(p.X - x, p.Y - y) < p.Rho + rho + gap; }))
        continue;
      placed.push_back({x, y, rho});
      return true;
    }
    return false;
  }

  // The gap a feature keeps from a wall or a neighbour: mostly room for the roughing mill and
  // the walls' allowances, at times only for the smallest end mill, now and then below it.
  double Gap() {
    const double u = Uniform(0, 1);
    if (u < 0.03) return Uniform(1.5, 3.3);
    if (u < 0.2) return Uniform(3.3, kRoughingRoom);
    return Uniform(kRoughingRoom, 16);
  }

  // Features into the area (whose surface is at its Top), depth levels deep, away from what is
  // placed there already.
  void Fill(const TArea& area, int wanted, int depth, std::vector<TPlaced>& placed) {
    const double bottom = 1.2;  // a blind floor stays this far above the part's bottom
    for (int k = 0; k < wanted; ++k) {
      const int kind = Pick(depth == 0 ? 6 : 4);
      const double gap = Gap();
      const double room = area.Inner() - gap;
      if (room < 2.5) return;
      double x = 0, y = 0;
      switch (kind) {
        case 0:
        case 4: {  // a rectangular or rounded pocket, or one of three, five or six corners
          if (area.Top - bottom < 1.5) break;
          if (Chance(0.3)) {
            PolygonPocket(area, placed, gap, room, bottom, depth);
            break;
          }
          if (Chance(0.35)) {
            RoundedBox(area, placed, gap, room, bottom, depth);
            break;
          }
          // Half its sides, so that its corners' disc fits.
          const double a = Uniform(std::min(4.0, room * 0.5), std::min(room * 0.7, 45.0));
          const double b = Uniform(std::min(4.0, room * 0.5), std::min(room * 0.7, 45.0));
          const double rho = std::hypot(a, b);
          if (!Place(area, placed, rho, gap, x, y)) break;
          const double floor = Floor(area.Top, bottom, 2.5 * std::min(a, b));
          const double corner = Chance(0.1) ? 0.0 : Corner(area.Top - floor, std::min({8.0, a * 0.9, b * 0.9}));
          D.Polygon({{x - a, y - b}, {x + a, y - b}, {x + a, y + b}, {x - a, y + b}}, corner, floor);
          Note("%s pocket %.2f x %.2f corners R%.2f at (%.2f, %.2f) floor %.2f", corner > 0 ? "rounded" : "square",
               2 * a, 2 * b, corner, x, y, floor);
          TArea inner;
          inner.X0 = x - a, inner.Y0 = y - b, inner.X1 = x + a, inner.Y1 = y + b, inner.Corner = corner;
          inner.Top = floor;
          Contents(inner, area.Top, depth);
          break;
        }
        case 1:
        case 5: {  // a round pocket, through now and then
          const double r = Uniform(std::min(4.0, room * 0.8), std::min(room, 42.0));
          if (!Place(area, placed, r, gap, x, y)) break;
          const bool through = Chance(0.15);
          if (!through && area.Top - bottom < 1.5) break;
          const double floor = through ? 0.0 : Floor(area.Top, bottom, 2.5 * r);
          CDrawingPrim* line = Chance(0.3) ? static_cast<CDrawingPrim*>(D.OneArc(x, y, r, Uniform(0, 2 * kPi), floor))
                                           : static_cast<CDrawingPrim*>(D.Circle(x, y, r, floor));
          Note("round pocket R%.2f at (%.2f, %.2f) %s", r, x, y,
               through ? "through" : ("floor " + Number(floor)).c_str());
          // Mostly where the grooving disc comes down beside the wall; through, more often (the
          // core the wall's pass frees).
          if (Chance(through ? 0.6 : 0.35) && (r > kDiscRoom / 2 + 1 || Chance(0.15)))
            Groove(line, area.Top - floor, true);
          if (through) break;
          TArea inner;
          inner.Kind = TArea::kDisc;
          inner.CX = x, inner.CY = y, inner.R = r, inner.Top = floor;
          if (Chance(0.3) && r > 8) {
            // A boss at its centre, mostly with room round it for the roughing mill, at times the
            // grooving disc's.
            const bool grooved = Chance(0.3);
            const double ring = grooved && !Chance(0.15) ? kDiscRoom + 0.5
                                : Chance(0.85)          ? kRoughingRoom
                                                        : 5.0;
            const double boss = Uniform(2.5, std::max(2.5, r - ring));
            const double height = Chance(0.4) ? area.Top : Uniform(floor + 0.8, area.Top);
            CCircle* c = D.Circle(x, y, boss, height);
            Note("  boss R%.2f at its centre, up to %.2f", boss, height);
            if (grooved) Groove(c, height - floor, false, boss);
            Contents(inner, area.Top, depth, {{x, y, boss}});
          } else {
            Contents(inner, area.Top, depth);
          }
          break;
        }
        case 2: {  // an L pocket
          if (area.Top - bottom < 1.5) break;
          if (Chance(0.5)) {
            LPocket(area, placed, gap, room, bottom, depth);
            break;
          }
          const double a = Uniform(std::min(5.0, room * 0.5), std::min(room * 0.7, 40.0));
          // Arms mostly as wide as the roughing mill with the allowances, now and then narrower.
          const auto arm = [&] {
            return Chance(0.12) ? Uniform(std::min(3.0, a * 0.5), a * 0.9)
                                : Uniform(std::min(kRoughingRoom, a * 0.9), a * 0.9);
          };
          const double wa = arm(), wb = arm();
          const double rho = a * std::sqrt(2.0);
          if (!Place(area, placed, rho, gap, x, y)) break;
          const double floor = Floor(area.Top, bottom, 2.5 * std::min(wa, wb));
          const double corner = Corner(area.Top - floor, std::min({7.0, wa * 0.45, wb * 0.45}));
          const double x0 = x - a, y0 = y - a, x1 = x + a, y1 = y + a;
          // The L turned a quarter at random: its arms along two sides of the box.
          const int turn = Pick(4);
          std::vector<T2DPoint> p = {{x0, y0}, {x1, y0}, {x1, y0 + wa}, {x0 + wb, y0 + wa}, {x0 + wb, y1}, {x0, y1}};
          for (T2DPoint& q : p)
            for (int t = 0; t < turn; ++t) q = {x - (q.y - y), y + (q.x - x)};
          D.Polygon(p, corner, floor);
          Note("L pocket %.2f square, arms %.2f and %.2f wide, corners R%.2f, turned %d, at (%.2f, %.2f) floor %.2f",
               2 * a, wa, wb, corner, turn * 90, x, y, floor);
          TArea inner;
          inner.Kind = TArea::kL;
          // Its two arms' boxes, turned as the L.
          T2DPoint armA[2] = {{x0, y0}, {x1, y0 + wa}}, armB[2] = {{x0, y0}, {x0 + wb, y1}};
          for (T2DPoint* arm : {armA, armB})
            for (int e = 0; e < 2; ++e)
              for (int t = 0; t < turn; ++t) arm[e] = {x - (arm[e].y - y), y + (arm[e].x - x)};
          inner.X0 = std::min(armA[0].x, armA[1].x), inner.X1 = std::max(armA[0].x, armA[1].x);
          inner.Y0 = std::min(armA[0].y, armA[1].y), inner.Y1 = std::max(armA[0].y, armA[1].y);
          inner.BX0 = std::min(armB[0].x, armB[1].x), inner.BX1 = std::max(armB[0].x, armB[1].x);
          inner.BY0 = std::min(armB[0].y, armB[1].y), inner.BY1 = std::max(armB[0].y, armB[1].y);
          inner.Top = floor;
          Contents(inner, area.Top, depth);
          break;
        }
        default: {  // a hole
          Hole(area, placed, gap);
          break;
        }
      }
    }
  }

  // What a pocket (its floor at area.Top, its rim at rim) holds: islands, a pocket inside it,
  // holes in its floor.
  void Contents(const TArea& area, double rim, int depth, std::vector<TPlaced> placed = {}) {
    if (Chance(0.6)) {
      const int islands = 1 + Pick(3);
      for (int k = 0; k < islands; ++k) {
        // Near the walls and each other: mostly as near as a tool that reaches the floor fits,
        // at times nearer.
        const double least = RoughingRoom(rim - area.Top);
        const double gap = Chance(0.06) ? Uniform(1.5, least)
                                        : Uniform(least, std::max(least + 0.1, std::min(14.0, area.Inner() * 0.5)));
        if (area.Inner() - gap < 2.5) continue;
        const double size = Uniform(1.5, std::max(1.6, std::min(9.0, (area.Inner() - gap) * 0.6)));
        const int shape = Pick(5);
        const double rho = shape == 0 || shape == 3 ? size : size * std::sqrt(2.0);
        double x = 0, y = 0;
        if (!Place(area, placed, rho, gap, x, y)) continue;
        const double height = Chance(0.5) ? rim : Uniform(area.Top + 0.8, std::max(area.Top + 0.9, rim));
        if (shape == 0) {
          CCircle* c = D.Circle(x, y, size, height);
          Note("  island R%.2f at (%.2f, %.2f) up to %.2f, %.2f from the nearest wall or island", size, x, y, height,
               gap);
          if (Chance(0.2)) Groove(c, height - area.Top, false, size);
        } else if (shape == 1) {
          D.Rect(x - size, y - size, x + size, y + size, height);
          Note("  square island %.2f at (%.2f, %.2f) up to %.2f, %.2f from the nearest wall or island", 2 * size, x, y,
               height, gap);
        } else if (shape == 2) {
          const double corner = Uniform(0.5, size * 0.9);
          D.Polygon({{x - size, y - size}, {x + size, y - size}, {x + size, y + size}, {x - size, y + size}}, corner,
                    height);
          Note("  rounded island %.2f corners R%.2f at (%.2f, %.2f) up to %.2f, %.2f from the nearest wall or island",
               2 * size, corner, x, y, height, gap);
        } else if (shape == 3) {
          // A triangle in the circle of radius size, its corners rounded.
          const double turn = Uniform(0, 2 * kPi);
          std::vector<T2DPoint> p;
          for (int c = 0; c < 3; ++c) p.push_back({x + size * std::cos(turn + c * 2 * kPi / 3), y + size * std::sin(turn + c * 2 * kPi / 3)});
          const double corner = Uniform(0.3, size * 0.45);
          D.RoundedOutline(p, std::vector<double>(3, corner), height);
          Note("  triangular island in R%.2f corners R%.2f turned %.0f at (%.2f, %.2f) up to %.2f, %.2f from the "
               "nearest wall or island",
               size, corner, turn * 180 / kPi, x, y, height, gap);
        } else {
          // Its sides' straights no more than a hair between the corner arcs.
          const double hair = Hair();
          const double corner = size - hair / 2;
          D.RoundedOutline({{x - size, y - size}, {x + size, y - size}, {x + size, y + size}, {x - size, y + size}},
                         std::vector<double>(4, corner), height);
          Note("  rounded island %.2f corners R%.4f (sides %.3f between them) at (%.2f, %.2f) up to %.2f, %.2f from "
               "the nearest wall or island",
               2 * size, corner, hair, x, y, height, gap);
        }
      }
    }
    if (depth < 2 && Chance(0.3) && area.Top > 2.8) {
      Fill(area, 1, depth + 1, placed);
    }
    if (Chance(0.4)) {
      const int holes = 1 + Pick(2);
      for (int k = 0; k < holes; ++k) Hole(area, placed, Gap());
    }
  }

  // A straight between two corner arcs as imported drawings have them.
  double Hair() { return Chance(0.5) ? Uniform(0.01, 0.045) : Uniform(0.045, 0.2); }

  // A pocket's corner radius for its depth (Corner), no more than most; 0 when most is too small
  // for any.
  double CornerUpTo(double depth, double most) { return most < 0.3 ? 0.0 : Corner(depth, most); }

  // A rectangular pocket with a radius of its own at each corner; now and then two corners' arcs
  // take up a side but a hair.
  void RoundedBox(const TArea& area, std::vector<TPlaced>& placed, double gap, double room, double bottom, int depth) {
    const double a = Uniform(std::min(4.0, room * 0.5), std::min(room * 0.7, 40.0));
    double b = Uniform(std::min(4.0, room * 0.5), std::min(room * 0.7, 40.0));
    const double floor = Floor(area.Top, bottom, 2.5 * std::min(a, b));
    const double deep = area.Top - floor;
    double r[4];
    for (double& c : r) c = CornerUpTo(deep, std::min({8.0, a * 0.9, b * 0.9}));
    double hair = 0;
    if (Chance(0.5)) {
      // The box's right side (2b) a hair longer than its two corners' arcs.
      hair = Hair();
      r[1] = r[2] = CornerUpTo(deep, std::min(8.0, a * 0.9));
      if (r[1] <= 0) return;
      b = r[1] + hair / 2;
      r[0] = std::min(r[0], b * 0.9), r[3] = std::min(r[3], b * 0.9);
    }
    double x = 0, y = 0;
    if (!Place(area, placed, std::hypot(a, b), gap, x, y)) return;
    D.RoundedOutline({{x - a, y - b}, {x + a, y - b}, {x + a, y + b}, {x - a, y + b}}, {r[0], r[1], r[2], r[3]}, floor);
    Note("box pocket %.2f x %.4f corners R%.4f, R%.4f, R%.4f, R%.4f%s at (%.2f, %.2f) floor %.2f", 2 * a, 2 * b, r[0],
         r[1], r[2], r[3], hair > 0 ? (", right side " + Number(hair, 3) + " between its arcs").c_str() : "", x, y,
         floor);
    TArea inner;
    inner.X0 = x - a, inner.Y0 = y - b, inner.X1 = x + a, inner.Y1 = y + b;
    inner.Corner = std::max({r[0], r[1], r[2], r[3]});
    inner.Top = floor;
    Contents(inner, area.Top, depth);
  }

  // A pocket of three, five or six corners in a circle, its corners rounded; now and then its
  // sides but a hair longer than its corners' arcs.
  void PolygonPocket(const TArea& area, std::vector<TPlaced>& placed, double gap, double room, double bottom,
                     int depth) {
    static const int kCorners[] = {3, 3, 5, 6};
    const int n = kCorners[Pick(4)];
    const double rho = Uniform(std::min(5.0, room * 0.6), std::min(room * 0.9, 40.0));
    double x = 0, y = 0;
    if (!Place(area, placed, rho, gap, x, y)) return;
    // The inscribed circle's radius and the side.
    const double inner = rho * std::cos(kPi / n), side = 2 * rho * std::sin(kPi / n);
    // A corner's arc of radius c leaves its sides c / tan(half its angle) from the corner.
    const double half = kPi / 2 - kPi / n;
    const double floor = Floor(area.Top, bottom, 2.5 * inner);
    double corner = CornerUpTo(area.Top - floor, std::min(8.0, side / 2 * std::tan(half) * 0.9));
    double hair = 0;
    if (corner > 0 && Chance(0.4)) {
      hair = Hair();
      corner = (side - hair) / 2 * std::tan(half);
    }
    const double turn = Uniform(0, 2 * kPi);
    std::vector<T2DPoint> p;
    for (int k = 0; k < n; ++k) p.push_back({x + rho * std::cos(turn + k * 2 * kPi / n), y + rho * std::sin(turn + k * 2 * kPi / n)});
    D.RoundedOutline(p, std::vector<double>(static_cast<std::size_t>(n), corner), floor);
    Note("pocket of %d corners in R%.2f turned %.0f, corners R%.4f%s, at (%.2f, %.2f) floor %.2f", n, rho,
         turn * 180 / kPi, corner, hair > 0 ? (", sides " + Number(hair, 3) + " between the arcs").c_str() : "", x, y,
         floor);
    TArea disc;
    disc.Kind = TArea::kDisc;
    disc.CX = x, disc.CY = y, disc.R = inner, disc.Top = floor;
    Contents(disc, area.Top, depth);
  }

  // An L pocket with a radius of its own at each corner, its inner corner sharp or rounded, an arm
  // now and then just wider than a tool and its allowances; at times two corner arcs take up a
  // side but a hair (the arm's end a half circle split by it, a corner's arc next to the inner
  // corner's).
  void LPocket(const TArea& area, std::vector<TPlaced>& placed, double gap, double room, double bottom, int depth) {
    static const double kTools[] = {3.175, 6.35, 12.7};
    const double a = Uniform(std::min(5.0, room * 0.5), std::min(room * 0.7, 40.0));
    const auto arm = [&] {
      if (Chance(0.35)) {
        const double tool = kTools[Pick(3)];
        const double width = tool * Uniform(1.0, 1.15) + Uniform(0, 0.4);
        if (width < a * 1.6) return width;
      }
      return Chance(0.12) ? Uniform(std::min(3.0, a * 0.5), a * 0.9) : Uniform(std::min(kRoughingRoom, a * 0.9), a * 0.9);
    };
    double wa = arm(), wb = arm();
    const double floor = Floor(area.Top, bottom, 2.5 * std::min(wa, wb));
    const double deep = area.Top - floor;
    // Corners from (x0, y0) on: 1 and 2 end arm A, 4 and 5 arm B, 3 the inner one.
    double r[6];
    for (double& c : r) c = CornerUpTo(deep, std::min({7.0, wa * 0.45, wb * 0.45}));
    r[3] = Chance(0.4) ? 0.0 : Uniform(0.5, std::min(6.0, std::max(0.6, (2 * a - std::max(wa, wb)) * 0.45)));
    std::string hairAt;
    const double hair = Hair();
    switch (Chance(0.6) ? Pick(4) : 4) {
      case 0:  // arm A's end: a half circle split
        r[1] = r[2] = CornerUpTo(deep, std::min(7.0, wa * 0.49));
        if (r[1] > 0) wa = 2 * r[1] + hair, hairAt = "arm A's end";
        break;
      case 1:  // arm B's end
        r[4] = r[5] = CornerUpTo(deep, std::min(7.0, wb * 0.49));
        if (r[4] > 0) wb = 2 * r[4] + hair, hairAt = "arm B's end";
        break;
      case 2:  // arm A's inner side: its end corner's arc and the inner corner's
        if (r[2] > 0 && r[3] > 0 && 2 * a - r[2] - r[3] - hair > r[4] + r[5] + 0.5)
          wb = 2 * a - r[2] - r[3] - hair, hairAt = "arm A's inner side";
        break;
      case 3:  // arm B's inner side
        if (r[3] > 0 && r[4] > 0 && 2 * a - r[3] - r[4] - hair > r[1] + r[2] + 0.5)
          wa = 2 * a - r[3] - r[4] - hair, hairAt = "arm B's inner side";
        break;
      default: break;
    }
    // The corners' arcs fit their sides.
    r[0] = std::min(r[0], std::min(wa, wb) * 0.45);
    if (hairAt != "arm A's end") r[1] = std::min(r[1], wa * 0.45), r[2] = std::min(r[2], wa * 0.45);
    if (hairAt != "arm B's end") r[4] = std::min(r[4], wb * 0.45), r[5] = std::min(r[5], wb * 0.45);
    if (hairAt.empty()) r[3] = std::min(r[3], std::max(0.0, (2 * a - std::max(wa, wb) - std::max(r[2], r[4])) * 0.9));
    // Every side holds its two corners' arcs (each as far along it as its radius).
    const double sides[6] = {2 * a, wa, 2 * a - wb, 2 * a - wa, wb, 2 * a};
    for (int k = 0; k < 6; ++k) {
      double& from = r[k];
      double& to = r[(k + 1) % 6];
      if (from + to > sides[k]) {
        const double share = std::max(0.0, sides[k] * 0.95) / (from + to);
        from *= share, to *= share;
      }
    }
    double x = 0, y = 0;
    if (!Place(area, placed, a * std::sqrt(2.0), gap, x, y)) return;
    const double x0 = x - a, y0 = y - a, x1 = x + a, y1 = y + a;
    const int turn = Pick(4);
    std::vector<T2DPoint> p = {{x0, y0}, {x1, y0}, {x1, y0 + wa}, {x0 + wb, y0 + wa}, {x0 + wb, y1}, {x0, y1}};
    for (T2DPoint& q : p)
      for (int t = 0; t < turn; ++t) q = {x - (q.y - y), y + (q.x - x)};
    D.RoundedOutline(p, {r[0], r[1], r[2], r[3], r[4], r[5]}, floor);
    Note("L pocket %.2f square, arms %.4f and %.4f wide, corners R%.4f, R%.4f, R%.4f, inner R%.4f, R%.4f, R%.4f%s, "
         "turned %d, at (%.2f, %.2f) floor %.2f",
         2 * a, wa, wb, r[0], r[1], r[2], r[3], r[4], r[5],
         hairAt.empty() ? "" : (", " + hairAt + " " + Number(hair, 3) + " between its arcs").c_str(), turn * 90, x, y,
         floor);
    TArea inner;
    inner.Kind = TArea::kL;
    T2DPoint armA[2] = {{x0, y0}, {x1, y0 + wa}}, armB[2] = {{x0, y0}, {x0 + wb, y1}};
    for (T2DPoint* box : {armA, armB})
      for (int e = 0; e < 2; ++e)
        for (int t = 0; t < turn; ++t) box[e] = {x - (box[e].y - y), y + (box[e].x - x)};
    inner.X0 = std::min(armA[0].x, armA[1].x), inner.X1 = std::max(armA[0].x, armA[1].x);
    inner.Y0 = std::min(armA[0].y, armA[1].y), inner.Y1 = std::max(armA[0].y, armA[1].y);
    inner.BX0 = std::min(armB[0].x, armB[1].x), inner.BX1 = std::max(armB[0].x, armB[1].x);
    inner.BY0 = std::min(armB[0].y, armB[1].y), inner.BY1 = std::max(armB[0].y, armB[1].y);
    inner.Top = floor;
    Contents(inner, area.Top, depth);
  }

  // A hole in the area's surface: of a drill's size or between them, drill-shaped, flat or through.
  void Hole(const TArea& area, std::vector<TPlaced>& placed, double gap) {
    static const double kDrills[] = {5.0, 6.0, 6.8, 12.7, 5.105};
    const double diameter = Chance(0.45) ? kDrills[Pick(5)] : Uniform(3, 18);
    double x = 0, y = 0;
    if (!Place(area, placed, diameter / 2, gap, x, y)) return;
    const int kind = area.Top < 2.5 ? 2 : Pick(3);
    const double floor = kind == 2 ? 0.0 : Floor(area.Top, 1.0, 4 * diameter);
    CCircle* hole = D.Circle(x, y, diameter / 2, floor);
    auto* params = dynamic_cast<CMillParams*>(hole->GetMachineParams());
    params->FNearSide.WallFlag = kind == 0 ? kHoleBottomDrillShape : kHoleBottomFlat;
    Note("%s hole D%.3f at (%.2f, %.2f)%s",
         kind == 0   ? "drilled"
         : kind == 1 ? "flat-bottomed"
                     : "through",
         diameter, x, y, kind == 2 ? "" : (" floor " + Number(floor)).c_str());
  }

  // A groove on a round wall wallHeight high: into the metal round a pocket (outward) or into a
  // boss (inward); now and then below the wall's foot.
  void Groove(CDrawingPrim* line, double wallHeight, bool pocket, double boss = 0) {
    const double width = Uniform(3.2, 5.5);
    // Into a boss mostly no deeper than leaves it a core, now and then through it.
    const double into = boss > 0 && !Chance(0.1) ? Uniform(0.5, std::clamp(boss - 1.0, 0.5, 4.5)) : Uniform(0.5, 4.5);
    double below = 0;
    if (Chance(0.03)) {
      below = Uniform(std::max(0.3, wallHeight - width + 0.3), wallHeight + 1.5);
    } else {
      if (wallHeight - width < 1.0) return;
      below = Uniform(0.5, wallHeight - width - 0.4);
    }
    D.Groove(line, below, width, into);
    Note("  groove on its %s: %.2f below its top, %.2f wide, %.2f into the metal", pocket ? "wall" : "boss's wall",
         below, width, into);
  }

  // The room the roughing mill takes between two walls with both walls' allowances (the smaller
  // roughing mill's, 6.35 mm), and a little more.
  static constexpr double kRoughingRoom = 7.7;
  // The room the grooving disc (19.05 mm) takes beside a wall to come down and feed in.
  static constexpr double kDiscRoom = 21.5;
  // The room between walls the roughing mill that reaches the depth takes (its cutting length).
  static double RoughingRoom(double depth) { return depth <= 25.4 ? kRoughingRoom : 14.2; }
  // The radius of the catalogue's smallest end mill that reaches the depth (its cutting length).
  static double ToolRadius(double depth) {
    if (depth <= 12.7) return 3.175 / 2;
    if (depth <= 19.05) return 6.35 / 2;
    if (depth <= 31.75) return 12.7 / 2;
    return 19.05 / 2;
  }
  // A pocket's corner radius for its depth: mostly one the end mill that reaches the floor can
  // turn, at times a tighter one; no more than most.
  double Corner(double depth, double most) {
    const double least = ToolRadius(depth) + 0.05;
    if (Chance(0.04) || most <= least)
      return Uniform(std::min(1.6, most), std::max(std::min(1.6, most), std::min(least, most)));
    return Uniform(least, most);
  }

  // A floor below top, at least low above the part's bottom: shallow, middling or deep, mostly
  // no deeper than deepest (as deep as its width allows a tool to reach).
  double Floor(double top, double low, double deepest) {
    const double most = Chance(0.05) ? top - low : std::min(top - low, std::max(deepest, 1.0));
    if (most <= 0.6) return top - 0.5 * std::max(most, 0.2);
    const double u = Uniform(0, 1);
    const double depth = u < 0.3 ? Uniform(0.5, std::min(3.0, most)) : Uniform(0.5, most);
    return top - depth;
  }

  double Uniform(double a, double b) {
    if (b <= a) return a;
    return std::uniform_real_distribution<double>(a, b)(Random);
  }
  int Pick(int n) { return static_cast<int>(Random() % static_cast<unsigned>(n)); }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  static std::string Number(double v, int digits = 2) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
  }
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Lines.push_back(text);
  }

  TDraw& D;
  std::mt19937 Random;
  std::vector<std::string> Lines;
};

}  // namespace whole_part
