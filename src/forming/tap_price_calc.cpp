/*
 * Prices tapping from the drawing's tapping regions: threading time, tap changes, face changes and
 * predrilling. BeginCalculation must run first, since it fills the tap table and face count that
 * the later steps read. CalcPartRunTime turns the table into hours, IsPartPriced compares pieces
 * with its outlines, and CalcMachining charges the face changes. AfterRun walks the drawing again
 * for predrilling, where a missing hole stops the pricing, while the table accepts a line without
 * one.
 */
#include "forming/tap_price_calc.h"

#include <cmath>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "forming/tap.h"
#include "machines/machine_owner.h"
#include "pricing/info_collection.h"

namespace {

constexpr int kViewCount = 6;
constexpr double kMmPerInch = 25.4;
constexpr const char* kNoHoleToPredrill = "There is no appropriate hole for tapping.";

// A tapping region may be a group or a bare primitive; an empty group gives null, as does a null
// item.
CDrawingPrim* FirstMember(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return item;
}

// Only a metric pitch is a length in millimetres: 1.25 becomes 25.4 / 1.25 = 20.32 threads per
// inch. For other threads Pitch already is the count per inch. A metric pitch of zero or less
// gives 0, which avoids the division and leaves the line with no turns.
double ThreadsPerInch(const TThreadSpec& thread) {
  if (thread.ThreadType == kThreadMetric) return thread.Pitch > 0.0 ? kMmPerInch / thread.Pitch : 0.0;
  return thread.Pitch;
}

}  // namespace

CTapPriceCalculator::CTapPriceCalculator(CMachineTool& machine) : CFabricationPriceCalculator(machine) {}

CTap& CTapPriceCalculator::Tap() {
  auto* tap = dynamic_cast<CTap*>(&FMachineTool);
  ZASSERT_TEXT(tap != nullptr, "Tap != NULL");
  return *tap;
}

void CTapPriceCalculator::BeginCalculation() {
  CFabricationPriceCalculator::BeginCalculation();
  BuildTapTable();
}

void CTapPriceCalculator::BuildTapTable() {
  FTapTable.clear();
  FFaceCount = 0;
  CCollectionDrawingContainer* drawing = GetDrawing();
  const double oneThread = FMachineTool.GetRealConstant("TimeToMachine1Thread");
  const double minimalHole = FMachineTool.GetRealConstant("TimeToMachineMinimalDepthHole");
  CFabricationMachine* main = Tap().GetMainFabricationMachine();
  for (int v = 0; drawing != nullptr && v < kViewCount && v < drawing->GetCount(); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(v));
    if (view == nullptr) continue;
    const int count = view->GetRegionCount(mtTap);
    // The face counts as soon as it has a tapping region, even if none of its lines can be priced
    // below.
    if (count > 0) ++FFaceCount;
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = view->GetRegion(mtTap, i);
      if (region == nullptr) continue;
      try {
        CDrawingPrim* hole = Tap().FindHoleForTap(region);
        CTapParams* params = TapParamsOf(region);
        ctCutToolParams tool;
        if (!Tap().ChooseTap(params, CircleDiameter(FirstMember(region)), tool)) continue;
        const TThreadSpec thread = params != nullptr ? params->Thread : TThreadSpec();
        const double length = params != nullptr ? params->GetThreadLength() : 0.0;
        // The length is in millimetres, so 12.7 mm at 20 threads per inch is 0.5 * 20 = 10 turns.
        const double turns = length / kMmPerInch * ThreadsPerInch(thread);
        // Lines that use the same tap share one entry, which starts at zero hours. Their times add
        // up, while Hole and PieceOutline are overwritten by each line.
        CTapPriceInfo& entry = FTapTable[tool.Code];
        // Both constants are seconds: 10 turns at 2 s plus 5 s for the hole give 25 s, or about
        // 0.0069 h.
        entry.ThreadingHours += (turns * oneThread + minimalHole) / 3600.0;
        entry.Hole = hole;
        if (hole != nullptr)
          entry.PieceOutline = view->GetRootRegionOfMachine(hole->GetLineMachineTool(), hole);
        else
          entry.PieceOutline = main != nullptr ? view->GetOutermostRegion(static_cast<std::uint8_t>(main->GetMTT())) : nullptr;
      } catch (const Exception&) {
        // A line that cannot be priced adds no time; the others are priced as they are.
      }
    }
  }
}

double CTapPriceCalculator::CalcPartRunTime(TRunTimeExtra& extra) {
  double hours = CFabricationPriceCalculator::CalcPartRunTime(extra);
  for (const auto& [code, entry] : FTapTable) hours += entry.ThreadingHours;
  // There is one change fewer than there are taps: three taps at 90 s cost 180 s, or 0.05 h. The
  // size test also keeps the unsigned size() - 1 from wrapping round on an empty table.
  if (FTapTable.size() > 1)
    hours += static_cast<double>(FTapTable.size() - 1) * FMachineTool.GetRealConstant("OperationManualToolChangeTime") /
             3600.0;
  return hours;
}

bool CTapPriceCalculator::IsPartPriced(const TElementaryPart& part) {
  if (part.Container != nullptr && part.Container->Count() == 1) return true;
  // Outlines are matched by address, so the table must come from the same drawing as the part. The
  // null test keeps an entry without an outline from matching a part without an outer region.
  for (const auto& [code, entry] : FTapTable)
    if (entry.PieceOutline != nullptr && entry.PieceOutline == part.OuterRegion) return true;
  return false;
}

