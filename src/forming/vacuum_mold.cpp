/*
 * Prices and plans a vacuum-molded part through a composite machine whose two halves point at each
 * other: the run holds the process type and sheet arithmetic, the mold holds the repeat count.
 * Free functions do the pure geometry, and the run's methods feed them with the part's surface
 * area, the fabricator's sheet size and the mold's footprint. The mold has no planning of its own,
 * so it borrows the shop's mill through a loan that swaps settings in and later restores them. A
 * simulation keeps that loan open after the call returns, and a single static slot remembers which
 * mold to hand back when it ends. Most lengths are millimetres, while clamping margins and stock
 * shapes are in inches, so conversions sit at the borders between them.
 */
#include "forming/vacuum_mold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "forming/extrusion.h"
#include "forming/vacuum_mold_expert.h"
#include "forming/vacuum_mold_price_calc.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_specification.h"
#include "machines/settings_stream.h"
#include "mill/mill.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/price_calculator.h"
#include "regions/parts_tiling.h"
#include "toolpaths/mill_simulator.h"

namespace {

constexpr double kMmPerInch = 25.4;
// The small excess over 1 keeps a nominal 1 mm sheet, with its rounding error, on the thin side of
// the limit.
constexpr double kThinSheetLimit = 1.0001;  // mm
// Thicknesses at or below this count as not set, which also keeps them out of the division in
// VacMoldCopyFootprint.
constexpr double kNoThickness = 1e-10;

// Container 0 is taken as the Top view. An empty design, or a first container of another type,
// gives null, which the callers accept.
CMachineDrawingContainer* TopOf(CCollectionDrawingContainer* collection) {
  if (collection == nullptr || collection->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(0));
}

// The start value is both the floor and the answer when there are no regions, so the caller
// decides what "no height" looks like.
double LargestRegionHeight(CMachineDrawingContainer* top, std::uint8_t type, double start) {
  double largest = start;
  if (top == nullptr) return largest;
  const int count = top->GetRegionCount(type);
  for (int i = 0; i < count; ++i)
    if (CDrawingPrim* region = top->GetRegion(type, i)) largest = std::max(largest, region->GetLineHeight());
  return largest;
}

}  // namespace

// ---------------------------------------------------------------- the shared geometry

AnsiString VacMoldProcessTypeText(std::int32_t processType) {
  return ValidVacMoldProcessType(processType) == kPositiveMolding ? "Positive (male)" : "Negative (female)";
}

std::int32_t ValidVacMoldProcessType(std::int32_t processType) {
  return processType == kPositiveMolding ? kPositiveMolding : kNegativeMolding;
}

AnsiString SetOfPartsText(std::int32_t repeatCount) {
  return "set of " + AnsiString(std::to_string(repeatCount)) + " parts";
}

// Rounds up in integers: 10 parts at 4 copies per sheet give (10 + 3) / 4 = 3 sheets. Clamping the
// copies to 1 first rules out a division by zero.
std::int32_t VacMoldSheetCount(std::int32_t partsToMake, std::int32_t repeatCount) {
  const std::int32_t copies = std::max(repeatCount, 1);
  if (partsToMake <= 0) return 0;
  return (partsToMake + copies - 1) / copies;
}

// The material's volume is kept while its area grows: 2 mm over 5000 mm² drawn to 8000 mm² leaves
// 1.25 mm. The cap at 1 stops a formed area smaller than the sheet from reporting a wall thicker
// than the sheet. The negated test also catches a NaN area.
double FormedWallThickness(double thickness, double sheetArea, double formedArea) {
  if (!(formedArea > 0.0)) return thickness;
  return thickness * std::min(1.0, sheetArea / formedArea);
}

// The result is the total added to a dimension, not the amount per edge, hence the doubled margin.
// With a margin of 6.35 and a height of 10, a 1.5 mm sheet gives max(12.7, 20) = 20 and a 1 mm
// sheet gives max(12.7, 10) = 12.7.
double VacMoldToolAllowance(double toolMargin, double moldHeight, double sheetThickness) {
  const double k = sheetThickness > kThinSheetLimit ? 2.0 : 1.0;
  return std::max(2.0 * toolMargin, k * moldHeight);
}

