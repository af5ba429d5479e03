// The walls of a view: the part outline (a roughing and a finishing pass around the outside),
// the walls of bosses (outer contours) and of recesses (inner contours). Each contour gets the
// largest tool that reaches its corners and fits between its neighbours, never smaller for a
// vertical wall than the machine wants to contour with ("MinContouringDiam"); a finishing tool
// too big for the corners is followed by a corner zone with a smaller one.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/machine_drawing_container.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"
#include "regions/region_analyzer.h"
#include "regions/region_thickness.h"

namespace {

constexpr double kEps = 1e-9;
constexpr double kPiValue = 3.14159265358979323846;
constexpr double kHalfPi = kPiValue / 2;
// The tools for corners and walls are asked for the side material lies on: outside a boss,
// inside a recess.
constexpr int kOutside = 0;
constexpr int kInside = 1;
constexpr const char* kNoEnclosingRegionError = "DEBUG MESSAGE: Region has no outer, but it is not a bounding region";

double Unlimited(double value) { return value >= static_cast<double>(FLT_MAX) ? DBL_MAX : value; }

double SideAngleOf(CDrawingPrim* region) {
  auto* params = region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
  return params != nullptr ? params->FNearSide.SideWallAngle : kHalfPi;
}

bool IsVertical(double sideAngle) { return std::fabs(kHalfPi - sideAngle) < 0.001; }

// One circle, not a group of one nor a circle's subclass.
bool IsPlainCircle(CDrawingPrim* region) { return region != nullptr && typeid(*region) == typeid(CCircle); }

// The corners a finishing wall's tool cannot reach: a zone after the wall, with an end mill of at
// most kCornerToolShare of the corner measure c that clears the regions around.
void AddCornersZone(CMillOperationAssigner& assigner, CMillOperationParams* ops, std::uint8_t kind,
                    const CVerticalZone& wall, CDrawingPrim* region, double dmax, double c, double sideAngle,
                    double height, double bottom, std::uint8_t sloped) {
  c *= kCornerToolShare;
  auto* corners = dynamic_cast<CCornersZone*>(ops->CreateZone(kind));
  corners->TopZ = wall.TopZ;
  corners->ZoneHeight = wall.ZoneHeight;
  corners->ZonePerimeter = wall.ZonePerimeter;
  corners->OutlineOffset = wall.OutlineOffset;
  corners->SetRadialWidth(dmax - c);
  corners->SetMaxToolDiameter(c);
  corners->PrevToolDiameter = wall.Tool.Diameter;
  ops->InsertZone(corners, -1);
  for (;;) {
    if (!assigner.ChooseTool(corners, cttEndMill, -1, -1, "F", kPiValue - sideAngle, 0, 0, 0, 1, height, c)) break;
    if (assigner.CheckToolClearance(region, corners->Tool, 0, c, bottom)) break;
    corners->ClearTool();
    assigner.FOperationError.SideAngleInvolved = sloped;
  }
}

}  // namespace

double CMillOperationAssigner::WallAllowance() { return RawMaterialHardness() >= 120.0 ? 0.012 * 25.4 : 0.005 * 25.4; }

double CMillOperationAssigner::LimitByContouring(double corner, double& contouring) {
  if (std::fabs(contouring - corner) > 0.0001 && contouring != DBL_MAX) contouring *= 0.8;
  return contouring + 0.0001 < corner ? contouring : corner;
}

bool CMillOperationAssigner::BuildContourZones() {
  if (FContainer == nullptr) return true;
  const int count = FContainer->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FContainer->GetRegion(FMTT, i);
    if (region == nullptr || region->CopySourceIdent != -1 || region->Auxiliary || region->Hidden) continue;
    const double height = region->GetLineHeight();
    if (std::fabs(height - UndefinedHeight) < kEps) continue;
    CMillOperationParams* ops = OperationsOf(region);
    if (ops == nullptr || ops->IsDrilledHole()) continue;

    if (region == FPartOuterRegion) {
      // The outline is cut from the face's top (AddOuterContour starts its zones there), its whole
      // height: where the part's outline lies lower than what stands inside it, the stock round
      // the part stands that high too, and a wall begun at the outline's own height would leave it
      // there (a fin along the outline wherever the step's roughing did not reach past it).
      const double wall = FContainer->GetFullHeight(FMTT);
      if ((FViewIndex != 0 && FViewIndex != 1) || !IsPartTurned()) {
        COuterContourZone* rough = AddOuterContour(region, ops, false, true, 0, wall);
        if (IsRegularMaterial() && rough->HasTool()) {
          COuterContourZone* finish = AddOuterContour(region, ops, true, false, 0, wall);
          rough->FinishPassWidth = finish->GetRadialCuttingWidth();
        }
      } else {
        AddOuterContour(region, ops, true, true, 0, wall);
      }
      continue;
    }
    CDrawingPrim* enclosing = FContainer->FindEnclosingRegionOfMachines(region, FMillLineTypes);
    if (enclosing == nullptr) {
      SetZoneError(ops, kNoEnclosingRegionError, nullptr, region);
      continue;
    }
    const double around = enclosing->GetLineHeight();
    if (height + kEps >= around) {
      if (std::fabs(around - height) > kEps) AddOuterContour(region, ops, true, true, 0, height - around);
    } else {
      AddInnerContour(region, ops, true, 0, std::fabs(around - height));
    }
  }
  return true;
}

