// Intersections of drawing primitives: straights, circles, arcs and splines in every pairing.
//
// Records are appended to the caller's growable list (or, for callers that hold a fixed array,
// written up to its capacity), so a routine never writes past what the caller holds.
#pragma once

#include "geometry/intersect.h"
#include "geometry/spline_intersect.h"

class CDrawingPrim;
class CGraphic;
class CStraight;
class CCircular;
class CSpline;

// Whether the bounding boxes of two items touch or lie within 0.001 of each other.
bool BoundingBoxesTouch(CDrawingPrim* a, CDrawingPrim* b);

// SegmentsIntersection on the end points of two lines; point receives x then y.
bool LineSegmentsIntersection(CGraphic* a, CGraphic* b, double point[2]);

// The points where two primitives meet, appended to results; returns how many were appended.
// keepEnds false drops the points where the two only touch end to end, and with
// clearEndPointers clears the primitive pointer of a point lying on that primitive's end.
// tangents reports touching points of circles and arcs. overlap tells whether the two run
// along each other over a stretch (this call only).
int IntersectPrimitives(CDrawingPrim* a, CDrawingPrim* b, TIntersectionList& results,
                        bool keepEnds, bool& overlap, bool tangents, bool clearEndPointers);
// The same into a caller's array of capacity records; points beyond the capacity are dropped.
int IntersectPrimitives(CDrawingPrim* a, CDrawingPrim* b, TIntersectPoint2DStruct* results,
                        int capacity, bool keepEnds, bool& overlap, bool tangents,
                        bool clearEndPointers);

// Exchanges the two sides (primitive, position, end flag) of the first n records.
void SwapIntersectionSides(TIntersectPoint2DStruct* records, int n);

int IntersectStraightWithStraight(CStraight* a, CStraight* b, TIntersectionList& results);
int IntersectCircularWithStraight(CCircular* circular, CStraight* straight,
                                  TIntersectionList& results, bool tangents);
int IntersectCircularWithCircular(CCircular* a, CCircular* b, TIntersectionList& results,
                                  bool tangents);
int IntersectSplineWithStraight(CSpline* spline, CStraight* straight, TIntersectionList& results);
int IntersectSplineWithCircular(CSpline* spline, CCircular* circular, TIntersectionList& results);
int IntersectSplineWithSpline(CSpline* a, CSpline* b, TIntersectionList& results);

// A spline item as plain curve data (its position, control points, box and length).
TPlacedBezier PlacedBezierOf(CSpline* spline);

// Arcs of radius or sweep up to 0.0001, straights shorter than 0.0001 on both axes and splines
// shorter than 0.0001; never a full circle.
bool IsZeroSizePrimitive(CDrawingPrim* prim);
