#include "geometry/segment_distance.h"

#include <algorithm>
#include <cmath>

#include "foundation/angles.h"
#include "geometry/intersect.h"

namespace {

constexpr double kNoPerpendicular = 1e26;

T2DPoint Turned(const T2DPoint& point, const T2DPoint& about, double turn) {
  T2DPoint out;
  PolarPointAround(point.x, point.y, about.x, about.y, out.x, out.y, turn);
  return out;
}

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double PointToSegmentDistance(const T2DPoint& point, const T2DPoint& s0, const T2DPoint& s1) {
  const double dx = s1.x - s0.x, dy = s1.y - s0.y;
  const double lengthSq = dx * dx + dy * dy;
  double t = lengthSq > 0.0 ? ((point.x - s0.x) * dx + (point.y - s0.y) * dy) / lengthSq : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(point.x - (s0.x + t * dx), point.y - (s0.y + t * dy));
}

// The nearest of the four end-point pairs (the first of equal ones), p on the first segment.
double NearestEnds(const T2DPoint& a1, const T2DPoint& a2, const T2DPoint& b1,
                   const T2DPoint& b2, T2DPoint& p, T2DPoint& q) {
  const T2DPoint* pairs[4][2] = {{&a1, &b1}, {&a1, &b2}, {&a2, &b1}, {&a2, &b2}};
  double best = kNoPerpendicular;
  for (const auto& pair : pairs) {
    const double d = Distance(*pair[0], *pair[1]);
    if (d < best) {
      best = d;
      p = *pair[0];
      q = *pair[1];
    }
  }
  return best;
}

// The vertical through (x, yLow..yHigh) against the segment s0-s1: the distance along the
// vertical from fromY to the crossing, or kNoPerpendicular.
double VerticalTest(double x, double yLow, double yHigh, const T2DPoint& s0, const T2DPoint& s1,
                    double fromY, T2DPoint& hit) {
  const double vertical[4] = {x, yLow, x, yHigh};
  const double segment[4] = {s0.x, s0.y, s1.x, s1.y};
  double hx = 0.0, hy = 0.0;
  if (!SegmentsIntersection(vertical, segment, hx, hy)) return kNoPerpendicular;
  hit = T2DPoint{hx, hy};
  return std::fabs(hy - fromY);
}

double OnePass(const T2DPoint& a1, const T2DPoint& a2, const T2DPoint& b1, const T2DPoint& b2,
               T2DPoint& p, T2DPoint& q, bool secondPass) {
  const double theta = VectorAngle(a2.x - a1.x, a2.y - a1.y);
  const T2DPoint ta2 = Turned(a2, a1, -theta);
  const T2DPoint tb1 = Turned(b1, a1, -theta);
  const T2DPoint tb2 = Turned(b2, a1, -theta);
  const double yLow = std::min({a1.y, ta2.y, tb1.y, tb2.y}) - 10.0;
  const double yHigh = std::max({a1.y, ta2.y, tb1.y, tb2.y}) + 10.0;

  T2DPoint hits[4];
  const T2DPoint* from[4] = {&a1, &ta2, &tb1, &tb2};
  double d[4];
  d[0] = VerticalTest(a1.x, yLow, yHigh, tb1, tb2, a1.y, hits[0]);
  d[1] = VerticalTest(ta2.x, yLow, yHigh, tb1, tb2, ta2.y, hits[1]);
  d[2] = VerticalTest(tb1.x, yLow, yHigh, a1, ta2, tb1.y, hits[2]);
  d[3] = VerticalTest(tb2.x, yLow, yHigh, a1, ta2, tb2.y, hits[3]);
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;

  double result = d[best];
  if (result < kNoPerpendicular) {
    p = Turned(hits[best], a1, theta);
    q = Turned(*from[best], a1, theta);
  }
  if (!secondPass) {
    T2DPoint p2, q2;
    const double other = OnePass(b1, b2, a1, a2, p2, q2, true);
    if (other < result) {
      result = other;
      p = p2;
      q = q2;
    }
  }
  // Only a second pass can still be without an answer here (the first takes the second's).
  if (result >= kNoPerpendicular) result = NearestEnds(a1, a2, b1, b2, p, q);
  return result;
}

}  // namespace

double SegmentsDistance(const T2DPoint& a1, const T2DPoint& a2, const T2DPoint& b1,
                        const T2DPoint& b2, T2DPoint& p, T2DPoint& q, bool secondPass) {
  if (secondPass) return OnePass(a1, a2, b1, b2, p, q, true);

  // Crossing segments are 0 apart; the perpendicular tests alone would measure from the ends.
  const double a[4] = {a1.x, a1.y, a2.x, a2.y};
  const double b[4] = {b1.x, b1.y, b2.x, b2.y};
  double cx = 0.0, cy = 0.0;
  const bool overlapBefore = IntersectionOverlapFlag;
  const bool crossing = SegmentsIntersection(a, b, cx, cy);
  const bool overlapping = IntersectionOverlapFlag;
  IntersectionOverlapFlag = overlapBefore;
  if (crossing || overlapping) {
    if (overlapping && !crossing) {
      // Collinear segments sharing a stretch: an end of one that lies on the other is common.
      const T2DPoint* ends[4] = {&a1, &a2, &b1, &b2};
      for (int i = 0; i < 4; ++i) {
        const T2DPoint& s0 = i < 2 ? b1 : a1;
        const T2DPoint& s1 = i < 2 ? b2 : a2;
        if (PointToSegmentDistance(*ends[i], s0, s1) <= 1e-9) {
          cx = ends[i]->x;
          cy = ends[i]->y;
          break;
        }
      }
    }
    p = q = T2DPoint{cx, cy};
    return 0.0;
  }

  double result = OnePass(a1, a2, b1, b2, p, q, false);
  // The perpendicular tests measure along one segment's normal; where a pass found only a
  // perpendicular that is not the nearest approach, a pair of end points can be nearer.
  T2DPoint ep, eq;
  const double ends = NearestEnds(a1, a2, b1, b2, ep, eq);
  if (ends < result - 1e-12) {
    result = ends;
    p = ep;
    q = eq;
  }
  return result;
}

double PointSegmentDistance(const T2DPoint& p, const T2DPoint& a, const T2DPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return Distance(p, T2DPoint{a.x + dx * t, a.y + dy * t});
}
