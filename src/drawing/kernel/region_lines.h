// Comparing the lines of two regions: which lines one region shares with the other, and which
// it does not. A region is any item whose members (GetItem 0 .. GetItemsCount - 1) are lines;
// members that are not lines take no part. A line is appended to a result list only when the
// list does not hold it yet.
#pragma once

#include "foundation/lists.h"

class CDrawingPrim;
class CGraphic;

// Appends every line of region1 that shares no stretch with a line of region2 (the list is
// not emptied first).
void GetNonOverlappingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list);
// Empties the list, then the lines of region1 that overlap nothing in region2 and, with
// bothWays, those of region2 that overlap nothing in region1.
void GetDifferingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list,
                       bool bothWays);
// Appends every line of region1 that equals (exact) or overlaps (otherwise) a line of
// region2 (the list is not emptied first).
void GetMatchingLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list,
                      bool exact);
// The lines of region1 equal to one of region2 into list1 and, when list2 is given, those of
// region2 equal to one of region1 into list2.
void GetEqualLines(CDrawingPrim* region1, CDrawingPrim* region2, TListT<CGraphic>* list1,
                   TListT<CGraphic>* list2);
