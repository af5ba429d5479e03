// The holes of a view become drilling operations: a drill for every round hole a catalogue drill
// can make (a tapped hole at its tap's drill size), with the drill's point allowed for, a
// flat-bottom clean-up and a bore where the drill is not the hole; pilot holes before large drills
// and where pockets and roughing walls start; a spot drill before every drill. The volume layer
// these builders and the pocket builder share is made here too.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"
#include "millops/view_region_index.h"

namespace {

constexpr double kEps = 1e-9;
constexpr double kHalfPiValue = kPi / 2;
// How far a flat tool finishing the wall of a hole through the part goes below the far face.
constexpr double kThroughAllowance = 0.5;

std::mutex& QueryLock() {
  static std::mutex lock;
  return lock;
}
TTappedHoleQuery& InstalledQuery() {
  static TTappedHoleQuery query;
  return query;
}

CMillParams* MillParamsOf(CDrawingPrim* region) {
  return region != nullptr ? dynamic_cast<CMillParams*>(region->GetMachineParams()) : nullptr;
}

CMillOperationParams* FarSideOf(CMillParams* params) {
  return params != nullptr ? dynamic_cast<CMillOperationParams*>(params->GetFarSideOperationParams()) : nullptr;
}

// A zone made for a list; it goes with the unique_ptr unless the list takes it.
template <typename T>
std::unique_ptr<T> NewZone(CMillOperationParams* ops, std::uint8_t kind) {
  return std::unique_ptr<T>(static_cast<T*>(ops->CreateZone(kind)));
}

}  // namespace

TTappedHoleQuery SetTappedHoleQuery(TTappedHoleQuery query) {
  const std::lock_guard<std::mutex> guard(QueryLock());
  std::swap(InstalledQuery(), query);
  return query;
}

bool CMillOperationAssigner::IsPlannableRegion(CDrawingPrim* region) {
  if (region == nullptr || region->Hidden) return false;
  // An outline imported from another view is a drawing aid, not a line of this view.
  if (region->CopySourceIdent == -1 && region->Linked && region->Auxiliary) return false;
  return std::fabs(region->GetLineHeight() - UndefinedHeight) > kEps;
}

void CMillOperationAssigner::SetErrorReport(CDrawingPrim* region, std::uint8_t kind, double actual, double required) {
  FOperationError.Reset();
  FOperationError.Region = region;
  FOperationError.ActualValue = actual;
  FOperationError.RequiredValue = required;
  FOperationError.Kind = kind;
}

double CMillOperationAssigner::CalcDrillTipLength(double diameter, double addDimension) {
  if (addDimension <= kEps || addDimension >= 89.999999999) addDimension = 30.0;
  return std::tan(addDimension * kPi / 180.0) * diameter / 2;
}

bool CMillOperationAssigner::GetTappedHoleInfo(CDrawingPrim* region, double* drillDiameter) {
  if (region == nullptr || typeid(*region) != typeid(CCircle)) return false;
  TTappedHoleQuery query;
  {
    const std::lock_guard<std::mutex> guard(QueryLock());
    query = InstalledQuery();
  }
  return query && query(region, drillDiameter);
}

