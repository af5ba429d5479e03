// The regions of some machines of one view, taken once for the many questions mill planning asks
// of it: the regions in the order the view lists them (type by type, region by region within a
// type), the nesting of each machine's map (the region around each one and the regions directly
// inside it) and their boxes in a spatial index. One is kept per view and list of types across
// queries, and made again once the view's lists or maps change (RegionMapsStamp); the heights,
// flags and enclosing regions of other machines are always read from the view itself.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geometry/spatial_index.h"
#include "millops/regions_by_height.h"

class CViewRegionIndex {
public:
  // The index of the view and types, current. The caller holds a query batch of the view (its map
  // lock) while it asks for the index and while it uses it. Null while plain scans are switched
  // on, and for a type list that names a type twice (its regions would be listed twice).
  static std::shared_ptr<const CViewRegionIndex> Of(CMachineDrawingContainer& view, const TRegionTypes& types);

  // Every region of the types, in the view's order; a region's position is its id in the index.
  const TRegionList& Regions() const { return regions_; }
  bool Holds(CDrawingPrim* region) const { return position_.count(region) != 0; }
  // -1 for a region not held.
  int PositionOf(CDrawingPrim* region) const;
  // The region directly around a held region in its machine's map, null for none.
  CDrawingPrim* ParentOf(CDrawingPrim* region) const;
  // The regions directly inside a held region, type by type (GetInnerRegions of each type).
  const TRegionList& ChildrenOf(CDrawingPrim* region) const;
  // Whether the region is one of those nested in the reference through own visible regions
  // (ListNestedRegions' answer holds it).
  bool IsNestedIn(CDrawingPrim* region, CDrawingPrim* reference) const;
  // The held regions whose boxes lie within reach of the region's box, in the view's order.
  TRegionList Near(CDrawingPrim* region, double reach) const;
  // Visits the held regions by the distance of their boxes from the region's box (0 where they
  // meet), nearest first and at one distance by position, each with its position, until visit
  // answers false; a walk that stops early opens only the index's nodes near the region.
  void VisitNearest(CDrawingPrim* region, const std::function<bool(int position, double distance)>& visit) const;
  // The held regions whose chain of enclosing regions of any machine (GetOuterRegionOfAny,
  // outward) passes through the region, in the view's order: those below it in the map of all
  // machines, for a closed region that is not hidden (read now), else none.
  TRegionList InsideAny(CDrawingPrim* region) const;

private:
  TRegionList regions_;
  std::unordered_map<CDrawingPrim*, int> position_;
  std::unordered_map<CDrawingPrim*, CDrawingPrim*> parent_;
  std::unordered_map<CDrawingPrim*, TRegionList> children_;
  // The map of all machines: the regions directly below each one, and the closed ones.
  std::unordered_map<CDrawingPrim*, TRegionList> belowAny_;
  std::unordered_set<CDrawingPrim*> closedAny_;
  CSpatialIndex index_;
};
