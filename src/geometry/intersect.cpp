#include "geometry/intersect.h"

#include <cfloat>
#include <cmath>
#include <utility>

thread_local bool IntersectionOverlapFlag = false;
thread_local bool TolerantIntersectionFlag = false;
thread_local bool StrictCircleRangeFlag = false;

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

}  // namespace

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
  using R = long double;
  x = FLT_MAX;
  y = FLT_MAX;
  IntersectionOverlapFlag = false;
  const R ax1 = a[0], ay1 = a[1], ax2 = a[2], ay2 = a[3];
  const R bx1 = b[0], by1 = b[1], bx2 = b[2], by2 = b[3];
  const R la = std::sqrt((ax2 - ax1) * (ax2 - ax1) + (ay2 - ay1) * (ay2 - ay1));
  const R lb = std::sqrt((bx2 - bx1) * (bx2 - bx1) + (by2 - by1) * (by2 - by1));
  if (la == 0 || lb == 0) return false;
  R dax, day, dbx, dby;
  StretchedDirection(ax1, ay1, ax2, ay2, la, dax, day);
  StretchedDirection(bx1, by1, bx2, by2, lb, dbx, dby);
  const R det = dax * dby - day * dbx;
  const R num = (ay1 - by1) * dbx - (ax1 - bx1) * dby;
  if (std::fabs(det) >= 0.0001L) {
    const R t = num / det;
    const R px = ax1 + dax * t, py = ay1 + day * t;
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    return InDominantRange(px, py, ax1, ay1, ax2, ay2, R(0.0001)) &&
           InDominantRange(px, py, bx1, by1, bx2, by2, R(0.0001));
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
  using R = long double;
  for (int i = 0; i < 4; ++i) flags[i] = false;
  x = FLT_MAX;
  y = FLT_MAX;
  const R ax1 = a[0], ay1 = a[1], ax2 = a[2], ay2 = a[3];
  const R bx1 = b[0], by1 = b[1], bx2 = b[2], by2 = b[3];
  const R la = std::sqrt((ax2 - ax1) * (ax2 - ax1) + (ay2 - ay1) * (ay2 - ay1));
  const R lb = std::sqrt((bx2 - bx1) * (bx2 - bx1) + (by2 - by1) * (by2 - by1));
  if (la == 0 || lb == 0) return false;
  R dax, day, dbx, dby;
  StretchedDirection(ax1, ay1, ax2, ay2, la, dax, day);
  StretchedDirection(bx1, by1, bx2, by2, lb, dbx, dby);
  // Twice the signed areas of the triangles that each end of B makes with A.
  const double m1[9] = {b[0], b[1], 1, a[0], a[1], 1, a[2], a[3], 1};
  const double m2[9] = {b[2], b[3], 1, a[0], a[1], 1, a[2], a[3], 1};
  const double d1 = Determinant3x3(m1), d2 = Determinant3x3(m2);
  flags[2] = std::fabs(d1 - d2) < 0.08;
  if (flags[2]) {
    flags[3] = std::fabs(d1) < 0.08 && std::fabs(d2) < 0.08;
    return false;
  }
  const R det = dax * dby - day * dbx;
  if (det == 0) return false;  // cannot happen once the areas differ; guards the division
  const R num = (ay1 - by1) * dbx - (ax1 - bx1) * dby;
  const R t = num / det;
  const R px = ax1 + dax * t, py = ay1 + day * t;
  x = static_cast<float>(px);
  y = static_cast<float>(py);
  const double dx = static_cast<double>(px), dy = static_cast<double>(py);
  flags[0] = PointsCoincide(dx, dy, a[0], a[1]) || PointsCoincide(dx, dy, a[2], a[3]);
  flags[1] = PointsCoincide(dx, dy, b[0], b[1]) || PointsCoincide(dx, dy, b[2], b[3]);
  return InDominantRange(px, py, ax1, ay1, ax2, ay2, R(0.0001)) &&
         InDominantRange(px, py, bx1, by1, bx2, by2, R(0.0001));
}
