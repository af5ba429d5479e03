/*
 * Prices the fixed punch: the run from strokes and strip handling, the tool from the blocks of its
 * tool sets. For the run, the contour length gives a tonnage, the tonnage gives a stroke rate, and
 * the rate plus a share of the strip handling gives the hours per part. For the tool, Run stores
 * one component whose cost CalcToolCost sums over the outer set and, when present, the inner one.
 * The same cost code also fills the explanation grids and the fabricator information, steered by
 * RunTimeInfoOn and FWritingFabInfo, so a change to a cost step shows in all three. Lengths arrive
 * in millimetres and are converted to inches before rates and densities are applied.
 */
#include "sheet/punch_price_calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "pricing/info_collection.h"
#include "pricing/pickup_time.h"
#include "sheet/punch_fixed.h"
#include "sheet/sheet_machine.h"

namespace {

// Metric tons per pound-force of the tonnage formula, and pounds per metric ton.
constexpr double kTonnesPerPound = 0.00045359702;
// The reciprocal of kTonnesPerPound. Change the two together, or CalcRequiredTonnage and
// GetMaxCutLengthPerStroke stop being inverses of each other.
constexpr double kPoundsPerTonne = 2204.6;
// The raw materials are priced per kilogram.
constexpr double kKgPerPound = 0.45359702;
// A strip is fed in a quarter of its precise pickup-and-move.
constexpr double kFeedShareOfPickup = 0.25;

// The raw material of the holders and the stripper.
constexpr std::int32_t kHolderMaterialCode = 91;
// A punch and a die are hardened per set, at a dollar each.
constexpr double kHardeningPerPiece = 1.0;
// Enters both the hardening amount and the text of its grid row, which names the punch and the
// die.
constexpr int kHardenedPieces = 2;
// The hole the wire of the contour cut is threaded through, one per inner contour, and the
// bolt holes through each holder (mm).
constexpr double kWireHoleDiameter = 6.35;
// Two inches of hole diameter in total for each holder; multiplied by the holder's height it gives
// the drilled area.
constexpr double kHolderBoltHoles = 25.4 * 2.0;
// Sawing is priced for a material of this density; denser steel takes longer.
constexpr double kSawingReferenceDensity = 10.204081632653061;  // 1 / 0.098

double Tonnes(double pounds) { return pounds * kTonnesPerPound; }

}  // namespace

// ---------------------------------------------------------------- CBasicPunchCalculator

CBasicPunchCalculator::CBasicPunchCalculator(CMachineTool& machine) : CSheetPriceCalc(machine) {}

// A machine that is not a sheet machine counts as having zero thickness. The required tonnage is
// then 0 and the cut per stroke unlimited.
double CBasicPunchCalculator::SheetThickness() {
  auto* sheet = dynamic_cast<CSheetMachine*>(&FMachineTool);
  return sheet != nullptr ? sheet->GetPartThickness() : 0.0;
}

// Force is cut length times thickness times shear strength, the strength being held in thousands
// of pounds per square inch. A 10 inch cut through 0.1 inch at a strength of 50 needs 10 * 50000 *
// 0.1 = 50000 pounds, about 22.68 metric tons.
double CBasicPunchCalculator::CalcRequiredTonnage(double cutLengthMm) {
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  return Tonnes(MmToInch(cutLengthMm) * material->ShearStrength * 1000.0 * MmToInch(SheetThickness()));
}

// The inverse of CalcRequiredTonnage: 22.68 tons at 0.1 inch and a strength of 50 gives about 10
// inches, returned as 254 mm.
double CBasicPunchCalculator::GetMaxCutLengthPerStroke(double tonnage) {
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "FMachineTool->RawMaterial != NULL");
  const double strength = material->ShearStrength * 1000.0;  // pounds per square inch
  const double thickness = MmToInch(SheetThickness());
  // Zero strength or thickness would divide by zero below, so both answer with the no-limit
  // length.
  if (strength == 0.0 || thickness == 0.0) return kUnlimitedCutPerStroke;
  return InchToMm(tonnage * kPoundsPerTonne / (thickness * strength));
}

