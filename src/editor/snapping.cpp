// Snapping: the pointer pulled onto grid points, key points of lines, centres of groups, tangent
// points and crossings; during a move drag the moved items are pulled instead (a key point of the
// selection onto a target, or the leading edge of its box onto a grid line). Also the grid's
// rounding and "Move Selection to Grid".
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/tangent_lines.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/intersect_cache.h"

namespace {

// A pointer step back of more than this many pixels hands a grid move drag to the other edge.
constexpr int kGridEdgeHysteresis = 9;

struct TBox {
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
};

// The box of a line for the snap passes: an arc's widened to its centre (its key point 0).
TBox SnapBox(CGraphic* item) {
  TBox b;
  item->GetBounds(b.MinX, b.MinY, b.MaxX, b.MaxY);
  if (auto* arc = dynamic_cast<CArc*>(item)) {
    b.MinX = std::min(b.MinX, arc->PositionX.Get());
    b.MaxX = std::max(b.MaxX, arc->PositionX.Get());
    b.MinY = std::min(b.MinY, arc->PositionY.Get());
    b.MaxY = std::max(b.MaxY, arc->PositionY.Get());
  }
  return b;
}

// Whether every key point of the item lies in its snap box, so that a far box means far key
// points (straights, circles, arcs; a spline's control points are added to its box).
bool KeyBox(CGraphic* item, TBox& b) {
  const std::type_info& type = typeid(*item);
  if (type == typeid(CStraight) || type == typeid(CCircle) || type == typeid(CArc)) {
    b = SnapBox(item);
    return true;
  }
  if (type == typeid(CSpline)) {
    auto* spline = static_cast<CSpline*>(item);
    b = SnapBox(item);
    for (int i = 0; i < MAXSPLINEPOINTS; ++i) {
      double x = 0, y = 0;
      spline->GetKeyPoint(i, x, y);
      b.MinX = std::min(b.MinX, x), b.MaxX = std::max(b.MaxX, x);
      b.MinY = std::min(b.MinY, y), b.MaxY = std::max(b.MaxY, y);
    }
    return true;
  }
  return false;
}

// A box a is near a box b when neither lies beyond the other by r + 1 or more.
bool Near(const TBox& a, const TBox& b, double r) {
  return b.MinX < a.MaxX + r + 1.0 && a.MinX - (r + 1.0) < b.MaxX && b.MinY < a.MaxY + r + 1.0 &&
         a.MinY - (r + 1.0) < b.MaxY;
}

TBox Square(const T2DPoint& c, double half) { return TBox{c.x - half, c.y - half, c.x + half, c.y + half}; }

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

T2DPoint BoxCentre(CDrawingPrim* item) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  item->GetBounds(x0, y0, x1, y1);
  return T2DPoint{(x0 + x1) / 2.0, (y0 + y1) / 2.0};
}

// The key points of a moved line that may land on a target: every defined one but a spline's
// inner control points.
std::vector<T2DPoint> MovingPoints(CGraphic* item) {
  std::vector<T2DPoint> points;
  const bool spline = typeid(*item) == typeid(CSpline);
  for (int j = 0; j < item->GetKeyPointSlots(); ++j) {
    if (spline && (j == 1 || j == 2)) continue;
    T2DPoint k;
    if (item->GetKeyPoint(j, k.x, k.y)) points.push_back(k);
  }
  return points;
}

// The offset that takes an edge at e to the nearest grid line (halfway goes away from zero).
double OffsetToGrid(double e, double step) {
  double d = e - std::trunc(e / step) * step;
  if (std::fabs(d) >= step / 2.0) d += d > 0.0 ? -step : step;
  return d;
}

double RoundToGrid(double v, double step) {
  const double n = std::trunc(v / step);
  if (std::fabs(v - n * step) < step / 2.0) return n * step;
  return v > 0.0 ? (n + 1.0) * step : (n - 1.0) * step;
}

}  // namespace

void C2DEditor::SetSnapOptions(std::uint8_t options) {
  FSnapOptions = options & (kSnapToGrid | kSnapToObjects);
  FSnapEnabled = FSnapOptions != 0;
}

// ---------------------------------------------------------------- the grid

void C2DEditor::RetNearSnapPointOnGrid(double x, double y, double& gx, double& gy) const {
  gx = RoundToGrid(x, FGridStep);
  gy = RoundToGrid(y, FGridStep);
}