COuterContourZone* CMillOperationAssigner::AddOuterContour(CDrawingPrim* region, CMillOperationParams* ops,
                                                           bool finishing, bool principal, double maxDiameter,
                                                           double height) {
  auto* zone = dynamic_cast<COuterContourZone*>(ops->CreateZone(mzOuterContour));
  // The part's outline from the face's top (see BuildContourZones), any other wall from its own.
  zone->TopZ = region == FPartOuterRegion ? std::max(FMaxLineHeight, region->GetLineHeight()) : region->GetLineHeight();
  zone->ZoneHeight = height;
  // A user boundary's length is that of its own outline here: the part outline is the boundary.
  zone->ZonePerimeter = region->GetLength();
  zone->FullWidth = finishing ? 0 : 1;
  ops->InsertZone(zone, -1);
  if (principal) ops->FMainKind = mzOuterContour;

  const auto report = [this, region](std::uint8_t kind, double value) {
    FOperationError = {region, nullptr, 0, value, DBL_MAX, kind};
  };
  double m = 0.0, g = 0.0, k = DBL_MAX;
  double dmax = maxDiameter;
  if (dmax == 0.0) {
    dmax = SmallestCornerOf(region, kOutside);
    if (dmax != DBL_MAX) report(1, dmax);
    m = Unlimited(std::fabs(MinContouringDiameterOf(region)));
    const double corner = dmax;
    dmax = LimitByContouring(corner, m);
    if (dmax != corner) report(3, m);
    // Nothing rises around the part from outside; any other wall asks only the regions near it
    // that stand above its foot. The wall is cut down to its foot, so a lower neighbour is in
    // the tool's way as much as one as high as the wall: counting only those as high would send
    // a tool wider than the gap round the wall and through the lower neighbour.
    if (region != FPartOuterRegion) {
      const double foot = zone->TopZ - zone->ZoneHeight;
      const bool fromFoot = foot >= 0.0 && foot < zone->TopZ - kEps;
      g = fromFoot ? GetRisingRegionToolLimit(region, false, foot, dmax)
                   : GetRisingRegionToolLimit(region, true, zone->TopZ, dmax);
      k = fromFoot ? GetRisingNeighbourToolLimit(region, false, foot)
                   : GetRisingNeighbourToolLimit(region, true, zone->TopZ);
    } else {
      g = k = DBL_MAX;
    }
    if (g + kEps < dmax) dmax = g;
    if (k + kEps < dmax) dmax = k;
  }
  zone->SetRadialWidth(WallAllowance());
  if (!finishing && dmax != DBL_MAX) dmax -= WallAllowance();
  double c = dmax;

  const double sideAngle = SideAngleOf(region);
  if (IsVertical(sideAngle)) {
    double mc = MillConstant("MinContouringDiam");
    if (m < mc - kEps) mc = m;
    if (k < mc - kEps) mc = k;
    if (g < mc - kEps) mc = g;
    if (!IsPlainCircle(region) && dmax < mc - kEps) dmax = mc;
  }
  zone->SetMaxToolDiameter(dmax);

  const double bottom = zone->TopZ - zone->ZoneHeight;
  const std::uint8_t sloped = sideAngle != kHalfPi ? 1 : 0;
  for (;;) {
    if (!ChooseTool(zone, cttEndMill, -1, -1, nullptr, kPiValue - sideAngle, 0, 0, 0, 1, 0.9 * height, dmax)) break;
    if (region == FPartOuterRegion) break;
    if (CheckToolClearance(region, zone->Tool, 0, dmax, bottom)) break;
    zone->ClearTool();
    FOperationError.SideAngleInvolved = sloped;
    if (FSavedOperationError.Kind == 0) FSavedOperationError = FOperationError;
  }
  FSavedOperationError.Reset();

  if (finishing && zone->HasTool() && c < zone->Tool.Diameter - kEps && IsVertical(sideAngle))
    AddCornersZone(*this, ops, mzOuterCorners, *zone, region, dmax, c, sideAngle, height, bottom, sloped);
  return zone;
}

namespace {
// The region's outline updated against the regions rising around it, built only for an offset
// that moves it; a new auxiliary region of the view, or null.
CDrawingPrim* MakeBoundedOutline(CMachineDrawingContainer* view, CDrawingPrim* region, const TRegionList& around,
                                  double offset) {
  if (view == nullptr || around.empty() || !(offset > 0.0001)) return nullptr;
  TListT<CDrawingPrim> list(false, true);
  for (CDrawingPrim* r : around) list.Add(r);
  CGroup* built = view->BuildUpdatedRegion(region, &list, offset);
  if (built != nullptr) {
    built->SetLineMachineTool(region->GetLineMachineTool());
    built->Auxiliary = true;
  }
  return built;
}
}  // namespace