TCopyFootprint VacMoldCopyFootprint(double length, double width, double formedArea, double thickness,
                                    double minWall, bool hasTopLines, double toolLength, double toolWidth) {
  TCopyFootprint footprint{length, width};
  // Without drawn lines or a thickness there is no wall to judge, so the copy is held only to the
  // mold's size.
  if (hasTopLines && thickness > kNoThickness) {
    const double wall = FormedWallThickness(thickness, length * width, formedArea);
    if (minWall - 0.0001 > wall) {
      // Both sides grow by the same s until the copy's area reaches this value. For a 100 x 50
      // copy with formed area 8000, thickness 1 and minWall 0.8, the wall is 0.625, the grown area
      // is 6400 and s is about 8.8, giving roughly 108.8 x 58.8.
      const double grownArea = formedArea * minWall / thickness;
      const double b = length + width;
      const double c = length * width - grownArea;
      const double discriminant = b * b - 4.0 * c;
      double s = 0.0;
      if (discriminant >= 0.0) {
        const double root = (-b + std::sqrt(discriminant)) / 2.0;
        // The root is negative when the sheet itself is thinner than minWall but the grown area is
        // still below length x width. The copy then keeps its size, as growing cannot be expressed
        // by a negative s.
        if (root > 0.0001) s = root;
      }
      footprint.Length += s;
      footprint.Width += s;
    }
  }
  // Each side is held to the mold separately, after the growth, so this applies whether or not the
  // wall needed more material.
  footprint.Length = std::max(footprint.Length, toolLength);
  footprint.Width = std::max(footprint.Width, toolWidth);
  return footprint;
}

// Copies lie with their longer side along the sheet's longer side. On a 700 x 400 sheet, 150 x 100
// copies go 4 to a row, so 6 copies with a margin of 10 take 2 rows and a plate of 620 x 220,
// while 3 copies take one row and 470 x 120. The margin is added once around the whole group, not
// between copies.
TBasePlate VacMoldBasePlate(double sheetSide1, double sheetSide2, double copyLength, double copyWidth,
                            std::int32_t repeatCount, double margin) {
  const double sheetLength = std::max(sheetSide1, sheetSide2);
  const double partLength = std::max(copyLength, copyWidth);
  const double partWidth = std::min(copyLength, copyWidth);
  // A copy that does not fit along the sheet is no internal fault: the record cannot make it.
  if (!(sheetLength > partLength))
    throw EPriceCalculation("The part is longer than the forming sheet of the fabricator's vacuum forming machine.");
  // The check above guarantees at least one copy per row, which the row count below divides by.
  const std::int32_t perRow = static_cast<std::int32_t>(std::floor(sheetLength / partLength));
  const std::int32_t copies = std::max(repeatCount, 1);
  TBasePlate plate;
  if (copies < perRow) {
    plate.Length = copies * partLength + 2.0 * margin;
    plate.Width = partWidth + 2.0 * margin;
  } else {
    const std::int32_t rows = (copies + perRow - 1) / perRow;
    plate.Length = perRow * partLength + 2.0 * margin;
    plate.Width = rows * partWidth + 2.0 * margin;
  }
  plate.Length = std::min(plate.Length, sheetSide1);
  plate.Width = std::min(plate.Width, sheetSide2);
  return plate;
}

// ---------------------------------------------------------------- CVacMoldParams

void CVacMoldParams::Assign(TComponent* source) {
  // A source of another class still hands over whatever the mill part can take; the extra byte
  // then stays as it was.
  CMillParams::Assign(source);
  if (auto* other = dynamic_cast<CVacMoldParams*>(source)) FReserved = other->FReserved;
}

void CVacMoldParams::WriteData() {
  CMillParams::WriteData();
  WriteValue<std::uint8_t>(FReserved);
}

// Must read in the order WriteData writes, the mill's data first and then the byte, or the rest of
// the stream is misread.
void CVacMoldParams::ReadData() {
  CMillParams::ReadData();
  FReserved = ReadValue<std::uint8_t>();
}

void RegisterVacMoldParamsClass() {
  RegisterComponentClass("CVacMoldParams", "CMachineParams", [](TComponent* owner) { return new CVacMoldParams(owner); });
}

// ---------------------------------------------------------------- CVacMold

