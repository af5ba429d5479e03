/*
 * Prices a vacuum molding job as four separate items: the forming run, the mold, the die-cutting
 * run and its knife. Each calculator first sets its machine's priced quantity to the unit it
 * really works in (sheets, molds, strokes or knives), lets the shared pricing steps run, and has
 * the job's quantity put back on leaving. Run times are in hours for one such unit. The mold has
 * no milling costs of its own here: it is lent to the shop's mill, whose calculator prices it
 * through temporary hooks. Lengths come from the design in millimeters and are converted to inches
 * wherever a price constant or density is applied.
 */
#include "forming/vacuum_mold_price_calc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "forming/vacuum_mold_die_cut.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "mill/mill.h"
#include "mill/mill_price_calc.h"
#include "pricing/info_collection.h"
#include "regions/region_analyzer.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMillTimeRatioDefault = 2.0;

AnsiString Money(double dollars) { return FormatMoney(dollars, 2); }
AnsiString Number(double x) { return FormatNumber(x, 0, 4); }

// The priced quantity of a machine for one calculation; the machine prices the job's again on
// every exit.
class TPricedQuantity {
public:
  // The old quantity is read in the initializer list, before the body overwrites it. Copying is
  // deleted because a second object would restore the same machine twice.
  TPricedQuantity(CMachineTool& machine, std::int32_t quantity) : FMachine(machine), FPrevious(machine.GetPricedQuantity()) {
    machine.SetPricedQuantity(quantity);
  }
  ~TPricedQuantity() { FMachine.SetPricedQuantity(FPrevious); }
  TPricedQuantity(const TPricedQuantity&) = delete;
  TPricedQuantity& operator=(const TPricedQuantity&) = delete;

private:
  CMachineTool& FMachine;
  std::int32_t FPrevious;
};

// The sheets for the job's quantity with its rejects (at least one part), whatever is priced now.
std::int32_t JobSheets(CVacMoldRun& run) {
  // While Calculate runs, the priced quantity is already a sheet count. Setting -1 makes
  // GetTotalQuantity answer for the job instead; otherwise sheets would be taken for parts and
  // grouped by copies once more.
  const std::int32_t priced = run.GetPricedQuantity();
  run.SetPricedQuantity(-1);
  const std::int32_t parts = run.GetTotalQuantity();
  run.SetPricedQuantity(priced);
  return VacMoldSheetCount(std::max(parts, 1), run.GetRepeatCount());
}

// Null when there is no design, it is empty, or its first container is of another type.
// GetTrimLength takes null as length 0, while the knife's GetElementaryParts asserts against it.
CMachineDrawingContainer* DesignTop(IMachineOwner& owner) {
  CCollectionDrawingContainer* design = owner.GetDesign();
  if (design == nullptr || design->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0));
}

// The cast of a null machine is null as well, so a part without vacuum molding and one with
// another machine type both answer null.
CVacMoldRun* FormingRunOf(IMachineOwner& owner) {
  auto* mold = dynamic_cast<CVacMold*>(owner.MachineToolByMTT(mtVacMold));
  return mold != nullptr ? mold->GetRun() : nullptr;
}

// The fallback counts only while no price file is loaded; once one is, its value is used with no
// range check here.
double Constant(CMachineTool& machine, const char* key, double fallback) {
  return machine.IsPriceFileLoaded() ? machine.GetRealConstant(key) : fallback;
}

}  // namespace

// ---------------------------------------------------------------- formulas

