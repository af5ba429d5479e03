// Cutting a straight, circle, arc or spline into pieces at the intersection points that lie
// inside it. The split primitive itself is left as it is.
#pragma once

#include <memory>

#include "foundation/lists.h"
#include "geometry/intersect.h"

class CDrawingPrim;
class CGraphic;

// Splits prim at the points of the records that concern it (it is Primitive1 without AtEnd1,
// or Primitive2 without AtEnd2). The pieces come in order along the primitive and carry its
// machine-tool type, machine parameters, height and line attributes.
// With addToView the pieces are made by prim's view and appended to it (the list does not own
// them; with recordUndo each is recorded in the view's undo history); a primitive without a
// view then gives nothing. Without addToView the pieces belong to no view and the list owns
// them. pieces is null when no piece was made. Returns the number of pieces.
int SplitPrimitiveAtPoints(CDrawingPrim* prim, int count, const TIntersectPoint2DStruct* records,
                           bool recordUndo, std::unique_ptr<TListT<CGraphic>>& pieces,
                           bool addToView);

// Sorts records first..last (inclusive) ascending by Position1.
void SortIntersectionsByPosition(TIntersectPoint2DStruct* records, int first, int last);