CVacMold::CVacMold(IMachineOwner& owner, std::int32_t mti) : CRunAndToolFabricationMachine(owner, mti) {
  FMTT = mtVacMold;
  // Copies the closing zero byte too, since SaveToStream writes all six bytes of the tag.
  std::memcpy(FTag.data(), kVacMoldTag, sizeof(kVacMoldTag));
  RegisterColor(FName);
  FControlsFormClass = ControlsFormClass(kVacMoldControlsFormClass);
  FHasSpecifications = true;
  FSpecsResettable = true;
}

// The run asks the mold for the repeat count and footprint, and the mold asks the run for the copy
// and sheet sizes. Both links are plain pointers without ownership, set here because neither half
// can find the other by itself; the run's GetRepeatCount asserts when its link is missing.
void CVacMold::CreateSubMachines() {
  FRunMachine = NewMachine<CVacMoldRun>(*FOwner, kVacMoldRunMTI);
  FToolMachine = NewMachine<CVacMoldTool>(*FOwner, kVacMoldToolMTI);
  GetRun()->FTool = GetTool();
  GetTool()->FRun = GetRun();
}

CVacMoldRun* CVacMold::GetRun() const { return dynamic_cast<CVacMoldRun*>(FRunMachine.get()); }
CVacMoldTool* CVacMold::GetTool() const { return dynamic_cast<CVacMoldTool*>(FToolMachine.get()); }

// Writes the version 9 layout, so any change of fields or order here needs a new version character
// and a matching branch in LoadFromStream.
void CVacMold::SaveToStream(TStream& stream) {
  CRunAndToolFabricationMachine::SaveToStream(stream);
  stream.Write(FTag.data(), kVacMoldTagBytes);
  stream.WriteValue<std::int32_t>(kVacMoldBlockWord);
  stream.WriteValue<std::int32_t>(GetTool()->FRepeatCount);
  stream.WriteValue<std::int32_t>(GetRun()->FProcessType);
}

