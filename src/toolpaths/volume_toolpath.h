// The toolpath of an operation that clears material down to its bottom: inside a pocket (a
// region inside another), or for the outermost region of the view inside its outline grown by
// the tool, leaving an allowance on the walls for the contour pass that follows. The outline is
// filled with concentric rings of the tool centre, ring inside ring 0.75 of the tool's diameter
// apart (a round pocket with circles 0.8 of it apart and a straight to its centre); where the
// rings cross the islands that stand above the bottom they lift over them (toolpath_trimming.h),
// and last each island gets one pass round it. When no ring fits, the tool-centre boundary and
// the contours round the islands become the toolpath.
#pragma once

#include <string>
#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"

class CDrawingPrim;
class CMachineDrawingContainer;

// Rings after the first lie this share of the tool's diameter inside the one before.
inline constexpr double kRingStep = 0.75;
// The circles of a round pocket lie this share of the tool's diameter apart.
inline constexpr double kCircleStep = 0.8;
// A link between rings longer than this many tool diameters is a slew move.
inline constexpr double kLongestCuttingLink = 2.0;

// view: the face's view; region: the zone's region (must not be null); enclosingRegion: the
// region around it that the zone found, or null: only with it is the region first widened by
// the regions around it that stand above it. allowance: material left on the walls (mm);
// toolDiameter: the tool's diameter and the lines' width; bottomZ: the zone's bottom, above
// which islands count. The clearing toolpath comes without approach and retract; only the
// boundary's fall-back path gets them (addApproach, from the from-point or else the rest point,
// with addRetract back to it). Null when the region has no boundary for the tool or nothing
// could be built. The view is left as found but for the result.
CDrawingPrim* BuildVolumeToolpath(CMachineDrawingContainer* view, CDrawingPrim* region, CDrawingPrim* enclosingRegion,
                                  double allowance, double toolDiameter, double bottomZ, TColorRef workColour,
                                  TColorRef slewColour, bool addApproach, const T2DPoint* fromPoint, bool addRetract);

// Whether a clearing with a tool of the diameter, keeping the allowance from the walls, reaches
// the whole floor of the region (a closed region of the view) but the band along its walls that
// their own passes take: every spot farther than wallReach from the walls lies within half the
// diameter of a place where the tool's centre keeps half its diameter and the allowance from
// them. Islands are not looked at. A tool that fits nowhere reaches nothing; a region whose
// floor lies all within the band is reached. The view is left as found.
bool VolumeToolReachesFloor(CMachineDrawingContainer* view, CDrawingPrim* region, double toolDiameter,
                            double allowance, double wallReach);

// Whether the last BuildVolumeToolpath on this thread answered a clearing, whose moves read no
// approach, from-point or retract (false after the boundary's fall-back path or none).
bool LastVolumeToolpathWasClearing();
// Whether a ring provably leaves nothing uncut beside its next loop for a tool of diameter d:
// the next loop encloses a convex area and every point of the ring lies well within d of it.
// False whenever that cannot be told (a broken or non-convex loop, a point farther out).
bool RingLeavesNothing(CDrawingPrim* ring, CDrawingPrim* next, double d);

// Whether the band between a ring and its next loops (inside the ring, outside every loop)
// provably holds no spot farther than d/2 from both, less a margin for the search's chords: every
// point of it lies within reach of a line. Told from the loops' lines (straights, arcs and circles
// running round each loop); false whenever that cannot be told (a broken loop, lines of another
// kind or out of order, a spot farther out).
bool BandLeavesNothing(CDrawingPrim* ring, const std::vector<CDrawingPrim*>& next, double d);

// The rings that clear the outline (a closed region or tool-centre contour), the first one at
// half the diameter plus the allowance from it (a negative allowance: at kRingStep of the
// diameter), trimmed at the island contours, then one pass round each island within the first
// ring; openOutside (the outermost region's tool-centre contour, the stock open beyond it): the
// island passes within the outline itself. The new toolpath group, null when nothing fits.
CDrawingPrim* ClearPocket(CMachineDrawingContainer* view, CDrawingPrim* outline,
                          const std::vector<CDrawingPrim*>& islandContours, double toolDiameter, TColorRef workColour,
                          TColorRef slewColour, double allowance, bool openOutside = false);

// Within a planning pass of the view (CToolpathBuildPass) a clearing is built once for its inputs,
// and drawn again, moved, for a copy of its pocket moved elsewhere whose choices from the rest
// point are the same, once a second copy built matched the first; its places may then differ
// from the copy's own build in their last bits. While one of these lives on this thread, no
// clearing is drawn again moved: each is built (kFresh) or built and compared with the one it
// would have been (kCompare: counted in Compared, each difference in words in Differences, the
// largest distance of a point along x or y in LargestGap), the reference the tests hold the
// reuse to: the same moves, kinds, idents and directions, every point within 1e-9.
class CMovedClearingCheck {
public:
  enum TMode { kFresh, kCompare };
  explicit CMovedClearingCheck(TMode mode);
  ~CMovedClearingCheck();
  CMovedClearingCheck(const CMovedClearingCheck&) = delete;
  CMovedClearingCheck& operator=(const CMovedClearingCheck&) = delete;

  const TMode Mode;
  int Compared = 0;
  std::vector<std::string> Differences;
  double LargestGap = 0.0;

private:
  CMovedClearingCheck* saved_;
};
