/*
 * Offsets a closed polygon by moving every vertex along the bisector of its two sides.
 * OffsetClosedPolygon takes the side directions from atan2 and hands them to CornerOffsetPoint,
 * which measures the corner with CornerAngle. A second pass compares each new side with the old
 * one, so it needs all points first; on a false return, out may already hold points.
 */
#include "geometry/contour_offset.h"

#include <cmath>

#include "foundation/angles.h"

double CornerAngle(double arrive, double depart) { return NormalizeAngle(arrive + kPi - depart); }

bool CornerOffsetPoint(const T2DPoint& v, double arrive, double depart, double distance,
                       T2DPoint& out) {
  const double gamma = CornerAngle(arrive, depart);
  const double s = std::sin(gamma / 2.0);
  // gamma near 0 or 2pi: the line comes straight back, the bisector point is at infinity.
  if (!(std::fabs(s) > 1e-9)) return false;
  double beta = depart + gamma / 2.0;
  // depart + gamma / 2 points to the left of travel, the inside of a counter-clockwise contour, so
  // outward offsets turn it by pi.
  if (distance >= 0.0) beta = NormalizeAngle(beta + kPi);
  // The distance is measured square to the sides, so the way along the bisector is longer: a
  // right-angled corner at distance 1 moves by 1 / sin(45 degrees) = 1.414.
  const double reach = std::fabs(distance) / s;
  out = T2DPoint{v.x + reach * std::cos(beta), v.y + reach * std::sin(beta)};
  return true;
}

bool OffsetClosedPolygon(const std::vector<T2DPoint>& vertices, double distance,
                         std::vector<T2DPoint>& out) {
  out.clear();
  const std::size_t n = vertices.size();
  if (n < 3) return false;
  auto direction = [](const T2DPoint& a, const T2DPoint& b) { return std::atan2(b.y - a.y, b.x - a.x); };
  for (std::size_t i = 0; i < n; ++i) {
    const T2DPoint& prev = vertices[(i + n - 1) % n];
    const T2DPoint& v = vertices[i];
    const T2DPoint& next = vertices[(i + 1) % n];
    T2DPoint p;
    if (!CornerOffsetPoint(v, direction(prev, v), direction(v, next), distance, p)) return false;
    out.push_back(p);
  }
  // A side whose offset runs against the side has collapsed.
  for (std::size_t i = 0; i < n; ++i) {
    const T2DPoint& a = vertices[i];
    const T2DPoint& b = vertices[(i + 1) % n];
    const T2DPoint& oa = out[i];
    const T2DPoint& ob = out[(i + 1) % n];
    // The dot product goes negative once a side flips: a unit square offset by -0.6 turns the side
    // 0..1 into 0.6..0.4, giving -0.2. Repeated vertices give 0 and fail too.
    if ((b.x - a.x) * (ob.x - oa.x) + (b.y - a.y) * (ob.y - oa.y) <= 0.0) return false;
  }
  return true;
}
