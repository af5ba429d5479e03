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
    double d = step / arc->Radius;
    if (kTwoPi / d < 16.0) d = kPi / 8.0;
    else if (limited && kTwoPi / d > 96.0) d = kTwoPi / 96.0;
    int n = static_cast<int>(std::trunc(arc->DeltaAngle / d));
    if (n < 3) n = 3;
    std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
    double x = 0.0, y = 0.0;
    CGraphic::GetEndPointXY(arc, spFIRSTPOINT, x, y);
    points[0] = F(x, y);
    CGraphic::GetEndPointXY(arc, spSECONDPOINT, x, y);
    points[n - 1] = F(x, y);
    for (int i = 1; i <= n - 2; ++i) {
      const double a = arc->StartAngle + i * arc->DeltaAngle / (n - 1);
      points[i] = F(arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a));
    }
    return PolygonOf(points).release();
  }
  if (auto* spline = dynamic_cast<CSpline*>(line)) {
    int n = static_cast<int>(std::trunc(spline->GetLineLength() / step));
    if (n < 3) n = 3;
    if (limited && n > 48) n = 48;
    std::vector<T2DCoordDef> points(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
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
    auto* member = dynamic_cast<CGraphic*>(item->GetItem(i));
    if (CPolygon* polygon = BuildLinePolygon(member, chord, true)) list->Add(polygon);
  }
  return list.release();
}

CPolygon* BuildThickArcPolygon(CArc* arc, double width, double step) {
  if (width <= 0.0001) return nullptr;
  const double h = width * 0.5;
  CArc outer(nullptr, -1);
  outer.PositionX = arc->PositionX;
  outer.PositionY = arc->PositionY;
  outer.Radius = arc->Radius + h;
  outer.StartAngle = arc->StartAngle;
  outer.DeltaAngle = arc->DeltaAngle;
  std::unique_ptr<CPolygon> outerPoints(BuildLinePolygon(&outer, static_cast<float>(step), true));
  std::vector<T2DCoordDef> points(outerPoints->Points.begin(), outerPoints->Points.begin() + outerPoints->PointCount);
  if (arc->Radius - h >= 0.01) {
    CArc inner(nullptr, -1);
    inner.PositionX = arc->PositionX;
    inner.PositionY = arc->PositionY;
    inner.Radius = arc->Radius - h;
    inner.StartAngle = arc->StartAngle;
    inner.DeltaAngle = arc->DeltaAngle;
    std::unique_ptr<CPolygon> innerPoints(BuildLinePolygon(&inner, static_cast<float>(step), true));
    for (int i = innerPoints->PointCount - 1; i >= 0; --i) points.push_back(innerPoints->Points[i]);
  } else {
    points.push_back(F(arc->PositionX, arc->PositionY));
  }
  std::unique_ptr<CPolygon> result = PolygonOf(points);
  result->UpdateProperties();
  return result.release();
}

CPolygon* BuildThickCirclePolygon(CCircle* circle, double width, double step) {
  if (width <= 0.0001) return nullptr;
  const double h = width * 0.5;
  CCircle outer(nullptr, -1);
  outer.PositionX = circle->PositionX;
  outer.PositionY = circle->PositionY;
  outer.Radius = circle->Radius + h;
  std::unique_ptr<CPolygon> o(BuildLinePolygon(&outer, static_cast<float>(step), true));
  if (circle->Radius - h < 0.01) {
    o->UpdateProperties();
    return o.release();
  }
  CCircle inner(nullptr, -1);
  inner.PositionX = circle->PositionX;
  inner.PositionY = circle->PositionY;
  inner.Radius = circle->Radius - h;
  std::unique_ptr<CPolygon> in(BuildLinePolygon(&inner, static_cast<float>(step), true));
  std::vector<T2DCoordDef> points(o->Points.begin(), o->Points.begin() + o->PointCount);
  points.push_back(o->Points[0]);
  for (int i = in->PointCount - 1; i >= 0; --i) points.push_back(in->Points[i]);
  points.push_back(in->Points[in->PointCount - 1]);
  std::unique_ptr<CPolygon> result = PolygonOf(points);
  result->UpdateProperties();
  return result.release();
}
