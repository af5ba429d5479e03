#include "drawing/drawing_prim.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "drawing/graphic.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/kernel/line_region.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/kernel/polygon_routines.h"
#include "drawing/shape_stamp.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "geometry/hull.h"
#include "geometry/polygon.h"

CDrawingPrim::CDrawingPrim(CDrawingViewCallbacks* parent) : CMachineDrawingPrim(parent) {
  // The members start as ResetCaches leaves them; what it does beyond them is done here.
  MoveShapeStamp();
  TakeSerial();
}

CDrawingPrim::~CDrawingPrim() = default;

std::recursive_mutex& ItemOutlineLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::uint64_t NewPolygonSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// The chamfer's lines cut back in place take these writes but for the stamp's move, made once for
// a run of them (ResetCachesStampLater in region_chamfer.cpp): a change here goes there too.
void CDrawingPrim::ResetCaches() {
  PreciseHitTest = true;
  FictPolygon = false;
  Changed = true;
  MoveShapeStamp();  // groups holding the item ask it again
  // The old polygons are kept until the next build replaces them.
  PolygonStale = true;
  CoarsePolygonStale = true;
  ApproximationStep = -1.0;
  TakeSerial();
}

void CDrawingPrim::TakeSerial() {
  if (fParent != nullptr) Serial = fParent->TakeSerialNumber();
}

void CDrawingPrim::SaveToStream(TStream* stream) { CMachineDrawingPrim::SaveToStream(stream); }

int CDrawingPrim::LoadFromStream(TStream* stream) {
  InGroup = false;
  Group = nullptr;
  ResetCaches();
  const int result = CMachineDrawingPrim::LoadFromStream(stream);
  TakeSerial();
  return result;
}

AnsiString CDrawingPrim::GetPropertyText(int index, const AnsiString& arg) {
  return CMachineDrawingPrim::GetPropertyText(index, arg);
}

bool CDrawingPrim::IsClosed(double&, double&) { return false; }

CDrawingPrim* CDrawingPrim::GetItem(int) { return this; }

bool CDrawingPrim::FindSelfIntersection(double&, double&) { return false; }
bool CDrawingPrim::IsEndOnItself(double&, double&) { return false; }
bool CDrawingPrim::IsPointOn(double, double) { return false; }

void CDrawingPrim::MarkChanged() {
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  StoreGeometry();
  PolygonStale = true;
  CoarsePolygonStale = true;
}

void CDrawingPrim::CollectPrimitives(TListT<CDrawingPrim>* list) {
  list->SetCount(0);
  list->Add(GetItem(0));
}

double CDrawingPrim::GetBoundsWidth() {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  GetBounds(minX, minY, maxX, maxY);
  return maxX - minX;
}

double CDrawingPrim::GetBoundsHeight() {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  GetBounds(minX, minY, maxX, maxY);
  return maxY - minY;
}

void CDrawingPrim::GetSize(double& width, double& height) {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  GetBounds(minX, minY, maxX, maxY);
  width = maxX - minX;
  height = maxY - minY;
}

double CDrawingPrim::GetMaxExtent() {
  double width = 0.0, height = 0.0;
  GetSize(width, height);
  return std::max(width, height);
}

CPolygon* CDrawingPrim::GetPolygon() {
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  if (IsGeometryChanged()) MarkChanged();
  if (!Polygon) {
    Polygon = std::make_unique<CPolygon>();
    // Drawing items follow their curves closely: no cap on a circle's segments.
    Polygon->LimitSegments = false;
    PolygonStale = true;
  }
  if (PolygonStale) {
    PolygonSerial = NewPolygonSerial();
    Polygon->Step = ApproximationStep == -1.0 ? 1.0 : ApproximationStep;
    const std::int8_t code = BuildFromGroup(*Polygon, this, true);
    if (code != 0) {
      FictPolygon = true;
      if (Polygon->PointCount > 0) {
        Polygon = std::make_unique<CPolygon>();
        Polygon->LimitSegments = false;
        Polygon->Step = ApproximationStep == -1.0 ? 1.0 : ApproximationStep;
      }
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      GetBounds(minX, minY, maxX, maxY);
      Polygon->AllocatePoints(4);
      Polygon->Points[0] = {static_cast<float>(minX), static_cast<float>(minY)};
      Polygon->Points[1] = {static_cast<float>(maxX), static_cast<float>(minY)};
      Polygon->Points[2] = {static_cast<float>(maxX), static_cast<float>(maxY)};
      Polygon->Points[3] = {static_cast<float>(minX), static_cast<float>(maxY)};
      Polygon->UpdateProperties();
    } else {
      FictPolygon = false;
      Polygon->RefreshBounds();
    }
    PolygonStale = false;
  }
  return Polygon.get();
}