void C2DEditor::SnapObjectsToGrid() {
  if (FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return;
  // No question here: a locked design is simply left as it is.
  if (GetReadOnly() || SelectionIsEmpty()) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  const ScopedModification undoStep(view, FSelectionGroup);
  const double step = FGridStep;
  if (IsAxisAlignedRectangle(FSelectionGroup)) {
    // A rectangle moves whole, its lower-left corner onto the grid: it keeps its size.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FSelectionGroup->GetBounds(x0, y0, x1, y1);
    FSelectionGroup->Move(RoundToGrid(x0, step) - x0, RoundToGrid(y0, step) - y0);
  } else {
    for (CGraphic* item : FSelectionGroup->GroupObj) {
      const std::type_info& type = typeid(*item);
      // Circles and texts stay where they are.
      if (type != typeid(CArc) && type != typeid(CStraight) && type != typeid(CSpline)) continue;
      for (int end : {spFIRSTPOINT, spSECONDPOINT}) {
        T2DPoint p;
        if (!CGraphic::GetDefinedEndPoint(item, end, p)) continue;
        const double gx = RoundToGrid(p.x, step), gy = RoundToGrid(p.y, step);
        if (std::fabs(gx - p.x) <= 0.0001 && std::fabs(gy - p.y) <= 0.0001) continue;
        CGraphic::MoveEndPoint(item, end, gx, gy);
        item->MarkChanged();
        item->UpdateCentre();
      }
    }
    for (CGroup* group : FSelectionGroup->GroupGr) {
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      group->GetBounds(x0, y0, x1, y1);
      group->Move(RoundToGrid(x0, step) - x0, RoundToGrid(y0, step) - y0);
    }
  }
  FSelectionGroup->UpdateBounds(true);
  FSelectionGroup->UpdateCentre();
  FIntersectCacheStale = true;
  SelectionModifiedLater();
  Invalidate();
}

// ---------------------------------------------------------------- the search

void C2DEditor::retnearestsnappoint(int x, int y, double& sx, double& sy) {
  sx = sy = DBL_MAX;
  if (FSnapOptions == 0 || FCurrDrawingContainer == nullptr || FSelectionGroup == nullptr) return;
  const double r = FSnapRectWidth * FDrawState.PixelSize;
  T2DPoint p;
  retcurrentXY(x, y, p.x, p.y);
  const bool moveDrag = FCurrentEditorMode == edSelect && FCurrMouseMoveCommand == mmobjMove;

  if ((FSnapOptions & SnapBit(skGrid)) != 0) {
    FSnapPointFound = true;
    if (!moveDrag || FDownOnKeyPoint) {
      RetNearSnapPointOnGrid(p.x, p.y, sx, sy);
      FSnapPoint = T2DPoint{sx, sy};
      FSnapPointKind = skGrid;
    } else {
      SnapToGridAlongDrag(p, sx, sy);
    }
  }

  FSnapPrimitive = nullptr;
  const bool keys = (FSnapOptions & SnapBit(skKeyPoints)) != 0;
  if (keys || (FSnapOptions & SnapBit(skIntersections)) != 0) {
    if (moveDrag) SnapPairsPass(p, r, sx != DBL_MAX ? 2.0 * Distance(T2DPoint{sx, sy}, p) : DBL_MAX, sx, sy);
    else if (keys) SnapPointerPass(p, r, sx, sy);
  }

  // A rectangle drawn from a corner of another takes the other's width or height exactly.
  if (FRectFromCorner && keys && FCurrentEditorMode == edRectangle && FNewRect[0]) {
    const double current = sx == DBL_MAX ? DBL_MAX : Distance(T2DPoint{sx, sy}, p);
    T2DPoint c = p;
    if (std::fabs(p.x - FRectAnchor.x) < r) c.x = FRectAnchor.x;
    if (std::fabs(p.y - FRectAnchor.y) < r) c.y = FRectAnchor.y;
    if ((c.x != p.x || c.y != p.y) && (current == DBL_MAX || Distance(c, p) < current)) {
      sx = c.x;
      sy = c.y;
      FSnapPointFound = false;  // an alignment shows no mark
    }
  }

  if ((FSnapOptions & SnapBit(skTangents)) != 0) SnapTangentPass(p, r, sx, sy);

  // In select mode the move drag meets the crossings through its pairs; the other drags here.
  if ((FSnapOptions & SnapBit(skIntersections)) != 0 && !moveDrag) SnapIntersectionPass(p, r, sx, sy);

  if (sx == DBL_MAX) sy = DBL_MAX;
}

void C2DEditor::SnapToGridAlongDrag(const T2DPoint& p, double& sx, double& sy) {
  FSnapPointFound = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FSelectionGroup->GetBounds(x0, y0, x1, y1);
  // Where the box would be if the selection followed the pointer exactly.
  const double dx = p.x - FPrevPoint.x, dy = p.y - FPrevPoint.y;
  x0 += dx, x1 += dx, y0 += dy, y1 += dy;
  const double step = FGridStep;

  const int distanceX = std::abs(FCurPixel.x - FGridDragAnchor.x);
  bool updateX = false;
  double edgeX = 0.0;
  if (FCurPixel.x >= FGridDragAnchor.x) {
    if (FGridDragFresh || FGridDragLeadRight || distanceX > kGridEdgeHysteresis) {
      edgeX = x1;
      FGridDragLeadRight = true;
      updateX = true;
    }
  } else if (FGridDragFresh || !FGridDragLeadRight || distanceX > kGridEdgeHysteresis) {
    edgeX = x0;
    FGridDragLeadRight = false;
    updateX = true;
  }
  if (updateX) {
    sx = p.x - OffsetToGrid(edgeX, step);
    FGridDragAnchor.x = FCurPixel.x;
    FGridDragLast.x = sx;
  } else {
    sx = FGridDragLast.x;
  }

  // Pixels grow downwards: a pointer below the anchor leads with the bottom edge.
  const int distanceY = std::abs(FCurPixel.y - FGridDragAnchor.y);
  bool updateY = false;
  double edgeY = 0.0;
  if (FCurPixel.y > FGridDragAnchor.y) {
    if (FGridDragFresh || FGridDragLeadBottom || distanceY > kGridEdgeHysteresis) {
      edgeY = y0;
      FGridDragLeadBottom = true;
      updateY = true;
    }
  } else if (FGridDragFresh || !FGridDragLeadBottom || distanceY > kGridEdgeHysteresis) {
    edgeY = y1;
    FGridDragLeadBottom = false;
    updateY = true;
  }
  if (updateY) {
    sy = p.y - OffsetToGrid(edgeY, step);
    FGridDragAnchor.y = FCurPixel.y;
    FGridDragLast.y = sy;
  } else {
    sy = FGridDragLast.y;
  }
  FGridDragFresh = false;
  FSnapPoint = T2DPoint{DBL_MAX, DBL_MAX};
}

void C2DEditor::SnapPairsPass(const T2DPoint& p, double r, double best, double& sx, double& sy) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  const bool keys = (FSnapOptions & SnapBit(skKeyPoints)) != 0;
  const bool crossings = (FSnapOptions & SnapBit(skIntersections)) != 0;
  // A target T for a moving point K: the pointer position that puts K on T.
  auto offer = [&](const T2DPoint& target, const T2DPoint& moving, std::uint8_t kind, CDrawingPrim* source) {
    const T2DPoint q{target.x - (moving.x - FPrevPoint.x), target.y - (moving.y - FPrevPoint.y)};
    const double d = Distance(target, moving);
    if (Distance(q, p) < r && d < best) {
      sx = q.x;
      sy = q.y;
      FSnapPoint = target;
      FSnapPointFound = true;
      FSnapPointKind = kind;
      FSnapPrimitive = source;
      best = d;
    }
  };
  // The targets: what is not selected.
  struct TTarget {
    CGraphic* Item;
    TBox Box;
  };
  std::vector<TTarget> lines;
  std::vector<std::pair<CGroup*, T2DPoint>> groups;
  if (keys) {
    for (int i = 0; i < view.GetGraphObjCount(); ++i) {
      CGraphic* item = view.GetGraphObj(i);
      if (CGraphic::GetRootGroupOf(item) != FSelectionGroup) lines.push_back(TTarget{item, SnapBox(item)});
    }
    for (int i = 0; i < view.GetGroupObjCount(); ++i) {
      CGroup* group = view.GetGroupObj(i);
      if (CGroup::GetRootGroup(group) != FSelectionGroup) groups.emplace_back(group, BoxCentre(group));
    }
  }
  std::vector<T2DPoint> cache;
  if (crossings) {
    // The crossings of the lines that stay where they are.
    ReBuildIntersectPointCache(true);
    cache = GetIntersectPoints();
  }

  TListT<CGraphic> moved;
  FSelectionGroup->AddGraphicsTo(&moved);
  for (CGraphic* item : moved) {
    if (item->Linked) continue;  // a locked item does not move with the selection
    const TBox box = SnapBox(item);
    const std::vector<T2DPoint> points = MovingPoints(item);
    if (crossings) {
      const double grow = r + 1.0;
      for (const T2DPoint& c : cache) {
        if (!(c.x > box.MinX - grow && c.x < box.MaxX + grow && c.y > box.MinY - grow && c.y < box.MaxY + grow))
          continue;
        for (const T2DPoint& k : points) offer(c, k, skIntersections, nullptr);
      }
    }
    if (!keys) continue;
    for (const TTarget& target : lines) {
      if (!Near(box, target.Box, r)) continue;
      for (const T2DPoint& k : points) {
        T2DPoint t;
        FindNearestKeyPoint(target.Item, t.x, t.y, k.x, k.y, true, -1);
        offer(t, k, skKeyPoints, target.Item);
      }
    }
    for (const auto& [group, centre] : groups) {
      if (!Near(box, Square(centre, r), r)) continue;
      for (const T2DPoint& k : points) offer(centre, k, skKeyPoints, group);
    }
  }
  if (!keys) return;
  // Groups of the selection move as wholes: their centres land on targets too.
  for (CGroup* sub : FSelectionGroup->GroupGr) {
    if (sub->Linked || sub->GetItemsCount() == 0) continue;
    auto* first = dynamic_cast<CGraphic*>(sub->GetItem(0));
    if (first == nullptr || first->Linked) continue;
    const T2DPoint k = BoxCentre(sub);
    const TBox square = Square(k, r);
    for (const TTarget& target : lines) {
      if (!Near(target.Box, square, r)) continue;
      T2DPoint t;
      FindNearestKeyPoint(target.Item, t.x, t.y, k.x, k.y, true, -1);
      offer(t, k, skKeyPoints, target.Item);
    }
    for (const auto& [group, centre] : groups)
      if (Near(Square(centre, r), square, r)) offer(centre, k, skKeyPoints, group);
  }
}

