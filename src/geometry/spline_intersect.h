// Intersections of cubic Bezier splines with segments, circles, arcs and other splines.
//
// There is no closed form: the spline is approximated by a polyline, the polyline's segments
// are intersected with the other curve, and each hit is refined by bisecting the spline's
// parameter interval. A straight, circle or arc that touches or crosses the spline on its
// convex side within a chord's depth meets no chord: where a chord finds nothing, the piece of
// the spline over it is searched directly (between the extremes of the other curve's distance
// along it), so that such points, and a straight ending on the spline from outside, are found
// once. Records carry the spline's Bezier parameter in its position field.
#pragma once

#include "geometry/bezier.h"
#include "geometry/intersect.h"

// A spline as it lies in the drawing: the start point, the control points relative to it,
// and its box and length as the drawing item reports them.
struct TPlacedBezier {
  double StartX = 0.0;
  double StartY = 0.0;
  TBezierCurve Curve{};
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  double Length = 0.0;

  // Absolute point at parameter t.
  T2DPoint At(double t) const {
    T2DPoint p = BezierPoint(Curve, t);
    return {p.x + StartX, p.y + StartY};
  }
  T2DPoint First() const { return {StartX + Curve.P[0].x, StartY + Curve.P[0].y}; }
  T2DPoint Last() const { return {StartX + Curve.P[3].x, StartY + Curve.P[3].y}; }
};

// A placed spline with its box and length computed from the curve.
TPlacedBezier MakePlacedBezier(double startX, double startY, const TBezierCurve& relative);

// Spline against the segment (x1, y1)-(x2, y2): Primitive1 = spline (Position1 = parameter),
// Primitive2 = segment.
int IntersectBezierWithSegment(const TPlacedBezier& spline, double x1, double y1, double x2,
                               double y2, TIntersectionList& results, CDrawingPrim* splinePrim,
                               CDrawingPrim* segmentPrim);

// Spline against a circle or arc: Primitive1 = spline (Position1 = parameter), Primitive2 =
// circular (AtEnd2 = the point is an end of the arc).
int IntersectBezierWithCircular(const TPlacedBezier& spline, double cx, double cy, double r,
                                bool isCircle, double start, double sweep,
                                TIntersectionList& results, CDrawingPrim* splinePrim,
                                CDrawingPrim* circularPrim);

// Spline against spline. The records name the spline with the larger box (width + height)
// first (a on a tie), with both parameters. Every crossing found is reported. Splines that run
// along each other over a stretch (more distinct common points than two different cubics can
// have) set IntersectionOverlapFlag; two identical splines give no points and set it too.
int IntersectBezierWithBezier(const TPlacedBezier& a, const TPlacedBezier& b,
                              TIntersectionList& results, CDrawingPrim* primA,
                              CDrawingPrim* primB);

// A distance with the index of the candidate it belongs to.
struct TDistanceIndex {
  double Distance;
  int Index;
};
// Sorts entries first..last (inclusive) ascending by distance.
void SortDistanceIndex(TDistanceIndex* entries, int first, int last);