TPunchingRate CBasicPunchCalculator::CalcPunchingRate(double cutLengthMm) {
  const auto slowest = static_cast<std::int32_t>(FMachineTool.GetRealConstant("MinStrokes"));
  const auto fastest = static_cast<std::int32_t>(FMachineTool.GetRealConstant("MaxStrokes"));
  const double smallest = FMachineTool.GetRealConstant("MinPressTonnage");
  const double largest = FMachineTool.GetRealConstant("MaxPressTonnage");
  double tonnage = CalcRequiredTonnage(cutLengthMm);
  // Clamping to the press's range comes before the interpolation and keeps it between the two
  // rates. It also sets the tonnage that is reported: with the default limits a cut needing 2 tons
  // is shown as 5.
  if (tonnage < smallest) tonnage = smallest;
  if (tonnage > largest) tonnage = largest;
  // A press whose two tonnages are equal works at one tonnage: its fastest rate.
  const double span = largest - smallest;
  double strokes = fastest;
  // With the default limits, 22.68 tons lies 17.68 / 45 of the way up the range, so 120 - 0.393 *
  // 90 gives about 84.6 strokes.
  if (span > 0.0) strokes = fastest - (tonnage - smallest) / span * (fastest - slowest);
  if (slowest > strokes) strokes = slowest;
  if (strokes > fastest) strokes = fastest;
  TPunchingRate rate;
  // The fraction is cut off, not rounded, so 84.6 strokes are reported and priced as 84.
  rate.StrokesPerMinute = static_cast<std::int32_t>(strokes);
  rate.Tonnage = tonnage;
  return rate;
}

TPunchingRate CBasicPunchCalculator::GetPunchingRate() { return CalcPunchingRate(GetContourLength()); }

void CBasicPunchCalculator::ExplainPunchingRate(CInfoCollection* grid, std::int32_t strokesPerMinute,
                                                double tonnage) {
  // The grid is required here, so callers test for one first, as CalcPartRunTime does.
  ZASSERT_TEXT(grid != nullptr, "_Info != NULL");
  grid->AddParameterRow("Used tonnage", FormatNumber(tonnage, 0, -1) + " ton", "");
  grid->AddParameterRow("Productivity", std::to_string(strokesPerMinute) + " strokes/min", "");
}

// ---------------------------------------------------------------- CPunchRunPriceCalculator

TPickupCounts CPunchRunPriceCalculator::GetPickups(const TElementaryPart&) { return {0, 0, 1}; }
TPickupCounts CPunchRunPriceCalculator::GetRunPickups(const TElementaryPart& part) { return GetPickups(part); }

// Width and thickness come from the stock shape of one part, and the smaller plan size always
// becomes the width. A stock of 10 x 6 inches gives a strip of 48 x 6.
CMaterialShape CPunchRunPriceCalculator::GetStripShape() {
  CMaterialShape stock;
  FFabricationMachine.GetStockShape(stock);
  return CMaterialShape(kPunchStripLengthInch, std::min(stock.X, stock.Y), stock.Z, 1);
}

// Used twice with different meaning: CalcPartRunTime charges a quarter of it to each part as
// feeding, and CalcPartTime charges it whole for each strip as setup.
double CPunchRunPriceCalculator::GetStripHandlingHours() {
  const CMaterialShape strip = GetStripShape();
  return GetPartHandlingHours(GetRawMaterialWeight(strip), strip.X * strip.Y);
}

std::int32_t CPunchRunPriceCalculator::CountStrips() {
  CMaterialShape stock;
  FFabricationMachine.GetStockShape(stock);
  // The fit is asked for single pieces, so the stock's own quantity must not enter it.
  stock.Quantity = 1;
  std::int32_t perStrip = CMaterialShape::PartsFromStock(GetStripShape(), stock);
  // At least one part per strip, which also keeps the division below from dividing by zero when
  // nothing fits.
  if (perStrip <= 0) perStrip = 1;
  const std::int32_t pieces = std::max(GetQuantity(), 0);
  // Rounds up, so a partly used strip counts as a whole one: 100 pieces at 12 per strip give 111 /
  // 12 = 9 strips. No pieces, or a negative quantity, give 0.
  return (pieces + perStrip - 1) / perStrip;
}

