#include "foundation/angles.h"

#include <algorithm>
#include <cmath>

double NormalizeAngle(double g) {
  if (g >= kTwoPi) {
    const double t = std::trunc(g * kInvTwoPi);
    g -= t * kTwoPi;
  } else if (g < 0) {
    const double t = std::trunc(g * kInvTwoPi);
    g -= (t - 1) * kTwoPi;
  }
  // Whole negative turns (and rounding of the turn count) can land exactly on 2π or just
  // outside; fold once more so that the result really is in [0, 2π).
  if (g >= kTwoPi) g -= kTwoPi;
  if (g < 0) g += kTwoPi;
  if (g >= kTwoPi) g = 0;
  return g;
}

void VectorAngle(double dx, double dy, double& angle) {
  if (std::fabs(dx) < 1e-10) {
    angle = dy > 0 ? kPi / 2 : -kPi / 2;
    return;
  }
  angle = std::atan(dy / dx);
  if (dx < 0) angle += kPi;
}

double VectorAngle(double dx, double dy) {
  double a;
  VectorAngle(dx, dy, a);
  return a;
}

void CartesianToPolar(double dx, double dy, double& angle, double& length) {
  if (std::fabs(dx) > 1e-10 || std::fabs(dy) > 1e-10) {
    VectorAngle(dx, dy, angle);
    length = std::sqrt(dx * dx + dy * dy);
  } else {
    angle = 0;
    length = 0;
  }
}

void PolarPointAround(double px, double py, double cx, double cy, double& outX, double& outY,
                      double turn) {
  double a, r;
  CartesianToPolar(px - cx, py - cy, a, r);
  outX = cx + r * std::cos(a + turn);
  outY = cy + r * std::sin(a + turn);
}

void PolarPointAroundF(double px, double py, double cx, double cy, float& outX, float& outY,
                       double turn) {
  double x, y;
  PolarPointAround(px, py, cx, cy, x, y, turn);
  outX = static_cast<float>(x);
  outY = static_cast<float>(y);
}

namespace {

double ChordBetween(double radius, double a, double b) {
  return std::hypot(radius * (std::cos(a) - std::cos(b)), radius * (std::sin(a) - std::sin(b)));
}

// With angleTol >= 0 and radius 0 the ends are widened in angle; otherwise the end points are
// compared on the circle of the radius.
bool InRange(double a, double start, double sweep, double radius, double angleTol,
             double distanceTol) {
  a = NormalizeAngle(a);
  start = NormalizeAngle(start);
  if (sweep >= kTwoPi) return true;
  const double end = start + sweep;
  // The range may reach past 2π, so the direction is also tried one turn up. It is tried one
  // turn down as well: a direction a hair below 0 folds to just under 2π, and must still
  // match a range that starts at 0.
  const double candidates[3] = {a, a + kTwoPi, a - kTwoPi};
  if (radius == 0 && angleTol >= 0) {
    for (double c : candidates)
      if (start - angleTol <= c && c <= end + angleTol) return true;
    return false;
  }
  for (double c : candidates)
    if (start < c && c < end) return true;
  double nearest = 1e300;
  for (double c : candidates)
    nearest = std::min({nearest, std::fabs(c - start), std::fabs(c - end)});
  if (nearest >= 0.1) return false;
  return ChordBetween(radius, a, start) <= distanceTol || ChordBetween(radius, a, end) <= distanceTol;
}

}  // namespace

bool AngleInRange(double angle, double start, double sweep, double radius) {
  return InRange(angle, start, sweep, radius, 0.0001, 0.0001);
}

bool AngleInRangeExact(double angle, double start, double sweep, double radius) {
  return InRange(angle, start, sweep, radius, 1e-9, 1e-8);
}

bool IsAngleOfPointInArc(double cx, double cy, double radius, double start, double sweep,
                         double px, double py) {
  return AngleInRange(VectorAngle(px - cx, py - cy), start, sweep, radius);
}

bool IsAngleOfPointInArcExact(double cx, double cy, double radius, double start, double sweep,
                              double px, double py) {
  return AngleInRangeExact(VectorAngle(px - cx, py - cy), start, sweep, radius);
}

bool IsPointInArcRange(double cx, double cy, double radius, double start, double sweep,
                       double px, double py) {
  // Always the distance test on the arc's circle, whatever the radius.
  return InRange(VectorAngle(px - cx, py - cy), start, sweep, radius, -1, 1e-8);
}

double AngleBetweenLines(double ax, double ay, double bx, double by, double cx, double cy) {
  double p = NormalizeAngle(VectorAngle(bx - ax, by - ay));
  double q = NormalizeAngle(VectorAngle(cx - ax, cy - ay));
  const double nearPi = 3.141592653489793;
  bool pFlag = false, qFlag = false;
  if (p > nearPi) { p -= kPi; pFlag = true; }
  if (q > nearPi) { q -= kPi; qFlag = true; }
  double d = std::max(p, q) - std::min(p, q);
  if (pFlag) d = std::fabs(kPi - d);
  if (qFlag) d = std::fabs(kPi - d);
  return d;
}

bool IsPointInBox(double px, double py, double x1, double y1, double x2, double y2) {
  return std::min(x1, x2) <= px && px <= std::max(x1, x2) && std::min(y1, y2) <= py &&
         py <= std::max(y1, y2);
}
