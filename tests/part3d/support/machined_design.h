// A six-view design for the machined solid's tests: mill regions (rectangles, polygons, circles)
// at heights, in the Top, Bottom, Left, Right, Front and Back views, with their mill parameters
// at hand.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "mill/mill_params.h"

namespace machined_design {

inline constexpr std::uint8_t kMillType = 0;

enum TView : int { Top = 0, Bottom = 1, Left = 2, Right = 3, Front = 4, Back = 5 };

class Design {
public:
  Design() {
    RegisterDrawingClasses();
    for (int v = 0; v < 6; ++v) {
      auto* view = dynamic_cast<CMachineDrawingContainer*>(collection.AddContainer());
      view->ViewKind = static_cast<std::uint8_t>(v);
    }
  }
  CMachineDrawingContainer& View(int v) { return *dynamic_cast<CMachineDrawingContainer*>(collection.GetContainer(v)); }

  // Every member gets mill parameters of its own; the group's first member's are returned.
  static CMillParams* GiveMillParams(CDrawingPrim* item) {
    CMillParams* first = nullptr;
    for (int i = 0; i < item->GetItemsCount(); ++i) {
      CDrawingPrim* member = item->GetItem(i);
      if (member == nullptr) continue;
      member->MachineType = kMillType;
      auto* params = new CMillParams();
      member->ReplaceMachineParams(params, true);
      if (first == nullptr) first = params;
    }
    item->MachineType = kMillType;
    return first;
  }

  CGroup* Rect(int v, double x0, double y0, double x1, double y1, double height) {
    CGroup* g = View(v).AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    GiveMillParams(g);
    g->SetHeight(1, height);
    return g;
  }
  CGroup* Polygon(int v, std::initializer_list<T2DPoint> points, double height) {
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i) lines.push_back(View(v).AddStraight(true, p[i], p[(i + 1) % p.size()]));
    CGroup* g = View(v).NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    GiveMillParams(g);
    g->SetHeight(1, height);
    return g;
  }
  CCircle* Circle(int v, double cx, double cy, double r, double height) {
    CCircle* c = View(v).AddCircleForMachine(kMillType, true, cx, cy, r);
    GiveMillParams(c);
    c->SetHeight(1, height);
    return c;
  }
  static CMillParams* Params(CDrawingPrim* item) {
    CDrawingPrim* first = item->GetItem(0);
    return dynamic_cast<CMillParams*>((first != nullptr ? first : item)->GetMachineParams());
  }

  CMachineCollectionDrawingContainer collection;
};

// The sample milled plate: a chamfered 120 x 80 x 10 plate with four pockets 4 deep and a round
// boss 4 high.
inline void SampleMilledPlate(Design& d) {
  CGroup* plate = d.Rect(Top, 0, 0, 120, 80, 10);
  CMillParams* edge = Design::Params(plate);
  edge->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  edge->FNearSide.NearEdgeSize = 1.0;
  for (int k = 0; k < 4; ++k) d.Rect(Top, 10 + 27 * k, 10, 30 + 27 * k, 30, 6);
  d.Circle(Top, 60, 60, 8, 14);
}

// The sample tapped block: a 60 x 60 x 30 block with four drilled M10 x 1.5 holes.
inline void SampleTappedBlock(Design& d) {
  d.Rect(Top, 0, 0, 60, 60, 30);
  for (int k = 0; k < 4; ++k) {
    CCircle* hole = d.Circle(Top, 15 + 30 * (k % 2), 15 + 30 * (k / 2), 4.25, 15);
    CMillParams* params = Design::Params(hole);
    params->FNearSide.Threaded = true;
    params->FNearSide.Thread.NominalDiameter = 10;
    params->FNearSide.Thread.Pitch = 1.5;
    params->FNearSide.WallFlag = 0;  // drilled: the floor ends in a cone
  }
}

}  // namespace machined_design