// True means reading broke off, as when the base class fails or a value is cut short; false lets
// the load go on. Values already read before a break stay set.
bool CVacMold::LoadFromStream(TStream& stream) {
  if (CRunAndToolFabricationMachine::LoadFromStream(stream)) return true;
  const std::int64_t start = stream.GetPosition();
  char tag[kVacMoldTagBytes] = {};
  const std::int32_t got = stream.Read(tag, kVacMoldTagBytes);
  // Designs older than the tag: the stream stays where the halves' blocks ended.
  if (got != kVacMoldTagBytes || std::memcmp(tag, "VM1.", 4) != 0) {
    // Rewinding gives the bytes back to whoever reads next, and the repeat count and process type
    // keep the values they had.
    stream.SetPosition(start);
    return false;
  }
  const char version = tag[4];
  std::int32_t word = 0;
  if (!TryReadValue(stream, word)) return true;
  // The layouts differ by version: 7 has no repeat count, 8 adds it, and 9 drops the byte and the
  // double that 7 and 8 carry at the end. Any other version is skipped using the length word
  // instead of being parsed.
  if (version != '7' && version != '8' && version != '9') {
    ShowError(kNewerDrawingVersionText);
    return SkipRestOfBlock(stream, word, kVacMoldTagBytes);
  }
  if (version != '7') {
    std::int32_t repeat = 0;
    if (!TryReadValue(stream, repeat)) return true;
    // A stored zero or negative count becomes 1, because the count is later used as a divisor and
    // as copies per sheet.
    GetTool()->FRepeatCount = std::max(repeat, 1);
  }
  std::int32_t processType = 0;
  if (!TryReadValue(stream, processType)) return true;
  GetRun()->FProcessType = ValidVacMoldProcessType(processType);
  // The two values are read only to move past them, so that the next block starts at the right
  // place.
  if (version != '9') {
    std::uint8_t unusedByte = 0;
    double unusedValue = 0.0;
    if (!TryReadValue(stream, unusedByte) || !TryReadValue(stream, unusedValue)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- CVacMoldRun

CVacMoldRun::CVacMoldRun(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  FMTT = mtVacMold;
  FConstantsSection = kVacMoldRunSection;
  FHasSpecifications = true;
  MachineOptions.Calculator.PriceSetupJob = false;
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldRunPriceCalc>(machine); };
}

// The base runs first so that the column name set here is the one that remains.
void CVacMoldRun::InitAppropriateColumn() {
  CRunFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "ThermoFormAppropriate";
}

void CVacMoldRun::AddConstants() {
  CRunFabricationMachine::AddConstants();
  AddConstant("MaxDrawRatio", "Specs", "Maximal Draw Ratio", "", "Maximal ratio of  part depth to part width.", 2.0);
  AddConstant("MinWallThickness", "Specs", "Minimal wall thickness", "in", "Minimal part wall thickness", 0.002);
  AddConstant("FormingTimePer1TenthOfInch", "Specs", "Forming time", "s",
              "Time to form sheet with thickness = 0.1 in.", 155.4);
  AddConstant("MinOuterWallAngle", "Specs", "Min Outer Wall Angle", "degrees",
              "Minimal outer wall angle for the mold to eject out from the component.", 92.0);
  // The member keeps its built-in 2.0 until a price file is loaded. The constant has to be added
  // before it can be read back, so this stays after the AddConstant calls.
  if (FPriceFileLoaded) FMaxDrawRatio = GetRealConstant("MaxDrawRatio");
}

void CVacMoldRun::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t) {
  TMachineSpecification line;
  line.Assign("Process type", VacMoldProcessTypeText(FProcessType), 0, AnsiString());
  lines.push_back(line);
  line.Assign("Repeat count", AnsiString(std::to_string(GetRepeatCount())), 0, AnsiString());
  lines.push_back(line);
}

AnsiString CVacMoldRun::GetMachiningCaption() {
  const AnsiString base = CRunFabricationMachine::GetMachiningCaption();
  return GetRepeatCount() == 1 ? base : base + " " + GetSetOfPartsText();
}

AnsiString CVacMoldRun::GetPartUnitText() {
  return GetRepeatCount() == 1 ? CRunFabricationMachine::GetPartUnitText() : GetSetOfPartsText();
}

AnsiString CVacMoldRun::GetPartUnitNote() {
  return GetRepeatCount() == 1 ? CRunFabricationMachine::GetPartUnitNote() : GetSetOfPartsText();
}

void CVacMoldRun::GetTechFields(std::vector<TTechFieldDef>& fields) {
  CRunFabricationMachine::GetTechFields(fields);
  fields.push_back({"Min.thickness (mm)", "Minimal sheet thickness (mm)"});
  fields.push_back({"Max.thickness (mm)", "Maximal sheet thickness (mm)"});
}

void CVacMoldRun::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) {
  if (CMill* mill = ShopMill(*FOwner)) {
    mill->ProcessRegions(collection, mode);
    return;
  }
  // A shop without a mill gives the regions their plain heights.
  CRunFabricationMachine::ProcessRegions(collection, mode);
}

// Starts from the undefined height so that a design without regions can be told from a flat one;
// the mold's own version starts from 0 because it feeds a sum.
double CVacMoldRun::GetPartHeight() { return LargestRegionHeight(TopOf(FOwner->GetDesign()), mtVacMold, kUndefinedLineHeight); }

bool CVacMoldRun::IsShapedMaterialAcceptable(TShapedMaterial* material, bool) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  return true;
}

// The base fills the shape, then X and Y are replaced by the raw sheet converted from millimetres
// to inches. Whether the copies fit and how thin the wall gets are not used here.
void CVacMoldRun::CalcStockShape(CMaterialShape& shape) {
  CRunFabricationMachine::CalcStockShape(shape);
  double length = 0.0, width = 0.0, wall = 0.0;
  FitCopiesOnRawSheet(length, width, nullptr, false, wall);
  shape.X = length / kMmPerInch;
  shape.Y = width / kMmPerInch;
}

void CVacMoldRun::GetPartBlockShape(CMaterialShape& shape) {
  CRunFabricationMachine::GetPartBlockShape(shape);
  shape.Z = GetSheetThickness() / kMmPerInch;
  // Twice the margin covers both opposite edges. It is already in inches like the shape, so unlike
  // in FitCopiesOnRawSheet no conversion is applied.
  const double margin = 2.0 * GetClampMargin();
  shape.Enlarge(margin, margin, 0.0);
}