TVacMoldFormingTimes VacMoldFormingTimes(double thicknessIn, double secondsPerTenthInch, double materialMinutesPerIn,
                                         double wallIn, double diffusivity, const AnsiString& materialName) {
  // Diffusivity divides the heating time below. Written as a negated comparison, the test refuses
  // zero, negative values and NaN alike.
  if (!(diffusivity > 0.0))
    throw EPriceCalculation("Vacuum forming cannot be priced: the material " + materialName +
                            " has no thermal diffusivity in the price file.");
  TVacMoldFormingTimes times;
  // The rate is seconds per tenth of an inch, so inches are multiplied by 10 and seconds divided
  // by 3600. A 0.1 in sheet at 155.4 s gives 155.4 / 3600, about 0.043 h.
  times.Forming = thicknessIn * secondsPerTenthInch * 10.0 / 3600.0;
  // The per-inch rate is taken as minutes: 30 for a 0.1 in sheet gives 3 minutes, or 0.05 h.
  times.Material = materialMinutesPerIn * thicknessIn / 60.0;
  // Heating grows with the square of the formed wall, so a wall twice as thick takes four times as
  // long. The quotient is taken as minutes and the last division makes it hours.
  times.Heating = 1.7 * wallIn * wallIn / (std::numbers::pi * diffusivity) / 60.0;
  return times;
}

// Several copies stand on a common base, which adds to both height and volume; a single copy gets
// none. With 3 copies 50 high and a base of 10, the height is 60 and the volume 3 times the
// model's plus 10 times the plate's area. A count below 1 is taken as 1. All lengths must share
// one unit.
TVacMoldBlock VacMoldBlock(const TBasePlate& plate, double modelHeight, double modelVolume, std::int32_t copies,
                           double baseThickness) {
  const std::int32_t n = std::max(copies, 1);
  TVacMoldBlock block;
  block.Length = plate.Length;
  block.Width = plate.Width;
  block.Height = modelHeight + (n > 1 ? baseThickness : 0.0);
  block.Volume = n * modelVolume + (n > 1 ? baseThickness * plate.Length * plate.Width : 0.0);
  return block;
}

// ---------------------------------------------------------------- the forming run

CVacMoldRunPriceCalc::CVacMoldRunPriceCalc(CMachineTool& machine)
    : CFabricationPriceCalculator(machine), FRun(dynamic_cast<CVacMoldRun*>(&machine)) {
  // The other methods use FRun without a null test, so a machine of another type has to be stopped
  // here.
  ZASSERT_TEXT(FRun != nullptr, "_cios( CVacMoldRun, Owner )");
}

TRawMaterial* CVacMoldRunPriceCalc::RequireRawMaterial() {
  TRawMaterial* material = FMachineTool.GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "NULL != RawMaterial");
  return material;
}

double CVacMoldRunPriceCalc::Calculate(std::uint8_t mode) {
  // The sheet count is worked out before the guard changes the quantity, and the guard lives until
  // the base calculation has returned. The per-piece times and costs below are therefore per
  // sheet, not per part.
  const TPricedQuantity sheets(*FRun, FRun->GetSheetCount());
  return CFabricationPriceCalculator::Calculate(mode);
}

TVacMoldFormingTimes CVacMoldRunPriceCalc::GetFormingTimes() {
  TRawMaterial* material = RequireRawMaterial();
  double length = 0, width = 0, wall = 0;
  // The fit is called for the wall it leaves in its last argument; length and width are not used
  // here. Heating is timed by this wall, forming by the thickness of the unformed sheet.
  FRun->FitCopiesOnRawSheet(length, width, nullptr, true, wall);
  return VacMoldFormingTimes(MmToInch(FRun->GetSheetThickness()), Constant(*FRun, "FormingTimePer1TenthOfInch", 155.4),
                             material->VacMoldSecondsPerInch, MmToInch(wall), material->ThermalDiffusivity,
                             material->Name);
}

double CVacMoldRunPriceCalc::CalcPartRunTime(TRunTimeExtra& extra) {
  const double base = CFabricationPriceCalculator::CalcPartRunTime(extra);
  const TVacMoldFormingTimes times = GetFormingTimes();
  // The total is returned whether or not the info grid is shown; the rows below only display it.
  const double total = base + times.Sum();
  if (CInfoCollection* info = RunTimeInfoOn ? RunTimeInfo : nullptr) {
    info->BeginGrid(4, false, true);
    info->AddRow("1", "Forming time", "", FormatDuration(times.Forming), "sheet");
    info->AddRow("1", "Material forming time", "", FormatDuration(times.Material), "sheet");
    info->AddRow("1", "Heating time", "", FormatDuration(times.Heating), "sheet");
    info->AddTotalRow("Total", FormatDuration(total));
  }
  return total;
}

