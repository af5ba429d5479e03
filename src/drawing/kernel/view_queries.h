// Read-only geometric questions asked of one view: where two primitives meet, which items
// stand at the top of the group tree, which of them are closed outlines, whether two regions
// have the same outline, and classes of items of the same shape. None of them changes the view.
#pragma once

#include <vector>

#include "foundation/lists.h"

class CDrawingContainer;
class CDrawingPrim;

// Meeting points of two primitives; x and y receive the point found.
// A true crossing: a point that is an end point of neither primitive.
bool FindFirstCrossing(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);
// A T-junction: a point that is an end point of exactly one of the two.
bool FindFirstEndTouch(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);
// Where they meet end to end: a point that is an end point of both.
bool FindFirstIntersection(CDrawingPrim* a, CDrawingPrim* b, double& x, double& y);

// Top-level items: the groups of the view, then its primitives, that have no parent group or
// whose parent is the selection group. The caller owns the list, never the items.
TListT<CDrawingPrim>* GetTopLevelItems(CDrawingContainer& view, bool includeAux);
void GetOpenTopLevelItems(CDrawingContainer& view, bool includeAux, std::vector<CDrawingPrim*>& out);
TListT<CDrawingPrim>* GetClosedTopLevelItems(CDrawingContainer& view, bool includeAux);
void GetAllPrimitives(CDrawingContainer& view, bool includeAux, std::vector<CDrawingPrim*>& out);

// Both hold as many primitives and each primitive of the first overlaps one of the second.
bool RegionsHaveSameOutline(CDrawingPrim* a, CDrawingPrim* b);

// Lists of items of the same shape. The outer list owns the class lists, never the items.
using TShapeClasses = TListT<TListT<CDrawingPrim>>;
TShapeClasses* ClassifyBySameShape(const std::vector<CDrawingPrim*>& items);
TShapeClasses* GetSameShapeClasses(CDrawingContainer& view, bool includeAux);
int CountDistinctShapes(CDrawingContainer& view, bool includeAux);
TShapeClasses* GetMatchingOutlineClasses(CDrawingContainer& view, bool includeAux);
TShapeClasses* GetDistinctItemClasses(CDrawingContainer& view, bool includeAux);
int CountDistinctItems(CDrawingContainer& view, bool includeAux);
