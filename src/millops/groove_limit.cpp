// The largest tool a groove cut into a region's wall allows: a drilled hole its drill, a recess
// its width and the islands rising in it, a protrusion the regions rising around it, every one
// its corners; with a tenth to spare. A groove that lies below the bottom of its wall is refused.
// Each limit that wins stays in FOperationError, so that a failed tool search explains itself.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "drawing/drawing_prim.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/kernel/item_index.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/unit_text.h"
#include "geometry/spatial_index.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/regions_by_height.h"
#include "millops/treatment_zone.h"
#include "regions/region_analyzer.h"

namespace {

constexpr double kEps = 1e-9;

// The regions of the list higher than the height, each once, in the list's order.
TRegionList HigherThan(const TRegionList& list, double height) {
  TRegionList result;
  std::unordered_set<CDrawingPrim*> seen;
  for (CDrawingPrim* r : list)
    if (r != nullptr && !(r->GetLineHeight() <= height + kEps) && seen.insert(r).second) result.push_back(r);
  return result;
}

double DistanceBetween(CDrawingPrim* a, CDrawingPrim* b) {
  C2DAnalyzer analyzer;
  return std::fabs(static_cast<double>(analyzer.GetMinDistanceBetweenRegions(a, b, nullptr)));
}

}  // namespace

double CMillOperationAssigner::GetGrooveToolLimit(CDrawingPrim* region, std::uint8_t, double groovePosition,
                                                  double referenceHeight) {
  double result = DBL_MAX;
  if (region == nullptr) return result;
  CMillOperationParams* P = OperationsOf(region);
  CDrawingPrim* outline = nullptr;  // the region's outline updated against the walls above it
  // A position below the part's bottom is a position all the same: a groove drawn under a
  // boss standing on a low floor must not pass as unchecked.
  const bool positioned = groovePosition != kNoGroovePosition;
  const auto tooLow = [&](double foot) {
    SetZoneError(P,
                 "Selected line groove reaches " + FormatLengthInCurrentUnits(foot - groovePosition, true) +
                     " below the foot of its wall.\nPlease raise the groove or make it narrower. ",
                 nullptr, region);
    if (outline != nullptr) FContainer->DeleteRegionGroup(outline);
    return 0.0;
  };
  int side = 0;

  // A drilled hole is a recess too: its drill is tested first, or the drill's own limit would
  // never count.
  if (P != nullptr && P->IsDrilledHole()) {
    side = 1;
    auto* drill = dynamic_cast<CDrillZone*>(P->FindZoneByKind(mzDrill));
    if (drill != nullptr && drill->Diameter < result - kEps) {
      result = drill->Diameter;
      FOperationError = {region, nullptr, 0, DBL_MAX, DBL_MAX, 2};
    }
    // (A position of 0 in a drilled hole is not checked.)
    if (drill != nullptr && positioned && groovePosition != 0 &&
        groovePosition < drill->TopZ - drill->ZoneHeight - kEps)
      return tooLow(drill->TopZ - drill->ZoneHeight);
  } else if (P != nullptr && (P->IsRecessedRegion() || P->IsRaisedRegion())) {
    CBaseTreatmentZone* wall = nullptr;
    if (P->IsRecessedRegion()) {
      side = 1;
      if (FContainer != nullptr && FContainer->FindEnclosingRegionOfMachines(region, FMillLineTypes) != nullptr) {
        const TRegionList above = GetEnclosingRegionsAbove(region, false, -1);
        if (!above.empty()) outline = BuildBoundedOutline(region, above, GetOutlineOffset(region));
      }
      wall = P->FindZoneByKind(mzInnerContour);
      const TRegionList islands = HigherThan(GetRaisedIslands(region, false, -1), referenceHeight);
      const double d =
          GetRegionToolLimit(islands, outline != nullptr ? outline : region, nullptr, nullptr, 0, false, true);
      FOperationError.Region = region;
      if (d < result - kEps) result = d;
    } else {
      wall = P->FindZoneByKind(mzOuterContour);
      // Every region whose wall rises above the groove's bottom stands in the disc's way, by
      // the top of that wall: a recess round the boss by its rim, though its own floor lies below
      // (the collection measures each so). The disc comes down beside the wall a little more
      // than its diameter wide and feeds in from there.
      // The nearest rising region by box first; the outline lies no nearer than its box. The
      // view's region index meets them nearest first, so only those near the wall are asked; each
      // measured one keeps its place in the list of them, whose order the walk below takes.
      TRegionList rising;
      std::vector<double> d;
      double nearest = DBL_MAX;
      struct TMet {
        int Place;
        CDrawingPrim* Region;
        double Distance;
      };
      std::vector<TMet> met;
      const bool visited =
          SpatialIndexingEnabled() &&
          VisitRegionsRisingAboveNearest(FContainer, region, false, referenceHeight, FMillLineTypes,
                                         [&](CDrawingPrim* r, int place, double boxDistance) {
                                           if (boxDistance > nearest + kEps) return false;
                                           met.push_back({place, r, DistanceBetween(region, r)});
                                           nearest = std::min(nearest, met.back().Distance);
                                           return true;
                                         });
      if (visited) {
        std::sort(met.begin(), met.end(), [](const TMet& a, const TMet& b) { return a.Place < b.Place; });
        for (const TMet& m : met) {
          rising.push_back(m.Region);
          d.push_back(m.Distance);
        }
      } else {
        rising = GetRegionsRisingAbove(region, false, referenceHeight);
        d.assign(rising.size(), -1.0);
        if (SpatialIndexingEnabled()) {
          std::vector<TIndexBox> boxes;
          for (CDrawingPrim* r : rising) boxes.push_back(ItemBox(r));
          const CSpatialIndex index(boxes);
          index.VisitByDistance(ItemBox(region), [&](int id, double boxDistance) {
            if (boxDistance > nearest + kEps) return false;
            d[static_cast<std::size_t>(id)] = DistanceBetween(region, rising[static_cast<std::size_t>(id)]);
            nearest = std::min(nearest, d[static_cast<std::size_t>(id)]);
            return true;
          });
        } else {
          for (std::size_t i = 0; i < rising.size(); ++i) d[i] = DistanceBetween(region, rising[i]);
        }
      }
      double smallest = DBL_MAX;
      for (std::size_t i = 0; i < rising.size(); ++i) {
        if (d[i] < 0 || !(d[i] < smallest - kEps)) continue;
        smallest = d[i];
        FOperationError = {region, rising[i], 0, d[i], DBL_MAX, 4};
      }
      if (smallest < result - kEps) result = smallest;
    }
    if (positioned && wall != nullptr && groovePosition < wall->TopZ - wall->ZoneHeight - kEps)
      return tooLow(wall->TopZ - wall->ZoneHeight);
  }

  const double corner = SmallestCornerOf(outline != nullptr ? outline : region, side);
  if (corner < result - kEps) {
    result = corner;
    FOperationError = {region, nullptr, 0, corner, DBL_MAX, 1};
  }
  if (outline != nullptr) FContainer->DeleteRegionGroup(outline);
  if (std::fabs(result - DBL_MAX) > kEps) result *= 0.9;
  return result;
}