CPolygon* CDrawingPrim::GetCoarsePolygon() {
  std::lock_guard<std::recursive_mutex> guard(ItemOutlineLock());
  if (IsGeometryChanged()) MarkChanged();
  if (!CoarsePolygon || CoarsePolygonStale) {
    CoarsePolygon.reset();
    double step = GetMaxExtent() / 30.0;
    if (step > 2.0) step = 2.0;
    if (step < 0.1) step = 0.1;
    if (auto* graphic = dynamic_cast<CGraphic*>(this))
      CoarsePolygon.reset(BuildLinePolygon(graphic, static_cast<float>(step), true));
    CoarsePolygonStale = false;
  }
  return CoarsePolygon.get();
}

bool CDrawingPrim::GetCircle(double& radius, T2DPoint& centre) {
  CPolygon* polygon = GetPolygon();
  radius = -1.0;
  centre = T2DPoint{0.0, 0.0};
  if (FictPolygon || polygon->PointCount < 2) return false;
  double best = -1.0;
  int bi = 0, bj = 0;
  for (int i = 0; i < polygon->PointCount; ++i) {
    for (int j = i + 1; j < polygon->PointCount; ++j) {
      const double dx = static_cast<double>(polygon->Points[j].x) - polygon->Points[i].x;
      const double dy = static_cast<double>(polygon->Points[j].y) - polygon->Points[i].y;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d > best) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  }
  radius = best / 2.0;
  centre.x = (static_cast<double>(polygon->Points[bi].x) + polygon->Points[bj].x) / 2.0;
  centre.y = (static_cast<double>(polygon->Points[bi].y) + polygon->Points[bj].y) / 2.0;
  return true;
}

CDrawingPrim* CDrawingPrim::GetOutermostGroup() {
  CDrawingPrim* outermost = nullptr;
  for (CDrawingPrim* g = GetGroup(); g != nullptr; g = g->GetGroup()) {
    if (g->GetIdent() == kSelectionGroupIdent) break;
    outermost = g;
  }
  return outermost;
}

std::uint8_t CDrawingPrim::GetPointPosition(const T2DPoint& p) {
  GetPolygon();
  if (FictPolygon) return ppNotClosed;
  return PointPositionInClosedItem(this, p);
}

