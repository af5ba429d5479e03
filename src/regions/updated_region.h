// A region's outline rebuilt for a tool pass against the regions that bound it (a pocket
// sharing a side with the wall around it, for one): the stretches of outline that run along a
// bounding region give way to the tool trajectory beside them, the free stretches stay, the
// gaps between the two kinds are closed by straight extensions, and an inward and an outward
// tool trajectory round the result off. Mill planning uses the outline in place of the region.
//
// The builder leaves the view as it found it but for the result: every scratch line and group
// is deleted again, nothing enters the undo history, the selection and the remembered line
// settings are put back, and it works under the view's map lock.
#pragma once

#include <vector>

#include "foundation/lists.h"
#include "geometry/point.h"

class CDrawingPrim;
class CGraphic;
class CGroup;

class CUpdatedRegionTrajectoryBuilder {
public:
  // region: a closed group of a machine drawing view; boundingRegions: closed items of the same
  // view; distance: the tool distance in mm, where a value not above 0.0001 lets the builder
  // choose it from the free stretches. All work is done here; UpdatedRegion holds the result.
  CUpdatedRegionTrajectoryBuilder(CDrawingPrim* region, TListT<CDrawingPrim>* boundingRegions, double distance);
  CUpdatedRegionTrajectoryBuilder(const CUpdatedRegionTrajectoryBuilder&) = delete;
  CUpdatedRegionTrajectoryBuilder& operator=(const CUpdatedRegionTrajectoryBuilder&) = delete;

  // Where the lines through the chosen ends of a and b (end 0 or 1) cross, each line running
  // along its piece's direction at that end: EndA and EndB get the ends, JoinA and JoinB the
  // crossing; both are DBL_MAX in x and y when the two directions lie within 0.2 rad of
  // parallel (either way round), so that a single straight joins the ends.
  void FindJoinPoint(CGraphic* a, int endA, CGraphic* b, int endB);

  T2DPoint EndA;
  T2DPoint JoinA;
  T2DPoint EndB;
  T2DPoint JoinB;
  // The updated outline, a new group of the region's view (the caller owns it), or null: for
  // an open outline, a region of one line, a member other than a straight or an arc, a first
  // trajectory that is not one loop, or a distance that the retries took below the floor.
  CGroup* UpdatedRegion = nullptr;
  // The distance each pass ran at, in order (each failed pass retries at 0.8 times it).
  std::vector<double> Passes;
};

// The distance below which no pass runs.
inline constexpr double kUpdatedRegionDistanceFloor = 0.2999000000025262;

// The drawing model's builder hook (SetUpdatedRegionBuilder): the builder's result.
CGroup* BuildUpdatedRegionOutline(CDrawingPrim* region, TListT<CDrawingPrim>* boundingRegions, double toolOffset);