std::int32_t CVacMoldRun::GetRepeatCount() {
  ZASSERT_TEXT(FCompositeMachine != nullptr, "OwnerMachine != NULL");
  ZASSERT_TEXT(FTool != nullptr, "VacToolMachine != NULL");
  return FTool->FRepeatCount;
}

std::int32_t CVacMoldRun::GetSheetCount() { return VacMoldSheetCount(GetTotalQuantity(), GetRepeatCount()); }

double CVacMoldRun::GetSheetThickness() {
  const double thickness = FOwner->GetPartThickness();
  return thickness > kNoThickness ? thickness : 0.0;
}

double CVacMoldRun::GetClampMargin() {
  return BoundOrLargestProperty(*this, kVacMoldRunMTI, kClampMarginProperty, false);
}

// Both sides are left untouched when false is returned, so callers must set their own values in
// that case, as FitCopiesOnSheet does with zeros. A bound machine is used as it is, without asking
// whether it is enabled.
bool CVacMoldRun::GetSheetSize(double& side1, double& side2) {
  if (IMachineProperties* bound = AnyMachineProperties()) {
    side1 = bound->GetFloatProperty(kFormingSheetSide1Property, false);
    side2 = bound->GetFloatProperty(kFormingSheetSide2Property, false);
    return true;
  }
  IFabricatorRecords* records = FOwner->GetFabricatorRecords();
  std::vector<IMachineProperties*> machines;
  if (records != nullptr) records->GetMachinesOfTypeID(kVacMoldRunMTI, machines);
  // Nulls go first because the fallback takes the front entry and the loop calls into the others
  // without a check.
  machines.erase(std::remove(machines.begin(), machines.end(), nullptr), machines.end());
  if (machines.empty()) return false;
  // The last usable machine gives the size, the first when none is usable.
  IMachineProperties* chosen = machines.front();
  for (std::size_t i = 1; i < machines.size(); ++i)
    if (machines[i]->IsEnabled()) chosen = machines[i];
  side1 = chosen->GetFloatProperty(kFormingSheetSide1Property, false);
  side2 = chosen->GetFloatProperty(kFormingSheetSide2Property, false);
  return true;
}

namespace {

// A function-local static is built on first use, so installing a source during start-up does not
// depend on the order in which globals are initialised.
TVacMoldPartFacts& PartFactsSource() {
  static TVacMoldPartFacts source;
  return source;
}

}  // namespace

// Hands back the former source so that a caller can put it back later.
TVacMoldPartFacts SetVacMoldPartFacts(TVacMoldPartFacts facts) {
  TVacMoldPartFacts previous = std::move(PartFactsSource());
  PartFactsSource() = std::move(facts);
  return previous;
}

// With neither a source nor a pricing job the facts keep their default values, and the geometry
// works from those.
TPartProperties VacMoldPartFacts(bool showProgress) {
  if (PartFactsSource()) return PartFactsSource()(showProgress);
  TPartProperties facts;
  if (IPricingJob* job = GetPricingJob()) job->GetPartProperties(nullptr, facts);
  return facts;
}

// The formed area is passed in because computing the part's facts may be costly and the callers
// need the same figure for the wall.
void CVacMoldRun::GetCopyFootprint(double formedArea, double& length, double& width) {
  double height = 0.0;
  // The extents come out width first. CVacMoldTool::GetToolFootprint uses the same order, and the
  // two must agree, since lengths are later compared with lengths and widths with widths.
  GetExtents(width, length, height);
  CMachineDrawingContainer* top = TopOf(FOwner->GetDesign());
  const bool hasTopLines = top != nullptr && top->GetGraphObjCount() > 0;
  const double minWall = FPriceFileLoaded ? GetRealConstant("MinWallThickness") : 0.002;
  double toolLength = 0.0, toolWidth = 0.0;
  if (FTool != nullptr) FTool->GetToolFootprint(toolLength, toolWidth);
  const TCopyFootprint footprint =
      VacMoldCopyFootprint(length, width, formedArea, GetSheetThickness(), minWall, hasTopLines, toolLength, toolWidth);
  length = footprint.Length;
  width = footprint.Width;
}

