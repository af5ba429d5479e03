#include "drawing/kernel/clearance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/kernel/intersections.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/lists.h"

namespace {

constexpr double kProbeStep = 0.05001;

// All primitives of an item, sub-groups included, in member order.
void CollectLines(CDrawingPrim* item, TListT<CGraphic>& lines) {
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i)
    if (auto* line = dynamic_cast<CGraphic*>(item->GetItem(i))) lines.Add(line);
}

// A point of the line, to tell whether a line that does not cross a circle lies inside it.
bool AnyPointOf(CGraphic* line, T2DPoint& p) {
  if (CGraphic::GetDefinedEndPoint(line, 0, p)) return true;
  return line->GetKeyPoint(1, p.x, p.y);  // a circle: its point at angle 0
}

class ClearanceProbe {
public:
  ClearanceProbe(const TListT<CGraphic>& others, double radius) : others_(others), radius_(radius) {
    circle_.Radius = radius;
  }

  // Whether a line of the other item crosses or lies inside the circle about (cx, cy).
  bool Hits(double cx, double cy) {
    circle_.PositionX = cx;
    circle_.PositionY = cy;
    circle_.MarkChanged();
    for (CGraphic* other : others_) {
      records_.clear();
      bool overlap = false;
      if (IntersectPrimitives(&circle_, other, records_, true, overlap, true, false) > 0) return true;
      T2DPoint p;
      if (AnyPointOf(other, p) && std::hypot(p.x - cx, p.y - cy) < radius_) return true;
    }
    return false;
  }

  // Whether the probe at p with the unit normal n finds a line on either side.
  bool HitsEitherSide(const T2DPoint& p, double nx, double ny) {
    return Hits(p.x + radius_ * nx, p.y + radius_ * ny) || Hits(p.x - radius_ * nx, p.y - radius_ * ny);
  }

  // The first point where a line of the other item crosses the line itself.
  bool CrossesLine(CGraphic* line, T2DPoint& at) {
    for (CGraphic* other : others_) {
      records_.clear();
      bool overlap = false;
      if (IntersectPrimitives(line, other, records_, true, overlap, true, false) > 0) {
        at = T2DPoint{records_[0].X, records_[0].Y};
        return true;
      }
      if (overlap) {
        at = CGraphic::GetEndPoint(other, 0);
        return true;
      }
    }
    return false;
  }

private:
  const TListT<CGraphic>& others_;
  double radius_;
  CCircle circle_{nullptr, -1};
  TIntersectionList records_;
};

// Walks one line of a; true with the probe point when a line of b comes too close.
bool WalkLine(CGraphic* line, ClearanceProbe& probe, double step, T2DPoint& found) {
  const std::type_info& type = typeid(*line);
  if (type == typeid(CStraight)) {
    auto* straight = static_cast<CStraight*>(line);
    const T2DPoint s = CGraphic::GetEndPoint(straight, 0);
    const T2DPoint e = CGraphic::GetEndPoint(straight, 1);
    const double length = std::hypot(e.x - s.x, e.y - s.y);
    if (length <= 0.0) return false;
    const double ux = (e.x - s.x) / length, uy = (e.y - s.y) / length;
    for (long k = 1; k * step <= length; ++k) {
      const T2DPoint p{s.x + k * step * ux, s.y + k * step * uy};
      if (probe.HitsEitherSide(p, -uy, ux)) {
        found = p;
        return true;
      }
    }
    return false;
  }
  if (type == typeid(CArc) || type == typeid(CCircle)) {
    auto* circular = static_cast<CCircular*>(line);
    const double r = circular->Radius;
    if (r <= 0.0) return false;
    double start = 0.0, sweep = kTwoPi;
    if (type == typeid(CArc)) {
      start = static_cast<CArc*>(line)->StartAngle;
      sweep = static_cast<CArc*>(line)->DeltaAngle;
    }
    const double angleStep = step * kPi / (2.0 * r);
    for (long k = 1; k * angleStep <= sweep; ++k) {
      const double theta = start + k * angleStep;
      const double c = std::cos(theta), s = std::sin(theta);
      const T2DPoint p{circular->PositionX + r * c, circular->PositionY + r * s};
      if (probe.HitsEitherSide(p, c, s)) {
        found = p;
        return true;
      }
    }
    return false;
  }
  if (type == typeid(CSpline)) {
    auto* spline = static_cast<CSpline*>(line);
    const double length = spline->GetLength();
    if (!(length > 0.0)) return false;
    const double tStep = step / length;
    for (long k = 1; k * tStep <= 1.0; ++k) {
      const double t = k * tStep;
      const T2DPoint p{spline->PositionX + spline->GetX(t), spline->PositionY + spline->GetY(t)};
      double angle = 0.0, size = 0.0;
      CartesianToPolar(spline->GetDX(t), spline->GetDY(t), angle, size);
      if (probe.HitsEitherSide(p, -std::sin(angle), std::cos(angle))) {
        found = p;
        return true;
      }
    }
    return false;
  }
  return false;  // lines of other classes are not walked
}

}  // namespace

bool CheckLinesClearance(CDrawingPrim* a, CDrawingPrim* b, double d, T2DPoint& point) {
  point = T2DPoint{DBL_MAX, DBL_MAX};
  if (!(d > 0.0)) return true;
  try {
    TListT<CGraphic> linesA(false, true), linesB(false, true);
    CollectLines(a, linesA);
    CollectLines(b, linesB);
    const double radius = d * 0.5;
    // Circles further apart than their radius would leave gaps between them.
    const double step = std::min(kProbeStep, radius);
    ClearanceProbe probe(linesB, radius);
    for (CGraphic* line : linesA) {
      T2DPoint found;
      if (WalkLine(line, probe, step, found)) {
        point = found;
        return false;
      }
      // A line of b that crosses this line between two probes.
      const std::type_info& type = typeid(*line);
      if ((type == typeid(CStraight) || type == typeid(CArc) || type == typeid(CCircle) || type == typeid(CSpline)) &&
          probe.CrossesLine(line, found)) {
        point = found;
        return false;
      }
    }
    return true;
  } catch (const std::exception&) {
    // The check cannot vouch for the lines: it answers "too close" with no point.
    point = T2DPoint{DBL_MAX, DBL_MAX};
    return false;
  } catch (const char*) {
    // The pointer lists fail with a plain text; the answer is the same.
    point = T2DPoint{DBL_MAX, DBL_MAX};
    return false;
  }
}