double CPunchRunPriceCalculator::CalcPartRunTime(TRunTimeExtra& extra) {
  extra = TRunTimeExtra{};
  const double feed = GetStripHandlingHours() * kFeedShareOfPickup;
  const TPunchingRate rate = GetPunchingRate();
  // One stroke per part; a press without a rate would never punch, so it costs no time here
  // rather than an endless one.
  const double punching = rate.StrokesPerMinute > 0 ? 1.0 / rate.StrokesPerMinute / 60.0 : 0.0;
  const double hours = punching + feed;
  extra[0] = hours;
  if (RunTimeInfoOn && RunTimeInfo != nullptr) {
    RunTimeInfo->BeginGrid(2, false, false);
    RunTimeInfo->AddParameterRow("Feed time:", FormatDuration(feed), "");
    RunTimeInfo->SetRowHint("Is calculated as strip precise pickup and move time * 0.25");
    RunTimeInfo->AddParameterRow("Punching:", FormatDuration(punching), "");
    RunTimeInfo->AddParameterRow("Part punching:", "", "");
    ExplainPunchingRate(RunTimeInfo, rate.StrokesPerMinute, rate.Tonnage);
  }
  return hours;
}

void CPunchRunPriceCalculator::CalcPartTime(TMfgCost& cost) {
  // The base call comes first because the strip setup is added to the job time it leaves in the
  // cost.
  CBasicPunchCalculator::CalcPartTime(cost);
  const std::int32_t strips = CountStrips();
  const double each = GetStripHandlingHours();
  const double setup = strips * each;
  if (CInfoCollection* info = Info()) {
    info->AddRow(std::to_string(strips), "Setup strips", FormatDuration(each), FormatDuration(setup), "");
    info->SetRowHint("Strip setup time is calculated as time to precise pick-up-and-move the strip");
  }
  // Goes to the job time and not to the time per part, since CountStrips has already taken the
  // quantity into account. Nine strips at 0.01 hours add 0.09 hours to the job.
  cost.SetJobTime(cost.GetJobTime() + setup);
}

// ---------------------------------------------------------------- CPunchToolPriceCalculator

CPunchToolPriceCalculator::CPunchToolPriceCalculator(CMachineTool& machine)
    : CToolFabricationPriceCalculator(machine), FPunchTool(dynamic_cast<CPunchFixedTool&>(machine)) {}

// While a run-time breakdown is being made, its grid takes the rows, so explaining does not add a
// second set of them to the job's grid. The result can be null, and callers test it.
CInfoCollection* CPunchToolPriceCalculator::Grid() {
  if (RunTimeInfoOn) return RunTimeInfo;
  return Info();
}

TRawMaterial* CPunchToolPriceCalculator::HolderMaterial() {
  return FMachineTool.GetOwner().FindRawMaterial(kHolderMaterialCode);
}

// Prices are held per kilogram for the fabricator's country: $2.00 per kilogram becomes about
// $0.91 per pound. The material must not be null; CalcMaterialCost asserts that before it calls.
double CPunchToolPriceCalculator::PricePerLb(TRawMaterial* material) {
  IMaterialFabricator* fabricator = BoundFabricator();
  ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
  std::uint8_t source = 0;
  return material->GetPriceForCountry(fabricator->GetCountryID(), source) * kKgPerPound;
}

// Only a full calculation and a requantify touch the component; any other mode returns before
// that. A requantify takes the stored cost and changes just its quantity, so the tool sets are not
// built or priced again and a full calculation must have stored the component earlier.
void CPunchToolPriceCalculator::Run() {
  if (Mode == cmFull) RunAvailability();
  if (Mode != cmFull && Mode != cmRequantify) return;
  const std::int32_t tools = GetQuantity();
  TMfgCost cost;
  if (Mode == cmRequantify) {
    cost = PriceComponents().GetComponentCost(kPunchToolComponentId);
    cost.SetQuantity(tools);
  } else {
    cost = CalcToolCost();
  }
  TPriceComponent* component = PriceComponents().SetComponent(kPunchToolComponentId, cost);
  component->Caption = kPunchToolComponentCaption;
}

