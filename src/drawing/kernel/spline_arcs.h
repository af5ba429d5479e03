// Replacing cubic splines by chains of circular arcs and straights that follow them closely:
// one spline, every spline of an item or of a view, and the splines of a group in place.
//
// Pieces are new lines of the spline's view (appended to its primitive list with new idents)
// carrying the spline's machine-tool type, parameters, attributes and height. A spline outside
// any view gives pieces outside any view, which belong to the caller. The lists do not own the
// pieces.
#pragma once

#include "foundation/lists.h"

class CDrawingPrim;
class CDrawingContainer;
class CGraphic;
class CSpline;

// Appends the pieces of one spline to list (made when null). The spline is cut where its
// direction has turned by more than maxTurn, where it turns back, or where its turning per step
// changes by more than maxTurnChange (radians). With addUndo each piece is recorded as added in
// its view's undo history. The spline itself stays.
void ApproxSplineWithArcs(CSpline* spline, bool addUndo, TListT<CGraphic>*& list,
                          double maxTurnChange, double maxTurn);

// A new list with the pieces of every member of the item whose class is exactly CSpline, in
// member order.
void ApproximateSplinesToList(CDrawingPrim* item, TListT<CGraphic>*& list, bool addUndo,
                              double maxTurnChange, double maxTurn);

// A new list with the pieces of every spline of the view (both angles pi/6, no undo); returns
// the view's primitive count.
int ApproximateViewSplines(CDrawingContainer* view, TListT<CGraphic>*& list);

// Replaces the item's splines by their pieces. Starting at 30 degrees, the turn limit is
// halved while a piece crosses another member of the item away from both ends (down to
// 0.05859375 degrees, which is taken as it is; an item that crosses itself already takes the
// first try). In a group the splines are deleted and the pieces join the group; a single spline
// is deleted and its pieces stay in its view.
void ApproximateGroupSplines(CDrawingPrim* item, bool addUndo);

// For a group: false when its outline closes, else whether a member crosses itself or two
// members cross at a point that is an end of neither.
bool ItemHasSelfCrossing(CDrawingPrim* item);
