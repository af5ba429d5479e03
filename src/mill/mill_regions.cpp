// The mill's processing of the regions of a working copy of the design, before the part's facts,
// its solid or its bends are computed from it: the profile regions of the six views, a small
// marker circle at the centre of every hole the tapper threads, the outline of a region with a
// rounded bottom edge moved by that radius, flat hole bottoms where no drill point can be made,
// absolute heights, through cuts reaching below the part, zero heights lifted off the floor, and
// raised outlines standing on the surface below them.
#include <cfloat>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/opposite_views.h"
#include "drawing/profile_regions.h"
#include "machines/machine_owner.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "regions/ce_primitives.h"
#include "regions/ce_region.h"
#include "regions/region_analyzer.h"

namespace {

constexpr int kViews = 6;
constexpr double kHeightTolerance = 1e-9;
// The marker of a tapped hole: its radius and its height over the surface, as shares of the
// hole's radius; its base a little below the surface around the hole.
constexpr double kMarkerRadiusShare = 0.125;
constexpr double kMarkerHeightShare = 0.0625;
constexpr double kMarkerBaseDrop = 0.0125;
// A through cut reaches this far below the part, so that its solid leaves no skin.
constexpr double kThroughCutOvershoot = 1.0;
// A zero height would make the region a cut through the whole part.
constexpr double kLiftedZeroHeight = 0.001;
// What the near edge of a region that keeps its outline gives up for the bottom's offset.
constexpr double kNearEdgeReduction = 0.1;

bool IsDefined(double height) { return std::fabs(height - UndefinedHeight) > kHeightTolerance; }

CMachineDrawingContainer* ViewOf(CCollectionDrawingContainer& collection, int index) {
  return index < collection.GetCount() ? dynamic_cast<CMachineDrawingContainer*>(collection.GetContainer(index))
                                       : nullptr;
}

// The regions of a type in the view, taken before any of them changes.
std::vector<CDrawingPrim*> RegionsOf(CMachineDrawingContainer& view, std::uint8_t type) {
  std::vector<CDrawingPrim*> regions;
  const int count = view.GetRegionCount(type);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = view.GetRegion(type, i)) regions.push_back(region);
  return regions;
}

IMillLineParams* MillParams(CDrawingPrim* region) {
  return region != nullptr ? MillParamsOf(region->GetMachineParams()) : nullptr;
}

bool HasTapMarker(CDrawingPrim* region) {
  IMillLineParams* params = MillParams(region);
  return params != nullptr && params->GetTappedHoleMark();
}

// A cut through the part inside another region of its machine: the part's own outline is never
// one, whatever height it has.
bool IsInnerThroughCut(CMachineDrawingContainer& view, CDrawingPrim* region) {
  return view.GetOuterRegionOf(region) != nullptr && region->IsCutThrough();
}

}  // namespace

void CMill::MarkSideViewBoundaries(CCollectionDrawingContainer& collection) {
  for (int v = vLeft; v <= vBack; ++v) {
    CMachineDrawingContainer* view = ViewOf(collection, v);
    if (view == nullptr) continue;
    if (CDrawingPrim* boundary = view->FindMarkedRegion(mttMill)) boundary->SetRegionRole(3);
  }
}

void CMill::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) {
  // Only a working copy is processed: the design keeps what the customer drew.
  if (collection == nullptr || collection == FOwner->GetDesign()) return;
  CCollectionDrawingContainer& design = *collection;

  design.RefreshLinkedOutlines();
  design.SetUseStoredHeights(true);
  design.BuildProfileRegions(false);
  design.SetUseStoredHeights(false);
  design.LinkOppositeViews();
  design.SyncOutlinesOfOppositeViews();

  if (mode == 1) {
    for (int v = 0; v < kViews; ++v)
      if (CMachineDrawingContainer* view = ViewOf(design, v))
        for (std::uint8_t type : FMachineToolTypes) AddTapMarkers(*view, type);
    for (int v = 0; v < kViews; ++v)
      if (CMachineDrawingContainer* view = ViewOf(design, v))
        for (std::uint8_t type : FMachineToolTypes) OffsetRoundedBottoms(*view, type);
  }

  for (int v = 0; v < kViews; ++v)
    if (CMachineDrawingContainer* view = ViewOf(design, v))
      for (std::uint8_t type : FMachineToolTypes) {
        // The through questions of a top or bottom face's own regions read the opposite view
        // only, which settling this one leaves as it is (an imported copy would ask its source,
        // which reads this view as its opposite).
        std::optional<CSteadyOppositeViews> steady;
        const std::uint8_t kind = view->GetViewKind();
        if ((kind == vTop || kind == vBottom) && !view->HasImportedCopies()) steady.emplace();
        SettleHeights(*view, type);
      }
  MarkSideViewBoundaries(design);

  for (int v = 0; v < kViews; ++v) {
    CMachineDrawingContainer* view = ViewOf(design, v);
    if (view == nullptr) continue;
    for (std::uint8_t type : FMachineToolTypes)
      for (CDrawingPrim* region : RegionsOf(*view, type)) {
        std::uint8_t heightMode = 0;
        double height = 0.0;
        region->GetHeight(heightMode, height);
        if (region->Auxiliary || heightMode != 1 || height != 0.0 || region->IsBoundary() ||
            IsInnerThroughCut(*view, region))
          continue;
        region->SetHeight(1, kLiftedZeroHeight);
      }
  }

  RaiseOutlinesOnTheirBases(design);

  design.LinkOppositeViews();
  RemoveGeneratedViewLines(&design);
}

