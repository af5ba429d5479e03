// The horizontal material removal of a view: every pocket, and the area around the part's
// outline, is cut down in layers, one from each island top to the next lower one and a last one
// to the floor, and the islands' walls get tools that fit the layer they stand in. A region cut
// through the whole part gets no layers: its wall is re-planned as a full-width roughing pass
// with a finishing pass (but one whose wall carries a groove is cleared as a pocket first: the
// ring would free the core the grooving disc comes down over), and lines drawn inside it are an
// error. A layer's roughing tool must reach all its floor but the band its wall's tool takes.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"
#include "foundation/lists.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"
#include "millops/view_region_index.h"
#include "millops/zone_toolpath_builders.h"

namespace {

constexpr double kEps = 1e-9;

constexpr const char* kLinesInsideCutoutError =
    "Error: Lines are found inside holes or cutouts.\nPlease move the line outside the hole or cutout.";
constexpr const char* kNoOuterRegionMessage = "DEBUG MESSAGE: Region has no outer, but it is not a bounding region";

double Height(CDrawingPrim* region) { return region->GetLineHeight(); }

CVerticalZone* WallOf(CMillOperationParams* ops, std::uint8_t kind) {
  return ops != nullptr ? dynamic_cast<CVerticalZone*>(ops->FindZoneByKind(kind)) : nullptr;
}

CMillOperationParams* FarSideOf(CDrawingPrim* region) {
  auto* params = region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
  return params != nullptr ? dynamic_cast<CMillOperationParams*>(params->GetFarSideOperationParams()) : nullptr;
}

double ToolDiameterOf(const CBaseTreatmentZone* zone) { return zone->HasTool() ? zone->Tool.Diameter : 0.0; }

// The island's own wall, or for a copy from the opposite view the wall its source planned.
CVerticalZone* IslandWall(CDrawingPrim* island) {
  CVerticalZone* wall = WallOf(CMillOperationAssigner::OperationsOf(island), mzOuterContour);
  if (wall == nullptr && island->CopySourceIdent != -1) wall = WallOf(FarSideOf(island), mzOuterContour);
  return wall;
}

}  // namespace

std::vector<CDrawingPrim*> CMillOperationAssigner::PopSameHeightRegions(std::vector<CDrawingPrim*>& list) {
  std::vector<CDrawingPrim*> taken;
  std::size_t n = 0;
  while (n < list.size() && (n == 0 || std::fabs(Height(list[n]) - Height(list[0])) <= kEps)) ++n;
  taken.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  return taken;
}

std::vector<CDrawingPrim*> CMillOperationAssigner::SelectRegionsAboveHeight(const std::vector<CDrawingPrim*>& list,
                                                                            double z) {
  std::vector<CDrawingPrim*> above;
  for (CDrawingPrim* region : list)
    if (!(Height(region) <= z + kEps) && std::find(above.begin(), above.end(), region) == above.end())
      above.push_back(region);
  return above;
}

bool CMillOperationAssigner::ThroughCoreWanted(CDrawingPrim* region) {
  // A groove's disc comes down beside the wall, farther in than a ring of a tool that fits
  // there reaches.
  auto* params = region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
  return params != nullptr && !params->FNearSide.Grooves.empty();
}

int CMillOperationAssigner::CompareLengths(double a, double b) {
  if (a < b - kEps) return -1;
  if (a > b + kEps) return 1;
  return 0;
}

