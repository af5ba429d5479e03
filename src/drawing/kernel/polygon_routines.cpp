/*
 * Approximates drawing lines by polygons of chords. A circle goes to the outline builder for
 * items, while straights, arcs and splines become float points copied into a new polygon. Item
 * polygons come from running the single-line routine over the members, and a wide circle is two
 * circle outlines joined into a ring. Results leave their smart pointers through release, so the
 * caller must delete them.
 */
#include "drawing/kernel/polygon_routines.h"

#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/line_approximation.h"
#include "geometry/polygon.h"

namespace {

std::unique_ptr<CPolygon> PolygonOf(const std::vector<T2DCoordDef>& points) {
  auto polygon = std::make_unique<CPolygon>();
  polygon->AllocatePoints(static_cast<std::int32_t>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) polygon->Points[i] = points[i];
  return polygon;
}

T2DCoordDef F(double x, double y) { return T2DCoordDef{static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

CPolygon* BuildLinePolygon(CGraphic* line, float step, bool limited) {
  if (line == nullptr) return nullptr;
  // The exact type test keeps classes derived from CCircle out of this branch, whereas the casts
  // below also accept derived classes.
  if (typeid(*line) == typeid(CCircle)) {
    auto polygon = std::make_unique<CPolygon>(step);
    polygon->LimitSegments = limited;
    BuildFromCircle(*polygon, static_cast<CCircle*>(line));
    return polygon.release();
  }
  if (auto* straight = dynamic_cast<CStraight*>(line)) {
    const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
    return PolygonOf({F(a.x, a.y), F(b.x, b.y)}).release();
  }
  if (auto* arc = dynamic_cast<CArc*>(line)) {
    T2DPoint first, last;
    CGraphic::GetEndPointXY(arc, spFIRSTPOINT, first.x, first.y);
    CGraphic::GetEndPointXY(arc, spSECONDPOINT, last.x, last.y);
    const std::int32_t n = ArcApproximationPointCount(arc->Radius, arc->DeltaAngle, step, limited);
    return PolygonOf(ApproximateArc(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle,
                                    arc->DeltaAngle, n, first, last, arc->Reversed))
        .release();
  }
  if (auto* spline = dynamic_cast<CSpline*>(line)) {
    const int n = SplineApproximationPointCount(spline->GetLineLength(), step, limited);
    std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
      // Dividing by n - 1 makes the last parameter exactly 1: n = 5 gives 0, 0.25, 0.5, 0.75 and
      // 1. n must be at least 2, as 1 would divide zero by zero.
      const T2DPoint p = spline->GetPoint(static_cast<double>(j) / (n - 1));
      points[j] = F(p.x + spline->PositionX, p.y + spline->PositionY);
    }
    return PolygonOf(points).release();
  }
  return nullptr;
}

TListT<CPolygon>* BuildItemPolygons(CDrawingPrim* item, double step) {
  auto list = std::make_unique<TListT<CPolygon>>(true, true);
  const float chord = static_cast<float>(step == -1.0 ? 1.0 : step);
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    // A member that is no CGraphic casts to null and yields no polygon, so list positions need not
    // match member positions.
    auto* member = dynamic_cast<CGraphic*>(item->GetItem(i));
    if (CPolygon* polygon = BuildLinePolygon(member, chord, true)) list->Add(polygon);
  }
  return list.release();
}

CPolygon* BuildThickArcPolygon(CArc* arc, double width, double step) {
  return BuildThickArcOutline(arc->PositionX, arc->PositionY, arc->Radius, arc->StartAngle, arc->DeltaAngle,
                              width, step)
      .release();
}

CPolygon* BuildThickCirclePolygon(CCircle* circle, double width, double step) {
  if (width <= 0.0001) return nullptr;
  const TBandRadii radii = BandRadii(circle->Radius, width);
  // A temporary circle carries each radius into BuildFromCircle, so the drawing's own circle is
  // never altered.
  auto ringOf = [&](double radius) {
    auto polygon = std::make_unique<CPolygon>(step);
    polygon->LimitSegments = true;
    CCircle ring(nullptr, -1);
    ring.PositionX = circle->PositionX;
    ring.PositionY = circle->PositionY;
    ring.Radius = radius;
    BuildFromCircle(*polygon, &ring);
    return polygon;
  };
  std::unique_ptr<CPolygon> outer = ringOf(radii.Outer);
  // Without an inner radius the band fills the whole disc, and the outer outline alone is the
  // result.
  if (!radii.HasInner) {
    outer->UpdateProperties();
    return outer.release();
  }
  std::unique_ptr<CPolygon> inner = ringOf(radii.Inner);
  return JoinRingOutlines(*outer, *inner).release();
}
