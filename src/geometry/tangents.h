// Tangent geometry of circles and arcs: the tangent points seen from a point, and the common
// tangents of two circles. A circle is its centre and radius; an arc adds its start angle and
// counter-clockwise sweep (radians).
#pragma once

// The points of the circle whose tangent passes through P, first found in (x1, y1). Returns
// how many were found: 0 when P lies inside or on the circle, when the discriminant is at
// most 0.0001, or when a tangent point lies within 0.01 of the horizontal diameter. All
// outputs start at 0.
int TangentPointsToCircle(double cx, double cy, double r, double px, double py, double& x1,
                          double& y1, double& x2, double& y2);

// The same restricted to the arc: 0, 1 or 2 points, the first slot filled first.
int TangentPointsToArc(double cx, double cy, double r, double start, double sweep, double px,
                       double py, double& x1, double& y1, double& x2, double& y2);

// A coordinate slot that was not found holds a value beyond this.
inline constexpr double kTangentNotFound = 1e30;

// The common tangents of circles A and B (A the larger). Each tangent is its point on A and
// its point on B: {ax, ay, bx, by}. Slots start at the largest double.
struct TCommonTangents {
  double Crossing[2][4];
  double Outer[2][4];
  // Whether all four coordinates of a tangent were found.
  static bool Found(const double tangent[4]);
};

// Returns the number of crossing-tangent points found on A (0 when the circles meet or
// overlap, 2 when they lie apart). Equal radii (within 1e-9) give the two outer tangents
// parallel to the centre line.
int CommonTangentsOfCircles(double ax, double ay, double ar, double bx, double by, double br,
                            TCommonTangents& tangents);
