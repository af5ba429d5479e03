/*
 * Finds where two drawing primitives meet by reading their geometry into plain numbers and handing
 * these to the segment, circle and Bezier routines. IntersectPrimitives is the general entry: it
 * rejects pairs by bounding box, casts both items, picks the routine for the pairing, then
 * restores the caller's side order and filters end contacts. Results gather in one growing list,
 * so a call touches only the records it appended. Overlap travels separately through
 * IntersectionOverlapFlag, which must be cleared before the pair routine runs and read after it.
 */
#include "drawing/kernel/intersections.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/circular.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/circle_intersect.h"

namespace {

// Fills in the items for records from index first on. IntersectCircles receives only numbers, so
// its records cannot name them; starting at first leaves the records of earlier pairs alone.
void SetPrimitives(TIntersectionList& results, std::size_t first, CDrawingPrim* a,
                   CDrawingPrim* b) {
  for (std::size_t i = first; i < results.size(); ++i) {
    results[i].Primitive1 = a;
    results[i].Primitive2 = b;
  }
}

// An arc's sweep as the pair routines take it: a full turn stays a full turn (folding it would
// make it an arc of no sweep that keeps only its start point).
double ArcSweep(double sweep) { return sweep >= kTwoPi ? kTwoPi : NormalizeAngle(sweep); }

}  // namespace

bool BoundingBoxesTouch(CDrawingPrim* a, CDrawingPrim* b) {
  double minXa, minYa, maxXa, maxYa, minXb, minYb, maxXb, maxYb;
  a->GetBounds(minXa, minYa, maxXa, maxYa);
  b->GetBounds(minXb, minYb, maxXb, maxYb);
  return BoxesTouch(minXa, minYa, maxXa, maxYa, minXb, minYb, maxXb, maxYb);
}

// Only end points are read, so a curved line counts as the chord between its ends.
bool LineSegmentsIntersection(CGraphic* a, CGraphic* b, double point[2]) {
  double sa[4], sb[4];
  GetPrimEndPoints(a, sa[0], sa[1], sa[2], sa[3]);
  GetPrimEndPoints(b, sb[0], sb[1], sb[2], sb[3]);
  return SegmentsIntersection(sa, sb, point[0], point[1]);
}

// X and Y stay put, since the meeting point is the same seen from either side.
void SwapIntersectionSides(TIntersectPoint2DStruct* records, int n) {
  for (int i = 0; i < n; ++i) {
    std::swap(records[i].Primitive1, records[i].Primitive2);
    std::swap(records[i].Position1, records[i].Position2);
    std::swap(records[i].AtEnd1, records[i].AtEnd2);
  }
}

// Appends one record at most. The end flags come from PointsCoincide, and both can be set, as
// where two straights share a corner; IntersectPrimitives relies on that to recognise end-to-end
// contact.
int IntersectStraightWithStraight(CStraight* a, CStraight* b, TIntersectionList& results) {
  const T2DPoint as = a->GetStartPoint(), ae = a->GetEndPoint();
  const T2DPoint bs = b->GetStartPoint(), be = b->GetEndPoint();
  const double sa[4] = {as.x, as.y, ae.x, ae.y}, sb[4] = {bs.x, bs.y, be.x, be.y};
  TIntersectPoint2DStruct r;
  if (!SegmentsIntersection(sa, sb, r.X, r.Y)) return 0;
  r.AtEnd1 = PointsCoincide(r.X, r.Y, as.x, as.y) || PointsCoincide(r.X, r.Y, ae.x, ae.y);
  r.AtEnd2 = PointsCoincide(r.X, r.Y, bs.x, bs.y) || PointsCoincide(r.X, r.Y, be.x, be.y);
  r.Primitive1 = a;
  r.Primitive2 = b;
  results.push_back(r);
  return 1;
}