// The outputs are filled even when the answer is false, so a caller can still show the sheet, the
// count and the wall.
bool CVacMoldRun::FitCopiesOnSheet(double& sheetLength, double& sheetWidth, std::int32_t* copies, bool showProgress,
                                   double& wallThickness) {
  const double formedArea = VacMoldPartFacts(showProgress).SurfaceArea;
  double copyLength = 0.0, copyWidth = 0.0;
  GetCopyFootprint(formedArea, copyLength, copyWidth);
  // A shop without forming machines has no sheet: nothing fits on it.
  if (!GetSheetSize(sheetLength, sheetWidth)) {
    sheetLength = 0.0;
    sheetWidth = 0.0;
  }
  const std::int32_t fitting = CountCopiesOnSheet(sheetLength, sheetWidth, copyLength, copyWidth);
  if (copies != nullptr) *copies = fitting;
  const std::int32_t repeat = std::max(GetRepeatCount(), 1);
  // Each copy gets an equal share of the sheet: 600 x 400 with 4 copies gives 60000 mm² each, and
  // a formed area of 80000 mm² thins a 2 mm sheet to 1.5 mm.
  wallThickness = FormedWallThickness(GetSheetThickness(), sheetLength * sheetWidth / repeat, formedArea);
  return fitting >= repeat;
}

// The fit is judged on the forming sheet first and the clamped rim is added afterwards, so the rim
// never counts as room for copies.
bool CVacMoldRun::FitCopiesOnRawSheet(double& sheetLength, double& sheetWidth, std::int32_t* copies,
                                      bool showProgress, double& wallThickness) {
  const bool fits = FitCopiesOnSheet(sheetLength, sheetWidth, copies, showProgress, wallThickness);
  const double margin = 2.0 * GetClampMargin() * kMmPerInch;
  sheetLength += margin;
  sheetWidth += margin;
  return fits;
}

// The tiling is left to CalcPartsTiling; when it finds none, the count is 0 and no fit is possible
// for any repeat count.
std::int32_t CVacMoldRun::CountCopiesOnSheet(double side1, double side2, double copyLength, double copyWidth) {
  T2DTiling tiling;
  if (!CalcPartsTiling(side1, side2, tiling, kNoTilingLimit, copyLength, copyWidth)) return 0;
  return SumTiledParts(tiling);
}

// ---------------------------------------------------------------- CVacMoldTool

CVacMoldTool::CVacMoldTool(IMachineOwner& owner, std::int32_t mti) : CToolFabricationMachine(owner, mti) {
  FMTT = mtVacMold;
  FConstantsSection = kVacMoldToolSection;
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldToolExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CVacMoldToolPriceCalc>(machine); };
}

// A simulation may still name this mold in the static slot, and its end would then call a
// destroyed object. The loan, if still held, is released with the members after this body, so the
// mill must still exist at that point.
CVacMoldTool::~CVacMoldTool() { ForgetSimulatedMold(*this); }

void CVacMoldTool::InitAppropriateColumn() {
  CToolFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "VacMoldToolAppropriate";
}

void CVacMoldTool::AddConstants() {
  CToolFabricationMachine::AddConstants();
  AddConstant("AirHolesCost", "Pricing", "Cost of air holes", "$/sq in", "Cost of mold air evacuation holes", 0);
  AddConstant("MillCoef", "Pricing", "Cost adjustment coefficient", "coef",
              "Multiplier of milling cost to compute mold tool cost", 1.0);
  AddConstant("ToolMargin", "Specs", "Tool margin", "in",
              "Distance between vac mold tool edge and vac mold die cut line (tool should include die cut line)", 0.25);
  AddConstant("ToolBaseThickness", "Specs", "Tool base thickness", "mm",
              "Thickness of base plate used to hold parts copies if repeat count > 1", 1.0);
  AddConstant("RatioOfVacMoldToolMachiningTimeToMillMachiningTime", "Time",
              "Ratio of Vac Mold Tool machining time to Mill machining time", "min",
              "Ratio of Vac Mold Tool machining time to Mill machining time", 2.0);
  if (FPriceFileLoaded) FToolBaseThickness = GetRealConstant("ToolBaseThickness");
}

