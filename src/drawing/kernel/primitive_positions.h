// How two primitives, or a primitive and a closed region, lie relative to each other: equal,
// overlapping along a stretch, touching at one point, one lying on the other, crossing,
// inside. Stateless predicates over the drawing lines (CStraight, CArc, CCircle, CSpline) and
// regions (closed items with members, such as groups).
//
// Class tests are exact: a subclass of CArc is not an arc here. Pairs of classes that an
// operation does not handle answer false; nothing throws on geometry.
#pragma once

#include <cstdint>

#include "geometry/point.h"

class CDrawingPrim;
class CGraphic;
class CStraight;
class CArc;
class CSpline;

// Codes of PrimitivePositionToRegion.
enum : std::uint8_t {
  rpApart = 0,
  rpSeveralCrossings = 1,
  rpOneCrossing = 2,
  rpTouches = 3,
  rpOverlapsEdge = 4,
  rpInside = 5,
};

// The collinearity tolerance of two straights: it bounds the determinants (twice the triangle
// areas), not a distance.
inline constexpr double kCollinearDeterminantTolerance = 0.08;

// Whether P and Q lie on the same side of the line through A and B (both on it counts as the
// same side).
bool PointsOnSameSide(float ax, float ay, float bx, float by, float px, float py, float qx, float qy);
// Both determinants det(P, A, B) and det(Q, A, B), and their difference, below tol (strict).
bool PointsNearLine(const T2DPoint& a, const T2DPoint& b, const T2DPoint& p, const T2DPoint& q,
                    double tol);
// Both ends of s2 on the line of s1 (determinant tolerance 0.08).
bool StraightsCollinear(CStraight* s1, CStraight* s2);
// The same ends in either order, each coordinate within 1e-9.
bool StraightsEqual(CStraight* a, CStraight* b);
// Two straights on one line (every end of each within 0.0001 of the other's line) that share a
// stretch longer than 0.0001.
bool StraightsOverlap(const T2DPoint& a0, const T2DPoint& a1, const T2DPoint& b0, const T2DPoint& b1);
bool StraightsOverlap(CStraight* a, CStraight* b);
// The inner control points lie on the chord within 0.0001.
bool SplineIsStraight(CSpline* spline);
// Control points equal (0.0001 per coordinate) in order or reversed.
bool SplinesEqual(CSpline* a, CSpline* b);
// The spline runs along the arc: sample points within tol of the circle and inside the
// arc's range; with endsMustMatch its ends lie within tol of the arc's ends.
bool SplineOnArc(CSpline* spline, CArc* arc, double tol, bool endsMustMatch);

bool PrimitivesAreEqual(CDrawingPrim* p, CDrawingPrim* q);
// Equal or sharing a stretch; point receives a point of the common stretch.
bool PrimitivesOverlap(CDrawingPrim* p, CDrawingPrim* q, T2DPoint& point);
bool PrimitivesOverlapTest(CDrawingPrim* p, CDrawingPrim* q);
// Exactly one contact point (tangency).
bool PrimitivesTouch(CDrawingPrim* p, CDrawingPrim* q);
// a lies entirely on b.
bool PrimitiveLiesOn(CDrawingPrim* a, CDrawingPrim* b);

// Whether the straight lies inside the closed region (false for a region that does not close).
bool IsLineInsideRegion(CDrawingPrim* region, CStraight* straight);
// Whether the item's outline lies inside the closed region (false when it does not close).
bool IsRegionInsideRegion(CDrawingPrim* item, CDrawingPrim* region);
// How a line lies to a closed region (codes above). point receives a crossing point for the
// codes 1 and 2 and is left alone otherwise. A region that does not close is an internal
// error.
std::uint8_t PrimitivePositionToRegion(CGraphic* line, CDrawingPrim* region, T2DPoint& point);
std::uint8_t PrimitivePositionToRegion(CGraphic* line, CDrawingPrim* region);

// Whether two lines share an end point (0.0001 per coordinate), trying (0,0), (0,1), (1,0),
// (1,1) in that order; endA and endB receive the ends, 255 when none is shared.
bool FindCommonEndPoint(CGraphic* a, CGraphic* b, std::uint8_t& endA, std::uint8_t& endB);

// Whether x lies on the segment uv (ends included), and strictly within it (ends excluded).
bool PointOnSegment(const T2DPoint& x, const T2DPoint& u, const T2DPoint& v);
bool PointStrictlyWithinSegment(const T2DPoint& x, const T2DPoint& u, const T2DPoint& v);