void CMill::AddTapMarkers(CMachineDrawingContainer& view, std::uint8_t type) {
  std::vector<CDrawingPrim*> holes;
  for (CDrawingPrim* region : RegionsOf(view, type)) {
    CDrawingPrim* around = view.GetOuterRegionOfAny(region);
    if (around != nullptr && around->GetLineMachineTool() == mttTapper && !region->Auxiliary) holes.push_back(region);
  }
  for (CDrawingPrim* region : holes) {
    // Only a round hole in a region of the mill's own lines takes a marker; anything else inside
    // a tapping circle (a slot, a hole standing alone) is settled as a plain region.
    auto* hole = dynamic_cast<CCircle*>(region);
    CDrawingPrim* surface = view.GetOuterRegionOf(region);
    if (hole == nullptr || surface == nullptr) continue;
    double radius = 0.0;
    T2DPoint centre{};
    if (!hole->GetCircle(radius, centre)) continue;
    const double surfaceHeight = std::fabs(surface->GetLineHeight());
    CCircle* marker = view.AddCircleForMachine(type, true, centre.x, centre.y, kMarkerRadiusShare * radius);
    if (marker == nullptr) continue;
    marker->SetHeight(1, surfaceHeight);
    IMillLineParams* markerParams = MillParams(marker);
    if (markerParams == nullptr) {
      marker->ReplaceMachineParams(new CMillParams, true);
      markerParams = MillParams(marker);
    }
    markerParams->SetTappedHoleMark(true);
    if (IMillLineParams* holeParams = MillParams(region)) holeParams->SetTappedHoleMark(false);
    marker->SetRegionRole(1);
    const double own = marker->GetLineHeight();
    marker->SetHeightAndLimit(own - kMarkerBaseDrop * own, kMarkerHeightShare * radius);
  }
}

void CMill::OffsetRoundedBottoms(CMachineDrawingContainer& view, std::uint8_t type) {
  for (CDrawingPrim* region : RegionsOf(view, type)) {
    if (region->Auxiliary) continue;
    IMillLineParams* params = MillParams(region);
    if (params == nullptr) continue;
    bool replaced = false;
    const TMillEdgeParams& edge = params->NearEdge();
    if (edge.FarEdgeShape != kFarEdgeStraight) {
      const double distance = region->IsRaised() ? edge.FarEdgeRadius : -edge.FarEdgeRadius;
      if (CDrawingPrim* offset = BuildOffsetOutline(view, region, distance, type)) {
        region->SaveMachineSettings(false, UndefinedHeight);
        offset->RestoreMachineSettings(false);
        view.DeleteRegionGroup(region);
        replaced = true;
      }
    }
    if (!replaced && params->NearEdge().NearEdgeShape != kNearEdgeStraight)
      params->NearEdge().NearEdgeSize -= kNearEdgeReduction;
  }
}

