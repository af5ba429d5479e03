/*
 * Turns the bend lines of a drawing into run time and setup time. BendLines reads the lines afresh
 * from container 0 on each call, and the counts, the pickups and both time calculations start from
 * that list. To work per piece, RequirePartRegion maps a line to the outermost outline around it,
 * and a line without one ends the calculation with an exception. The tool test is asked only when
 * there are bends, and its percentage is applied separately to the run time and to the job setup
 * time.
 */
#include "forming/bender_price_calc.h"

#include <algorithm>
#include <set>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "forming/bender.h"
#include "machines/fabricator_records.h"
#include "pricing/info_collection.h"

namespace {

// An index into the fabricator's properties, not a duration. The value read through it is in
// seconds.
constexpr int kSecondsPerBend = 36;

}  // namespace

// The cast gives null for a machine that is not a CBender. The assertion stops that here, because
// the other methods use FBender without testing it.
CBenderPriceCalculator::CBenderPriceCalculator(CMachineTool& machine)
    : CFabricationPriceCalculator(machine), FBender(dynamic_cast<CBender*>(&machine)) {
  ZASSERT_TEXT(FBender != nullptr, "_cios( CBender, Owner )");
}

// Null when the drawing is missing or empty, or when container 0 is of another type. BendLines
// then returns an empty list, so such a drawing is priced as having no bends.
CMachineDrawingContainer* CBenderPriceCalculator::Top() {
  CCollectionDrawingContainer* drawing = GetDrawing();
  if (drawing == nullptr || drawing->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0));
}

std::vector<CDrawingPrim*> CBenderPriceCalculator::BendLines() {
  std::vector<CDrawingPrim*> lines;
  if (CMachineDrawingContainer* top = Top()) FBender->GetBendLines(lines, top);
  return lines;
}

double CBenderPriceCalculator::GetBendTime() {
  ZASSERT_TEXT(FMachineTool.GetRawMaterial() != nullptr, "FMachineTool->RawMaterial != NULL");
  // Seconds to hours: a property of 45 gives 0.0125.
  return Property(kSecondsPerBend) / 3600.0;
}

bool CBenderPriceCalculator::IsToolBlocked() { return FBender->CheckToolCollision(GetDrawing()); }

// Adds one bend time per line, then the matchbox percentage on that sum. Four bends of 45 s make
// 0.05 h; with an adjustment of 20 percent, 0.01 h is added and 0.06 h returned. The info rows
// only report, and the result is the same without them.
double CBenderPriceCalculator::CalcPartRunTime(TRunTimeExtra&) {
  CInfoCollection* info = RunTimeInfoOn ? RunTimeInfo : nullptr;
  if (info != nullptr) info->BeginGrid(4, false, true);
  double sum = 0.0;
  const std::vector<CDrawingPrim*> lines = BendLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double bend = GetBendTime();
    sum += bend;
    if (info != nullptr)
      info->AddParameterRow("Bending #" + std::to_string(i + 1), "(const) " + FormatDuration(bend), "");
  }
  if (!lines.empty() && IsToolBlocked()) {
    const double percent = FBender->GetRealConstant("MatchBoxBendAdjustment");
    const double adjustment = sum * percent / 100.0;
    if (info != nullptr)
      info->AddFullRow(FormatDuration(sum), "Matchbox bending adjustment", "", FormatPercent(percent) + " (const)",
                       FormatDuration(adjustment), "");
    // Added after its row is written, so that row shows the sum before the surcharge while the
    // total includes it.
    sum += adjustment;
  }
  if (info != nullptr) info->AddTotalRow("Total", FormatDuration(sum));
  return sum;
}

CDrawingPrim* CBenderPriceCalculator::GetBendPartRegion(CDrawingPrim* bendLine) {
  CMachineDrawingContainer* top = Top();
  CStraight* straight = BendStraightOf(bendLine);
  CMachineTool* main = FJob != nullptr ? FJob->GetMainFabricationMachine() : nullptr;
  if (top == nullptr || straight == nullptr || main == nullptr) return nullptr;
  const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
  const std::uint8_t type = static_cast<std::uint8_t>(main->GetMTT());
  const CMachineDrawingContainer::TQueryBatch batch(*top);
  const int count = top->GetRegionCount(type);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = top->GetRegion(type, i);
    // Both ends must lie on the same region; ends on two different outlines do not match. The
    // first match by index is then followed outward, so a bend touching an inner outline counts
    // for the piece enclosing it.
    if (region == nullptr || !region->IsPointOn(a.x, a.y) || !region->IsPointOn(b.x, b.y)) continue;
    while (CDrawingPrim* outer = top->GetOuterRegionOf(region)) region = outer;
    return region;
  }
  return nullptr;
}

