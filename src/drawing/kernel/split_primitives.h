// Cutting a straight, circle, arc or spline into pieces at the intersection points that lie
// inside it. The split primitive itself is left as it is.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "geometry/point.h"
#include "geometry/intersect.h"

class CDrawingContainer;
class CDrawingPrim;
class CGraphic;
class CStraight;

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

// Splits a straight of the view at the points of the records that concern it as
// SplitPrimitiveAtPoints does with addToView, but makes only the pieces that keep(start, end)
// accepts, given the end points as the made piece would read them. The others are never made,
// yet use up the idents and serial numbers they would have taken: the pieces made are numbered
// as among all of them, and the view's counters end as after the whole split. The pieces made
// are appended to kept (with recordUndo each is recorded in the view's undo history). Returns
// the number of pieces of the whole split (0: the straight is not cut), or -1, with nothing
// done, when the straight is not the view's.
int SplitStraightKeeping(CDrawingContainer& view, CStraight* straight, int count, const TIntersectPoint2DStruct* records,
                         bool recordUndo, const std::function<bool(const T2DPoint&, const T2DPoint&)>& keep,
                         std::vector<CGraphic*>& kept);

// The pieces SplitPrimitiveAtPoints would cut the straight into at the points of the records
// that concern it (at most two of them are taken: a chamfer's or a fillet's), without making
// any: in order from the straight's start, as the (from, to) each made piece is given (its
// position, and its position plus its delta read as to - from). Returns the number of pieces
// (0: the straight is not cut).
int StraightPieceEnds(const CStraight* straight, int count, const TIntersectPoint2DStruct* records, T2DPoint (*ends)[3][2]);

// Sorts records first..last (inclusive) ascending by Position1.
void SortIntersectionsByPosition(TIntersectPoint2DStruct* records, int first, int last);
