// Which regions of a view stand higher or lower than a reference region: the islands that rise
// inside a pocket, the walls around a line that rise above its floor, the recesses below a
// level. Mill planning, the toolpath builders, the operation sequence and the job's analysis
// ask them of one view (a machine drawing container) at a time.
//
// Every question takes the view, the reference region, an inclusive flag, a reference height
// and the machine-tool types whose regions count; it walks the view's nesting through the view's
// kept region index (view_region_index.h; with plain scans, the region maps themselves) and reads
// heights and flags afresh, and answers a new list that points into the view. Lists are in the order
// found (type by type, region by region within a type); a sorted list has the highest region
// first, equal heights in the order found.
//
// Heights compare within 1e-9. A region is above h when its height exceeds h + 1e-9 (inclusive:
// reaches h - 1e-9), below h when it is under h - 1e-9 (inclusive: at most h + 1e-9). The
// enclosing mill region of a region is the first region outward whose type is listed; a
// protrusion stands higher than its enclosing mill region, a recess lower (both by more than
// 1e-9). A hidden region counts as invisible; a linked copy is one copied from the opposite view.
// A negative height stands for the reference region's own height.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDrawingPrim;
class CMachineDrawingContainer;

using TRegionTypes = std::vector<std::uint8_t>;
using TRegionList = std::vector<CDrawingPrim*>;

// Negative when a sorts before b (it is higher), positive when after, 0 for equal heights.
int CompareRegionsByHeight(CDrawingPrim* a, CDrawingPrim* b);

// Every own (not a linked copy) visible region nested at any depth inside the region, sorted;
// linked copies and hidden regions are neither listed nor searched below.
TRegionList ListNestedRegions(CMachineDrawingContainer* view, CDrawingPrim* region, TRegionTypes types);

// The protrusions nested inside the region that rise above the height, without those that a
// listed island on their chain of enclosing mill regions already covers (one not lower), sorted.
TRegionList CollectRaisedIslands(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                 double height, TRegionTypes types);

// Own visible regions inside the region (through the regions of any machine) above the height
// that are protrusions or have no enclosing mill region. When none qualifies, each region inside
// is searched in turn as the reference (with a negative height each at its own height). Sorted,
// each region once.
TRegionList CollectRaisedRegionsInside(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                       double height, TRegionTypes types);

// Own visible regions of the view, neither the reference nor nested in it, whose top (a recess
// takes its rim's height) lies above the reference level: the reference's height, or its rim's
// when that is higher, or the height argument when it is 0 or more.
TRegionList CollectRegionsRisingAbove(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                      double height, TRegionTypes types);

// Whether CollectRegionsRisingAbove's list holds a region.
bool AnyRegionRisingAbove(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive, double height,
                          TRegionTypes types);

// While the answer lives, this thread's questions of the regions rising above a level keep the
// tops of each view's regions, sorted, and answer from the highest down instead of asking every
// region: for a planning run, which asks them for line after line and changes no height, hidden
// flag or copy link meanwhile. The tops are made again whenever the view's lists or maps are
// (RegionMapsStamp); with plain scans they are not used.
std::shared_ptr<void> KeepRegionTops();

// The regions of CollectRegionsRisingAbove whose boxes lie within reach of the reference's box
// (those a question of distances up to reach can be about), in that list's order: found through
// the view's kept region index; with plain scans, the whole list.
TRegionList CollectRegionsRisingAboveNear(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                          double height, TRegionTypes types, double reach);

// The regions of CollectRegionsRisingAbove visited by the distance of their boxes from the
// reference's box (0 where they meet), nearest first, until visit answers false; each comes with
// its place in that list (ascending places are the list's order), so a caller that stops early has
// asked only the regions near the reference. False, with nothing visited, when the view's kept
// region index cannot answer (plain scans, a reference it does not hold): the caller takes the list.
using TRisingRegionVisit = std::function<bool(CDrawingPrim* region, int place, double boxDistance)>;
bool VisitRegionsRisingAboveNearest(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                    double height, TRegionTypes types, const TRisingRegionVisit& visit);

// Visible regions (linked copies too), neither the reference nor nested in it, that are no
// recesses and lie above the height.
TRegionList CollectRegionsAboveHeight(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                      double height, TRegionTypes types);

// Visible regions (linked copies too), neither the reference nor nested in it, that have an
// enclosing mill region, are no protrusions and lie below the height.
TRegionList CollectRegionsBelowHeight(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                      double height, TRegionTypes types);
// The regions of CollectRegionsBelowHeight that are among the candidates, in that list's order:
// for a question about the regions near the reference, whose candidates the caller has found
// (each is asked about alone; the view's other regions are not walked).
TRegionList CollectRegionsBelowHeightAmong(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                           double height, TRegionTypes types, const TRegionList& candidates);

// The regions of CollectRegionsAboveHeight that enclose the reference (on its chain of enclosing
// regions of any machine), in that list's order.
TRegionList CollectEnclosingRegionsAbove(CMachineDrawingContainer* view, CDrawingPrim* region, bool inclusive,
                                         double height, TRegionTypes types);