double CVacMoldRunPriceCalc::GetSheetWeight() {
  double length = 0, width = 0, wall = 0;
  FRun->FitCopiesOnRawSheet(length, width, nullptr, true, wall);
  // Weight of one whole raw sheet, including what the copies leave unused: cubic millimeters
  // become cubic inches because the density is per cubic inch.
  return CubicMmToCubicInch(length * width * FRun->GetSheetThickness()) * RequireRawMaterial()->Density;
}

// Covers the whole job through JobSheets, so the result does not follow the quantity being priced
// at the moment.
double CVacMoldRunPriceCalc::GetUncutMaterialWeight() { return GetSheetWeight() * JobSheets(*FRun); }

void CVacMoldRunPriceCalc::Surcharges() {
  // The predrying component is settled first, so the base's surcharges already find it among the
  // components.
  AddPredryingCost();
  CFabricationPriceCalculator::Surcharges();
}

// Without machine steps the components stay untouched, and a preliminary calculation removes this
// one. In the remaining modes the component is set even when no surcharge applies.
void CVacMoldRunPriceCalc::AddPredryingCost() {
  if (Mode == cmNoMachineSteps) return;
  CPriceComponentsManager& components = PriceComponents();
  if (Mode == cmPreliminary) {
    components.DeleteComponent(kVacMoldAdditionalComponentId);
    return;
  }
  TMfgCost cost(GetQuantity());
  TRawMaterial* material = RequireRawMaterial();
  const double percent = Property(kPredryingSurchargeProperty, false);
  double machine = 0.0, surcharge = 0.0;
  // Both the material's flag and a percentage other than zero are needed. The small tolerance
  // keeps rounding noise in the property from counting as a surcharge.
  if (material->Flag91 != 0 && std::fabs(percent) > 1e-10) {
    TPriceComponent* iron = components.GetComponent(kMachiningComponentId);
    ZASSERT_TEXT(iron != nullptr, "NULL != IronCostComponent");
    machine = iron->Cost.GetTotal();
    // The percentage applies to the machining total of the whole quantity, so the result goes into
    // the job cost, not the part cost: 5 percent of $400 adds $20 once. The machining component
    // must exist by now, hence the assertion above.
    surcharge = percent * 0.01 * machine;
    cost.SetJobCost(cost.GetJobCost() + surcharge);
    if (CInfoCollection* info = Info()) {
      info->AddNode("Additional", false, -1);
      info->BeginGrid(4, false, true);
      info->AddRow(Number(percent) + " (const)", "Addition in iron cost for predrying", Money(machine), Money(surcharge),
                   "%");
      info->AddTotalRow("Total", Money(surcharge));
      info->CloseNode();
    }
  }
  TPriceComponent* component = components.SetComponent(kVacMoldAdditionalComponentId, cost);
  component->Caption = kVacMoldAdditionalCaption;
}

// ---------------------------------------------------------------- the mold

CVacMoldToolPriceCalc::CVacMoldToolPriceCalc(CMachineTool& machine)
    : CToolFabricationPriceCalculator(machine), FTool(dynamic_cast<CVacMoldTool*>(&machine)) {
  ZASSERT_TEXT(FTool != nullptr, "_cios( CVacMoldTool, Owner )");
}