bool CMillOperationAssigner::BuildVolumeRemovalZones() {
  if (FContainer == nullptr) return true;
  CMachineDrawingContainer* view = FContainer;
  const int count = view->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = view->GetRegion(FMTT, i);
    if (!IsPlannableRegion(region)) continue;
    const bool linked = region->CopySourceIdent != -1;
    if (linked && region == FPartOuterRegion &&
        GetRaisedIslands(region, false, -1.0).empty())
      continue;
    CMillOperationParams* ops = OperationsOf(region);
    if (ops == nullptr) continue;
    CMillOperationParams* far = FarSideOf(region);
    // Drilled, or already cleared from this or the other face.
    if (!linked && (ops->IsInsideRemoved() || (far != nullptr && far != ops && far->IsInsideRemoved()))) continue;

    bool bounding = true;
    if (ops->IsRaisedRegion()) {
      bounding = false;
    } else if (region->IsCutThrough()) {
      // Through the part (see BuildDrillZones for why not the opposite-view comparison).
      // The view's kept region index knows the lines directly inside without a walk over the view.
      CDrawingPrim* firstInside = nullptr;
      {
        const CMachineDrawingContainer::TQueryBatch batch(*view);
        const std::shared_ptr<const CViewRegionIndex> index = CViewRegionIndex::Of(*view, {FMTT});
        if (index != nullptr && index->Holds(region)) {
          const TRegionList& inner = index->ChildrenOf(region);
          if (!inner.empty()) firstInside = inner.front();
        } else {
          std::unique_ptr<TListT<CDrawingPrim>> inner(view->GetInnerRegions(FMTT, region));
          if (inner != nullptr && inner->GetCount() > 0) firstInside = (*inner)[0];
        }
      }
      if (firstInside != nullptr) SetZoneError(ops, kLinesInsideCutoutError, firstInside, region);
      // A cut-out is cleared by its wall: one full-width roughing pass and a finishing pass; but
      // one whose core that pass frees and a later tool needs is cleared as a pocket below, its
      // wall keeping its finishing pass.
      CVerticalZone* wall = WallOf(ops, mzInnerContour);
      if (wall == nullptr) continue;
      if (!ThroughCoreWanted(region)) {
        wall->FullWidth = 1;
        if (IsRegularMaterial()) {
          CBaseTreatmentZone* finish = AddInnerContour(region, ops, false, wall->MaxToolDiameter, wall->ZoneHeight);
          const double width = finish != nullptr ? finish->GetRadialCuttingWidth() : 0.0;
          wall->SetMaxToolDiameter(wall->MaxToolDiameter - width);
          wall->FinishPassWidth = width;
        }
        ChooseTool(wall, cttEndMill, -1, -1, nullptr, kPi - wall->GetSideAngle(), 0, 0, 1, 1, wall->ZoneHeight,
                   wall->MaxToolDiameter);
        continue;
      }
    }

    CDrawingPrim* enclosing =
        region == FPartOuterRegion ? nullptr : view->FindEnclosingRegionOfMachines(region, FMillLineTypes);
    double level = 0.0;
    if (enclosing != nullptr) {
      if (Height(region) + kEps >= Height(enclosing)) continue;  // not a recess
      level = Height(enclosing);
    } else if (region != FPartOuterRegion) {
      SetZoneError(ops, kNoOuterRegionMessage, nullptr, region);
      continue;
    } else {
      level = Height(region);
      if (std::fabs(FMaxLineHeight - Height(region)) < 0.001) {
        // Nothing stands above the outline: only its wall is cut, as a full-width pass.
        CVerticalZone* wall = WallOf(ops, mzOuterContour);
        if (wall == nullptr && linked) wall = WallOf(far, mzInnerContour);
        if (wall != nullptr) {
          wall->FullWidth = 1;
          ChooseTool(wall, cttEndMill, -1, -1, nullptr, kPi - wall->GetSideAngle(), 0, 0, 1, 1, wall->ZoneHeight,
                     wall->MaxToolDiameter);
        }
        continue;
      }
    }

    CVerticalZone* ownWall = WallOf(ops, mzInnerContour);
    if (ownWall == nullptr) ownWall = WallOf(ops, mzOuterContour);
    // The islands from the floor up: those below the rim set the layers, those at the rim or
    // above only take their area out of the layers.
    std::vector<CDrawingPrim*> islands = GetRaisedIslands(region, true, Height(region));
    std::vector<CDrawingPrim*> work = islands;
    double top = enclosing != nullptr ? level : FMaxLineHeight;
    double area = region->GetArea();

    // The outline the layer is cut in: the region, or the region bounded by the higher regions
    // around it when the tool keeps an offset from them.
    const auto boundedOutline = [&](bool build, double& offset) -> CDrawingPrim* {
      offset = 0.0;
      if (!build) return region;
      std::vector<CDrawingPrim*> around = GetEnclosingRegionsAbove(region, false, -1.0);
      if (around.empty()) return region;
      offset = GetOutlineOffset(region);
      if (offset <= 0.0001) return region;
      TListT<CDrawingPrim> list;
      for (CDrawingPrim* item : around) list.Add(item);
      CGroup* built = view->BuildUpdatedRegion(region, &list, offset);
      if (built == nullptr) {
        offset = 0.0;
        return region;
      }
      built->SetLineMachineTool(region->GetLineMachineTool());
      built->SetAuxiliary(true);
      return built;
    };
    const auto layerLimit = [&](const std::vector<CDrawingPrim*>& standing, bool build, double& offset) {
      CDrawingPrim* outline = boundedOutline(build, offset);
      const double limit = GetGroupToolLimit(standing, bounding ? outline : nullptr, outline);
      if (outline != region) view->DeleteRegionGroup(outline);
      return limit;
    };
    const auto fitIslandWalls = [&](const std::vector<CDrawingPrim*>& standing, CVolumeRemovalZone* layer, double limit,
                                    bool rechoose) {
      for (CDrawingPrim* island : standing) {
        if (island->GetLineMachineTool() != FMTT) continue;
        if (CMillOperationParams* islandOps = OperationsOf(island)) islandOps->FMachined = true;
        CVerticalZone* wall = IslandWall(island);
        if (wall == nullptr) continue;
        wall->PrevToolDiameter = ToolDiameterOf(layer);
        if (rechoose && (!wall->HasTool() || wall->Tool.Diameter > limit)) {
          // The layer's limit counts only the islands standing in it; a wall left without a tool
          // by its own limit (a lower neighbour too near for any tool) keeps that limit, or the
          // layer would give it a tool that cuts into the neighbour.
          const double fits = wall->HasTool() ? limit : std::min(limit, wall->MaxToolDiameter);
          wall->ClearTool();
          wall->SetMaxToolDiameter(fits);
          ChooseTool(wall, cttEndMill, -1, -1, nullptr, kPi - wall->GetSideAngle(), 0, 0, 0, 1, wall->ZoneHeight,
                     fits);
        }
      }
    };
    // The region's narrowest width need not be where its roughing tool fails to reach: an arm
    // narrower than the tool off a wider part (its inner corner rounded, or the arm's far wall
    // near the corner) keeps its middle, which the wall's passes along its sides do not reach.
    // A pocket's layer gets smaller and smaller tools until one reaches all its floor but the
    // band the wall's own tool takes; none that does: the smallest found.
    const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
    const auto reachFloor = [&](CVolumeRemovalZone* layer) {
      if (enclosing == nullptr || !bounding || !builders.VolumeReachesFloor || ownWall == nullptr ||
          !ownWall->HasTool())
        return;
      const double wallReach = ownWall->Tool.Diameter;
      for (int tries = 0; tries < 8 && layer->HasTool(); ++tries) {
        if (builders.VolumeReachesFloor(view, region, layer->Tool.Diameter, layer->WallAllowance(), wallReach)) return;
        const ctCutToolParams kept = layer->Tool;
        const double keptLimit = layer->MaxToolDiameter;
        const TZoneErrorMark mark = MarkZoneError(ops);
        layer->ClearTool();
        layer->SetMaxToolDiameter(kept.Diameter - 1e-3);
        if (!ChooseTool(layer, cttEndMill, -1, -1, "R", kPi / 2, 0, 0, 1, 1, layer->ZoneHeight,
                        layer->MaxToolDiameter) ||
            !layer->HasTool() || layer->Tool.Diameter >= kept.Diameter) {
          ClearZoneError(ops, mark);
          layer->SetTool(kept);
          layer->SetMaxToolDiameter(keptLimit);
          return;
        }
      }
    };
    const auto areaOf = [](const std::vector<CDrawingPrim*>& regions) {
      double sum = 0.0;
      for (CDrawingPrim* item : regions) sum += item->GetArea();
      return sum;
    };

    // A layer from each island top down to the next.
    std::vector<CDrawingPrim*> same = PopSameHeightRegions(work);
    double h = same.empty() ? 0.0 : Height(same.front());
    while (!same.empty()) {
      if (Height(region) >= h) break;
      if (enclosing == nullptr || level - kEps > h) {
        if (Height(region) + kEps < h && h + kEps < top) {
          const std::vector<CDrawingPrim*> standing = SelectRegionsAboveHeight(islands, h);
          double offset = 0.0;
          const double limit = layerLimit(standing, bounding && enclosing != nullptr, offset);
          CVolumeRemovalZone* layer = AddVolumeRemovalZone(region, ops, limit, area, top - h, top);
          layer->OutlineOffset = offset;
          reachFloor(layer);
          fitIslandWalls(standing, layer, limit, true);
          area -= areaOf(same);
          top = h;
        }
      } else {
        // An island level with the rim or above it is no layer, but its area is not cut.
        area -= areaOf(same);
      }
      same = PopSameHeightRegions(work);
      h = same.empty() ? 0.0 : Height(same.front());
    }

    // The floor layer.
    if (enclosing != nullptr) islands = GetRaisedIslands(region, false, Height(region));
    const std::vector<CDrawingPrim*> standing = SelectRegionsAboveHeight(islands, Height(region));
    double offset = 0.0;
    double limit = layerLimit(standing, enclosing != nullptr, offset);
    if (std::fabs(limit) <= kEps && ops->IsRaisedRegion()) limit = DBL_MAX;
    CVolumeRemovalZone* floor = AddVolumeRemovalZone(region, ops, limit, area, top - Height(region), top);
    floor->OutlineOffset = offset;
    reachFloor(floor);
    if (region == FPartOuterRegion && !linked) {
      if (CVerticalZone* wall = WallOf(ops, mzOuterContour)) {
        wall->FullWidth = 1;
        ChooseTool(wall, cttEndMill, -1, -1, nullptr, kPi - wall->GetSideAngle(), 0, 0, 1, 1, wall->ZoneHeight,
                   wall->MaxToolDiameter);
      }
    }
    fitIslandWalls(standing, floor, limit, false);
    if (ownWall != nullptr && bounding) ownWall->PrevToolDiameter = ToolDiameterOf(floor);
  }
  return true;
}