CDrawingPrim* CBenderPriceCalculator::RequirePartRegion(CDrawingPrim* bendLine) {
  CDrawingPrim* region = GetBendPartRegion(bendLine);
  // The expert reports such a line before pricing; a price run that meets one anyway fails
  // this record with the reason instead of stopping the program.
  if (region == nullptr)
    throw EPriceCalculation("A bend line does not end at the edges of the part: the bending cannot be priced.");
  return region;
}

// Compares region pointers, so the argument must be an outermost outline; an inner region would
// give 0. One line without a region throws, even when it has nothing to do with the piece asked
// about.
std::int32_t CBenderPriceCalculator::BendsOn(CDrawingPrim* region) {
  std::int32_t count = 0;
  for (CDrawingPrim* line : BendLines())
    if (RequirePartRegion(line) == region) ++count;
  return count;
}

TPickupCounts CBenderPriceCalculator::GetPickups(const TElementaryPart& part) {
  ZASSERT_TEXT(part.OuterRegion != nullptr, "OuterRegion != NULL");
  return {BendsOn(part.OuterRegion), 1, 0};
}

TPickupCounts CBenderPriceCalculator::GetRunPickups(const TElementaryPart& part) { return GetPickups(part); }

bool CBenderPriceCalculator::IsPartPriced(const TElementaryPart& part) {
  ZASSERT_TEXT(part.OuterRegion != nullptr, "_EP.OuterRegion != NULL");
  return BendsOn(part.OuterRegion) > 0;
}

std::int32_t CBenderPriceCalculator::CountBentPieces() {
  // The set keeps one entry per piece: three bends on one piece and one on another give 2.
  std::set<CDrawingPrim*> pieces;
  for (CDrawingPrim* line : BendLines()) pieces.insert(RequirePartRegion(line));
  return static_cast<std::int32_t>(pieces.size());
}

std::int32_t CBenderPriceCalculator::CountInternalBends() {
  std::int32_t count = 0;
  CMachineDrawingContainer* top = Top();
  for (CDrawingPrim* line : BendLines())
    if (FBender->IsInternalBend(line, top)) ++count;
  return count;
}

// Defined as the remainder, so external and internal bends together always equal the number of
// bend lines.
std::int32_t CBenderPriceCalculator::CountExternalBends() {
  return static_cast<std::int32_t>(BendLines().size()) - CountInternalBends();
}

void CBenderPriceCalculator::GetPrimJobSetupTimes(std::vector<TPrimJobSetupTimeInfo>& times) {
  times.clear();
  const std::int32_t external = CountExternalBends();
  const std::int32_t internal = CountInternalBends();
  if (external > 0)
    times.push_back({external, FBender->GetRealConstant("JobSetupTimePerBend") / 60.0,
                     "SETUP: Extra job time per each external bend"});
  if (internal > 0)
    times.push_back({internal, FBender->GetRealConstant("JobSetupTimePerInternalBend") / 60.0,
                     "SETUP: Extra job time per each internal & semi-internal bend"});
}

void CBenderPriceCalculator::CalcJobSetup(TMfgCost& cost) {
  // Must run first: the surcharge is a percentage of the job time that this call leaves in cost.
  CFabricationPriceCalculator::CalcJobSetup(cost);
  if (BendLines().empty() || !IsToolBlocked()) return;
  const double percent = FBender->GetRealConstant("MatchBoxBendAdjustment");
  const double job = cost.GetJobTime();
  const double adjustment = job * percent / 100.0;
  if (CInfoCollection* info = Info()) {
    info->AddFullRow(FormatDuration(job), "SETUP: Extra job time for matchbox bending", "",
                     FormatPercent(percent) + " (const)", FormatDuration(adjustment), "");
    info->SetRowHint("When a design has a U shape with long legs, bending requires special tooling");
  }
  cost.SetJobTime(job + adjustment);
}

// Replaces the whole cost with one built from the quantity alone, so nothing the caller had in it
// survives.
void CBenderPriceCalculator::CalcMaterialCost(TMfgCost& cost) { cost = TMfgCost(GetQuantity()); }