// Returns the amount for one tool, while the grid rows and fabricator lines show it multiplied by
// the quantity. Each step is an area in square inches times a rate, followed by the fixed
// hardening and overhead.
double CPunchToolPriceCalculator::CalcToolSetCost(std::int32_t innerContours, double contourLengthMm,
                                                  const TPunchToolSet& set) {
  const TPunchToolPart& holder = set[ptPunchHolder];
  const TPunchToolPart& punch = set[ptPunch];
  const TPunchToolPart& stripper = set[ptStripper];
  const TPunchToolPart& die = set[ptDie];
  const TPunchToolPart& dieHolder = set[ptDieHolder];

  // The cut surface is contour length times the heights of punch and die, as both are cut along
  // the same contour. A 254 mm contour with heights of 50.8 and 25.4 mm gives 30 square inches.
  const double contourArea = SqMmToSqInch((punch.Height + die.Height) * contourLengthMm);
  const double contourRate = RealConstant("WireEDMCost");
  const double contour = contourArea * contourRate;

  // Each contour needs one hole through the punch and one through the die, counted as diameter
  // times depth. With heights of 50.8 and 25.4 mm, one contour gives 6.35 * 76.2 mm, or 0.75
  // square inches.
  const double holesArea =
      SqMmToSqInch(kWireHoleDiameter * innerContours * punch.Height + kWireHoleDiameter * innerContours * die.Height);
  const double drillRate = RealConstant("DrilledHolesCharge");
  const double holes = holesArea * drillRate;

  // Only the four upright sides are sawn, so top and bottom are left out. A block of 254 x 254 x
  // 25.4 mm has 40 square inches.
  auto sides = [](const TPunchToolPart& part) { return 2.0 * (part.Length + part.Width) * part.Height; };
  const double sawedArea = SqMmToSqInch(sides(holder) + sides(stripper) + sides(dieHolder));
  TRawMaterial* holderMaterial = HolderMaterial();
  const double holderDensity = holderMaterial != nullptr ? holderMaterial->Density : 0.0;
  // Multiplying by 1 / 0.098 turns the density into a ratio to the reference: 0.196 doubles the
  // rate. Without the holder material the density is 0 and sawing costs nothing here, whereas
  // CalcMaterialCost insists on that material.
  const double sawingRate = RealConstant("SawingCost") * holderDensity * kSawingReferenceDensity;
  const double sawing = sawedArea * sawingRate;

  const double drilledArea = SqMmToSqInch(kHolderBoltHoles * holder.Height + kHolderBoltHoles * dieHolder.Height);
  const double drilling = drilledArea * drillRate;

  const double hardening = kHardenedPieces * kHardeningPerPiece;
  const double overhead = FMachineTool.GetRealConstant("ToolOverheadCost");

  const std::int32_t tools = GetQuantity();
  if (CInfoCollection* grid = Grid()) {
    const AnsiString prefix = tools == 1 ? AnsiString() : std::to_string(tools) + " x ";
    auto money = [](double amount) { return FormatMoney(amount, 2); };
    auto number = [](double value) { return FormatNumber(value, 0, -1); };
    grid->AddRow(prefix + number(contourArea), "Charge per contour", "(const) " + money(contourRate),
                 money(tools * contour), "sq in");
    grid->AddRow(prefix + number(holesArea), "Charge per drilled holes for Wire EDM", "(const) " + money(drillRate),
                 money(tools * holes), "sq in");
    grid->AddRow(prefix + number(sawedArea), "Charge per sawed edges", "(const) " + money(sawingRate),
                 money(tools * sawing), "sq in");
    grid->AddRow(prefix + number(drilledArea), "Charge per drilled holes", "(const) " + money(drillRate),
                 money(tools * drilling), "sq in");
    grid->AddRow(prefix + std::to_string(kHardenedPieces) + " (punch+die)", "Hardening",
                 "(const) " + money(kHardeningPerPiece), money(tools * hardening), "");
    grid->AddRow(prefix, "Tool overhead cost", "(const) " + money(overhead), money(tools * overhead), "");
  }
  // These lines are written only while the fabricator information is being produced, so ordinary
  // pricing leaves the composer alone.
  if (FWritingFabInfo)
    if (IFabInfoComposer* composer = GetFabInfoComposer()) {
      const AnsiString which = set.IsOuter ? "Outer set. " : "Inner set. ";
      const std::pair<const char*, double> lines[] = {
          {"Contour cost (EDM or Mill)", contour}, {"Pre-wire EDM drilling holes", holes},
          {"Sawing edges", sawing},                {"Drilling holes", drilling},
          {"Hardening", hardening},                {"Tool overhead cost", overhead},
      };
      for (const auto& [text, amount] : lines) composer->AddLine(which + text, kFabInfoAmountFormat, -1, tools * amount);
    }
  if (RunTimeInfoOn && RunTimeInfo != nullptr) {
    auto sizes = [](const TPunchToolPart& part) {
      return FormatLengthInDisplayUnitsDefault(part.Length) + " x " + FormatLengthInDisplayUnitsDefault(part.Width) +
             " x " + FormatLengthInDisplayUnitsDefault(part.Height);
    };
    RunTimeInfo->AddParameterRow("Punch Holder:", sizes(holder), "");
    RunTimeInfo->AddParameterRow("Punch:", sizes(punch), "");
    RunTimeInfo->AddParameterRow("Stripper:", sizes(stripper), "");
    RunTimeInfo->AddParameterRow("Die:", sizes(die), "");
    RunTimeInfo->AddParameterRow("Die Holder:", sizes(dieHolder), "");
  }
  return contour + holes + sawing + drilling + hardening + overhead;
}

