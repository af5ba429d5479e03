#include "sheet/cnc_punch_price_calc.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/number_text.h"
#include "machines/fabricator_records.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/info_collection.h"
#include "sheet/cnc_punch.h"
#include "sheet/cnc_punching_info.h"

namespace {

// Copies of the part are tiled on a sheet of this size (mm) to find the edges they share.
constexpr double kSharingSheetSize = 1000.0;

}  // namespace

CCNCPunchPriceCalculator::CCNCPunchPriceCalculator(CMachineTool& machine)
    : CBasicPunchCalculator(machine), FCNCPunch(dynamic_cast<CCNCPunch&>(machine)) {}

void CCNCPunchPriceCalculator::Calculate() {
  if (Mode != cmNoMachineSteps) CalculateRegionsPunching();
  CBasicPunchCalculator::Calculate();
}

void CCNCPunchPriceCalculator::AddTool(const TCNCPunchTool* tool) {
  if (tool == nullptr) return;
  if (std::find(FToolsInfo.Tools.begin(), FToolsInfo.Tools.end(), tool) == FToolsInfo.Tools.end())
    FToolsInfo.Tools.push_back(tool);
}

void CCNCPunchPriceCalculator::CalculateRegionsPunching() {
  FToolsInfo = TCNCPunchToolsUsingInfo{};
  FToolsInfo.Tonnage = FCNCPunch.GetPressTonnage();
  CMachineDrawingContainer* top = TopView();
  if (top == nullptr) return;

  TPartsTilingInfo tiling;
  const double shared = CalcCommonCutSaving(*this, &tiling, kSharingSheetSize, kSharingSheetSize);
  const std::unordered_set<CDrawingPrim*> sharedLines(tiling.Lines.begin(), tiling.Lines.end());
  TListT<CDrawingPrim> outer(false, true);
  top->GetOuterRegions(&outer, false);

  CCNCPunchPrimitiveInfoCalculator punching(FCNCPunch, this);
  // Hours of the hits at the rate of their stroke.
  auto hours = [](const TCNCPunchPrimitiveInfo& info) {
    return info.StrokesPerMinute > 0 ? info.Hits / static_cast<double>(info.StrokesPerMinute) / 60.0 : 0.0;
  };
  double time = 0.0, hits = 0.0;
  const std::uint8_t code = GetMachineType();
  const CMachineDrawingContainer::TQueryBatch batch(*top);
  const int count = top->GetRegionCount(code);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = top->GetRegion(code, i);
    if (region == nullptr) continue;
    const TCNCPunchPrimitiveInfo info = punching.Calculate(region, true, &outer, true);
    if (info.ShapeClass != kPunchShapeIrregular) {
      time += hours(info);
      hits += info.Hits;
      AddTool(info.Tool);
      continue;
    }
    // An irregular region is punched line by line.
    for (int m = 0; m < region->GetItemsCount(); ++m) {
      CDrawingPrim* line = region->GetItem(m);
      const TCNCPunchPrimitiveInfo own = punching.Calculate(line, true, &outer, true);
      double lineTime = hours(own);
      // A line the copies share is punched once for two neighbours: only the share the tiling
      // still cuts is timed.
      if (std::fabs(shared) > 1e-10 && sharedLines.count(line) != 0) lineTime *= tiling.ReductionCoeff;
      time += lineTime;
      hits += own.Hits;
      AddTool(own.Tool);
    }
  }
  FToolsInfo.Time = time;
  FToolsInfo.Hits = hits;
}

double CCNCPunchPriceCalculator::CalcPartRunTime(TRunTimeExtra&) {
  if (RunTimeInfoOn && RunTimeInfo != nullptr) {
    RunTimeInfo->BeginGrid(4, false, true);
    RunTimeInfo->AddParameterRow("Machining", FormatDuration(FToolsInfo.Time), "");
    RunTimeInfo->AddStaticText("Please use Coor | Parameters to view each region punching details", "", false);
  }
  return FToolsInfo.Time;
}

double CCNCPunchPriceCalculator::CalcRunTimeInto(CInfoCollection* collection) {
  // Outside a calculation the last punching may be another part's: it is worked out again.
  // Within one (the machining step explains its run time) it is this calculation's, and the
  // calculation keeps its binding.
  if (GetSFR() != nullptr && FPriceComponentsManager == nullptr) {
    BeginCalculation();
    try {
      CalculateRegionsPunching();
    } catch (...) {
      EndCalculation();
      throw;
    }
    EndCalculation();
  }
  return CBasicPunchCalculator::CalcRunTimeInto(collection);
}

void CCNCPunchPriceCalculator::CalcJobSetup(TMfgCost& cost) {
  CBasicPunchCalculator::CalcJobSetup(cost);
  cost.SetJobTime(cost.GetJobTime() + GetUsedToolsSetupTime());
}

double CCNCPunchPriceCalculator::GetUsedToolsSetupTime() {
  const double perTool = FMachineTool.GetRealConstant("ExtraTimePerDifTools") / 3600.0;
  const auto tools = static_cast<double>(FToolsInfo.Tools.size());
  if (CInfoCollection* info = Info()) info->AddConstantRow("SETUP: Used tools", tools, perTool);
  return perTool * tools;
}

TPunchingRate CCNCPunchPriceCalculator::CalcPunchingRate(double) {
  IMachineProperties& bound = BoundProperties();
  const double secondsPerHit = bound.GetFloatProperty(kSecondsPerHitProperty, true);
  TPunchingRate rate;
  // A hit that takes no time or more than a minute gives no rate to time the strokes by.
  if (!(secondsPerHit > 0.0) || secondsPerHit > 60.0)
    RaiseDataInvalid("The price file gives CNC punch machine #" + std::to_string(bound.GetMachID()) + " " +
                     FormatNumber(secondsPerHit, 0, -1) +
                     " seconds per hit (property 36); it must lie above 0 and at most 60. Please choose Order | Update "
                     "Price File.");
  rate.StrokesPerMinute = static_cast<std::int32_t>(60.0 / secondsPerHit);
  rate.Tonnage = bound.GetFloatProperty(kPressTonnageProperty, true);
  return rate;
}
