/*
 * Divides the swept angle by the angle one tangent segment covers and rounds up, with a zero half
 * angle signalling no answer.
 */
#include "geometry/tangent_segments.h"

#include <algorithm>
#include <cmath>

#include "foundation/angles.h"

namespace {

// The half angle one segment covers, or 0 when the distance admits no segment.
double HalfAngle(double radius, double d) {
  // Written as a negated comparison so that a NaN distance is rejected too.
  if (!(d > 0.0) || !std::isfinite(d) || !std::isfinite(radius)) return 0.0;
  const double c = std::clamp(radius / (radius + d), -1.0, 1.0);
  return std::acos(c);
}

int CountFor(double sweep, double half) {
  // A d too small to change radius + d also gives half 0, which must not reach the division.
  if (half <= 0.0 || !std::isfinite(sweep)) return 0;
  // Radius 10, d 1: half is about 0.43, so a full circle gives 7.31, hence 8.
  return static_cast<int>(std::ceil(sweep / (2.0 * half)));
}

}  // namespace

int ArcTangentSegmentCount(double radius, double sweep, double d) {
  return CountFor(sweep, HalfAngle(radius, d));
}

int CircleTangentSegmentCount(double radius, double d) {
  return CountFor(kTwoPi, HalfAngle(radius, d));
}