double CVacMoldToolPriceCalc::Calculate(std::uint8_t mode) {
  // A mold that is not manufactured goes straight to the general calculation, past the mill and
  // the tool fabrication step, so it can be priced in a shop without a mill.
  if (FTool->GetToolOrigin() != toManufacture) return CPriceCalculator::Calculate(mode);
  CMill* mill = ShopMill(FTool->GetOwner());
  if (mill == nullptr) throw EPriceCalculation("The vacuum mold cannot be priced: the shop has no mill to make it.");
  // The loan must be declared before the quantity guard and the hooks. Locals are destroyed in
  // reverse order, so the hooks and the mill's quantity are restored while the mold is still on
  // loan.
  const CMillLoan loan(*FTool, *mill, kVacMoldToolMTI);
  // The mill times the mold by the sequence of the mold's own operations: planned again when
  // the mill's sequence is gone (another part's planning or a change of the design freed it).
  if (mill->GetSequence() == nullptr) mill->AssignOperations(mtVacMold);
  auto* millCalculator = dynamic_cast<CMillPriceCalculator*>(mill->GetPriceCalculator());
  ZASSERT_TEXT(millCalculator != nullptr, "MillPriceCalculator != NULL");
  // The molds to make: the block holds the mold's copies, so they are counted once.
  std::unique_ptr<TPricedQuantity> molds;
  // Only the full and requantify modes replace the mill's quantity; in other modes it stays as it
  // is. The pointer lets the guard exist conditionally and still restore at scope exit.
  if (mode == cmFull || mode == cmRequantify) molds = std::make_unique<TPricedQuantity>(*mill, FTool->GetQuantity());
  // The calculator belongs to the mill and serves its other work too, so its three hooks are saved
  // here and put back by the destructor, even when the calculation throws. The initializers must
  // follow the order of the members.
  struct THooks {
    CMillPriceCalculator& Calculator;
    std::function<void(double&)> RunTime;
    CPriceCalculator::TEvent BeforeRun, BeforeSurcharges;
    ~THooks() {
      Calculator.OnRunTime = RunTime;
      Calculator.OnBeforeRun = BeforeRun;
      Calculator.OnBeforeSurcharges = BeforeSurcharges;
    }
  } hooks{*millCalculator, millCalculator->OnRunTime, millCalculator->OnBeforeRun, millCalculator->OnBeforeSurcharges};
  const double ratio = Constant(*FTool, "RatioOfVacMoldToolMachiningTimeToMillMachiningTime", kMillTimeRatioDefault);
  const double coefficient = Constant(*FTool, "MillCoef", 1.0);
  // Stretches the mill's hours: at the default ratio of 2.0, 3 hours of milling are priced as 6.
  millCalculator->OnRunTime = [ratio](double& hours) { hours *= ratio; };
  // An empty hook suspends whatever the mill's calculator had set for this event while the mold is
  // priced.
  millCalculator->OnBeforeRun = [](CPriceCalculator&) {};
  // Scales the mill's cost to the mold's by adding a separate component with the difference, so
  // the mill's own components stay unchanged. It goes by the sender's mode, as AddPredryingCost
  // does.
  millCalculator->OnBeforeSurcharges = [coefficient](CPriceCalculator& sender) {
    if (sender.Mode == cmNoMachineSteps) return;
    ISingleFabRecord* record = sender.GetSFR();
    if (record == nullptr) return;
    CPriceComponentsManager& components = record->GetPriceComponentsManager();
    if (sender.Mode == cmPreliminary) {
      components.DeleteComponent(kVacMoldAdditionalComponentId);
      return;
    }
    const std::int32_t q = sender.GetQuantity();
    // The previous adjustment must go before the total is taken, or repeated calculations would
    // compound it. For 2 molds, a total of $1000 and a coefficient of 1.2, each mold costs $500
    // and gets $100 more; with an old $200 still counted, it would get $120.
    components.DeleteComponent(kVacMoldAdditionalComponentId);
    // A quantity of zero gives an adjustment of zero instead of a division by zero.
    const double perPart = q > 0 ? components.GetTotal() / q : 0.0;
    const double adjustment = perPart * (coefficient - 1.0);
    TMfgCost cost(q);
    cost.SetPartCost(adjustment);
    if (CInfoCollection* info = sender.Info()) {
      info->AddNode("Additional", false, -1);
      info->BeginGrid(4, false, true);
      info->AddRow(std::to_string(q), "Adjust Mill cost to Vac Tool Cost", Money(adjustment), Money(q * adjustment), "");
      info->AddTotalRow("Total", Money(q * adjustment));
      info->CloseNode();
    }
    TPriceComponent* component = components.SetComponent(kVacMoldAdditionalComponentId, cost);
    component->Caption = kVacMoldAdditionalCaption;
  };
  return millCalculator->Calculate(mode);
}

TRawMaterial* CVacMoldToolPriceCalc::MoldMaterial() {
  TRawMaterial* material = FTool->GetRawMaterial();
  ZASSERT_TEXT(material != nullptr, "RawMaterial != NULL");
  return material;
}

