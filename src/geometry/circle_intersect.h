// Intersections of circles and arcs with segments and with each other, on plain coordinates.
// A circular is a centre and radius; an arc adds its start angle and counter-clockwise sweep.
// Records are appended to the caller's list; the routines return how many they appended.
#pragma once

#include <cmath>

#include "geometry/intersect.h"

// The segment (x1, y1)-(x2, y2) against a circle or arc. Records name prim1 as Primitive1 (the
// circular: AtEnd1 = the point is an end of the arc) and prim2 as Primitive2 (the segment);
// either may be null. A point where the segment only touches the circle is reported when
// tangents is set, or when it lies on an end of the segment.
int IntersectSegmentWithCircular(double x1, double y1, double x2, double y2, double cx, double cy,
                                 double r, bool isCircle, double start, double sweep,
                                 TIntersectionList& results, CDrawingPrim* prim1,
                                 CDrawingPrim* prim2, bool tangents);

// The sums of a segment against a circle, shared by the general routine and the fast one below;
// in the header so that a caller probing many lines has them inlined.
namespace circle_sums {

// The smaller and the larger of two numbers as std::fmin and std::fmax give them (a number
// against no number gives the number), without their library calls.
inline double Smaller(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : (b < a ? b : a); }
inline double Larger(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : (a < b ? b : a); }

// The segment's direction for the line's equation: its own, stretched to 20 long when it is
// shorter so that the roots of short segments stay well apart. False for a segment of no length.
inline bool SegmentDirection(double x1, double y1, double x2, double y2, double& dx, double& dy) {
  const double length = std::hypot(x2 - x1, y2 - y1);
  if (length == 0) return false;
  dx = x2 - x1;
  dy = y2 - y1;
  if (length < 20) {
    dx = dx * 20 / length;
    dy = dy * 20 / length;
  }
  return true;
}

// Where the line from (x1, y1) along (dx, dy) meets the circle: the parameters t1 (farther along
// the direction) and t2, and the discriminant, negative where the line passes just outside.
// False where the line misses the circle clearly or has no direction.
inline bool SegmentCircleRoots(double x1, double y1, double dx, double dy, double cx, double cy, double r,
                               double& disc, double& t1, double& t2) {
  const double fx = x1 - cx, fy = y1 - cy;
  const double a = dx * dx + dy * dy;
  const double b = 2 * (fx * dx + fy * dy);
  const double cc = fx * fx + fy * fy - r * r;
  disc = b * b - 4 * a * cc;
  if (disc < -3.001) return false;
  if (a == 0 && b == 0) return false;
  if (disc < 0) {
    t1 = t2 = 0;
  } else if (a == 0) {
    t1 = t2 = -cc / b;
  } else {
    const double root = std::sqrt(disc);
    t1 = (-b + root) / (2 * a);
    t2 = (-b - root) / (2 * a);
  }
  return true;
}

// The points (x, y) at t1 and (u, v) at t2 of a full circle that lie on the segment, the second
// only where the roots lie apart.
inline void AppendOnSegment(double x, double y, double u, double v, double t1, double t2, double x1, double y1,
                            double x2, double y2, TIntersectionList& results, CDrawingPrim* prim1,
                            CDrawingPrim* prim2) {
  const double e = StrictCircleRangeFlag ? 1e-9 : 0.0001;
  const double minX = Smaller(x1, x2) - e, maxX = Larger(x1, x2) + e;
  const double minY = Smaller(y1, y2) - e, maxY = Larger(y1, y2) + e;
  auto add = [&](double px, double py) {
    if (!(minX <= px && px <= maxX && minY <= py && py <= maxY)) return;
    const bool atSegmentEnd = PointsCoincide(px, py, x1, y1) || PointsCoincide(px, py, x2, y2);
    AddIntersection(results, px, py, prim1, prim2, false, atSegmentEnd);
  };
  add(x, y);
  if (std::fabs(t1 - t2) > 0.0001) add(u, v);
}

}  // namespace circle_sums

// The segment against a full circle, for a segment the circle crosses or misses: appends what
// IntersectSegmentWithCircular appends for the circle (the same sums in the same order) and
// answers true. Where the circle touches the segment's line, or nearly, it appends nothing and
// answers false: the general routine settles those with its tangent test. This form takes the
// segment's direction (circle_sums::SegmentDirection's) worked out before, for a caller that
// crosses one segment with several circles.
[[gnu::always_inline]] inline bool CrossDirectedSegmentWithCircle(double x1, double y1, double x2, double y2,
                                                                  double dx, double dy, double cx, double cy,
                                                                  double r, TIntersectionList& results,
                                                                  CDrawingPrim* prim1, CDrawingPrim* prim2) {
  IntersectionOverlapFlag = false;
  double disc = 0, t1 = 0, t2 = 0;
  if (!circle_sums::SegmentCircleRoots(x1, y1, dx, dy, cx, cy, r, disc, t1, t2)) return true;
  if (disc < 0 || std::fabs(t1 - t2) <= 1e-6) return false;
  circle_sums::AppendOnSegment(x1 + dx * t1, y1 + dy * t1, x1 + dx * t2, y1 + dy * t2, t1, t2, x1, y1, x2, y2,
                               results, prim1, prim2);
  return true;
}

// The same, the segment's direction worked out here (a segment of no length meets nothing: true).
[[gnu::always_inline]] inline bool CrossSegmentWithCircle(double x1, double y1, double x2, double y2, double cx,
                                                          double cy, double r, TIntersectionList& results,
                                                          CDrawingPrim* prim1, CDrawingPrim* prim2) {
  double dx = 0, dy = 0;
  if (!circle_sums::SegmentDirection(x1, y1, x2, y2, dx, dy)) return true;
  return CrossDirectedSegmentWithCircle(x1, y1, x2, y2, dx, dy, cx, cy, r, results, prim1, prim2);
}

// Two circles or arcs. AtEnd1 and AtEnd2 tell whether a point is an end of the first or second
// arc (never for a full circle). Equal concentric circulars that share a stretch set
// IntersectionOverlapFlag. Records carry no primitives.
int IntersectCircles(double c1x, double c1y, double r1, double start1, double sweep1,
                     bool isCircle1, double c2x, double c2y, double r2, double start2,
                     double sweep2, bool isCircle2, TIntersectionList& results, bool tangents);
