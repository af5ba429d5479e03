// Polygon approximations of drawing lines: one line with a chord step, one polygon per member
// of an item, and the band or ring around an arc or circle drawn with a wide line.
#pragma once

#include "foundation/lists.h"

class CPolygon;
class CGraphic;
class CDrawingPrim;
class CArc;
class CCircle;

// A new polygon approximating one line (circle, straight, arc, spline); null for any other
// class. The caller owns the result.
CPolygon* BuildLinePolygon(CGraphic* line, float step, bool limited);
// A new owning list with the polygon of every member that gives one; a step of -1 means 1.
TListT<CPolygon>* BuildItemPolygons(CDrawingPrim* item, double step);
// The band of the given width around an arc; null for a width of 0.0001 or less.
CPolygon* BuildThickArcPolygon(CArc* arc, double width, double step);
// The ring of the given width around a circle; null for a width of 0.0001 or less.
CPolygon* BuildThickCirclePolygon(CCircle* circle, double width, double step);
