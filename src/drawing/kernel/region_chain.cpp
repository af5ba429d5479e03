/*
 * Answers what a region is made of, whether its outline closes and whether two of its lines
 * coincide. Nothing is stored here, though asking about closure makes the item build its polygon.
 * A null item counts as open and has no members.
 */
#include "drawing/kernel/region_chain.h"

#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/spline.h"
#include "drawing/straight.h"

namespace {

bool Near(const T2DPoint& a, const T2DPoint& b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

}  // namespace

bool IsGroupRegion(CDrawingPrim* item) { return ItemCast<CGroup>(item) != nullptr; }

bool IsRegionClosed(CDrawingPrim* item) {
  if (item == nullptr) return false;
  // Called for its effect: building the polygon settles FictPolygon, so the flag is read only
  // afterwards.
  item->GetPolygon();
  return !item->FictPolygon;
}

std::vector<CGraphic*> RegionMembers(CDrawingPrim* item) {
  std::vector<CGraphic*> members;
  if (item == nullptr) return members;
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i)
    if (auto* line = ItemCast<CGraphic>(item->GetItem(i))) members.push_back(line);
  return members;
}

bool IsSameLine(CGraphic* a, CGraphic* b) {
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr || typeid(*a) != typeid(*b)) return false;
  if (auto* ca = dynamic_cast<CCircular*>(a)) {
    auto* cb = static_cast<CCircular*>(b);
    if (!Near(T2DPoint{ca->PositionX, ca->PositionY}, T2DPoint{cb->PositionX, cb->PositionY}, 0.0001) ||
        std::fabs(ca->Radius - cb->Radius) > 0.0001)
      return false;
    // Centre and radius settle a circle; an arc must also match by its ends below.
    if (typeid(*a) == typeid(CCircle)) return true;
  }
  const T2DPoint a0 = CGraphic::GetEndPoint(a, 0), a1 = CGraphic::GetEndPoint(a, 1);
  const T2DPoint b0 = CGraphic::GetEndPoint(b, 0), b1 = CGraphic::GetEndPoint(b, 1);
  if (Near(a0, b0, 0.0001) && Near(a1, b1, 0.0001)) {
    if (auto* sa = dynamic_cast<CSpline*>(a)) {
      auto* sb = static_cast<CSpline*>(b);
      // Ends alone do not fix a spline's shape, so both inner control points must agree too.
      for (int k = 1; k < 3; ++k) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        sa->GetKeyPoint(k, ax, ay);
        sb->GetKeyPoint(k, bx, by);
        if (!Near(T2DPoint{ax, ay}, T2DPoint{bx, by}, 0.0001)) return false;
      }
    }
    return true;
  }
  // Only straights match with swapped ends; an arc or spline running the other way counts as
  // different.
  return typeid(*a) == typeid(CStraight) && Near(a0, b1, 0.0001) && Near(a1, b0, 0.0001);
}