// Besides returning the cost, this stores the contour lengths in the tool, and it does so on
// explaining and reporting runs too.
TMfgCost CPunchToolPriceCalculator::CalcToolCost() {
  TMfgCost cost(GetQuantity());
  const TPunchToolsSet sets = BuildPunchToolsSet(FPunchTool);
  const double outer = GetOuterContourLength();
  // Whatever is not outer contour counts as inner, so the two lengths always add up to the
  // machine's whole contour.
  const double inner = GetContourLengthOfType(GetMachineType()) - outer;
  FPunchTool.FOuterRegionLength = outer;
  FPunchTool.FInnerRegionsLength = inner;

  CInfoCollection* explain = RunTimeInfoOn ? RunTimeInfo : nullptr;
  if (explain != nullptr) {
    explain->BeginGrid(2, false, false);
    explain->AddParameterRow("Part:", "", "");
    explain->AddParameterRow("Outer region length:", FormatLengthInDisplayUnitsDefault(outer), "");
    explain->AddParameterRow("Inner regions length:", FormatLengthInDisplayUnitsDefault(inner), "");
    explain->AddParameterRow("Outer set:", "", "");
  }
  // The outer set is one contour, so it is charged one wire hole through the punch and one through
  // the die.
  double part = CalcToolSetCost(1, outer, sets.Outer);
  if (sets.Inner.IsPresent) {
    if (explain != nullptr) explain->AddParameterRow("Inner set:", "", "");
    std::int32_t regions = 0;
    if (GetViewsCount() > 0)
      if (auto* top = dynamic_cast<CMachineDrawingContainer*>(GetView(0))) regions = top->GetRegionCount(GetMachineType());
    part += CalcToolSetCost(regions - 1, inner, sets.Inner);
  }
  cost.SetPartCost(part);
  // The order matters: the adjustment is applied to the part cost first, so the rejection is
  // worked out on the adjusted amount and then added to it.
  AddFabAdjustmentCost(cost);
  const double rejection = CalcRejectionCost(true, cost.GetPartCost());
  cost.SetPartCost(cost.GetPartCost() + rejection);
  if (FWritingFabInfo)
    if (IFabInfoComposer* composer = GetFabInfoComposer())
      composer->AddLine("Rejection", kFabInfoAmountFormat, -1, GetQuantity() * rejection);
  return cost;
}

// Runs the whole cost calculation again just for the lines it writes on the way; the cost it
// returns is dropped and the stored component stays as it was.
void CPunchToolPriceCalculator::WriteToolToFabInfo() {
  WriteToolCostToFabInfo([this] { CalcToolCost(); });
}

void CPunchToolPriceCalculator::CalcMaterialCost(TMfgCost& cost) {
  ZASSERT_TEXT(FToolMachine.GetToolOrigin() == toManufacture, "FToolMachine->ToolOrigin == toManufacture");
  ZASSERT_TEXT(GetSFR() != nullptr, "FSFR != NULL");
  const std::int32_t tools = GetQuantity();
  cost = TMfgCost(tools);
  // With no tools the cost stays empty, and neither a fabricator nor the two steels are required.
  if (tools == 0) return;
  ZASSERT_TEXT(BoundFabricator() != nullptr, "FabProp != NULL");
  TRawMaterial* toolSteel = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(toolSteel != nullptr, "RawMaterial != NULL");
  TRawMaterial* holderSteel = HolderMaterial();
  ZASSERT_TEXT(holderSteel != nullptr, "MSRawMaterial != NULL");
  // Punch and die are made of the tool's own material, the holders and the stripper of the holder
  // material, so each has its own price and density.
  const double toolPrice = PricePerLb(toolSteel);
  const double holderPrice = PricePerLb(holderSteel);

  const TPunchToolsSet sets = BuildPunchToolsSet(FPunchTool);
  CInfoCollection* info = Info();
  double part = 0.0;
  // Volume in cubic inches times density gives pounds: 163870.64 mm³ is 10 cubic inches, which at
  // a density of 0.28 weighs 2.8 pounds. Weights, rows and the sum are for one tool; the quantity
  // is carried by the cost object.
  auto priceSet = [&](const TPunchToolSet& set, const char* which) {
    const double punchAndDie =
        CubicMmToCubicInch(set[ptPunch].Volume() + set[ptDie].Volume()) * toolSteel->Density;
    const double holders =
        CubicMmToCubicInch(set[ptPunchHolder].Volume() + set[ptStripper].Volume() + set[ptDieHolder].Volume()) *
        holderSteel->Density;
    part += punchAndDie * toolPrice + holders * holderPrice;
    if (info != nullptr) {
      info->AddRow(FormatNumber(punchAndDie, 0, -1), AnsiString("Material for ") + which + " punch + die",
                   FormatMoney(punchAndDie * toolPrice, 2), "", "lbs");
      info->AddRow(FormatNumber(holders, 0, -1), AnsiString("Material for ") + which + " punch + die holders & stripper",
                   FormatMoney(holders * holderPrice, 2), "", "lbs");
    }
  };
  priceSet(sets.Outer, "outer");
  if (sets.Inner.IsPresent) priceSet(sets.Inner, "inner");
  cost.SetPartCost(part);
}

