// Sheet designs for the bent-sheet tests and benchmarks: laser outlines at the sheet's height in
// the Top view of a six-view design, and the bender's lines with their angles.
#pragma once

#include <cstdint>
#include <numbers>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "machines/machine_types.h"

namespace bent_design {

inline constexpr double kPi = std::numbers::pi;
inline constexpr std::uint8_t kLaser = mtLaserCutter;

class BentDesign {
public:
  BentDesign() {
    RegisterDrawingClasses();
    RegisterBenderParamsClass();
    for (int v = 0; v < 6; ++v) {
      auto* view = dynamic_cast<CMachineDrawingContainer*>(collection.AddContainer());
      view->ViewKind = static_cast<std::uint8_t>(v);
    }
  }
  CMachineDrawingContainer& Top() { return *dynamic_cast<CMachineDrawingContainer*>(collection.GetContainer(0)); }

  // A closed outline of the laser at the height (none: no height set).
  CGroup* Outline(const std::vector<T2DPoint>& points, double height = 1.5) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const T2DPoint& a = points[i];
      const T2DPoint& b = points[(i + 1) % points.size()];
      lines.push_back(Top().AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y));
    }
    CGroup* g = Top().NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->MachineType = kLaser;
    for (CGraphic* line : lines) line->MachineType = kLaser;
    if (height > 0) g->SetHeight(1, height);
    return g;
  }
  CGroup* Rect(double x0, double y0, double x1, double y1, double height = 1.5) {
    return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, height);
  }
  // A bend line of the bender with its angle in degrees.
  CStraight* Bend(double x0, double y0, double x1, double y1, double degrees) {
    CStraight* line = Top().AddStraightForMachine(mtBending, true, x0, y0, x1, y1);
    line->MachineType = mtBending;
    auto* params = new CBenderParams();
    params->BendAngle = degrees * kPi / 180.0;
    line->ReplaceMachineParams(params, true);
    bends.Add(line);
    return line;
  }

  CMachineCollectionDrawingContainer collection;
  TListT<CDrawingPrim> bends{false, true};
};

// A box folded from a cross: a square base of side b, on each side a flange of height h, and on
// each flange lips of length l, one per further bend (0, 1 or 2): 4, 8 or 12 bends of 90 degrees
// up. The flanges are narrower than the base by the gap on each end so that they do not meet.
inline void AddBox(BentDesign& d, double b, double h, double l, int lips, double gap = 2.0) {
  const double x0 = 0, y0 = 0, x1 = b, y1 = b;
  std::vector<T2DPoint> p;
  // Counter-clockwise round the cross; each arm runs out past its flange and lips.
  const double reach = h + lips * l;
  p = {{x0, y0}, {x0 + gap, y0}, {x0 + gap, y0 - reach}, {x1 - gap, y0 - reach}, {x1 - gap, y0}, {x1, y0},
       {x1, y0 + gap}, {x1 + reach, y0 + gap}, {x1 + reach, y1 - gap}, {x1, y1 - gap}, {x1, y1},
       {x1 - gap, y1}, {x1 - gap, y1 + reach}, {x0 + gap, y1 + reach}, {x0 + gap, y1}, {x0, y1},
       {x0, y1 - gap}, {x0 - reach, y1 - gap}, {x0 - reach, y0 + gap}, {x0, y0 + gap}};
  d.Outline(p);
  for (int k = 0; k <= lips; ++k) {
    const double o = k == 0 ? 0 : h + (k - 1) * l;
    d.Bend(x0 + gap, y0 - o, x1 - gap, y0 - o, 90);
    d.Bend(x1 + o, y0 + gap, x1 + o, y1 - gap, 90);
    d.Bend(x1 - gap, y1 + o, x0 + gap, y1 + o, 90);
    d.Bend(x0 - o, y1 - gap, x0 - o, y0 + gap, 90);
  }
}

}  // namespace bent_design
