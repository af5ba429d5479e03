// How the kernel reads a region: a drawing item (as a rule a group of lines) whose members form
// one closed outline. Its members, whether the outline closes, the order in which the members
// follow each other around it and the vertices where they meet.
#pragma once

#include <vector>

#include "geometry/point.h"

class CDrawingPrim;
class CGraphic;

// Whether the item is a group (CGroup) rather than a single line or text.
bool IsGroupRegion(CDrawingPrim* item);

// Whether the item's outline closes (its polygon is built; a region whose members do not form
// one closed chain gets a stand-in polygon and counts as open).
bool IsRegionClosed(CDrawingPrim* item);

// The member lines of an item in member order (a single line is its own member).
std::vector<CGraphic*> RegionMembers(CDrawingPrim* item);

// Whether an end point of a coincides with an end point of b (0.0001 per coordinate); endA and
// endB tell which (0 or 1, the first match in the order a0-b0, a0-b1, a1-b0, a1-b1).
bool GetTouchingEnds(CGraphic* a, CGraphic* b, int& endA, int& endB);

// The members ordered into one closed chain running counter-clockwise around the region
// (end points within 0.001 join). Empty when the members do not form one closed chain.
std::vector<CGraphic*> ChainRegionCounterClockwise(CDrawingPrim* region);

// One point per member where consecutive members of the chain meet; empty when the region's
// outline does not close.
std::vector<T2DPoint> GetRegionChainVertices(CDrawingPrim* region);

// Whether two lines are the same line: the same item, or lines of the same class on the same
// points (a straight either way round).
bool IsSameLine(CGraphic* a, CGraphic* b);
