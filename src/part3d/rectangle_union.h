// The union of an outline along the axes and a rectangle along the axes, worked out where the
// rectangle lies instead of by the general overlay, with exactly the overlay's answer.
//
// The profile regions unite hundreds of rectangles with one growing outline, and many of them
// meet it exactly: a side on the outline's edge, a corner on it, an edge running through a
// corner. The general union gets such meetings right but works through the whole outline each
// time. Here the outline's edges near the rectangle are cut at the rectangle's sides, every
// piece is kept or dropped by where it lies (a corner's inside told by the two edges that meet
// there), and the one loop they make is put out as CPolygon::Union puts out its loop.
#pragma once

#include <memory>

class CPolygon;

enum class TRectangleUnion {
  Unchanged,  // the two do not meet: the outline stays as it is
  United,     // the union is in `united`
  NotHandled  // left to the general operations
};

// The union of the outline (no holes, every edge along an axis) and the rectangle (four points
// along the axes), as `outline.GetRelation(rectangle) == 0 ? outline.Union(rectangle, 0) :
// nothing` gives it, point for point. Taken only where that answer is certain: every
// coordinate of the outline near the rectangle either equals one of its sides' or keeps well
// clear of it, the union is one loop through no point twice, without a hole. pointsDistinct:
// the caller knows that no point of the outline repeats (OutlinePointsDistinct; a bridged hole
// or areas meeting in a point are relinked by the general union). Anything else is NotHandled,
// and the outline is not changed by the asking (its properties may be brought up to date). A
// distinct outline's union is distinct again.
TRectangleUnion UniteAlongAxes(CPolygon& outline, bool pointsDistinct, const CPolygon& rectangle,
                               std::unique_ptr<CPolygon>& united);

// Whether no two points of the outline are the same: no hole joined in through a bridge, no two
// areas meeting in a point.
bool OutlinePointsDistinct(const CPolygon& outline);
