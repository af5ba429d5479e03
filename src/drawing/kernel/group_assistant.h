// The group assistant: orders the lines of a group into a chain, repairs small defects of the
// contour they form, merges pieces that continue one another and closes open ends. Changes go
// through the group's view, so new lines get idents and undo records.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/lists.h"
#include "geometry/point.h"

class CGraphic;
class CGroup;
class CDrawingPrim;
class CPolygon;

// One joint between two consecutive members of a chain.
struct TShareObjectsStruct {
  T2DPoint Point;
  CGraphic* FirstLine = nullptr;
  CGraphic* SecondLine = nullptr;
  std::uint8_t FirstEnd = 0;   // end index of the first line at the point
  std::uint8_t SecondEnd = 0;  // end index of the second line at the point
};
using TShareObjectsStructList = TListT<TShareObjectsStruct>;

struct TGapClosingResult {
  std::int32_t Bridges = 0;
  std::int32_t Snapped = 0;
  // The mid points of the bridging straights in the order made; it grows with the bridges, so a
  // group with many open ends never writes past a fixed record.
  std::vector<T2DPoint> BridgeMidPoints;
};

// Deletes member lines shorter than minLength (less 1e-9), listing them in the group's
// removed-lines list (deleted: the entries are only to be compared, never used); whether
// members remain.
bool RemoveShortLines(CGroup* group, double minLength);
// Removes tiny lines (0.04 strict, 1e-5 otherwise; the group's removed-lines list names them
// afterwards), snaps ends within 0.04, bridges nearer gaps below gapTolerance by moving an end
// (an arc's along its circle; two arcs' ends that stay apart so both to where the circles cross,
// when that lies near), and replaces needle-thin arcs by straights (deleting the arcs).
bool RepairGroupContour(CGroup* group, bool strict, double gapTolerance);

// A flat group of three or more straights and arcs, none shorter than the strict clean-up's
// 0.04 and no arc needle-thin, stored end to end: each line meets the line before it and the
// line after it (the last line's next is the first) at different ends, within 0.04 at one pair
// of their ends only, and the first line's ends lie farther than 0.04 from those of every
// other line. The strict clean-up of such a group only moves ends onto the ends they meet, and
// never an arc's. Read by ReadOpenChainedContour.
struct TChainedContour {
  // Per line: its end that meets the next line, and the next line's end there.
  std::vector<std::uint8_t> EndToNext;
  std::vector<std::uint8_t> NextEnd;
  // Line k's ends, under 2k and 2k + 1, as read.
  std::vector<T2DPoint> Ends;
};
// The group read as a chained contour whose outline is open: a straight at a gap between
// neighbours wider than the outline's joint tolerance (0.001 along an axis, with room for
// rounding) has nothing else near that end and one line at most near its other end, so that it
// has one joint at most and the group's outline polygon would not close (with the spatial
// indexes on, the outline is told from its joints alone then). False, the chain left
// undefined, for any other group, for one whose gaps give no such straight, and when the strict
// clean-up would have to move an arc's end.
bool ReadOpenChainedContour(CGroup* group, TChainedContour& chain);
// What RepairGroupContour(group, true, tolerance) does to a chained contour as read (nothing in
// the group changed since), with any tolerance:
// the group's removed-lines list emptied, each line but the last moved at its end that meets
// the next line onto that line's end, the first line first at both ends, and the group's
// settings saved as the view's last ones.
void RepairChainedContour(CGroup* group, const TChainedContour& chain);
// The members in chain order (ends within 0.0005 join, any gap with anyGap); null when they
// do not form one chain. Sets the group's chain ends. The caller frees the list.
TListT<CGraphic>* OrderGroupAsChain(CGroup* group, bool anyGap);
// The members of a closed region in counter-clockwise chain order; with joints, joint k joins
// list[k] to list[(k + 1) mod n]. Null when the region's outline does not close.
TListT<CGraphic>* ChainGroupPrimitives(CDrawingPrim* region, TShareObjectsStructList* joints);
// Whether a chain of a closed region's lines, its first line from f0 to f1 and its second from
// s0 to s1, runs against the region's polygon: the polygon is walked from the two lines' shared
// point to see which far end it meets first (ends within 0.0005 meet).
bool ChainRunsAgainstPolygon(const CPolygon& polygon, const T2DPoint& f0, const T2DPoint& f1,
                             const T2DPoint& s0, const T2DPoint& s1);
// Merges collinear straights and arcs of one circle that follow each other (splines are first
// replaced by arcs); the number of merges made (or, with countOnly, found in one pass). Merges
// of earlier passes are counted even when a later pass cannot chain the group. Two arcs that
// make up a whole circle become a circle outside the group, and the emptied group is deleted.
int MergeContinuedPrimitives(CGroup* group, bool recordUndo, bool countOnly);
// How many merges MergeContinuedPrimitives would make: quick counts one pass on the group
// itself; otherwise a copy of the group in a scratch view is merged. The group is not changed.
int CountMergeablePrimitives(CGroup* group, bool quick);
// Snaps open ends closer than 0.005 together and bridges the others with straights.
TGapClosingResult CloseGroupGaps(CGroup* group);