CDrawingPrim* CMill::BuildOffsetOutline(CMachineDrawingContainer& view, CDrawingPrim* region, double distance,
                                        std::uint8_t type) {
  if (distance == 0.0) return nullptr;
  // The floor of a wall rounded into it lies the radius away from the wall all round: corners
  // that the offset opens are rounded, as the tool sweeping the fillet rounds them.
  CERegion outline;
  if (!C2DAnalyzer::ConvertRegion(region, &outline, &view, type, C2DAnalyzer::kExactMode, true)) return nullptr;
  std::unique_ptr<CERegion> moved;
  try {
    moved = outline.Offset(distance);
  } catch (const ERegionOffsetError&) {
    return nullptr;  // the region keeps its outline
  }
  // An outline that vanished or fell apart into pieces is no one region to put in its place.
  if (moved == nullptr || !moved->IsNotEmpty() || moved->Next != nullptr) return nullptr;
  std::vector<CGraphic*> lines;
  for (CEPrimitive* p = moved->First; p != nullptr; p = p->Next) {
    CGraphic* line = nullptr;
    if (auto* arc = dynamic_cast<CEArc*>(p)) {
      line = view.AddArcForMachine(type, true, arc->Centre.x, arc->Centre.y, arc->Radius, arc->StartAngle,
                                   arc->EndAngle - arc->StartAngle);
    } else if (auto* circle = dynamic_cast<CECircle*>(p)) {
      line = view.AddCircleForMachine(type, true, circle->Centre.x, circle->Centre.y, circle->Radius);
    } else {
      const CEPoint a = p->GetStartPoint(), b = p->GetEndPoint();
      line = view.AddStraightForMachine(type, true, a.x, a.y, b.x, b.y);
    }
    if (line != nullptr) lines.push_back(line);
  }
  if (lines.size() == 1) return lines.front();
  return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
}

void CMill::SettleHeights(CMachineDrawingContainer& view, std::uint8_t type) {
  for (CDrawingPrim* region : RegionsOf(view, type)) {
    if (region->Auxiliary || HasTapMarker(region)) continue;
    if (IMillLineParams* params = MillParams(region); params != nullptr && params->GetHoleBottom() != kHoleBottomFlat) {
      // Only a blind recess with nothing inside it keeps the drill's point at its bottom: no drill
      // cuts around an island or under a second step.
      bool flat = !region->IsRecess() || params->NearEdge().FarEdgeShape == kFarEdgeRound;
      if (!flat) {
        CDrawingPrim* inner = view.GetInnerRegionOf(region);
        flat = inner != nullptr && !HasTapMarker(inner) &&
               (inner->IsRecess() || inner->IsCutThrough() || inner->IsRaised());
      }
      if (flat) params->SetHoleBottom(kHoleBottomFlat);
    }
    std::uint8_t heightMode = 0;
    double value = 0.0;
    region->GetHeight(heightMode, value);
    if (heightMode == 2) {
      CDrawingPrim* around = view.GetOuterRegionOfMachine(type, region);
      const double aroundHeight = around != nullptr ? around->GetLineHeight() : UndefinedHeight;
      if (around != nullptr && IsDefined(aroundHeight)) region->SetHeight(1, value + aroundHeight);
    }
    // Asked of the absolute height: the through-cut test reads a relative height's own value, by
    // which every pocket drawn below its surface would be a cut through the part.
    const bool through = IsInnerThroughCut(view, region);
    view.UpdateRegionRole(region);
    IMillLineParams* params = MillParams(region);
    if (through && (params == nullptr || params->FarEdge().NearEdgeShape == kNearEdgeStraight)) {
      // A cut drawn without a height of its own goes from the surface down.
      const double height = region->GetLineHeight();
      region->SetHeight(1, (IsDefined(height) ? height : 0.0) - kThroughCutOvershoot);
    }
    region->StoreRelativeHeight();
  }
}

void CMill::RaiseOutlinesOnTheirBases(CCollectionDrawingContainer& design) {
  CDrawingPrim* outer = nullptr;
  if (CMachineDrawingContainer* top = ViewOf(design, vTop))
    for (std::uint8_t type : FMachineToolTypes)
      if ((outer = top->GetOutermostRegion(type)) != nullptr) break;

  for (int v = 0; v < kViews; ++v) {
    CMachineDrawingContainer* view = ViewOf(design, v);
    if (view == nullptr) continue;
    view->StoredHeights = true;
    for (std::uint8_t type : FMachineToolTypes)
      for (CDrawingPrim* region : RegionsOf(*view, type)) {
        if (HasTapMarker(region) || region->Auxiliary || region == outer || region->IsBoundary() ||
            region->GetRegionRole() != 1)
          continue;
        const double height = region->GetLineHeight();
        const double relative = region->GetRelativeHeight();
        // Only an outline standing above the surface around it has a base to stand on; one
        // without a stored rise would be set to height 0, a cut through the part.
        if (!IsDefined(height) || !(relative > 1e-10) || relative == DBL_MAX) continue;
        region->SetHeightAndLimit(height - relative, relative);
      }
  }
}