double CPunchToolPriceCalculator::CalcPartRunTime(TRunTimeExtra& extra) {
  const double hours = CToolFabricationPriceCalculator::CalcPartRunTime(extra);
  if (RunTimeInfoOn && RunTimeInfo != nullptr) RunTimeInfo->AddTotalRow("Total", FormatDuration(hours));
  return hours;
}

// Explains by running CalcToolCost with the flag set, which sends its rows to the given
// collection; the cost itself is discarded.
double CPunchToolPriceCalculator::CalcRunTimeInto(CInfoCollection* collection) {
  RunTimeInfo = collection;
  RunTimeInfoOn = true;
  try {
    CalcToolCost();
  } catch (...) {
    // The collection belongs to the caller, so the flag and the pointer are cleared on a failure
    // as well. Otherwise Grid would send later rows to a collection that may be gone.
    RunTimeInfoOn = false;
    RunTimeInfo = nullptr;
    throw;
  }
  RunTimeInfoOn = false;
  RunTimeInfo = nullptr;
  return 0.0;
}

// The container is a member, emptied and refilled on each call, so a reference from an earlier
// call shows the new contents.
TElementaryPartsContainer& CPunchToolPriceCalculator::GetElementaryParts() {
  FElementaryParts.Clear();
  const TPunchToolsSet sets = BuildPunchToolsSet(FPunchTool);
  TRawMaterial* holderSteel = HolderMaterial();
  TRawMaterial* toolSteel = FMachineTool.GetRawMaterial();
  // Without a tool material the holder steel stands in for it. If that is missing too, the weight
  // is 0 and the material code -1.
  if (toolSteel == nullptr) toolSteel = holderSteel;
  const double toolDensity = toolSteel != nullptr ? toolSteel->Density : 0.0;
  const double holderDensity = holderSteel != nullptr ? holderSteel->Density : 0.0;
  auto add = [&](const TPunchToolSet& set) {
    TElementaryPart part;
    part.Container = &FElementaryParts;
    double height = 0.0;
    // The blocks are taken as one stack: the largest length and width, and the sum of the heights.
    // Plates of 200 x 150 x 25 and 100 x 180 x 50 mm would count as 200 x 180 x 75.
    for (const TPunchToolPart& block : set.Parts) {
      part.SizeX = std::max(part.SizeX, block.Length);
      part.SizeY = std::max(part.SizeY, block.Width);
      height += block.Height;
    }
    part.SizeZ = height;
    const double punchAndDie = set[ptPunch].Volume() + set[ptDie].Volume();
    const double holders = set[ptPunchHolder].Volume() + set[ptStripper].Volume() + set[ptDieHolder].Volume();
    // The sum of the blocks' own volumes, which can be less than the enclosing box given by the
    // sizes.
    part.Volume = punchAndDie + holders;
    part.Weight = CubicMmToCubicInch(punchAndDie) * toolDensity + CubicMmToCubicInch(holders) * holderDensity;
    // One object carries one material code, the punch and die's, although its weight includes the
    // holders' steel.
    part.RawMaterialCode = toolSteel != nullptr ? toolSteel->Code : -1;
    FElementaryParts.Add(part);
  };
  add(sets.Outer);
  if (sets.Inner.IsPresent) add(sets.Inner);
  return FElementaryParts;
}