TVacMoldBlock CVacMoldToolPriceCalc::GetBlock() {
  const TPartProperties facts = VacMoldPartFacts(true);
  IMachineProperties* properties = FTool->AnyMachineProperties();
  // The margin property is in inches and the plate in millimeters; without machine properties the
  // margin is zero.
  const double margin = properties != nullptr ? properties->GetFloatProperty(kMoldBaseMarginProperty, false) * kMmPerInch : 0.0;
  const TBasePlate plate = FTool->GetBasePlateSize(margin);
  // The molded volume is preferred, and the plain part volume serves when there is none.
  const double modelVolume = facts.MoldedVolume > 0.0 ? facts.MoldedVolume : facts.Volume;
  return VacMoldBlock(plate, FTool->GetPartHeight(), modelVolume, FTool->FRepeatCount,
                      Constant(*FTool, "ToolBaseThickness", FTool->FToolBaseThickness));
}

double CVacMoldToolPriceCalc::GetBlockVolume() {
  TElementaryPartsContainer& parts = GetElementaryParts();
  if (parts.Count() == 0) return 0.0;
  // Entry 0 is taken as the block that GetElementaryParts adds; each call goes through that method
  // and computes the block again.
  return parts.Get(0).Volume;
}

TElementaryPartsContainer& CVacMoldToolPriceCalc::GetElementaryParts() {
  TElementaryPartsContainer& parts = CPriceCalculator::GetElementaryParts();
  const TVacMoldBlock block = GetBlock();
  TRawMaterial* material = MoldMaterial();
  // This weight follows the model's own volume, so it differs from GetToolMaterialWeight, which
  // charges the enclosing box of each copy.
  const double weight = CubicMmToCubicInch(block.Volume) * material->Density;
  parts.Add(nullptr, nullptr, block.Length, block.Width, block.Height, block.Volume, weight, material->Code);
  return parts;
}

double CVacMoldToolPriceCalc::GetMoldBlockVolume() {
  TElementaryPartsContainer& parts = GetElementaryParts();
  if (parts.Count() == 0) return 0.0;
  const TElementaryPart block = parts.Get(0);
  double width = 0.0, length = 0.0, height = 0.0;
  FTool->GetExtents(width, length, height);
  const double base = Constant(*FTool, "ToolBaseThickness", FTool->FToolBaseThickness);
  // Stock volume: the base over the whole plate plus a full box per copy, since material around
  // the shape is paid for too. A base of 10 on a 200 by 100 plate with 2 copies of 50 by 40 by 30
  // gives 200000 + 120000 = 320000 cubic millimeters.
  return base * block.SizeX * block.SizeY + std::max(FTool->FRepeatCount, 1) * length * width * height;
}

double CVacMoldToolPriceCalc::GetToolMaterialWeight(bool) {
  return CubicMmToCubicInch(GetMoldBlockVolume()) * MoldMaterial()->Density;
}

void CVacMoldToolPriceCalc::CalcMaterialCost(TMfgCost& cost) {
  // Shows the same volume and density that GetToolMaterialWeight multiplies; the cost itself comes
  // from the base method.
  if (CInfoCollection* info = Info()) {
    info->AddStaticText("Volume", Number(CubicMmToCubicInch(GetMoldBlockVolume())) + " in3", true);
    info->AddStaticText("Density", Number(MoldMaterial()->Density) + " lb/in3", true);
  }
  CToolFabricationPriceCalculator::CalcMaterialCost(cost);
}

// ---------------------------------------------------------------- the die-cutting run

CVacMoldDieCutRunPriceCalc::CVacMoldDieCutRunPriceCalc(CMachineTool& machine) : CFabricationPriceCalculator(machine) {}

double CVacMoldDieCutRunPriceCalc::Calculate(std::uint8_t mode) {
  CVacMoldRun* run = FormingRunOf(FMachineTool.GetOwner());
  // Without a forming run there is no sheet count, so the machine's current quantity is priced.
  if (run == nullptr) return CFabricationPriceCalculator::Calculate(mode);
  // One stroke cuts one formed sheet with all its copies, so strokes are counted by sheets.
  const TPricedQuantity strokes(FMachineTool, run->GetSheetCount());
  return CFabricationPriceCalculator::Calculate(mode);
}

