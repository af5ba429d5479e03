// The toolpath of an operation that mills along a wall: inner and outer contours, part-blank
// finishing, grooves and edge effects. The tool centre runs on the offset contour of the wall's
// region loop after loop, joined by slew moves; with the air classification the stretches that
// run outside the stock become slew moves and the longest of them is left out, so that the loop
// starts and ends in the air; last come the approach and retract moves.
#pragma once

#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"
#include "millops/part_blank.h"

class CDrawingPrim;
class CMachineDrawingContainer;

// The smallest offset and drawing width a wall toolpath takes (mm); less becomes 0.2.
inline constexpr double kMinWallToolpathOffset = 0.2;

// view: the face's view; region: the closed region whose wall is machined; boundingRegion: only
// whether one is given: the region is then first widened by the regions around it that stand
// above it (unless it is the part's outline), at boundingDistance, and the air classification
// is switched on. inside: the tool runs inside the region (inner contours and corners). offset:
// wall to tool centre; width: the tool's diameter as the lines' width. addApproach and
// addRetract: the moves from the from-point (else the rest point) and back to the rest point.
// airClassification: cutting moves outside the stock become slew moves, the longest slew
// stretch is left out. The stock of a region without a wall round it (the part's outline) is
// the blank's footprint when given, else the region's own box; a tool running off it by at
// least nine tenths of its offset cuts nothing, nor does it turning round a corner of the stock
// that is a corner of the region. Returns the new toolpath group, null when nothing could be
// built (a contour smaller than the tool). The view is left as found but for the result.
CDrawingPrim* BuildWallToolpath(CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* boundingRegion,
                                bool inside, double offset, double width, TColorRef workColour,
                                TColorRef slewColour, bool addApproach, bool airClassification,
                                const T2DPoint* fromPoint, bool addRetract, double boundingDistance,
                                const TBlankInView* blank = nullptr);

// The trajectory builder's loops round the region at the offset (inside or outside it), as the
// builder leaves them in the view. Within a pass of the view (CToolpathBuildPass) they are made
// once for the region's lines, the offset and the side, and drawn again line for line, under the
// same idents, for every later build with the same inputs.
std::vector<CDrawingPrim*> BuildTrajectoryLoops(CMachineDrawingContainer* view, CDrawingPrim* region, double offset,
                                                bool inside);