CDrawingPrim* CMillOperationAssigner::BuildBoundedOutline(CDrawingPrim* region, const TRegionList& around,
                                                          double offset) {
  return MakeBoundedOutline(FContainer, region, around, offset);
}

CInnerContourZone* CMillOperationAssigner::AddInnerContour(CDrawingPrim* region, CMillOperationParams* ops,
                                                           bool principal, double maxDiameter, double height) {
  auto* zone = dynamic_cast<CInnerContourZone*>(ops->CreateZone(mzInnerContour));
  CDrawingPrim* enclosing =
      FContainer != nullptr ? FContainer->FindEnclosingRegionOfMachines(region, FMillLineTypes) : nullptr;
  const double own = region->GetLineHeight();
  zone->TopZ = enclosing != nullptr && own < enclosing->GetLineHeight() ? enclosing->GetLineHeight() : own;
  zone->ZoneHeight = height;
  zone->ZonePerimeter = region->GetLength();
  ops->InsertZone(zone, -1);
  if (principal) ops->FMainKind = mzInnerContour;

  const double sideAngle = SideAngleOf(region);
  const auto report = [this, region](std::uint8_t kind, double value) {
    FOperationError = {region, nullptr, 0, value, DBL_MAX, kind};
  };
  double t = 0.0, g = 0.0;
  double dmax = maxDiameter;
  if (dmax == 0.0) {
    CDrawingPrim* outline = nullptr;
    zone->OutlineOffset = 0.0;
    if (enclosing != nullptr) {
      const TRegionList above = GetEnclosingRegionsAbove(region, false, -1);
      if (!above.empty()) {
        zone->OutlineOffset = GetOutlineOffset(region);
        outline = BuildBoundedOutline(region, above, zone->OutlineOffset);
        if (outline == nullptr) zone->OutlineOffset = 0.0;
      }
    }
    dmax = SmallestCornerOf(outline != nullptr ? outline : region, kInside);
    report(1, dmax);
    t = Unlimited(RegionThickness(outline != nullptr ? outline : region));
    if (outline != nullptr) t = std::min(t, Unlimited(RegionThickness(region)));
    if (t + 0.0001 < dmax) {
      dmax = t;
      report(2, t);
    }
    if (sideAngle != kHalfPi) FOperationError.SideAngleInvolved = 1;
    const TRegionList islands = GetRaisedIslands(region, false, zone->TopZ - zone->ZoneHeight);
    g = GetRegionToolLimit(islands, region, nullptr, nullptr, dmax, true, false);
    FOperationError.Region = region;
    if (g + kEps < dmax) dmax = g;
    if (outline != nullptr) FContainer->DeleteRegionGroup(outline);
  }
  zone->SetRadialWidth(WallAllowance());
  if (dmax < 0.299999999) {
    // Not even a 0.3 mm tool fits: reported at once, without a search.
    ReportZoneError(zone, cttEndMill, nullptr, nullptr, -1, 0, 0, 90, 0, 0, 1, 1, height, dmax);
    return zone;
  }
  double c = dmax;
  if (sideAngle == kHalfPi) {
    double mc = MillConstant("MinContouringDiam");
    if (t < mc - kEps) mc = t;
    if (g < mc - kEps) mc = g;
    if (!IsPlainCircle(region) && dmax < mc - kEps) dmax = mc;
  }
  zone->SetMaxToolDiameter(dmax);
  const double bottom = zone->TopZ - zone->ZoneHeight;
  const std::uint8_t sloped = sideAngle != kHalfPi ? 1 : 0;
  for (;;) {
    if (!ChooseTool(zone, cttEndMill, -1, -1, nullptr, kPiValue - sideAngle, 0, 0, 0, 1, height, dmax)) break;
    if (CheckToolClearance(region, zone->Tool, 0, dmax, bottom)) break;
    zone->ClearTool();
    FOperationError.SideAngleInvolved = sloped;
  }

  if (zone->IsFinishing() && zone->HasTool() && c < zone->Tool.Diameter - kEps)
    AddCornersZone(*this, ops, mzInnerCorners, *zone, region, dmax, c, sideAngle, height, bottom, sloped);
  return zone;
}

// ---------------------------------------------------------------- start-up

void InstallWallPlanningSteps() {
  TMillPlanningSteps steps = GetMillPlanningSteps();
  steps.PlanStockFacing = [](CMillOperationAssigner& assigner) { return assigner.PlanStockFacing(); };
  steps.BuildContourZones = [](CMillOperationAssigner& assigner) { return assigner.BuildContourZones(); };
  SetMillPlanningSteps(std::move(steps));
}

void RemoveWallPlanningSteps() {
  TMillPlanningSteps steps = GetMillPlanningSteps();
  steps.PlanStockFacing = nullptr;
  steps.BuildContourZones = nullptr;
  SetMillPlanningSteps(std::move(steps));
}