bool CMillOperationAssigner::BuildDrillZones() {
  if (FContainer == nullptr) return true;
  const int count = FContainer->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FContainer->GetRegion(FMTT, i);
    if (region == nullptr || region->GetItemsCount() > 1 || region->CopySourceIdent != -1 || !IsPlannableRegion(region))
      continue;
    CMillParams* params = MillParamsOf(region);
    if (params == nullptr || (params->FEdgeFlags & kFarEdgeChosen) != 0) continue;
    auto* circle = dynamic_cast<CCircle*>(region->GetItem(0));
    if (circle == nullptr) continue;
    double diameter = 2 * circle->Radius;
    if (diameter > FMaxDrillDiameter + kEps) continue;
    CDrawingPrim* enclosing = FContainer->FindEnclosingRegionOfMachines(region, FMillLineTypes);
    if (enclosing == nullptr) continue;
    const double rim = enclosing->GetLineHeight();
    if (region->GetLineHeight() >= rim) continue;  // not a recess

    // A line drawn inside the hole is planned for itself: the hole cannot be one plunge.
    // The view's kept region index knows the lines directly inside without a walk over the view.
    bool lineInside = false;
    const auto planned = [this](CDrawingPrim* item) {
      return item != nullptr && item->CopySourceIdent == -1 && IsPlannableRegion(item);
    };
    {
      const CMachineDrawingContainer::TQueryBatch batch(*FContainer);
      const std::shared_ptr<const CViewRegionIndex> index = CViewRegionIndex::Of(*FContainer, {FMTT});
      if (index != nullptr && index->Holds(region)) {
        const TRegionList& inner = index->ChildrenOf(region);
        lineInside = std::any_of(inner.begin(), inner.end(), planned);
      } else {
        std::unique_ptr<TListT<CDrawingPrim>> inner(FContainer->GetInnerRegions(FMTT, region));
        for (int k = 0; inner != nullptr && k < inner->GetCount() && !lineInside; ++k) lineInside = planned((*inner)[k]);
      }
    }
    if (lineInside) continue;

    double depth = rim - region->GetLineHeight();
    CMillOperationParams* ops = OperationsOf(region);
    if (ops == nullptr) continue;
    CMillOperationParams* far = FarSideOf(params);
    double tapDrill = 0.0;
    const bool tapped = GetTappedHoleInfo(region, &tapDrill);
    if (tapped) diameter = tapDrill;
    if (far != nullptr && far != ops && far->IsInsideRemoved()) continue;  // drilled from the other face

    auto owned = NewZone<CDrillZone>(ops, mzDrill);
    CDrillZone* drill = owned.get();
    drill->Diameter = diameter;
    drill->TopZ = rim;
    drill->ZoneHeight = depth;
    // No larger drill makes the hole: the re-choice for each fabricator machine keeps to it.
    drill->SetMaxToolDiameter(diameter);
    const double sideAngle = params->FNearSide.SideWallAngle;
    const bool vertical = std::fabs(kHalfPiValue - sideAngle) < 0.001;
    const bool boreAllowed = !(IsPartTurned() && diameter <= 6.000000001 && vertical);
    const TZoneErrorMark mark = MarkZoneError(ops);
    const auto undo = [&] {
      ops->RemoveZoneByKind(mzDrill);
      ops->FMainKind = kNoZoneKind;
      ops->FMachined = false;
      // The walls are finished with an end mill instead; the failed search is no error.
      ClearZoneError(ops, mark);
    };

    // Through the part: its floor lies no higher than where the opposite face begins. (The
    // view's opposite-view comparison calls every recess with a height of its own "through".)
    if (region->IsCutThrough()) {
      ops->InsertZone(owned.release(), -1);
      ops->FMainKind = mzDrill;
      drill->SetBottomZ(drill->TopZ - DrillWorkingLength(drill->ZoneHeight, diameter, true));
      if (!ChooseTool(drill, cttDrill, -1, std::fabs(drill->TopZ - drill->GetBottomZ()), nullptr, kHalfPiValue, 0, 0,
                      1, 0, 0, diameter)) {
        undo();
        continue;
      }
      const double tip = drill->HasTool() ? CalcDrillTipLength(drill->Tool.Diameter, drill->Tool.AddDimension)
                                          : 2 * diameter / 3;
      ops->FMachined = true;
      depth += 2 * tip;
      drill->ZoneHeight = depth;
      drill->SetBottomZ(drill->TopZ - drill->ZoneHeight + tip);
      drill->TopZ += tip;
      drill->SetToolpathLength(std::fabs(drill->TopZ - drill->GetBottomZ()));
      if ((std::fabs(diameter - drill->Tool.Diameter) >= 0.01 || !vertical) && !tapped && boreAllowed) {
        SetErrorReport(region, 11, drill->Tool.Diameter);
        // The bore's flat tool breaks through by a small allowance only, not by the drill's
        // point, which it lacks: from the surface to kThroughAllowance below the far face (the
        // part's bottom, or where the opposite face's cut begins).
        const double bore = rim - std::max(region->GetLineHeight(), 0.0) + kThroughAllowance;
        if (auto* wall = dynamic_cast<CVerticalZone*>(AddInnerContour(region, ops, false, diameter, bore))) {
          wall->FullWidth = 0;
          wall->SetRadialWidth((diameter - drill->Tool.Diameter) / 2);
          wall->TopZ = rim;
        }
      }
    } else {
      ops->InsertZone(owned.release(), -1);
      ops->FMainKind = mzDrill;
      drill->TopZ = rim + diameter / 3;
      drill->ZoneHeight = DrillWorkingLength(depth, diameter, false);
      if (!ChooseTool(drill, cttDrill, -1, std::fabs(drill->TopZ - drill->GetBottomZ()), nullptr, kHalfPiValue, 0, 0,
                      1, 0, drill->ZoneHeight, diameter)) {
        undo();
        continue;
      }
      const double tip = drill->HasTool() ? CalcDrillTipLength(drill->Tool.Diameter, drill->Tool.AddDimension)
                                          : 2 * diameter / 3;
      ops->FMachined = true;
      drill->TopZ = rim + tip;
      drill->ZoneHeight = depth + tip;
      drill->SetToolpathLength(depth + tip);
      // A hole no deeper than half the drill's point is not worth a drill.
      if (drill->ToolpathLength <= 1.5 * tip + kEps) {
        undo();
        continue;
      }
      const bool flat = params->FNearSide.WallFlag == kHoleBottomFlat;
      if (flat) {
        SetErrorReport(region, 12, 0.95 * diameter);
        // The cone the point leaves: its area is taken as pi D^2 / 2 on purpose, a generous
        // allowance for the clean-up around the cone, not the disc's pi D^2 / 4.
        AddVolumeRemovalZone(region, ops, 0.95 * diameter, kPi * diameter * diameter * 0.5, tip,
                             region->GetLineHeight() + tip);
      }
      if ((std::fabs(diameter - drill->Tool.Diameter) >= 0.01 || !vertical || flat) && !tapped && boreAllowed) {
        SetErrorReport(region, 11, 0.8 * drill->Tool.Diameter);
        if (auto* bore = dynamic_cast<CVerticalZone*>(AddInnerContour(region, ops, false, diameter, depth))) {
          bore->FullWidth = 0;
          bore->SetRadialWidth((diameter - 0.8 * drill->Tool.Diameter) / 2);
          bore->TopZ = rim;
        }
      }
    }

    if (drill->HasTool()) {
      drill->Diameter = drill->Tool.Diameter;
      drill->ZonePerimeter = kPi * drill->Diameter;
    }
    const ctCutToolParams& pilot = FDefaultTools[mzDrill];
    if (pilot.Code != -1 && drill->Diameter / 2 >= pilot.Diameter)
      AddHelperDrill(region, ops, drill, circle->PositionX, circle->PositionY, drill->TopZ, drill->ZoneHeight,
                     pilot.Diameter);
  }
  return true;
}

