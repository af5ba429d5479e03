// Offsets of closed contours and tool strips along polylines: the corner points of an
// equidistant contour, where each corner moves along its bisector.
#pragma once

#include <vector>

#include "geometry/point.h"

// The corner angle at a joint: the arrival direction turned by pi, measured from the
// departure direction, folded into [0, 2pi). pi for a straight run; for a counter-clockwise
// contour below pi at convex corners.
double CornerAngle(double arrive, double depart);

// The offset point of the joint V between a line arriving in direction `arrive` and one
// leaving in direction `depart`: distance > 0 moves outwards of a counter-clockwise contour,
// < 0 inwards. False (no point) when the contour turns back on itself at V (a corner angle
// of 0 or 2pi within 1e-9), where the point would lie at infinity.
bool CornerOffsetPoint(const T2DPoint& v, double arrive, double depart, double distance,
                       T2DPoint& out);

// The equidistant contour of a closed polygon of straight sides, given counter-clockwise by
// its vertices (the last joins the first): one offset point per vertex. False when a corner
// turns back on itself or when a side collapses (its offset runs the other way).
bool OffsetClosedPolygon(const std::vector<T2DPoint>& vertices, double distance,
                         std::vector<T2DPoint>& out);