// The circular item is side 1 of the records and the straight side 2, whichever order the caller
// had, so a caller holding them the other way round must swap afterwards. A failed cast to CArc
// means a whole circle: the full-circle argument is then true and the angles are passed as 0.
int IntersectCircularWithStraight(CCircular* circular, CStraight* straight,
                                  TIntersectionList& results, bool tangents) {
  const T2DPoint s = straight->GetStartPoint(), e = straight->GetEndPoint();
  auto* arc = dynamic_cast<CArc*>(circular);
  return IntersectSegmentWithCircular(
      s.x, s.y, e.x, e.y, circular->PositionX, circular->PositionY, circular->Radius,
      arc == nullptr, arc ? arc->StartAngle : 0.0, arc ? arc->DeltaAngle : 0.0, results, circular,
      straight, tangents);
}

int IntersectCircularWithCircular(CCircular* a, CCircular* b, TIntersectionList& results,
                                  bool tangents) {
  auto* arcA = dynamic_cast<CArc*>(a);
  auto* arcB = dynamic_cast<CArc*>(b);
  // The list may already hold records of other pairs; this marks where the new ones begin.
  const std::size_t first = results.size();
  const int n = IntersectCircles(
      a->PositionX, a->PositionY, a->Radius, arcA ? NormalizeAngle(arcA->StartAngle) : 0.0,
      arcA ? ArcSweep(arcA->DeltaAngle) : 0.0, arcA == nullptr, b->PositionX, b->PositionY,
      b->Radius, arcB ? NormalizeAngle(arcB->StartAngle) : 0.0,
      arcB ? ArcSweep(arcB->DeltaAngle) : 0.0, arcB == nullptr, results, tangents);
  SetPrimitives(results, first, a, b);
  return n;
}

// Box and length are asked of the spline on each call, so the result is a snapshot that does not
// follow later edits.
TPlacedBezier PlacedBezierOf(CSpline* spline) {
  TPlacedBezier s;
  s.StartX = spline->PositionX;
  s.StartY = spline->PositionY;
  for (int i = 0; i < 4; ++i) s.Curve.P[i] = {spline->PX[i], spline->PY[i]};
  spline->GetBounds(s.MinX, s.MinY, s.MaxX, s.MaxY);
  s.Length = spline->GetLength();
  return s;
}

int IntersectSplineWithStraight(CSpline* spline, CStraight* straight, TIntersectionList& results) {
  const T2DPoint s = straight->GetStartPoint(), e = straight->GetEndPoint();
  return IntersectBezierWithSegment(PlacedBezierOf(spline), s.x, s.y, e.x, e.y, results, spline,
                                    straight);
}

int IntersectSplineWithCircular(CSpline* spline, CCircular* circular, TIntersectionList& results) {
  auto* arc = dynamic_cast<CArc*>(circular);
  return IntersectBezierWithCircular(PlacedBezierOf(spline), circular->PositionX,
                                     circular->PositionY, circular->Radius, arc == nullptr,
                                     arc ? arc->StartAngle : 0.0, arc ? arc->DeltaAngle : 0.0,
                                     results, spline, circular);
}

int IntersectSplineWithSpline(CSpline* a, CSpline* b, TIntersectionList& results) {
  return IntersectBezierWithBezier(PlacedBezierOf(a), PlacedBezierOf(b), results, a, b);
}

