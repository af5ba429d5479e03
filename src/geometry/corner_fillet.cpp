/*
 * Rounds the corner between two segments with an arc tangent to both. CornerTangentDistance turns
 * the corner angle into a distance from P, ComputeCornerFillet steps that far along each segment,
 * and FilletArcFromTangentPoints derives the centre and angles from the two points reached. The
 * last step can also be called alone when the tangent points are known.
 */
#include "geometry/corner_fillet.h"

#include <algorithm>
#include <cmath>

#include "foundation/angles.h"

namespace {

// Below this, the sine of the corner angle counts as zero: the segments lie on one line.
constexpr double kCollinearSine = 1e-10;

}  // namespace

bool CornerTangentDistance(double px, double py, double ax, double ay, double bx, double by,
                           double radius, double& tangent) {
  const double u1x = ax - px, u1y = ay - py;
  const double u2x = bx - px, u2y = by - py;
  const double len1 = std::hypot(u1x, u1y);
  const double len2 = std::hypot(u2x, u2y);
  // Written as a negation so that a NaN length is refused as well as a zero one.
  if (!(len1 > 0.0) || !(len2 > 0.0)) return false;
  const double sine = (u1x * u2y - u1y * u2x) / (len1 * len2);
  if (std::fabs(sine) <= kCollinearSine) return false;
  // Rounding can push the quotient just past 1 in size, where acos would return NaN.
  const double cosine = std::clamp((u1x * u2x + u1y * u2y) / (len1 * len2), -1.0, 1.0);
  const double half = std::acos(cosine) / 2.0;
  // A right angle gives tan(45 degrees) = 1, so the tangent distance equals the radius; sharper
  // corners need more, 1.732 times the radius at 60 degrees.
  tangent = radius / std::tan(half);
  return std::isfinite(tangent);
}

bool FilletArcFromTangentPoints(double px, double py, double t1x, double t1y, double t2x,
                                double t2y, double tangent, double radius, TCornerFillet& fillet) {
  const double mx = (t1x + t2x) / 2.0, my = (t1y + t2y) / 2.0;
  const double d = std::hypot(mx - px, my - py);
  if (d <= 1e-10) return false;
  const double b = std::sqrt(tangent * tangent + radius * radius);
  fillet.Tangent = tangent;
  fillet.T1x = t1x;
  fillet.T1y = t1y;
  fillet.T2x = t2x;
  fillet.T2y = t2y;
  // The midpoint of T1 and T2 lies on the bisector, so stretching P-midpoint from d to b reaches
  // the centre. With P (0, 0), T1 (1, 0), T2 (0, 1) and radius 1, d = 0.707 and b = 1.414 give (1,
  // 1).
  fillet.CentreX = px + (mx - px) * b / d;
  fillet.CentreY = py + (my - py) * b / d;
  double a1 = 0.0, a2 = 0.0, unused = 0.0;
  CartesianToPolar(t1x - fillet.CentreX, t1y - fillet.CentreY, a1, unused);
  CartesianToPolar(t2x - fillet.CentreX, t2y - fillet.CentreY, a2, unused);
  double sweep = NormalizeAngle(a2 - a1);
  // Going counter-clockwise from T1 may take the long way round: angles 270 and 180 degrees sweep
  // 270. Swapping them starts at 180 with a sweep of 90, so StartAngle can belong to T2.
  if (sweep > kPi) {
    std::swap(a1, a2);
    sweep = NormalizeAngle(a2 - a1);
  }
  fillet.StartAngle = NormalizeAngle(a1);
  fillet.Sweep = sweep;
  return true;
}

bool ComputeCornerFillet(double px, double py, double ax, double ay, double bx, double by,
                         double radius, TCornerFillet& fillet) {
  double t = 0.0;
  if (!CornerTangentDistance(px, py, ax, ay, bx, by, radius, t)) return false;
  const double len1 = std::hypot(ax - px, ay - py);
  const double len2 = std::hypot(bx - px, by - py);
  const double t1x = px + (ax - px) * t / len1, t1y = py + (ay - py) * t / len1;
  const double t2x = px + (bx - px) * t / len2, t2y = py + (by - py) * t / len2;
  return FilletArcFromTangentPoints(px, py, t1x, t1y, t2x, t2y, t, radius, fillet);
}
