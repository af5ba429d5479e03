// The distance between two straight segments and the points that realise it.
#pragma once

#include "geometry/point.h"

// How far the point lies from the segment a-b (from its nearer end beyond either end).
double PointSegmentDistance(const T2DPoint& p, const T2DPoint& a, const T2DPoint& b);

// The smallest distance between segment A (a1-a2) and segment B (b1-b2); p and q are the two
// points that realise it. Each pass turns the pair so that its first segment lies horizontal
// and looks for the perpendiculars through the four end points; the pass with the segments
// exchanged runs too, and the shorter answer wins. Where a pass finds no perpendicular the
// nearest pair of end points answers, p on its first segment and q on its second (so for two
// segments with no perpendicular between them p lies on B and q on A); where a perpendicular
// answer is p is the foot point and q the end point it was drawn from.
// Segments that cross answer 0 with p = q = the crossing, and a pair of end points nearer than
// every perpendicular answers with that pair. secondPass is for the routine's own use.
double SegmentsDistance(const T2DPoint& a1, const T2DPoint& a2, const T2DPoint& b1,
                        const T2DPoint& b2, T2DPoint& p, T2DPoint& q, bool secondPass = false);