void C2DEditor::SnapPointerPass(const T2DPoint& p, double r, double& sx, double& sy) {
  CDrawingContainer& view = *FCurrDrawingContainer;
  double best = sx != DBL_MAX ? Distance(T2DPoint{sx, sy}, p) : DBL_MAX;
  // Among equal distances the later item wins; a key point as near as the grid point beats it.
  auto offer = [&](const T2DPoint& k, CDrawingPrim* source) {
    const double d = Distance(k, p);
    if (d < r && d <= best + 1e-9) {
      sx = k.x;
      sy = k.y;
      FSnapPoint = k;
      FSnapPointFound = true;
      FSnapPointKind = skKeyPoints;
      FSnapPrimitive = source;
      best = d;
    }
  };
  // Scale and rotate drags never snap to what they transform.
  const bool skipSelected = FCurrentEditorMode == edSelect &&
                            (FCurrMouseMoveCommand == mmobjResize || FCurrMouseMoveCommand == mmobjRotate);
  const bool nodeDrag = FCurrentEditorMode == edSelect && FCurrMouseMoveCommand == mmNodeMove;
  const TBox around = Square(p, 0.0);
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    if (skipSelected && InSelection(item)) continue;
    TBox box;
    if (KeyBox(item, box) && !Near(box, around, r)) continue;
    T2DPoint k;
    if (nodeDrag && (item == FNodePrim || item == FNodeNeighbour)) {
      // A dragged end never snaps to its own line; a spline's other points still count.
      if (dynamic_cast<CSpline*>(item) == nullptr) continue;
      FindNearestKeyPoint(item, k.x, k.y, p.x, p.y, false, item == FNodePrim ? FNodeIndex : FNodeNeighbourIndex);
    } else {
      FindNearestKeyPoint(item, k.x, k.y, p.x, p.y, false, -1);
    }
    offer(k, item);
  }
  for (int i = 0; i < view.GetGroupObjCount(); ++i) {
    CGroup* group = view.GetGroupObj(i);
    if (skipSelected && CGroup::GetRootGroup(group) == FSelectionGroup) continue;
    offer(BoxCentre(group), group);
  }
}

