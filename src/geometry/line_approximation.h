// Chord counts and point runs that approximate lines by polygons.
//
// The drawing kernel's item-level builders call these:
// - BuildLinePolygon(line, step, limited): a circle -> a new CPolygon with Step = step filled by
//   CPolygon::BuildFromCircle; a straight (or subclass) -> two points, start then end; an arc
//   (or subclass) -> ApproximateArc(centre, radius, start angle, sweep,
//   ArcApproximationPointCount(radius, sweep, step, limited), end point 0, end point 1 as
//   CGraphic::GetEndPointXY gives them, the arc's Reversed flag); a spline (or subclass) -> N =
//   SplineApproximationPointCount(GetLineLength(), step, limited) points, point j = the spline's
//   position + GetPoint(j / (N - 1)); any other class -> null.
// - BuildItemPolygons(item, step): an owning TListT<CPolygon> of BuildLinePolygon(member, step,
//   true) for every member that gives one, in member order; step -1.0 means 1.0.
// - BuildThickArcPolygon(arc, width, step): BuildThickArcOutline with the arc's centre, radius,
//   start angle and sweep.
// - BuildThickCirclePolygon(circle, width, step): null for width <= 0.0001; else with
//   BandRadii, O = the circle polygon of the outer radius (BuildFromCircle, limited), and, when
//   the band has an inner side, I = that of the inner radius and the result JoinRingOutlines(O, I);
//   without one the result is O with its properties updated.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point.h"

class CPolygon;

// The angle of one chord of an arc or circle of the radius: step / radius, widened to pi/8
// when a full turn would get fewer than 16 chords and, when limited, narrowed to 2 pi/96 when
// it would get more than 96. A radius of zero gets pi/8.
double ArcChordAngle(double radius, double step, bool limited);

// Points of an arc's approximation: trunc(sweep / chord angle), at least 3.
std::int32_t ArcApproximationPointCount(double radius, double sweep, double step, bool limited);

// Points of a spline's approximation: trunc(length / step), at least 3, at most 48 when
// limited.
std::int32_t SplineApproximationPointCount(double length, double step, bool limited);

// n points (n >= 3; a smaller n counts as 3) along the arc about (cx, cy): first and last are
// the given end points, the others lie at start + i * sweep / (n - 1), i = 1 .. n - 2. With
// reversed set the arc is walked from its end back to its start, so that the interior points
// follow the given ends in order (first is then the arc's end point).
std::vector<T2DCoordDef> ApproximateArc(double cx, double cy, double radius, double start,
                                        double sweep, std::int32_t n, const T2DPoint& first,
                                        const T2DPoint& last, bool reversed);

// The two sides of a band of the width around a curve of the radius: outer = radius + width/2;
// inner = radius - width/2, present only when it is at least 0.01 (else the inner side shrinks
// to the centre).
struct TBandRadii {
  double Outer = 0.0;
  double Inner = 0.0;
  bool HasInner = false;
};
TBandRadii BandRadii(double radius, double width);

// The band of the width around an arc: the outer arc's points, then the inner arc's points
// backwards (or the centre alone); properties computed. Null when width <= 0.0001.
std::unique_ptr<CPolygon> BuildThickArcOutline(double cx, double cy, double radius, double start,
                                               double sweep, double width, double step);

// A ring from its outer and inner outlines: the outer points, the first outer point again, the
// inner points from the last to the first, the last inner point again (the seam), properties
// computed.
std::unique_ptr<CPolygon> JoinRingOutlines(const CPolygon& outer, const CPolygon& inner);