CHelperDrillZone* CMillOperationAssigner::AddHelperDrill(CDrawingPrim* region, CMillOperationParams* ops,
                                                         CBaseTreatmentZone* before, double x, double y, double top,
                                                         double height, double diameter) {
  (void)region;
  if (ops == nullptr) return nullptr;
  if (diameter <= 0) {
    if (FDefaultTools[mzDrill].Code == -1) return nullptr;
    diameter = FDefaultTools[mzDrill].Diameter;
  }
  auto zone = NewZone<CHelperDrillZone>(ops, mzHelperDrill);
  zone->Diameter = diameter;
  zone->TopZ = top;
  zone->ZoneHeight = height;
  zone->Comment = "Helper drill";
  zone->CentreX = x;
  zone->CentreY = y;
  // A larger pilot would cut beyond the spot it was placed for.
  zone->SetMaxToolDiameter(diameter);
  const int index = before != nullptr ? ops->IndexOfZone(before) : -1;
  const TZoneErrorMark mark = MarkZoneError(ops);
  if (!ChooseTool(zone.get(), cttDrill, -1, -1, nullptr, kHalfPiValue, 0, 0, 1, 0, height, diameter)) {
    // The pilot is a help, not a need: without a drill the zone goes and so does its report.
    ClearZoneError(ops, mark);
    return nullptr;
  }
  CHelperDrillZone* helper = zone.get();
  ops->InsertZone(zone.release(), index);
  const double tip = helper->HasTool() ? CalcDrillTipLength(helper->Tool.Diameter, helper->Tool.AddDimension)
                                       : 2 * helper->Tool.Diameter / 9;
  helper->TopZ = top + tip;
  helper->ZoneHeight = height;
  helper->SetToolpathLength(height);
  return helper;
}

