// Intersections of circles and arcs with segments and with each other, on plain coordinates.
// A circular is a centre and radius; an arc adds its start angle and counter-clockwise sweep.
// Records are appended to the caller's list; the routines return how many they appended.
#pragma once

#include "geometry/intersect.h"

// The segment (x1, y1)-(x2, y2) against a circle or arc. Records name prim1 as Primitive1 (the
// circular: AtEnd1 = the point is an end of the arc) and prim2 as Primitive2 (the segment);
// either may be null. A point where the segment only touches the circle is reported when
// tangents is set, or when it lies on an end of the segment.
int IntersectSegmentWithCircular(double x1, double y1, double x2, double y2, double cx, double cy,
                                 double r, bool isCircle, double start, double sweep,
                                 TIntersectionList& results, CDrawingPrim* prim1,
                                 CDrawingPrim* prim2, bool tangents);

// Two circles or arcs. AtEnd1 and AtEnd2 tell whether a point is an end of the first or second
// arc (never for a full circle). Equal concentric circulars that share a stretch set
// IntersectionOverlapFlag. Records carry no primitives.
int IntersectCircles(double c1x, double c1y, double r1, double start1, double sweep1,
                     bool isCircle1, double c2x, double c2y, double r2, double start2,
                     double sweep2, bool isCircle2, TIntersectionList& results, bool tangents);
