/*
 * Chooses which common tangents of two circulars each kind of the Tangents command draws, and
 * finds the tangent points seen from a single point. The tangents are worked out on full circles,
 * and just the tkOnLines kind then holds their points against the arcs' ranges. The two members
 * are first put in larger and smaller order, since the fields of a segment depend on it.
 */
#include "drawing/kernel/tangent_lines.h"

#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "foundation/angles.h"
#include "geometry/tangents.h"

bool IsTangentMember(CDrawingPrim* item) {
  if (item == nullptr) return false;
  // The exact class is compared, so an item of a class derived from CCircle or CArc is turned
  // down, where a dynamic_cast would take it.
  const std::type_info& type = typeid(*item);
  return type == typeid(CCircle) || type == typeid(CArc);
}

CCircular* LargerTangentMember(CCircular* first, CCircular* second) {
  return first->Radius - second->Radius > 0.0001 ? first : second;
}

namespace {

// Any point lies on a circle; a point lies on an arc when its direction from the centre is
// within the arc's range.
bool LiesOn(CCircular* item, double x, double y) {
  auto* arc = dynamic_cast<CArc*>(item);
  if (arc == nullptr) return true;
  return IsAngleOfPointInArc(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle,
                             arc->DeltaAngle, x, y);
}

}  // namespace

bool TangentLinesOfCirculars(CCircular* first, CCircular* second, char kind,
                             std::vector<TTangentSegment>& lines) {
  lines.clear();
  if (std::fabs(first->PositionX - second->PositionX) <= 0.0001 &&
      std::fabs(first->PositionY - second->PositionY) <= 0.0001)
    return false;
  // Radii that differ by no more than 0.0001 count as equal, and the second member then stands as
  // the larger: with 5 and 5, a is second and b is first.
  CCircular* a = LargerTangentMember(first, second);
  CCircular* b = a == first ? second : first;
  TCommonTangents t;
  CommonTangentsOfCircles(a->PositionX, a->PositionY, a->Radius, b->PositionX, b->PositionY,
                          b->Radius, t);
  const double* candidates[4] = {nullptr, nullptr, nullptr, nullptr};
  if (kind == tkCrossing) {
    candidates[0] = t.Crossing[0];
    candidates[1] = t.Crossing[1];
  } else if (kind == tkOuter) {
    candidates[0] = t.Outer[0];
    candidates[1] = t.Outer[1];
  } else {
    candidates[0] = t.Crossing[0];
    candidates[1] = t.Outer[0];
    candidates[2] = t.Crossing[1];
    candidates[3] = t.Outer[1];
  }
  for (const double* c : candidates) {
    if (c == nullptr || !TCommonTangents::Found(c)) continue;
    if (kind == tkOnLines && !(LiesOn(a, c[0], c[1]) && LiesOn(b, c[2], c[3]))) continue;
    lines.push_back(TTangentSegment{T2DPoint{c[0], c[1]}, T2DPoint{c[2], c[3]}});
  }
  // True says no more than that the centres differ: lines is still empty when one circle lies
  // wholly inside the other.
  return true;
}

int TangentPointsFromPoint(CCircular* item, double px, double py, T2DPoint& first,
                           T2DPoint& second) {
  first = second = T2DPoint{0.0, 0.0};
  if (auto* arc = dynamic_cast<CArc*>(item))
    return TangentPointsToArc(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle,
                              arc->DeltaAngle, px, py, first.x, first.y, second.x, second.y);
  return TangentPointsToCircle(item->PositionX, item->PositionY, item->Radius, px, py, first.x,
                               first.y, second.x, second.y);
}
