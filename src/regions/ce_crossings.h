// Crossings of region primitives: CEPrimitive::Intersects (ce_primitives.h) tests any two
// primitives and leaves at most two crossings in two records; the region-level tests
// (CERegion::IntersectPrimitive, CERegion::IntersectRegion, ce_region.h) collect the distinct
// crossings into a point set.
//
// The records and the set belong to the calling thread: region computations may run on the
// validation, pricing and preview threads at once, and each reads the answers of its own last
// test. A caller reads them right after the test that filled them; the next test overwrites
// them.
#pragma once

#include "regions/ce_primitives.h"

class CERegion;

// Copies of the thread's two crossing records.
TCrossPoint GetFirstCrossing();
TCrossPoint GetSecondCrossing();
// The first record when it is valid and not farther from the point than the second, or when
// the second is not valid; otherwise the second. It may not be valid: callers test Valid.
TCrossPoint GetNearestCrossing(const CEPoint& point);
// The first valid record, or the first record when neither is valid.
TCrossPoint GetAnyCrossing();
// The thread's set of distinct crossings from the last region-level test.
CEPointSet& CrossingPoints();

// The crossing of the two straights' lines: the point where the lines meet (even outside the
// segments) when the determinant of the unnormalised coefficients is at least 0.0001 in size;
// for parallel lines the first end of one lying on the other. False when there is none.
bool SolveLineLine(const CEStraight& s1, const CEStraight& s2, TCrossPoint& out);
// The crossings of a straight's line with a circle (also an arc's circle); an exact tangent
// gives the touching point twice.
bool SolveLineCircle(const CEStraight& s, const CECircle& c, TCrossPoint& out1, TCrossPoint& out2);
// The crossings of two circles (also arcs' circles); equal concentric ones give the centre.
bool SolveCircleCircle(const CECircle& c1, const CECircle& c2, TCrossPoint& out1, TCrossPoint& out2);

// Whether the two primitives meet anywhere but at the ends they share (within the point
// tolerance): the crossing test stops at a shared end and reports it alone, so a neighbour along
// an outline that crosses back over it, or runs back along it, is found only here. Leaves the
// thread's crossing records alone.
bool MeetApartFromSharedEnds(const CEPrimitive* a, const CEPrimitive* b);
// The points where they meet apart from their shared ends (at most four, where they run along
// one line or circle: the ends of one lying on the other), in points; their number.
int CrossingsApartFromSharedEnds(const CEPrimitive* a, const CEPrimitive* b, CEPoint points[4]);

// CERegion::IntersectPrimitive with the arguments the other way round.
bool IntersectPrimitiveWithRegion(const CEPrimitive* primitive, CERegion* region);