bool CMillOperationAssigner::BuildHelperDrills() {
  if (!IsRegularMaterial() || FContainer == nullptr) return true;
  const double highest = FContainer->GetMaxLineHeight(FMTT, true);
  const int count = FContainer->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FContainer->GetRegion(FMTT, i);
    if (!IsPlannableRegion(region)) continue;
    CMillOperationParams* ops = OperationsOf(region);
    if (ops == nullptr || ops->FMainKind == mzDrill) continue;
    for (int j = 0; j < ops->GetZoneCount(); ++j) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(j);
      if (zone == nullptr || !zone->HasTool()) continue;
      const double tool = zone->Tool.Diameter;
      const std::uint8_t kind = zone->GetOperationKind();
      double x = 0, y = 0;
      CHelperDrillZone* added = nullptr;
      if (kind == mzVolumeRemoval) {
        const double down = std::fabs(highest - (zone->TopZ - zone->ZoneHeight));
        // The first work point costs the zone's whole toolpath: asked only of a zone deep enough.
        if (down >= tool / 3 - kEps && GetFirstWorkPoint(zone, x, y) && CircleFitsInRegion(region, x, y, tool / 2))
          added = AddHelperDrill(region, ops, zone, x, y, highest, down, tool);
      } else if (kind == mzInnerContour || kind == mzOuterContour) {
        auto* wall = dynamic_cast<CVerticalZone*>(zone);
        if (wall != nullptr && wall->FullWidth != 0 && region != FPartOuterRegion &&
            zone->ZoneHeight >= tool / 3 - kEps && GetFirstWorkPoint(zone, x, y))
          added = AddHelperDrill(region, ops, zone, x, y, zone->TopZ, zone->ZoneHeight, tool);
      }
      // The zone moved one place on behind its pilot: it is not visited again.
      if (added != nullptr) ++j;
    }
  }
  return true;
}

bool CMillOperationAssigner::BuildCenteringDrills() {
  if (!IsRegularMaterial() || FContainer == nullptr) return true;
  const int count = FContainer->GetRegionCount(FMTT);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = FContainer->GetRegion(FMTT, i);
    if (!IsPlannableRegion(region)) continue;
    CMillOperationParams* ops = OperationsOf(region);
    if (ops == nullptr) continue;
    for (int j = 0; j < ops->GetZoneCount(); ++j) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(j);
      if (zone == nullptr || !zone->HasTool()) continue;
      const std::uint8_t kind = zone->GetOperationKind();
      if ((kind == mzDrill || kind == mzHelperDrill) && AddCenteringDrill(zone)) ++j;
    }
  }
  return true;
}

bool CMillOperationAssigner::AddCenteringDrill(CBaseTreatmentZone* zone) {
  if (zone == nullptr || zone->OperationParams == nullptr || !zone->HasTool()) return false;
  CMillOperationParams* ops = zone->OperationParams;
  double x = 0, y = 0;
  switch (zone->GetOperationKind()) {
    case mzDrill: {
      auto* line = dynamic_cast<CDrawingPrim*>(ops->GetLine());
      if (line == nullptr) return false;
      if (FContainer != nullptr) FContainer->GetOutermostSelectable(line);
      if (line->GetItemsCount() != 1) return false;
      CDrawingPrim* member = line->GetItem(0);
      if (member == nullptr || typeid(*member) != typeid(CCircle)) return false;
      auto* circle = static_cast<CCircle*>(member);
      x = circle->PositionX;
      y = circle->PositionY;
      break;
    }
    case mzHelperDrill: {
      auto* helper = static_cast<CHelperDrillZone*>(zone);
      x = helper->CentreX;
      y = helper->CentreY;
      break;
    }
    default: return false;
  }
  auto spot = NewZone<CCenteringDrillZone>(ops, mzCenteringDrill);
  spot->CentreX = x;
  spot->CentreY = y;
  spot->TopZ = zone->TopZ;
  spot->Comment = "Centering drill";
  const int index = ops->IndexOfZone(zone);
  if (index < 0 || !ChooseCenteringDrill(spot.get(), zone->Tool.Diameter)) return false;
  const double h = std::min({zone->ZoneHeight, spot->Tool.Diameter / 2, zone->Tool.Diameter / 4});
  // The spot starts where its drill starts, above the face it centres on, and goes h into that
  // face: measured from the drill's start it would end in the air whenever h is shorter than the
  // drill's point. A drill starts its point's length above the face; a pilot in front of a hole's
  // drill starts where that drill starts, plus its own point.
  CBaseTreatmentZone* drill = zone;
  if (zone->GetOperationKind() == mzHelperDrill && ops->FMainKind == mzDrill)
    if (CBaseTreatmentZone* holes = ops->FindZoneByKind(mzDrill); holes != nullptr && holes->HasTool()) drill = holes;
  const double face = drill->TopZ - CalcDrillTipLength(drill->Tool.Diameter, drill->Tool.AddDimension);
  // No deeper than the hole goes below that face: a hole shallower than the spot (hardly more than
  // its drill's point) would be spotted below its own bottom.
  const double into = std::min(h, std::max(face - zone->GetBottomZ(), 0.0));
  spot->ZoneHeight = std::max(spot->TopZ - face, 0.0) + into;
  spot->SetToolpathLength(spot->ZoneHeight);
  ops->InsertZone(spot.release(), index);
  return true;
}

