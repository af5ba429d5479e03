#include "geometry/tangents.h"

#include <cfloat>
#include <cmath>

#include "foundation/angles.h"
#include "geometry/circle_intersect.h"

int TangentPointsToCircle(double cx, double cy, double r, double px, double py, double& x1,
                          double& y1, double& x2, double& y2) {
  x1 = y1 = x2 = y2 = 0.0;
  const double f = px - cx, l = py - cy, g = r * r;
  // With u the x offset of a tangent point: m u^2 + h u + k = 0.
  const double m = -(l * l + f * f);
  const double h = 2.0 * f * g;
  const double k = g * l * l - g * g;
  const double disc = h * h - 4.0 * m * k;
  // The discriminant is 4 g l^2 (f^2 + l^2 - g): it also vanishes for a point level with the
  // centre, which still has two tangent points (u, +v) and (u, -v) on one root.
  if (!(f * f + l * l - g > 0.0001) || m == 0.0) return 0;
  const bool oneRoot = !(disc > 0.0001);
  const double root = oneRoot ? 0.0 : std::sqrt(disc);
  const double u[2] = {(-h + root) / (2.0 * m), (-h - root) / (2.0 * m)};
  const int roots = oneRoot ? 1 : 2;
  double v[2] = {0.0, 0.0};
  for (int i = 0; i < roots; ++i) {
    const double rest = g - u[i] * u[i];
    if (!(rest >= 0.0001)) return 0;
    v[i] = std::sqrt(rest);
  }
  double found[2][2] = {};
  int count = 0;
  for (int i = 0; i < roots; ++i) {
    for (double sign : {1.0, -1.0}) {
      const double uu = u[i], vv = sign * v[i];
      // The radius is perpendicular to the line from the tangent point to P.
      if (std::fabs(2.0 * uu * (f - uu) + 2.0 * vv * (l - vv)) < 1e-10 * std::fmax(1.0, g)) {
        const int slot = count == 0 ? 0 : 1;
        found[slot][0] = uu;
        found[slot][1] = vv;
        ++count;
      }
    }
  }
  if (count > 2) count = 2;
  if (!std::isfinite(found[0][0] + found[0][1] + found[1][0] + found[1][1])) return 0;
  if (count >= 1) {
    x1 = found[0][0] + cx;
    y1 = found[0][1] + cy;
  }
  if (count >= 2) {
    x2 = found[1][0] + cx;
    y2 = found[1][1] + cy;
  }
  return count;
}

int TangentPointsToArc(double cx, double cy, double r, double start, double sweep, double px,
                       double py, double& x1, double& y1, double& x2, double& y2) {
  const int n = TangentPointsToCircle(cx, cy, r, px, py, x1, y1, x2, y2);
  if (n == 0) return 0;
  const bool first = IsAngleOfPointInArc(cx, cy, r, start, sweep, x1, y1);
  const bool second = n > 1 && IsAngleOfPointInArc(cx, cy, r, start, sweep, x2, y2);
  if (first && second) return 2;
  if (first) return 1;
  if (second) {
    x1 = x2;
    y1 = y2;
    return 1;
  }
  return 0;
}

bool TCommonTangents::Found(const double t[4]) {
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(t[i]) <= kTangentNotFound)) return false;
  return true;
}

namespace {

// The points where the circle (cx, cy, r) meets the circle over the segment c..p as diameter:
// the tangent points of the lines from p.
int ThalesPoints(double cx, double cy, double r, double px, double py, double out[2][2]) {
  const double mx = (cx + px) / 2.0, my = (cy + py) / 2.0;
  const double half = std::hypot(px - cx, py - cy) / 2.0;
  TIntersectionList points;
  IntersectCircles(cx, cy, r, 0.0, kTwoPi, true, mx, my, half, 0.0, kTwoPi, true, points, true);
  int n = 0;
  for (const TIntersectPoint2DStruct& q : points) {
    if (n == 2) break;
    out[n][0] = q.X;
    out[n][1] = q.Y;
    ++n;
  }
  return n;
}

void Pair(double tangent[4], const double a[2], const double b[2]) {
  tangent[0] = a[0];
  tangent[1] = a[1];
  tangent[2] = b[0];
  tangent[3] = b[1];
}

}  // namespace

int CommonTangentsOfCircles(double ax, double ay, double ar, double bx, double by, double br,
                            TCommonTangents& tangents) {
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) tangents.Crossing[i][j] = tangents.Outer[i][j] = DBL_MAX;
  const double dx = bx - ax, dy = by - ay;

  // Crossing tangents meet at the inner centre of similitude.
  int crossing = 0;
  if (ar + br > 0.0) {
    const double px = ax + dx * ar / (ar + br), py = ay + dy * ar / (ar + br);
    double onA[2][2], onB[2][2];
    crossing = ThalesPoints(ax, ay, ar, px, py, onA);
    const int nb = ThalesPoints(bx, by, br, px, py, onB);
    for (int i = 0; i < crossing && i < nb; ++i) Pair(tangents.Crossing[i], onA[i], onB[i]);
  }

  if (std::fabs(ar - br) > 1e-9) {
    // Outer tangents meet at the outer centre of similitude.
    const double px = bx + dx * br / (ar - br), py = by + dy * br / (ar - br);
    double onA[2][2], onB[2][2];
    const int na = ThalesPoints(ax, ay, ar, px, py, onA);
    const int nb = ThalesPoints(bx, by, br, px, py, onB);
    for (int i = 0; i < na && i < nb; ++i) Pair(tangents.Outer[i], onA[i], onB[i]);
  } else {
    // Equal radii: the tangents run parallel to the centre line, one radius to either side.
    // The normal is taken square to the line whichever way the centres lie.
    double a = std::atan2(dy, dx);
    if (a < 0.0) a += kPi;
    if (a >= kPi) a -= kPi;
    const double nx = -std::sin(a), ny = std::cos(a);
    const double a1[2] = {ax + ar * nx, ay + ar * ny}, b1[2] = {bx + br * nx, by + br * ny};
    const double a2[2] = {ax - ar * nx, ay - ar * ny}, b2[2] = {bx - br * nx, by - br * ny};
    Pair(tangents.Outer[0], a1, b1);
    Pair(tangents.Outer[1], a2, b2);
  }
  return crossing;
}
