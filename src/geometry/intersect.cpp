#include "geometry/intersect.h"

#include <cfloat>
#include <cmath>
#include <utility>

thread_local constinit bool IntersectionOverlapFlag = false;
thread_local constinit bool TolerantIntersectionFlag = false;
thread_local constinit bool StrictCircleRangeFlag = false;

namespace {

// Short segments are given a direction of length 20 so that the determinant of two short or
// very unequal segments stays well conditioned; the result point does not change.
constexpr double kStretchLength = 20.0;

template <typename R>
void StretchedDirection(R x1, R y1, R x2, R y2, R length, R& dx, R& dy) {
  dx = x2 - x1;
  dy = y2 - y1;
  if (length < R(kStretchLength)) {
    dx = dx * R(kStretchLength) / length;
    dy = dy * R(kStretchLength) / length;
  }
}

template <typename R>
bool InRange(R v, R a, R b, R eps) {
  return std::fmin(a, b) - eps <= v && v <= std::fmax(a, b) + eps;
}

// The range test of the single-precision routines: one axis per segment, the one along which
// the segment extends more.
template <typename R>
bool InDominantRange(R x, R y, R x1, R y1, R x2, R y2, R eps) {
  const R dx = x2 - x1, dy = y2 - y1;
  if (std::fabs(dy) >= std::fabs(dx)) return InRange(y, y1, y2, eps);
  return InRange(x, x1, x2, eps);
}

struct TCollinearEntry {
  double Key;
  double X, Y;
  int Owner;
};

// Sorts the four end points of two collinear segments along their line. The middle two lie
// within 0.0001 of each other when the segments meet end to end; the first two belong to
// different segments when they share a stretch. Returns whether they meet end to end, with the
// point.
bool CollinearSegmentsMeet(TCollinearEntry e[4], double& x, double& y) {
  for (int place = 0; place < 3; ++place) {
    int smallest = place;
    for (int i = place + 1; i < 4; ++i)
      if (e[i].Key < e[smallest].Key) smallest = i;
    std::swap(e[place], e[smallest]);
  }
  if (std::fabs(e[1].Key - e[2].Key) < 0.0001) {
    x = e[1].X;
    y = e[1].Y;
    return true;
  }
  if (e[0].Owner != e[1].Owner) IntersectionOverlapFlag = true;
  return false;
}

// Two single-precision segments A and B widened to long double, with their stretched
// directions: the common ground of the single-precision routines.
struct TWideSegments {
  using R = long double;
  R Ax1, Ay1, Ax2, Ay2, Bx1, By1, Bx2, By2;
  R Dax = 0, Day = 0, Dbx = 0, Dby = 0;

  TWideSegments(const float a[4], const float b[4])
      : Ax1(a[0]), Ay1(a[1]), Ax2(a[2]), Ay2(a[3]), Bx1(b[0]), By1(b[1]), Bx2(b[2]), By2(b[3]) {}

  // Sets the directions; false when either segment has no length.
  bool Directions() {
    const R la = std::sqrt((Ax2 - Ax1) * (Ax2 - Ax1) + (Ay2 - Ay1) * (Ay2 - Ay1));
    const R lb = std::sqrt((Bx2 - Bx1) * (Bx2 - Bx1) + (By2 - By1) * (By2 - By1));
    if (la == 0 || lb == 0) return false;
    StretchedDirection(Ax1, Ay1, Ax2, Ay2, la, Dax, Day);
    StretchedDirection(Bx1, By1, Bx2, By2, lb, Dbx, Dby);
    return true;
  }
  R Det() const { return Dax * Dby - Day * Dbx; }
  R Num() const { return (Ay1 - By1) * Dbx - (Ax1 - Bx1) * Dby; }
  // The point at parameter t along A's direction.
  void PointAt(R t, R& px, R& py) const {
    px = Ax1 + Dax * t;
    py = Ay1 + Day * t;
  }
  bool InBoth(R px, R py) const {
    return InDominantRange(px, py, Ax1, Ay1, Ax2, Ay2, R(0.0001)) &&
           InDominantRange(px, py, Bx1, By1, Bx2, By2, R(0.0001));
  }
};

}  // namespace

void AddIntersection(TIntersectionList& results, double x, double y, CDrawingPrim* prim1,
                     CDrawingPrim* prim2, bool atEnd1, bool atEnd2, double position1,
                     double position2) {
  TIntersectPoint2DStruct r;
  r.X = x;
  r.Y = y;
  r.Position1 = position1;
  r.Position2 = position2;
  r.Primitive1 = prim1;
  r.Primitive2 = prim2;
  r.AtEnd1 = atEnd1;
  r.AtEnd2 = atEnd2;
  results.push_back(r);
}