std::uint8_t PointPositionInClosedItem(CDrawingPrim* item, const T2DPoint& p) {
  // On the outline: the exact lines decide, not their chord approximation.
  const int count = item->GetItemsCount();
  bool linesOnly = true;
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* member = item->GetItem(i);
    if (member != nullptr && member->IsPointOn(p.x, p.y)) return ppOnOutline;
    if (ItemCast<CLine>(member) == nullptr) linesOnly = false;
  }
  // Inside or outside: the crossings of a ray from the point with the item's own lines, odd
  // inside and even outside, so a point just inside a curve is inside, not cut off by a chord.
  // A ray through a vertex, or along a straight, counts nothing certain; it is cast again in
  // another direction. Items whose members are no lines, and a point where every direction
  // meets a vertex, fall back to the outline polygon.
  if (linesOnly) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    item->GetBounds(minX, minY, maxX, maxY);
    // Long enough to leave the item from any point of its box.
    const double reach = 2.0 * (std::hypot(maxX - minX, maxY - minY) +
                                std::hypot(p.x - (minX + maxX) / 2.0, p.y - (minY + maxY) / 2.0));
    constexpr double kDirections[] = {0.0, 0.3217505543966422, 1.2490457723982544, 2.0344439357957027,
                                      2.8198420991931510, 3.6052402625905993, 4.3906384259880475};
    for (double angle : kDirections) {
      CStraight ray(nullptr, -1);
      ray.PositionX = p.x;
      ray.PositionY = p.y;
      ray.SetEndPoint(p.x + reach * std::cos(angle), p.y + reach * std::sin(angle));
      TIntersectionList records;
      const int crossings = IntersectLineWithRegion(&ray, item, records, false, true, false, true, true);
      bool certain = true;
      for (const TIntersectPoint2DStruct& r : records) {
        if (r.AtEnd1) return ppOnOutline;
        if (r.AtEnd2) certain = false;
      }
      if (certain) return crossings % 2 == 1 ? ppInside : ppOutside;
    }
  }
  CPolygon* polygon = item->GetPolygon();
  bool touch = false;
  const bool inside = polygon->ContainsPoint(static_cast<float>(p.x), static_cast<float>(p.y), touch, false);
  return inside ? ppInside : ppOutside;
}

void CDrawingPrim::GetMinimalRectangle(double& length, double& width) {
  ZASSERT(IsClosedWP());
  CConvexHull hull(*GetPolygon());
  const TMinimalRectangle rectangle = hull.GetMinimalRectangle();
  length = rectangle.Length;
  width = rectangle.Width;
}

namespace {

bool SameEnd(CGraphic* line, int end, const T2DPoint& p) {
  T2DPoint q;
  return CGraphic::GetDefinedEndPoint(line, end, q) && std::fabs(q.x - p.x) <= 0.0001 &&
         std::fabs(q.y - p.y) <= 0.0001;
}

}  // namespace

int CDrawingPrim::IndexOfItem(CDrawingPrim* item) {
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i) {
    if (GetItem(i) == item) return i;
  }
  return -1;
}

CGraphic* CDrawingPrim::FindMemberAtPoint(int skipIndex, const T2DPoint& p) {
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i) {
    if (i == skipIndex) continue;
    auto* line = dynamic_cast<CGraphic*>(GetItem(i));
    if (line != nullptr && (SameEnd(line, 0, p) || SameEnd(line, 1, p))) return line;
  }
  return nullptr;
}

bool CDrawingPrim::HasMemberBetween(const T2DPoint& a, const T2DPoint& b) {
  const int n = GetItemsCount();
  for (int i = 0; i < n; ++i) {
    auto* line = dynamic_cast<CGraphic*>(GetItem(i));
    if (line == nullptr) continue;
    if ((SameEnd(line, 0, a) && SameEnd(line, 1, b)) || (SameEnd(line, 0, b) && SameEnd(line, 1, a)))
      return true;
  }
  return false;
}

bool CDrawingPrim::FollowChainToEnd(CGraphic* start, T2DPoint p, T2DPoint& end) {
  // A loop that does not pass through the start member would be walked for ever: a member
  // reached a second time ends the walk like a closed chain.
  std::vector<CGraphic*> visited{start};
  CGraphic* current = start;
  for (;;) {
    CGraphic* next = FindMemberAtPoint(IndexOfItem(current), p);
    if (next == start) return false;
    if (next == nullptr) {
      end = p;
      return true;
    }
    if (std::find(visited.begin(), visited.end(), next) != visited.end()) return false;
    visited.push_back(next);
    p = SameEnd(next, 0, p) ? CGraphic::GetEndPoint(next, 1) : CGraphic::GetEndPoint(next, 0);
    current = next;
  }
}

bool CDrawingPrim::IsInGroup(CDrawingPrim* group, CDrawingPrim* item, bool directOnly) {
  if (group == nullptr || item == nullptr) return false;
  for (CDrawingPrim* parent = item->GetGroup(); parent != nullptr; parent = parent->GetGroup()) {
    if (parent == group) return true;
    if (directOnly) return false;
  }
  return false;
}