bool C2DEditor::TangentFromPoint(T2DPoint& from) {
  if (FCurrentEditorMode == edStraight && FNewStraight) {
    from = T2DPoint{FNewStraight->PositionX, FNewStraight->PositionY};
    return true;
  }
  if (FCurrentEditorMode == edSelect && FCurrMouseMoveCommand == mmNodeMove && FNodePrim != nullptr &&
      typeid(*FNodePrim) == typeid(CStraight)) {
    // The other end of the dragged straight stays where it is.
    return FNodePrim->GetKeyPoint(FNodeIndex == 2 ? 0 : 2, from.x, from.y);
  }
  return false;
}

void C2DEditor::SnapTangentPass(const T2DPoint& p, double r, double& sx, double& sy) {
  T2DPoint from;
  if (!TangentFromPoint(from)) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  // Lowered by every tangent point taken, so that the nearest one stays, whatever the order of
  // the lines.
  double best = sx != DBL_MAX ? Distance(T2DPoint{sx, sy}, p) : DBL_MAX;
  const double reach = r + 1.0;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    const std::type_info& type = typeid(*item);
    if (type != typeid(CCircle) && type != typeid(CArc)) continue;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    item->GetBounds(x0, y0, x1, y1);
    if (!(x0 < p.x + reach && x1 > p.x - reach && y0 < p.y + reach && y1 > p.y - reach)) continue;
    T2DPoint t1, t2;
    const int n = TangentPointsFromPoint(static_cast<CCircular*>(item), from.x, from.y, t1, t2);
    if (n == 0) continue;
    const double d1 = Distance(t1, p);
    const double d2 = n == 2 ? Distance(t2, p) : d1 + 1.0;
    const double m = d1 < d2 ? d1 : d2;
    auto accept = [&](const T2DPoint& t) {
      best = Distance(t, p);
      sx = t.x;
      sy = t.y;
      FSnapPoint = t;
      FSnapPointFound = true;
      FSnapPointKind = skTangents;
      FSnapPrimitive = item;
    };
    if (d1 < r && m == d1 && d1 < best) accept(t1);
    if (d2 < r && m == d2 && d2 < best) accept(t2);
  }
}

