// Cubic Bezier curves: evaluation, exact subdivision, extent and length.
#pragma once

#include "geometry/point.h"

// Four control points; P[0] and P[3] are the curve's ends.
struct TBezierCurve {
  T2DPoint P[4];
};

inline bool operator==(const TBezierCurve& a, const TBezierCurve& b) {
  for (int i = 0; i < 4; ++i)
    if (a.P[i].x != b.P[i].x || a.P[i].y != b.P[i].y) return false;
  return true;
}

// (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3.
void BezierPoint(const TBezierCurve& curve, double t, double& x, double& y);
T2DPoint BezierPoint(const TBezierCurve& curve, double t);

// The derivative of the curve at t.
T2DPoint BezierDerivative(const TBezierCurve& curve, double t);

// The exact sub-curves on [0, t] and [t, 1].
void SplitBezier(double t, const TBezierCurve& curve, TBezierCurve& left, TBezierCurve& right);

// The tight box of the curve (its ends and the extremes between them).
void BezierBounds(const TBezierCurve& curve, double& minX, double& minY, double& maxX,
                  double& maxY);

// Arc length of the curve.
double BezierLength(const TBezierCurve& curve);
