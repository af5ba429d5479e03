// The part's outline in one view and the view across the part: small questions that the mill,
// its operation planning, its toolpaths and the job's analysis of turned parts all ask.
#pragma once

#include <cstdint>
#include <vector>

class CDrawingPrim;
class CMachineDrawingContainer;

// The region that bounds the part in the view, given the machine-tool types whose lines make
// the part: a marked user boundary of a listed type wins; otherwise, of the first (largest)
// region of each listed type, the first that lies inside none of the others; otherwise the
// view's first closed region; null without any. Hidden regions (a toolpath is one) never bound
// the part. (jobs/machine_facts.h reaches this one through its hook, with the view by
// reference.)
CDrawingPrim* FindPartOuterRegion(CMachineDrawingContainer* view, std::vector<std::uint8_t> lineTypes);

// The view's first (largest) closed region that is not hidden: the toolpaths drawn in a view are
// closed groups of hidden lines, and no part is measured by them. Null without one.
CDrawingPrim* FirstVisibleClosedRegion(CMachineDrawingContainer* view);

// The view on the other side of the part: Top and Bottom, Left and Right, Front and Back; any
// other value gives Top.
std::uint8_t GetOppositeView(std::uint8_t view);
