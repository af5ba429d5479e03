// Outline polygons of drawing items: a closed item (circle, closed spline, text box) or a
// group of lines whose ends meet becomes the points of a CPolygon, curves approximated by
// chords. Every operation answers a result code:
//   0 built; 1 nothing to build; 2 a spline member crosses itself; 3 a text or circle among
//   several members; 4 the members do not form one closed chain; 5 a text without area or an
//   error during the build; 7 the chain walk lost its way (points cleared); 8 nothing left
//   after dropping degenerate members, or a circle too small.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"

class CPolygon;
class CDrawingPrim;
class CCircle;
class CSpline;
class CGraphic;

std::int8_t BuildFromGroup(CPolygon& polygon, CDrawingPrim* item, bool removeRedundant);
std::int8_t BuildFromCircle(CPolygon& polygon, CCircle* circle);
std::int8_t BuildFromClosedSpline(CPolygon& polygon, CSpline* spline);

// The outline BuildFromGroup builds for a group whose members (in member order) are plain
// straights that it keeps, none of them of no size, walked in the order chain (positions in
// members, starting at 0) where each meets the next, and the last the first, end to end
// within 0.001: the same pair tests on the same pairs, those found over a grid instead of a
// sweep. True with the polygon as the build leaves it (code 0, the removeRedundant kind, its
// bounds not refreshed); false when the build would answer otherwise, or the grid does not
// suit the lines (long slanting ones among short ones): the caller builds as usual then.
// polygon.SegmentTarget must be 0, as for a drawing item's outline.
bool BuildStraightChain(CPolygon& polygon, const std::vector<CGraphic*>& members,
                        const std::vector<std::uint32_t>& chain);

// A member as BuildStraightChain reads it off its fields: a straight's ends as StraightEnd gives
// them (first, second) and its delta, and whether it is exactly a CStraight (Plain; the build
// takes no other line, whatever else is read of it).
struct TStraightChainRead {
  T2DPoint Start, End;
  double DeltaX = 0.0, DeltaY = 0.0;
  bool Plain = false;
};

// The same, the members read by the caller before (reads[i] of members[i]), for a caller that
// walked them already: a walk over many lines reads each line's object once.
bool BuildStraightChain(CPolygon& polygon, const std::vector<CGraphic*>& members,
                        const std::vector<TStraightChainRead>& reads, const std::vector<std::uint32_t>& chain);