double CVacMoldDieCutRunPriceCalc::CalcPartRunTime(TRunTimeExtra& extra) {
  const double base = CFabricationPriceCalculator::CalcPartRunTime(extra);
  // The property is in seconds and run times are in hours: a 9 second stroke is 0.0025 h. It is
  // added once, because the quantity already counts strokes.
  const double stroke = Property(kStrokeSecondsProperty, false) / 3600.0;
  if (CInfoCollection* info = RunTimeInfoOn ? RunTimeInfo : nullptr) {
    const std::int32_t strokes = GetQuantity();
    info->BeginGrid(4, false, true);
    info->AddFullRow(std::to_string(strokes), "Operations time", "", FormatDuration(stroke),
                     FormatDuration(strokes * stroke), "");
    info->AddTotalRow("Total", FormatDuration(base + stroke));
  }
  return base + stroke;
}

// ---------------------------------------------------------------- the knife

CVacMoldDieCutToolPriceCalc::CVacMoldDieCutToolPriceCalc(CMachineTool& machine)
    : CToolFabricationPriceCalculator(machine) {
  // Minutes per inch of trim line, read once at construction, while the other constants here are
  // looked up at each use.
  ToolPerimTime = Constant(machine, "ToolPerimTime", 1.93);
}

// Null when the part has no vacuum mold. Calculate then assumes one copy, but GetElementaryParts
// needs the mold for its plate and asserts.
CVacMoldTool* CVacMoldDieCutToolPriceCalc::MoldTool() {
  auto* mold = dynamic_cast<CVacMold*>(FMachineTool.GetOwner().MachineToolByMTT(mtVacMold));
  return mold != nullptr ? mold->GetTool() : nullptr;
}

double CVacMoldDieCutToolPriceCalc::Calculate(std::uint8_t mode) {
  CVacMoldTool* mold = MoldTool();
  const std::int32_t copies = mold != nullptr ? std::max(mold->FRepeatCount, 1) : 1;
  // Every copy on the mold needs its own knife: 2 tools for a mold of 4 copies are priced as 8
  // knives. Costs and times below are therefore for a single knife.
  const TPricedQuantity knives(FMachineTool, FMachineTool.GetQuantity() * copies);
  return CPriceCalculator::Calculate(mode);
}

double CVacMoldDieCutToolPriceCalc::GetTrimLength() {
  CMachineDrawingContainer* top = DesignTop(FMachineTool.GetOwner());
  if (top == nullptr) return 0.0;
  double length = 0.0;
  const int count = top->GetRegionCount(mtVacMoldDieCut);
  // Sums the die cutter's regions as drawn, in millimeters and for one copy; the copies enter
  // through the knife quantity, so multiplying here would count them twice.
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = top->GetRegion(mtVacMoldDieCut, i)) length += region->GetLength();
  return length;
}

int CVacMoldDieCutToolPriceCalc::GetTrimSharpCorners() {
  C2DAnalyzer analyzer;
  return analyzer.CountSharpCorners(DesignTop(FMachineTool.GetOwner()), mtVacMoldDieCut);
}

double CVacMoldDieCutToolPriceCalc::CalcPartRunTime(TRunTimeExtra& extra) {
  // The perimeter time of the template over the trim line of the design.
  const double base = CFabricationPriceCalculator::CalcPartRunTime(extra);
  const double perimeter = MmToInch(GetTrimLength());
  // Both rates are in minutes and become hours here. A 20 in trim line at 1.93 minutes per inch
  // takes 38.6 minutes, and 4 sharp corners at 1 minute each add 4, about 0.71 h together.
  const double perInch = ToolPerimTime / 60.0;
  const int corners = GetTrimSharpCorners();
  const double perCorner = Constant(FMachineTool, "TimeToMachine1SharpAngle", 1.0) / 60.0;
  if (CInfoCollection* info = RunTimeInfoOn ? RunTimeInfo : nullptr) {
    info->BeginGrid(4, true, true);
    info->AddConstantRow("Tool perim, in", perimeter, perInch);
    info->AddConstantRow("Sharp corners qty", corners, perCorner);
  }
  return base + perimeter * perInch + corners * perCorner;
}

