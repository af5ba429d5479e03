// The curve mathematics of the DXF import: plane affine maps, elliptic arcs and B-splines
// (rational or not, of any degree) as cubic Bezier pieces, and the cubic B-spline through fit
// points. Pieces are exact where a cubic can be (B-splines of degree 3 or less without
// weights); elsewhere each piece stays within the given distance of the curve.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"

// x' = A x + B y + E, y' = C x + D y + F.
struct TAffine2D {
  double A = 1.0, B = 0.0, C = 0.0, D = 1.0, E = 0.0, F = 0.0;

  T2DPoint Apply(const T2DPoint& p) const { return T2DPoint{A * p.x + B * p.y + E, C * p.x + D * p.y + F}; }
  T2DPoint ApplyVector(const T2DPoint& v) const { return T2DPoint{A * v.x + B * v.y, C * v.x + D * v.y}; }
  // This map applied after the inner one.
  TAffine2D After(const TAffine2D& inner) const;
  double Det() const { return A * D - B * C; }
  // The largest factor by which the map stretches a length.
  double MaxStretch() const;
  // Whether the map keeps shapes (a rotation, a uniform scale, a mirror); its scale then.
  bool IsSimilarity(double& scale) const;

  static TAffine2D Translation(double dx, double dy);
  static TAffine2D Rotation(double radians);
  static TAffine2D Scaling(double sx, double sy);
};

struct TBezier {
  T2DPoint P[4];
};

// The elliptic arc centre + u cos t + v sin t for t from t0 to t1 (t1 > t0) as cubic pieces,
// each within tolerance of the arc.
void EllipticArcToBeziers(const T2DPoint& centre, const T2DPoint& u, const T2DPoint& v, double t0, double t1,
                          double tolerance, std::vector<TBezier>& out);

// A B-spline in the plane: degree p, n + 1 control points, n + p + 2 non-decreasing knots,
// weights (all positive) for a rational one or none.
struct TPlaneSpline {
  int Degree = 3;
  std::vector<double> Knots;
  std::vector<T2DPoint> Points;
  std::vector<double> Weights;
};

// The spline over its whole domain (knots p to n + 1) as pieces: exact cubics for degrees 2
// and 3 without weights, straights (a piece whose four points lie evenly on one line) for
// degree 1, and pieces within tolerance for the others. Pieces of no length are left out.
// The spline must be valid (CheckPlaneSpline).
void SplineToBeziers(const TPlaneSpline& spline, double tolerance, std::vector<TBezier>& out);

enum class TSplineFault : std::uint8_t { None, Degree, TooFewPoints, KnotCount, FallingKnots, EmptyDomain, Weights };
TSplineFault CheckPlaneSpline(const TPlaneSpline& spline);

// The clamped uniform knots of n + 1 control points and degree p.
std::vector<double> UniformKnots(int controlPoints, int degree);

// The cubic B-spline through the fit points as drawing programs build it: chord-length
// parameters, the interior parameters as knots, first derivatives at both ends (the given
// directions, or ones estimated from five points, with the length of the polygon of fit
// points). Needs two points with tangents or three without; false when the points do not
// make a curve (fewer distinct points, a singular system).
bool InterpolateFitPoints(const std::vector<T2DPoint>& fitPoints, const T2DPoint* startTangent,
                          const T2DPoint* endTangent, TPlaneSpline& result);

// Whether a piece is a straight (its inner points on the line of its ends).
bool IsStraightPiece(const TBezier& piece);
