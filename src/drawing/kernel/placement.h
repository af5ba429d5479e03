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

// Turns the view's selection group by the angle about its centre, records the turn for undo
// in a new transaction and asks the view to redraw. Any other group is left alone. Always true.
bool RotateSelectionGroup(CGroup* group, double angle);

// When the group crosses a primitive of its view outside it, moves it right so that it lies
// 5 beyond the rest of the drawing. The view's selection is as before afterwards. The group
// must belong to a view (assertion).
void MoveGroupBesideOthers(CGroup* group);

// Moves the group right by step until it crosses no other primitive of its view. A step of 0
// or less cannot free it: false, and nothing moves. The group must belong to a view.
bool StepGroupUntilFree(CGroup* group, double step);
