/*
 * Evaluates cubic Bezier curves from their four control points and derives the rest from that:
 * subdivision, bounding box and arc length. Splitting and bounding both sample the curve through
 * BezierPoint, the first to recover inner control points, the second to measure the extremes found
 * by Extremes. Length integrates the size of BezierDerivative numerically, so it is an
 * approximation. Nothing is kept between calls.
 */
#include "geometry/bezier.h"

#include <algorithm>
#include <cmath>

void BezierPoint(const TBezierCurve& c, double t, double& x, double& y) {
  const double u = 1 - t;
  const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
  x = b0 * c.P[0].x + b1 * c.P[1].x + b2 * c.P[2].x + b3 * c.P[3].x;
  y = b0 * c.P[0].y + b1 * c.P[1].y + b2 * c.P[2].y + b3 * c.P[3].y;
}

T2DPoint BezierPoint(const TBezierCurve& curve, double t) {
  T2DPoint p;
  BezierPoint(curve, t, p.x, p.y);
  return p;
}

T2DPoint BezierDerivative(const TBezierCurve& c, double t) {
  const double u = 1 - t;
  const double a = 3 * u * u, b = 6 * u * t, d = 3 * t * t;
  return {a * (c.P[1].x - c.P[0].x) + b * (c.P[2].x - c.P[1].x) + d * (c.P[3].x - c.P[2].x),
          a * (c.P[1].y - c.P[0].y) + b * (c.P[2].y - c.P[1].y) + d * (c.P[3].y - c.P[2].y)};
}

// The curve is still read after both pieces have begun to be written, so neither left nor right
// may be the same object as c.
void SplitBezier(double t, const TBezierCurve& c, TBezierCurve& left, TBezierCurve& right) {
  const T2DPoint at = BezierPoint(c, t);
  left.P[0] = c.P[0];
  left.P[1] = {c.P[0].x + t * (c.P[1].x - c.P[0].x), c.P[0].y + t * (c.P[1].y - c.P[0].y)};
  left.P[3] = at;
  right.P[0] = at;
  right.P[2] = {c.P[3].x + (1 - t) * (c.P[2].x - c.P[3].x),
                c.P[3].y + (1 - t) * (c.P[2].y - c.P[3].y)};
  right.P[3] = c.P[3];
  // The remaining inner points follow from the curve's points at 2/3 of the left piece and at
  // 1/3 of the right piece.
  const T2DPoint q = BezierPoint(c, 2 * t / 3);
  const T2DPoint r = BezierPoint(c, t + (1 - t) / 3);
  // At 2/3 the four weights are 1/27, 2/9, 4/9 and 8/27. Taking the three known terms from q
  // leaves 4/9 of P[2], hence the factor 9/4; P[0], P[1] and P[3] must be set by now.
  left.P[2] = {(q.x - left.P[0].x / 27 - 2 * left.P[1].x / 9 - 8 * left.P[3].x / 27) * 9 / 4,
               (q.y - left.P[0].y / 27 - 2 * left.P[1].y / 9 - 8 * left.P[3].y / 27) * 9 / 4};
  // The mirror case at 1/3, with weights 8/27, 4/9, 2/9 and 1/27, solved for P[1].
  right.P[1] = {(r.x - 8 * right.P[0].x / 27 - 2 * right.P[2].x / 9 - right.P[3].x / 27) * 9 / 4,
                (r.y - 8 * right.P[0].y / 27 - 2 * right.P[2].y / 9 - right.P[3].y / 27) * 9 / 4};
}

namespace {

// Parameters in (0, 1) where one coordinate of the curve has an extreme: the roots of the
// derivative, a quadratic in t.
int Extremes(double p0, double p1, double p2, double p3, double roots[2]) {
  // Coefficients of a third of the derivative, which has the same roots. Values 0, 1, 1, 0 give a
  // = 0, b = -2, c = 1 and the single root 0.5.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  int n = 0;
  auto take = [&](double t) {
    if (t > 0 && t < 1) roots[n++] = t;
  };
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) take(-c / b);
    return n;
  }
  const double disc = b * b - 4 * a * c;
  // Without a real root the coordinate runs one way, and the curve's ends bound it.
  if (disc < 0) return 0;
  const double s = std::sqrt(disc);
  take((-b + s) / (2 * a));
  take((-b - s) / (2 * a));
  return n;
}

}  // namespace

void BezierBounds(const TBezierCurve& c, double& minX, double& minY, double& maxX,
                  double& maxY) {
  minX = std::min(c.P[0].x, c.P[3].x);
  maxX = std::max(c.P[0].x, c.P[3].x);
  minY = std::min(c.P[0].y, c.P[3].y);
  maxY = std::max(c.P[0].y, c.P[3].y);
  double roots[2];
  const int nx = Extremes(c.P[0].x, c.P[1].x, c.P[2].x, c.P[3].x, roots);
  for (int i = 0; i < nx; ++i) {
    const double x = BezierPoint(c, roots[i]).x;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  // The roots of x are used up by now, so the array serves again for y.
  const int ny = Extremes(c.P[0].y, c.P[1].y, c.P[2].y, c.P[3].y, roots);
  for (int i = 0; i < ny; ++i) {
    const double y = BezierPoint(c, roots[i]).y;
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
}

double BezierLength(const TBezierCurve& curve) {
  // Gauss-Legendre quadrature of the speed over 16 equal parameter pieces.
  static const double kNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831,
                                   -0.9061798459386640, 0.9061798459386640};
  static const double kWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                     0.2369268850561891, 0.2369268850561891};
  const int pieces = 16;
  double length = 0;
  for (int k = 0; k < pieces; ++k) {
    const double a = double(k) / pieces, b = double(k + 1) / pieces;
    const double half = (b - a) / 2, mid = (a + b) / 2;
    for (int i = 0; i < 5; ++i) {
      const T2DPoint d = BezierDerivative(curve, mid + half * kNodes[i]);
      // The weights add up to 2, the width of [-1, 1], so half scales them to the piece, 1/32
      // here.
      length += half * kWeights[i] * std::hypot(d.x, d.y);
    }
  }
  return length;
}
