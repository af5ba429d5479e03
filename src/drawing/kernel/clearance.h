// Whether the lines of one item keep a required distance from the lines of another.
#pragma once

#include "geometry/point.h"

class CDrawingPrim;

// Rolls a circle of diameter d along both sides of every straight, arc, circle and spline of
// item a, one probe every 0.05001 (closer for a diameter below that, so that the circles
// overlap), and asks whether a line of item b crosses a circle, lies inside one or crosses the
// line of a itself. True when none does; false with point set to the probe point on a's line
// (or the crossing on it) where the first one was found. point starts at (DBL_MAX, DBL_MAX)
// and keeps that when the walk fails. A distance of 0 or less asks for nothing: true.
bool CheckLinesClearance(CDrawingPrim* a, CDrawingPrim* b, double d, T2DPoint& point);
