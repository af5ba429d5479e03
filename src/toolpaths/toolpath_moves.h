// The toolpath builders' handling of moves: a toolpath's lines in order, taken out of their
// group, and a new group made of lines through the view's selection group. Internal to the
// builders of this library.
#pragma once

#include <cmath>
#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"

class CArc;
class CDrawingPrim;
class CGraphic;
class CGroup;
class CMachineDrawingContainer;

// The lines of a toolpath in order (a single line: itself).
std::vector<CGraphic*> MovesOf(CDrawingPrim* toolpath);
// The lines of a toolpath in order, taken out of its group, which is deleted.
std::vector<CGraphic*> TakeMoves(CMachineDrawingContainer* view, CDrawingPrim* toolpath);
// A new group of the view holding the lines in order, made through its emptied selection group
// (which is left empty); null for no lines. The lines must belong to no group.
CGroup* GroupMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves);
// AddToolpathApproachAndRetract with the rest point known already.
CDrawingPrim* AddApproachAndRetractAt(CMachineDrawingContainer* view, CDrawingPrim* toolpath, const T2DPoint& rest,
                                      double width, TColorRef slewColour, const T2DPoint* fromPoint, bool addRetract,
                                      bool singlePoint);
// The line's drawing colour.
TColorRef ColourOf(CDrawingPrim* move);
// Whether the direction from the arc's centre at the angle (radians) lies within its sweep.
bool WithinSweep(const CArc* arc, double angle);
// Deletes lines of the view (already out of every group).
void DeleteMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves);
// Whether a lies nearer the point than b: hypot(a - from) < hypot(b - from), the same answer to
// the last bit, told from the squared distances wherever they settle it (the builders compare
// the ends of every move of a path, one of which mostly lies on the point).
inline bool Nearer(const T2DPoint& a, const T2DPoint& b, const T2DPoint& from) {
  const double ax = a.x - from.x, ay = a.y - from.y, bx = b.x - from.x, by = b.y - from.y;
  // No hypot lies below hypot(0, 0) = 0, and every other finite one lies above it.
  if (bx == 0.0 && by == 0.0) return false;
  if (ax == 0.0 && ay == 0.0 && std::isfinite(bx) && std::isfinite(by)) return true;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  // Squares clear of underflow and overflow are within a few units in the last place of the
  // true ones, and hypot within one: squares 1e-9 apart order the hypots the same way. Closer
  // ones, and NaN, are left to hypot.
  if (a2 >= 1e-280 && b2 >= 1e-280 && a2 <= 1e280 && b2 <= 1e280) {
    if (a2 < b2 * (1 - 1e-9)) return true;
    if (a2 > b2 * (1 + 1e-9)) return false;
  }
  return std::hypot(ax, ay) < std::hypot(bx, by);
}
