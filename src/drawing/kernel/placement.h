// Placement and distance services on drawing items: the farthest point of a region on each
// side of a line, tangent segment counts of arcs and circles, the turn that gives an item its
// smallest bounding box, turning the selection, moving a group clear of the drawing and counting
// how often a line crosses a region outside its own span.
#pragma once

#include "geometry/point.h"
#include "geometry/segment_distance.h"
#include "geometry/tangent_segments.h"

class CDrawingPrim;
class CArc;
class CCircle;
class CStraight;
class CGroup;

// The item's outline point farthest from the infinite line (x0, y0)-(x1, y1) on the side whose
// farthest point is nearer (nearer true) or farther; distance is its distance from the line,
// foot its perpendicular foot on the line, point the outline point. False when the outline does
// not reach both sides of the line.
bool FarthestPolygonPointFromLine(CDrawingPrim* item, double x0, double y0, double x1, double y1,
                                  float& distance, bool nearer, float foot[2], float point[2]);

// Tangent segments that cover the arc or circle within d of it; 0 for d <= 0.
int ArcTangentSegmentCount(CArc* arc, double d);
int CircleTangentSegmentCount(CCircle* circle, double d);

// The turn (radians, about the item's box centre) that gives the item its smallest
// axis-parallel box, searched in steps of 0.1 degree; width and height are that box's size.
// The item itself is not changed.
double MinimumAreaRotation(CDrawingPrim* item, double& width, double& height);

// How many times the region is crossed before and after the straight's own span along its
// infinite line (pairs of crossings: each count is halved). False when the straight itself
// meets the region in fewer than two points.
bool CountOuterCrossings(CStraight* straight, CDrawingPrim* region, int& before, int& after);