void CTapPriceCalculator::CalcMachining(TMfgCost& cost) {
  CFabricationPriceCalculator::CalcMachining(cost);
  // The added hours already cover the whole quantity, so they go to the job time and not to a time
  // per part.
  cost.SetJobTime(cost.GetJobTime() + CalcFaceChangeHours(GetQuantity()));
}

// The two constants are minutes. Three faces need 2 changes; at 6 minutes for the first part and 3
// for later ones, five parts take 2 * 0.1 + 4 * 2 * 0.05 = 0.6 h.
double CTapPriceCalculator::CalcFaceChangeHours(std::int32_t quantity) {
  const double first = FMachineTool.GetRealConstant("TimePerFaceChangeForFirstPart") / 60.0;
  const double subsequent = FMachineTool.GetRealConstant("TimePerFaceChangeForSubsequentParts") / 60.0;
  const int changes = FFaceCount > 0 ? FFaceCount - 1 : 0;
  // Threads on one face need no change of face: nothing to charge and nothing to show.
  if (changes == 0) return 0.0;
  CInfoCollection* info = Info();
  // A quantity of one has no later parts: their share stays 0. Each row shows the time of one
  // change (or of one later part's changes) and, as its amount, what it charges.
  double firstTotal = 0.0;
  double laterTotal = 0.0;
  if (quantity > 0) {
    firstTotal = changes * first;
    if (info != nullptr)
      info->AddRow(FormatNumber(changes, 0, -1), "Face change for first part", FormatDuration(first),
                   FormatDuration(firstTotal), "");
  }
  if (quantity > 1) {
    const double perPart = changes * subsequent;
    laterTotal = (quantity - 1) * perPart;
    if (info != nullptr)
      info->AddRow(FormatNumber(quantity - 1, 0, -1), "Faces change for subsequent parts", FormatDuration(perPart),
                   FormatDuration(laterTotal), "");
  }
  return firstTotal + laterTotal;
}

void CTapPriceCalculator::AfterRun() {
  CFabricationPriceCalculator::AfterRun();
  if (Mode == cmNoMachineSteps) return;
  if (Mode == cmPreliminary) {
    // A preliminary run removes the component, so that no drilling price from an earlier run stays
    // behind.
    PriceComponents().DeleteComponent(kHolesDrillingComponentId);
    return;
  }
  TMfgCost cost;
  // This may throw, and it runs before SetComponent so that a failed run stores no half-made cost.
  CalcPredrilling(cost);
  TPriceComponent* component = PriceComponents().SetComponent(kHolesDrillingComponentId, cost);
  component->Caption = "Holes drilling";
}

void CTapPriceCalculator::CalcPredrilling(TMfgCost& cost) {
  CCollectionDrawingContainer* drawing = GetDrawing();
  int count = 0;
  double squareInches = 0.0;
  for (int v = 0; drawing != nullptr && v < kViewCount && v < drawing->GetCount(); ++v) {
    auto* view = dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(v));
    if (view == nullptr) continue;
    const int regions = view->GetRegionCount(mtTap);
    for (int i = 0; i < regions; ++i) {
      CDrawingPrim* region = view->GetRegion(mtTap, i);
      CDrawingPrim* hole = region != nullptr ? Tap().FindHoleForTap(region) : nullptr;
      // A tapping line without its hole cannot be priced as if it cost nothing.
      if (hole == nullptr) throw EPriceCalculation(kNoHoleToPredrill);
      CMachineTool* machine = FMachineTool.GetOwner().MachineToolByMTT(hole->GetLineMachineTool());
      ZASSERT_TEXT(machine != nullptr, "HoleMachine != NULL");
      auto* fabrication = dynamic_cast<CFabricationMachine*>(machine);
      ZASSERT_TEXT(fabrication != nullptr, "MACHINEISFAB( HoleMachine )");
      if (fabrication->MakesTappableHoles()) continue;
      double depth = hole->GetDepthBelowOuter();
      // A sheet's through hole lies below the sheet (height -1) and one whose heights were not
      // worked out yet has none: either is drilled through the material, not past it.
      if (hole->GetLineHeight() < 0.0 || !(depth > 1e-9) || std::fabs(depth - UndefinedHeight) < 1e-6)
        depth = Tap().GetMaterialThickness();
      ++count;
      // The charge goes by depth times diameter, not by volume: a hole 12.7 mm deep and 25.4 mm
      // wide is 0.5 * 1 = 0.5 sq in.
      squareInches += depth * CircleDiameter(hole) / (kMmPerInch * kMmPerInch);
    }
  }
  const std::int32_t quantity = GetQuantity();
  cost = TMfgCost(quantity);
  const double charge = RealConstant("DrilledHolesCharge");
  if (count > 0) cost.SetPartCost(squareInches * charge);
  if (CInfoCollection* info = Info()) {
    info->AddFullRow(std::to_string(quantity) + " x " + FormatNumber(squareInches, 0, -1),
                     "Predrilling " + std::to_string(count) + " " + MakePluralNoun(count, "hole"), "sq in",
                     "(const) " + FormatMoney(charge, 2), "", FormatMoney(quantity * cost.GetPartCost(), 2));
  }
}

void CTapPriceCalculator::CalcMaterialCost(TMfgCost& cost) { cost = TMfgCost(GetQuantity()); }
