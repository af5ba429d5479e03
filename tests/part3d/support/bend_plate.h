// A Top view of outlines and bend lines for the bend-line tests: laser-cut outlines (rectangles,
// polygons) and bend lines with their bender parameters, undo recorded.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "machines/machine_types.h"

namespace bend_plate {

class TBendPlate {
public:
  TBendPlate() {
    RegisterDrawingClasses();
    RegisterBenderParamsClass();
    Top = dynamic_cast<CMachineDrawingContainer*>(Design.AddContainer());
    Top->ViewKind = 0;
    Top->UndoEnabled = true;
  }

  CGroup* Outline(std::initializer_list<T2DPoint> points) {
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const T2DPoint& a = p[i];
      const T2DPoint& b = p[(i + 1) % p.size()];
      lines.push_back(Top->AddStraightForMachine(mtLaserCutter, true, a.x, a.y, b.x, b.y));
    }
    CGroup* group = Top->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    group->SetLineMachineTool(mtLaserCutter);
    return group;
  }
  CGroup* Rect(double x0, double y0, double x1, double y1) { return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

  // A bend line of that angle (radians) and inside radius; the undo list starts empty after it.
  CStraight* BendLine(double x0, double y0, double x1, double y1, double angle = 1.2, double radius = 1.5) {
    CStraight* line = Top->AddStraightForMachine(mtBending, true, x0, y0, x1, y1);
    auto* params = new CBenderParams();
    params->BendAngle = angle;
    params->InsideRadius = radius;
    line->ReplaceMachineParams(params, true);
    Top->ClearUndo();
    return line;
  }

  struct TSpan {
    double X0, Y0, X1, Y1, Angle;
  };
  // The view's bend lines, each from its smaller end, in order along x then y.
  std::vector<TSpan> BendSpans() {
    std::vector<TSpan> spans;
    for (int i = 0; i < Top->GetGraphObjCount(); ++i) {
      auto* line = dynamic_cast<CStraight*>(Top->GetGraphObj(i));
      if (line == nullptr || line->GetLineMachineTool() != mtBending) continue;
      T2DPoint a = line->GetStartPoint(), b = line->GetEndPoint();
      if (b.x < a.x - 1e-9 || (std::fabs(b.x - a.x) <= 1e-9 && b.y < a.y)) std::swap(a, b);
      CBenderParams* params = BenderParamsOf(line);
      spans.push_back({a.x, a.y, b.x, b.y, params != nullptr ? params->BendAngle : -99.0});
    }
    std::sort(spans.begin(), spans.end(), [](const TSpan& p, const TSpan& q) {
      return p.X0 != q.X0 ? p.X0 < q.X0 : p.Y0 < q.Y0;
    });
    return spans;
  }

  CMachineCollectionDrawingContainer Design;
  CMachineDrawingContainer* Top = nullptr;
};

}  // namespace bend_plate
