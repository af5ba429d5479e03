// Where a test straight crosses a region (a closed group of lines, or any item whose members
// form an outline): plain crossing, extension of the line across the whole region, trimming
// to the stretch of the region nearest the line's own ends, and collapsing duplicate crossings
// at vertices.
#pragma once

#include <cstdint>

#include "geometry/intersect.h"
#include "geometry/point.h"

class CDrawingPrim;

// Where the point lies (ppInside, ppOutside, ppOnOutline) against an item known to be closed:
// its outline built once and found closed, and moved as a whole since. The item's own lines
// decide; its outline polygon is built again only when they cannot tell, so a caller that
// turned the item need not pay for a new one. CDrawingPrim::GetPointPosition answers the same
// for any item after checking that it is closed.
std::uint8_t PointPositionInClosedItem(CDrawingPrim* item, const T2DPoint& p);

// Appends the crossings of testLine (a CStraight) with the members of testRegion to results,
// sorted along the crossings' larger extent; returns how many it appended. Records name the
// test line as Primitive1 and a region member as Primitive2.
// - extend: the infinite line through testLine is crossed with the whole region; without
//   trimToNearest the working line then runs from the first crossing to the last in sorted
//   order (ascending x, or y when the crossings spread more in y), with it from
//   the pair of crossings nearest the test line's ends (a test line that cannot be trimmed to
//   such a pair, as with an odd number of crossings, keeps its ends). inPlace makes testLine
//   itself the working line (changed inside one undo modification of its view); otherwise a
//   scratch straight is used and testLine stays as it is. A line that crosses the region in
//   fewer than two points keeps its ends.
// - dedupe: two coinciding records become one; a vertical line through a vertex that it only
//   touches loses both.
// - tangents: touching points of circles and arcs count.
// Arguments of the wrong kind are a broken calling contract (assertion).
int IntersectLineWithRegion(CDrawingPrim* testLine, CDrawingPrim* testRegion,
                            TIntersectionList& results, bool extend, bool dedupe, bool tangents,
                            bool trimToNearest, bool inPlace);

// IntersectLineWithRegion (no extension, trimmed to the nearest, in place) against every
// primitive and then every group of the test line's view whose outline closes; the records of
// all of them are appended to results. Returns how many were appended (0 outside a view).
int IntersectLineWithViewRegions(CDrawingPrim* testLine, TIntersectionList& results, bool dedupe,
                                 bool tangents);

// Sorts ascending by y when the points' y extent is at least their x extent, else by x.
void SortIntersectionsAlongExtent(TIntersectPoint2DStruct* records, int n);
// Quicksort of records first..last (inclusive) by x (byY false) or y.
void SortIntersectionsByCoordinate(TIntersectPoint2DStruct* records, int first, int last, bool byY);
