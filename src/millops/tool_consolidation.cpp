// Tool consolidation: every distinct tool costs a tool change, and a machine without an automatic
// tool changer, or one whose changer holds fewer tools than the plan uses, pays for each. So the
// end-mill zones move onto the smallest end mill already used elsewhere in the plan that still
// does their job, and an inner-corners pass that now runs on the tool of the inner contour just
// before it goes: the contour pass already reaches the corners.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "drawing/drawing_prim.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"

namespace {

constexpr double kTolerance = 1e-9;

// The smallest diameter that may still do the zone's job, as a share of its own tool's.
double SmallestShare(std::uint8_t toolType) {
  if (toolType == cttEndMill) return 0.25;
  if (toolType == cttDrill) return 0.75;
  return 1.0;
}

}  // namespace

bool CMillOperationAssigner::ConsolidateTools() {
  TUsedToolLists used;
  const std::uint8_t last = LastFaceIndex();
  for (std::uint8_t v = 0; v <= last; ++v) {
    SelectView(v);
    for (CDrawingPrim* region : PlannedRegions(false)) {
      CMillOperationParams* ops = OperationsOf(region);
      for (int i = 0; i < ops->GetZoneCount(); ++i) {
        const ctCutToolParams& tool = ops->GetZoneAt(i)->Tool;
        if (tool.Code < 0 || tool.ToolType >= kToolListCount) continue;
        std::vector<ctCutToolParams>& list = used[tool.ToolType];
        if (std::none_of(list.begin(), list.end(), [&](const ctCutToolParams& t) { return t.Code == tool.Code; }))
          list.push_back(tool);
      }
    }
  }
  for (auto& list : used)
    std::stable_sort(list.begin(), list.end(), [](const ctCutToolParams& a, const ctCutToolParams& b) {
      return CompareToolsLongestLast(a, b) < 0;
    });

  for (std::uint8_t v = 0; v <= last; ++v) {
    SelectView(v);
    for (CDrawingPrim* region : PlannedRegions(false)) {
      CMillOperationParams* ops = OperationsOf(region);
      for (int w = 0; w < ops->GetZoneCount(); ++w) {
        CBaseTreatmentZone* zone = ops->GetZoneAt(w);
        SwapToUsedTool(region, zone, used);
        if (w == 0 || zone->GetOperationKind() != mzInnerCorners) continue;
        CBaseTreatmentZone* before = ops->GetZoneAt(w - 1);
        if (before->GetOperationKind() == mzInnerContour && before->Tool.Code == zone->Tool.Code) {
          ops->RemoveZoneAt(w);
          --w;
        }
      }
    }
  }
  return true;
}

bool CMillOperationAssigner::SwapToUsedTool(CDrawingPrim* /*region*/, CBaseTreatmentZone* zone,
                                            const TUsedToolLists& used) {
  if (zone == nullptr || !zone->HasTool()) return false;
  const std::uint8_t kind = zone->GetOperationKind();
  if (kind == mzHelperDrill) return false;
  const ctCutToolParams& own = zone->Tool;
  const double depth = std::fabs(zone->TopZ - zone->GetBottomZ());
  const double smallest = zone->MaxToolDiameter == DBL_MAX ? 0.0 : own.Diameter * SmallestShare(own.ToolType);
  if (own.ToolType != cttEndMill) return false;
  if (kind == mzVolumeRemoval && !zone->IsFinishing()) return false;
  const bool sameSubtype = IsRegularMaterial();
  const std::vector<ctCutToolParams>& mills = used[cttEndMill];
  for (auto it = mills.rbegin(); it != mills.rend(); ++it) {
    const ctCutToolParams& candidate = *it;
    if (candidate.Code == own.Code) return false;
    if (candidate.Diameter < smallest - kTolerance) continue;
    if (depth > candidate.OverallLength - FChuckLength + kTolerance) continue;
    if (sameSubtype && candidate.ToolSubType != own.ToolSubType) continue;
    // A tool thinner than its shank reaches only its cutting length into the material.
    if (!(candidate.Diameter + kTolerance >= candidate.ShankDiameter || zone->ZoneHeight + kTolerance < candidate.Length))
      continue;
    zone->SetTool(candidate);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- start-up

void InstallEntryPlanningSteps() {
  TMillPlanningSteps steps = GetMillPlanningSteps();
  steps.ConsolidateTools = [](CMillOperationAssigner& a) { return a.ConsolidateTools(); };
  steps.LayerZones = [](CMillOperationAssigner& a) { return a.LayerZones(); };
  SetMillPlanningSteps(std::move(steps));
}

void RemoveEntryPlanningSteps() {
  TMillPlanningSteps steps = GetMillPlanningSteps();
  steps.ConsolidateTools = steps.LayerZones = nullptr;
  SetMillPlanningSteps(std::move(steps));
}