int IntersectPrimitives(CDrawingPrim* a, CDrawingPrim* b, TIntersectionList& results,
                        bool keepEnds, bool& overlap, bool tangents, bool clearEndPointers) {
  overlap = false;
  // Leaves after overlap was cleared, so the caller gets a defined value on this path too.
  if (!BoundingBoxesTouch(a, b)) return 0;
  // The overlap output speaks of this pair only, never of an earlier call.
  IntersectionOverlapFlag = false;
  const std::size_t first = results.size();
  auto* splineA = ItemCast<CSpline>(a);
  auto* splineB = ItemCast<CSpline>(b);
  auto* straightA = ItemCast<CStraight>(a);
  auto* straightB = ItemCast<CStraight>(b);
  auto* circularA = ItemCast<CCircular>(a);
  auto* circularB = ItemCast<CCircular>(b);
  // The mixed routines take their operands in one fixed order (spline before circular before
  // straight). When a and b come the other way round, they are passed exchanged and swap notes
  // that the records must be turned back.
  bool swap = false;
  if (splineA && splineB) {
    IntersectSplineWithSpline(splineA, splineB, results);
  } else if (straightA && straightB) {
    IntersectStraightWithStraight(straightA, straightB, results);
  } else if (circularA && circularB) {
    IntersectCircularWithCircular(circularA, circularB, results, tangents);
  } else if (splineA && straightB) {
    IntersectSplineWithStraight(splineA, straightB, results);
  } else if (straightA && splineB) {
    IntersectSplineWithStraight(splineB, straightA, results);
    swap = true;
  } else if (circularA && straightB) {
    IntersectCircularWithStraight(circularA, straightB, results, tangents);
  } else if (straightA && circularB) {
    IntersectCircularWithStraight(circularB, straightA, results, tangents);
    swap = true;
  } else if (splineA && circularB) {
    IntersectSplineWithCircular(splineA, circularB, results);
  } else if (circularA && splineB) {
    IntersectSplineWithCircular(splineB, circularA, results);
    swap = true;
  } else {
    return 0;  // texts, groups: nothing to intersect
  }
  // With 3 records already in the list and 2 found now, first is 3 and count is 2; the swap and
  // the filter below then work on indexes 3 and 4 only.
  int count = static_cast<int>(results.size() - first);
  // For a straight a and a spline b, the routine wrote the spline as side 1; after this, side 1 is
  // a again.
  if (swap) SwapIntersectionSides(results.data() + first, count);

  if (!keepEnds) {
    std::size_t i = first;
    while (i < results.size()) {
      TIntersectPoint2DStruct& r = results[i];
      if (r.AtEnd1 && r.AtEnd2) {
        // The index stays where it is, because erasing moves the next record into this place.
        results.erase(results.begin() + static_cast<std::ptrdiff_t>(i));  // only touch end to end
        continue;
      }
      // Both flags cannot be set here, as such records were just erased, so at most one pointer is
      // cleared. The end flags themselves remain, and code reading these records must expect a
      // null primitive.
      if (clearEndPointers && r.AtEnd1) r.Primitive1 = nullptr;
      else if (clearEndPointers && r.AtEnd2) r.Primitive2 = nullptr;
      ++i;
    }
    count = static_cast<int>(results.size() - first);
  }
  // Taken regardless of the filter: overlap can be true even when the count has dropped to 0.
  overlap = IntersectionOverlapFlag;
  return count;
}

// Collects into a list of its own first, so filtering sees all the points before the capacity cuts
// them. With 5 points left and a capacity of 4, the first 4 are copied and 4 is returned, so the
// result does not reveal that one was dropped.
int IntersectPrimitives(CDrawingPrim* a, CDrawingPrim* b, TIntersectPoint2DStruct* results,
                        int capacity, bool keepEnds, bool& overlap, bool tangents,
                        bool clearEndPointers) {
  TIntersectionList list;
  IntersectPrimitives(a, b, list, keepEnds, overlap, tangents, clearEndPointers);
  // A negative capacity counts as 0, and nothing is copied.
  const int n = std::min(static_cast<int>(list.size()), std::max(capacity, 0));
  std::copy(list.begin(), list.begin() + n, results);
  return n;
}

// A straight must be short on both axes: deltas of 0.00005 and 0.5 do not qualify. Arc values are
// compared with their sign, so a negative sweep qualifies. Items of other kinds, and a null item,
// give false.
bool IsZeroSizePrimitive(CDrawingPrim* prim) {
  if (auto* arc = ItemCast<CArc>(prim)) return arc->Radius <= 0.0001 || arc->DeltaAngle <= 0.0001;
  if (auto* straight = ItemCast<CStraight>(prim))
    return std::fabs(straight->DeltaX) <= 0.0001 && std::fabs(straight->DeltaY) <= 0.0001;
  if (auto* spline = ItemCast<CSpline>(prim)) return spline->GetLength() <= 0.0001;
  return false;
}
