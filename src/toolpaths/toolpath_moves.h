// The toolpath builders' handling of moves: a toolpath's lines in order, taken out of their
// group, and a new group made of lines through the view's selection group. Internal to the
// builders of this library.
#pragma once

#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"

class CDrawingPrim;
class CGraphic;
class CGroup;
class CMachineDrawingContainer;

// The lines of a toolpath in order (a single line: itself).
std::vector<CGraphic*> MovesOf(CDrawingPrim* toolpath);
// The lines of a toolpath in order, taken out of its group, which is deleted.
std::vector<CGraphic*> TakeMoves(CMachineDrawingContainer* view, CDrawingPrim* toolpath);
// A new group of the view holding the lines in order, made through its emptied selection group
// (which is left empty); null for no lines. The lines must belong to no group.
CGroup* GroupMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves);
// AddToolpathApproachAndRetract with the rest point known already.
CDrawingPrim* AddApproachAndRetractAt(CMachineDrawingContainer* view, CDrawingPrim* toolpath, const T2DPoint& rest,
                                      double width, TColorRef slewColour, const T2DPoint* fromPoint, bool addRetract,
                                      bool singlePoint);
// The line's drawing colour.
TColorRef ColourOf(CDrawingPrim* move);
// Deletes lines of the view (already out of every group).
void DeleteMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves);
