// The smallest distance between the outlines of two regions, with the closest pair of points:
// every primitive of one against every primitive of the other, the shortest connecting
// straight of each pair taken from a few candidates (perpendiculars, radial straights through
// the centres, end-point connectors). It serves the "too close" checks.
#pragma once

#include <vector>

#include "regions/ce_region.h"

// One point on each of two primitives or regions, in the order of the straight that joined
// them.
struct TPointPair {
  CEPoint First;
  CEPoint Second;
};

// A straight segment as four numbers: start x, start y, end x, end y.
struct TSegmentRecord {
  double X1 = 0.0;
  double Y1 = 0.0;
  double X2 = 0.0;
  double Y2 = 0.0;
};

// The "no distance" value, FLT_MAX held as a double.
inline constexpr double kNoDistance = 3.4028234663852886e38;

// All four coordinates 0; nothing for a null pair.
void ClearPointPair(TPointPair* pair);
// Copies when both pairs are there.
void CopyPointPair(const TPointPair* from, TPointPair* to);

// The smallest distance between the outlines: 0 when any two primitives cross or touch,
// kNoDistance when a region is empty. The pair (when given) gets the closest points; of two
// distances less than 0.0001 apart, the one found first stays.
double CalcMinDistanceBetweenCERegions(CERegion* a, CERegion* b, TPointPair* pair);

// Between two segments, in single precision: 0 when they cross or one lies on the other,
// kNoDistance when either is shorter than the point tolerance.
float CalcMinDistanceStraightStraight(const TSegmentRecord& s1, const TSegmentRecord& s2, TPointPair* pair);
// Between a straight and an arc or circle; the pair starts on the straight. kNoDistance when
// no candidate straight is found (the pair is then passed over, not taken for touching).
double CalcMinDistanceStraightArc(const CEStraight& line, const CECircle& curve, TPointPair* pair);
// Between two arcs or circles; kNoDistance when no candidate straight is found.
double CalcMinDistanceArcArc(const CECircle& p, const CECircle& q, TPointPair* pair);
// Appends the straights from s's start to the points of c on the line of s; nothing for a
// degenerate s or a line that misses c's circle.
void AddRadialCandidates(const CECircle& c, const CEStraight& s, std::vector<CEStraight>& candidates);