bool CMillOperationAssigner::ChooseCenteringDrill(CBaseTreatmentZone* zone, double drillDiameter) {
  const std::vector<ctCutToolParams>& list = FToolLists[cttCenteringDrill];
  if (zone == nullptr || list.empty()) return false;
  // The largest spot drill well inside the drill; else the smallest, when it is below the drill.
  for (const ctCutToolParams& tool : list)
    if (tool.Diameter < drillDiameter / 2 - kEps) {
      zone->SetTool(tool);
      return true;
    }
  if (list.back().Diameter < drillDiameter - kEps) {
    zone->SetTool(list.back());
    return true;
  }
  return false;
}

CVolumeRemovalZone* CMillOperationAssigner::AddVolumeRemovalZone(CDrawingPrim* region, CMillOperationParams* ops,
                                                                 double maxDiameter, double area, double height,
                                                                 double top) {
  auto owned = NewZone<CVolumeRemovalZone>(ops, mzVolumeRemoval);
  CVolumeRemovalZone* zone = owned.get();
  zone->TopZ = top;
  zone->ZoneHeight = height;
  zone->Area = area;
  zone->SetMaxToolDiameter(maxDiameter);
  // Roughing comes before the walls it leaves.
  int index = ops->IndexOfZoneKind(mzInnerContour);
  if (index < 0) index = ops->IndexOfZoneKind(mzOuterContour);
  ops->InsertZone(owned.release(), index);
  if (FOperationError.Kind == 0) SetErrorReport(region, 2, maxDiameter);
  ChooseTool(zone, cttEndMill, -1, -1, "R", kHalfPiValue, 0, 0, 1, 1, height, maxDiameter);
  return zone;
}

void InstallMillFeaturePlanners() {
  TMillPlanningSteps steps = GetMillPlanningSteps();
  steps.BuildDrillZones = [](CMillOperationAssigner& a) { return a.BuildDrillZones(); };
  steps.BuildVolumeRemovalZones = [](CMillOperationAssigner& a) { return a.BuildVolumeRemovalZones(); };
  steps.BuildGrooveZones = [](CMillOperationAssigner& a) { return a.BuildGrooveZones(); };
  steps.BuildEdgeEffectZones = [](CMillOperationAssigner& a) { return a.BuildEdgeEffectZones(); };
  steps.BuildHelperDrills = [](CMillOperationAssigner& a) { return a.BuildHelperDrills(); };
  steps.BuildCenteringDrills = [](CMillOperationAssigner& a) { return a.BuildCenteringDrills(); };
  SetMillPlanningSteps(std::move(steps));
}

void RemoveMillFeaturePlanners() {
  TMillPlanningSteps steps = GetMillPlanningSteps();
  steps.BuildDrillZones = steps.BuildVolumeRemovalZones = steps.BuildGrooveZones = steps.BuildEdgeEffectZones =
      steps.BuildHelperDrills = steps.BuildCenteringDrills = nullptr;
  SetMillPlanningSteps(std::move(steps));
}