TElementaryPartsContainer& CVacMoldDieCutToolPriceCalc::GetElementaryParts() {
  TElementaryPartsContainer& parts = CPriceCalculator::GetElementaryParts();
  CMachineDrawingContainer* top = DesignTop(FMachineTool.GetOwner());
  ZASSERT_TEXT(top != nullptr && top->GetOutermostRegion(mtVacMoldDieCut) != nullptr, "OuterRegion != NULL");
  CVacMoldTool* mold = MoldTool();
  ZASSERT_TEXT(mold != nullptr, "VacToolMachine != NULL");
  TRawMaterial* plywood = FMachineTool.GetOwner().FindRawMaterial(kPlywoodMaterialCode);
  ZASSERT_TEXT(plywood != nullptr, "PlywoodRawMaterial != NULL");
  // Each knife cuts one copy: its plate holds one copy's trim line.
  const TBasePlate plate = mold->GetBasePlateSize(Constant(FMachineTool, "BaseplateMargin", 1.0) * kMmPerInch, 1);
  // Plywood height and plate margin are given in inches, while the elementary part is kept in
  // millimeters; only the weight goes through cubic inches.
  const double height = Constant(FMachineTool, "PlywoodHeight", 1.0) * kMmPerInch;
  const double volume = plate.Length * plate.Width * height;
  parts.Add(nullptr, nullptr, plate.Length, plate.Width, height, volume, CubicMmToCubicInch(volume) * plywood->Density,
            plywood->Code);
  return parts;
}

void CVacMoldDieCutToolPriceCalc::CalcMaterialCost(TMfgCost& cost) {
  ZASSERT_TEXT(FMachineTool.GetSFR() != nullptr, "FMachineTool->SFR != NULL");
  // The cost passed in is replaced, not added to, and the base method is not called: plywood and
  // knife are the entire material cost.
  cost = TMfgCost(GetQuantity());
  TRawMaterial* plywood = FMachineTool.GetOwner().FindRawMaterial(kPlywoodMaterialCode);
  ZASSERT_TEXT(plywood != nullptr, "PlywoodRawMaterial != NULL");
  IMaterialFabricator* fabricator = BoundFabricator();
  ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
  std::uint8_t source = 0;
  const double pricePerKg = plywood->GetPriceForCountry(fabricator->GetCountryID(), source);
  // Stops the pricing when the price is zero, negative or NaN, so a knife is not quoted with free
  // plywood.
  if (!(pricePerKg > 0.0))
    throw EPriceCalculation("The knife of the die cutting cannot be priced: the price file has no price of " +
                            plywood->Name + " for the fabricator's country.");
  const double weight = GetToolWeight();
  // The weight is in pounds and the price per kilogram, so the kilograms in one pound convert it:
  // 10 lb at 2.00 per kg is about 9.07.
  const double plywoodCost = weight * pricePerKg * LbToKg(1.0);
  const double knife = MmToInch(GetTrimLength());
  const double knifeCost = knife * Constant(FMachineTool, "KnifePerimCost", 2.0);
  // Set per knife, with the quantity carried by the cost object. At the default rate of 2.0 per
  // inch, a 40 in trim line adds 80 for the knife to the plywood.
  cost.SetPartCost(plywoodCost + knifeCost);
  if (CInfoCollection* info = Info()) {
    const double volume = CubicMmToCubicInch(GetToolVolume(false));
    info->AddStaticText("Plywood volume", Number(volume) + " in3", true);
    info->AddStaticText("Plywood density", Number(plywood->Density) + " lb/in3", true);
    info->AddRow(FormatNumber(weight, 2, -1), "Plywood for one tool", "", Money(plywoodCost), "lbs");
    info->AddRow(FormatNumber(knife, 2, -1), "Knife cost per tool perim", "", Money(knifeCost), "in");
  }
}