// The loan lasts for this call only. During a simulation it nests inside the longer one: it saves
// the mold's settings already on the mill and puts those same ones back. Without a mill nothing is
// planned and false is returned.
bool CVacMoldTool::AssignOperations(std::int32_t) {
  CMill* mill = ShopMill(*FOwner);
  if (mill == nullptr) return false;
  CMillLoan loan(*this, *mill, kVacMoldToolMTI);
  return mill->AssignOperations(mtVacMold);
}

double CVacMoldTool::GetPartHeight() { return LargestRegionHeight(TopOf(FOwner->GetDesign()), mtVacMold, 0.0); }

CMachineSimulator* CVacMoldTool::CreateSimulator() {
  CMill* mill = ShopMill(*FOwner);
  if (mill == nullptr) return nullptr;
  FFlatPart = true;
  // Lending comes before the call below because that call plans the mold at once and must see the
  // mold's material and process on the mill.
  LendToMill();
  return SimulateMoldOnMill(*mill, mtVacMold, *this);
}

// Harmless when nothing is lent, as releasing an empty loan does nothing.
void CVacMoldTool::EndSimulation() {
  ReturnFromMill();
  FFlatPart = false;
}

void CVacMoldTool::LendToMill() {
  // A second loan would be built before the first is released. It would save the mold's settings
  // as if they were the mill's, the first loan's release would then end the lending early, and the
  // mill would finish up with the mold's settings.
  if (FLoan != nullptr) return;
  if (CMill* mill = ShopMill(*FOwner)) FLoan = std::make_unique<CMillLoan>(*this, *mill, kVacMoldToolMTI);
}

void CVacMoldTool::ReturnFromMill() { FLoan.reset(); }

void CVacMoldTool::GetToolFootprint(double& length, double& width) {
  length = 0.0;
  width = 0.0;
  double height = 0.0;
  // Without a die cutter both sides stay 0 and the footprint is the allowance alone.
  if (auto* dieCut = dynamic_cast<CFabricationMachine*>(FOwner->MachineToolByMTT(mtVacMoldDieCut)))
    dieCut->GetExtents(width, length, height);
  double thickness = FOwner->GetPartThickness();
  if (!(thickness > kNoThickness)) thickness = 0.0;
  // The constant is in inches and the geometry in millimetres; 0.25 repeats the default given in
  // AddConstants for when no price file is loaded.
  const double margin = (FPriceFileLoaded ? GetRealConstant("ToolMargin") : 0.25) * kMmPerInch;
  const double allowance = VacMoldToolAllowance(margin, GetPartHeight(), thickness);
  length += allowance;
  width += allowance;
}

// A negative count means the mold's own repeat count, while 0 is passed on and treated as one
// copy. Without any forming machine the sheet is 0 x 0, which makes VacMoldBasePlate throw.
TBasePlate CVacMoldTool::GetBasePlateSize(double margin, std::int32_t copies) {
  ZASSERT_TEXT(FRun != nullptr, "VacRunMachine != NULL");
  const double formedArea = VacMoldPartFacts(true).SurfaceArea;
  double copyLength = 0.0, copyWidth = 0.0;
  FRun->GetCopyFootprint(formedArea, copyLength, copyWidth);
  double side1 = 0.0, side2 = 0.0;
  if (!FRun->GetSheetSize(side1, side2)) side1 = side2 = 0.0;
  return VacMoldBasePlate(side1, side2, copyLength, copyWidth, copies >= 0 ? copies : FRepeatCount, margin);
}

// ---------------------------------------------------------------- the loan

struct CMillLoan::TState {
  // Wrapping the mill's state in a private type lets the header get by with a forward declaration
  // of CMill.
  CMill::TLentState Mill;
};

CMillLoan::CMillLoan(CMachineTool& mold, CMill& mill, std::int32_t mti)
    : FMill(mill), FOwner(mold.GetOwner()), FWasModified(mold.GetOwner().IsDesignModified()),
      FSaved(std::make_unique<TState>()) {
  // The full state is saved and a copy edited, so anything the mold does not supply, such as a
  // missing process, stays the mill's own.
  FSaved->Mill = mill.GetLentState();
  CMill::TLentState lent = FSaved->Mill;
  if (auto* fabrication = dynamic_cast<CFabricationMachine*>(&mold)) lent.MaterialCode = fabrication->GetMaterialCode();
  if (mold.GetMfgProcess() != nullptr) lent.Process = mold.GetMfgProcess();
  lent.SFR = mold.GetSFR();
  lent.MTI = mti;
  lent.MachineId = mti;
  try {
    mill.SetLentState(lent);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the mill has to be restored here
    // before the exception goes on.
    mill.SetLentState(FSaved->Mill);
    throw;
  }
  // The swap itself is no change of the user's.
  if (!FWasModified && FOwner.IsDesignModified()) FOwner.ClearDesignModified();
}