void C2DEditor::SnapIntersectionPass(const T2DPoint& p, double r, double& sx, double& sy) {
  ReBuildIntersectPointCache(true);
  // Read under the cache's lock: a rebuild may be adding points meanwhile.
  std::lock_guard<std::recursive_mutex> lock(FIntersectCache->Lock);
  const int size = FIntersectCache->Size;
  if (size == 0) return;
  const double best = sx != DBL_MAX ? 2.0 * Distance(T2DPoint{sx, sy}, p) : DBL_MAX;
  double nearest = DBL_MAX;
  T2DPoint c;
  for (int i = 0; i < size; ++i) {
    const T2DPoint& point = FIntersectCache->Points[static_cast<std::size_t>(i)];
    const double d = Distance(point, p);
    if (d < nearest) {
      nearest = d;
      c = point;
    }
  }
  if (nearest <= r && (best == DBL_MAX || nearest < best)) {
    sx = c.x;
    sy = c.y;
    FSnapPoint = c;
    FSnapPointFound = true;
    FSnapPointKind = skIntersections;
  }
}

void C2DEditor::RetNearestSnapPointAndIsObject(CGroup* group, double x, double y, int& index, CGraphic*& prim) {
  TListT<CGraphic> items;
  if (group != nullptr) {
    group->AddGraphicsTo(&items);
  } else if (FCurrDrawingContainer != nullptr) {
    for (int i = 0; i < FCurrDrawingContainer->GetGraphObjCount(); ++i) items.Add(FCurrDrawingContainer->GetGraphObj(i));
  }
  double best = DBL_MAX;
  for (CGraphic* item : items) {
    double kx = 0, ky = 0;
    const int k = FindNearestKeyPoint(item, kx, ky, x, y, false, -1);
    const double d = std::hypot(kx - x, ky - y);
    // Strictly nearer: the first of equals stays.
    if (d < best) {
      best = d;
      index = k;
      prim = item;
    }
  }
}