bool BoxesTouch(double minXa, double minYa, double maxXa, double maxYa, double minXb,
                double minYb, double maxXb, double maxYb) {
  return !(maxXb + kBoxMargin < minXa || minXb - kBoxMargin > maxXa ||
           maxYb + kBoxMargin < minYa || minYb - kBoxMargin > maxYa);
}

bool SegmentsIntersection(const double a[4], const double b[4], double& x, double& y) {
  x = 0;
  y = 0;
  IntersectionOverlapFlag = false;
  const double la = std::hypot(a[2] - a[0], a[3] - a[1]);
  const double lb = std::hypot(b[2] - b[0], b[3] - b[1]);
  if (la == 0 || lb == 0) return false;
  double dax, day, dbx, dby;
  StretchedDirection(a[0], a[1], a[2], a[3], la, dax, day);
  StretchedDirection(b[0], b[1], b[2], b[3], lb, dbx, dby);
  const double det = dax * dby - day * dbx;
  const double num = (a[1] - b[1]) * dbx - (a[0] - b[0]) * dby;
  if (std::fabs(det) >= 1e-10) {
    const double t = num / det;
    x = a[0] + dax * t;
    y = a[1] + day * t;
    const double eps = TolerantIntersectionFlag ? 0.0001 : 1e-9;
    return InRange(x, a[0], a[2], eps) && InRange(y, a[1], a[3], eps) &&
           InRange(x, b[0], b[2], eps) && InRange(y, b[1], b[3], eps);
  }
  if (std::fabs(num) >= 1e-10) return false;  // parallel
  // Collinear: order the ends along A's dominant axis.
  const bool byX = std::fabs(a[1] - a[3]) < std::fabs(a[0] - a[2]);
  TCollinearEntry e[4] = {{byX ? a[0] : a[1], a[0], a[1], 1},
                          {byX ? a[2] : a[3], a[2], a[3], 1},
                          {byX ? b[0] : b[1], b[0], b[1], 2},
                          {byX ? b[2] : b[3], b[2], b[3], 2}};
  return CollinearSegmentsMeet(e, x, y);
}

bool SegmentsIntersectionF(const float a[4], const float b[4], float& x, float& y) {
  using R = TWideSegments::R;
  x = FLT_MAX;
  y = FLT_MAX;
  IntersectionOverlapFlag = false;
  TWideSegments s(a, b);
  if (!s.Directions()) return false;
  const R det = s.Det();
  const R num = s.Num();
  if (std::fabs(det) >= 0.0001L) {
    R px, py;
    s.PointAt(num / det, px, py);
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    return s.InBoth(px, py);
  }
  if (std::fabs(num) >= 0.0001L) return false;  // parallel
  TCollinearEntry e[4] = {{double(a[0]) + a[1], a[0], a[1], 1},
                          {double(a[2]) + a[3], a[2], a[3], 1},
                          {double(b[0]) + b[1], b[0], b[1], 2},
                          {double(b[2]) + b[3], b[2], b[3], 2}};
  double px, py;
  if (!CollinearSegmentsMeet(e, px, py)) return false;
  x = static_cast<float>(px);
  y = static_cast<float>(py);
  return true;
}

double Determinant3x3(const double m[9]) {
  return m[0] * m[4] * m[8] - m[0] * m[5] * m[7] + m[5] * m[1] * m[6] - m[8] * m[1] * m[3] +
         m[7] * m[3] * m[2] - m[6] * m[4] * m[2];
}

bool SegmentsIntersectionDet(bool flags[4], const float a[4], const float b[4], float& x,
                             float& y) {
  using R = TWideSegments::R;
  for (int i = 0; i < 4; ++i) flags[i] = false;
  x = FLT_MAX;
  y = FLT_MAX;
  TWideSegments s(a, b);
  if (!s.Directions()) return false;
  // Twice the signed areas of the triangles that each end of B makes with A.
  const double m1[9] = {b[0], b[1], 1, a[0], a[1], 1, a[2], a[3], 1};
  const double m2[9] = {b[2], b[3], 1, a[0], a[1], 1, a[2], a[3], 1};
  const double d1 = Determinant3x3(m1), d2 = Determinant3x3(m2);
  flags[2] = std::fabs(d1 - d2) < 0.08;
  if (flags[2]) {
    flags[3] = std::fabs(d1) < 0.08 && std::fabs(d2) < 0.08;
    return false;
  }
  const R det = s.Det();
  if (det == 0) return false;  // cannot happen once the areas differ; guards the division
  R px, py;
  s.PointAt(s.Num() / det, px, py);
  x = static_cast<float>(px);
  y = static_cast<float>(py);
  const double dx = static_cast<double>(px), dy = static_cast<double>(py);
  flags[0] = PointsCoincide(dx, dy, a[0], a[1]) || PointsCoincide(dx, dy, a[2], a[3]);
  flags[1] = PointsCoincide(dx, dy, b[0], b[1]) || PointsCoincide(dx, dy, b[2], b[3]);
  return s.InBoth(px, py);
}