CMillLoan::~CMillLoan() {
  // Taken before the restore, because the restore may itself mark the design as modified. A mark
  // already present here came from work done during the loan and must survive.
  const bool changedDuring = FOwner.IsDesignModified();
  try {
    FMill.SetLentState(FSaved->Mill);
  } catch (...) {
    // A destructor may not throw; the mill keeps what the failed restore left.
  }
  if (!FWasModified && !changedDuring && FOwner.IsDesignModified()) FOwner.ClearDesignModified();
}

CMill* ShopMill(IMachineOwner& owner) { return dynamic_cast<CMill*>(owner.MachineToolByMTT(mtMill)); }

double LargestTopRegionHeight(CCollectionDrawingContainer* design, std::uint8_t type, double start) {
  return LargestRegionHeight(TopOf(design), type, start);
}

// The demand flag reaches only a bound machine. The search over the fabricators never demands the
// property, so one record lacking it need not stop the others from being compared. The result is
// never below 0 in that search.
double BoundOrLargestProperty(CMachineTool& machine, std::int32_t mti, int property, bool demand) {
  if (IMachineProperties* bound = machine.AnyMachineProperties()) return bound->GetFloatProperty(property, demand);
  double largest = 0.0;
  if (IFabricatorRecords* records = machine.GetOwner().GetFabricatorRecords()) {
    std::vector<IMachineProperties*> machines;
    records->GetMachinesOfTypeID(mti, machines);
    for (IMachineProperties* each : machines)
      if (each != nullptr) largest = std::max(largest, each->GetFloatProperty(property, false));
  }
  return largest;
}

// ---------------------------------------------------------------- a mold simulated on the mill

namespace {

// The mold whose simulation runs on the mill now, with its type: the simulator's end hands the
// mold's settings back through it.
struct TSimulatedMold {
  std::uint8_t Type = 0;
  IMillSimulatedMold* Mold = nullptr;
};
// There is one slot for the whole program, so it can name only one mold at a time; starting
// another simulation overwrites it.
TSimulatedMold& SimulatedMold() {
  static TSimulatedMold slot;
  return slot;
}

}  // namespace

// The mold must already be lent when this is called. The slot is filled only once a mill simulator
// exists, since that simulator's end is what brings the mold back.
CMachineSimulator* SimulateMoldOnMill(CMill& mill, std::uint8_t ownerType, IMillSimulatedMold& mold) {
  // The manufacturing copy the simulation replays holds no plan of the mold once the part was
  // priced (the mill's own planning there replaced it), and the simulation would show no passes.
  mill.AssignOperations(ownerType);
  CMachineSimulator* simulator = mill.CreateSimulator();
  auto* milling = dynamic_cast<CMillSimulator*>(simulator);
  if (milling == nullptr) {
    // Any other simulator, or none at all, would never report the end for this mold, and the loan
    // would stay open.
    mold.EndSimulation();
    return simulator;
  }
  milling->OwnerType = ownerType;
  SimulatedMold() = {ownerType, &mold};
  return simulator;
}

// Compares the address first, so that a mold being destroyed does not clear the entry of a
// different one that is being simulated.
void ForgetSimulatedMold(IMillSimulatedMold& mold) {
  if (SimulatedMold().Mold == &mold) SimulatedMold() = {};
}

void EndMoldSimulation(std::uint8_t ownerType) {
  const TSimulatedMold slot = SimulatedMold();
  // An end reported for another type, or after the mold was forgotten, leaves everything as it is.
  if (slot.Mold == nullptr || slot.Type != ownerType) return;
  // Cleared before the call, working from the copy, so that a second end report or a new
  // simulation started from within EndSimulation does not meet the old entry.
  SimulatedMold() = {};
  slot.Mold->EndSimulation();
}
