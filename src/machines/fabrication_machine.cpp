/*
 * Gives machines that work on a design's lines their shared behaviour: material tests, part and
 * stock sizes, line styles, stored accuracies and neighbours in the part's machine list. Sizes
 * flow from GetPlanSize and GetPartHeight through GetExtents into the block shape, which
 * AdjustStockShape turns into the stock shape. The second class joins a run machine and a tool
 * machine and hands most questions to the run half. Its AfterConstruction must come before other
 * use, because it creates the halves and links them back, after which they answer with the
 * composite's type code.
 */
#include "machines/fabrication_machine.h"

#include <algorithm>

#include "app/info_rich_text.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/lists.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "machines/fabricator_records.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/material_records.h"
#include "machines/null_machine.h"
#include "machines/settings_stream.h"

namespace {

// CommonPrimitiveCodes hands out the addresses of these lists, so they must stay alive as long as
// the program runs.
constexpr TPrimitiveCodes kStraightCodes = {1, 2, 4, 17, 101};
constexpr TPrimitiveCodes kCircleCodes = {3, 9, 8, 4, 101};
constexpr TPrimitiveCodes kArcCodes = {3, 9, 5, 6, 4, 101};
constexpr TPrimitiveCodes kTextCodes = {10, 11, 12, 14, 17, 13, 101};
constexpr TPrimitiveCodes kSplineCodes = {4, 101};
constexpr TPrimitiveCodes kGroupCodes = {15, 16, 8, 20, 101};

// The columns of the raw-materials table that mark what a machine can process.
const char* const kAppropriateColumns[] = {
    "COLDFORMAPPROPRIATE",    "THERMOFORMAPPROPRIATE",        "EXTRUDEAPPROPRIATE",
    "LASERCUTAPPROPRIATE",    "WATERJETAPPROPRIATE",          "PUNCHAPPROPRIATE",
    "MACHINEAPPROPRIATE",     "PUNCHTOOLAPPROPRIATE",         "EXTRUDETOOLAPPROPRIATE",
    "INJECTIONMOLDINGAPPROPRIATE", "INJECTIONMOLDINGTOOLAPPROPRIATE", "VACMOLDTOOLAPPROPRIATE",
    "VACMOLDDIECUTTOOLAPPROPRIATE",
};

// The assertion text for an unknown column in IsRawMaterialAppropriate. It repeats the names of
// kAppropriateColumns, so the two have to be changed together.
constexpr const char* kAppropriateColumnsText =
    "FN == \"COLDFORMAPPROPRIATE\" || FN == \"THERMOFORMAPPROPRIATE\" || FN == \"EXTRUDEAPPROPRIATE\" || "
    "FN == \"LASERCUTAPPROPRIATE\" || FN == \"WATERJETAPPROPRIATE\" || FN == \"PUNCHAPPROPRIATE\" || "
    "FN == \"MACHINEAPPROPRIATE\" || FN == \"PUNCHTOOLAPPROPRIATE\" || FN == \"EXTRUDETOOLAPPROPRIATE\" || "
    "FN == \"INJECTIONMOLDINGAPPROPRIATE\" || FN == \"INJECTIONMOLDINGTOOLAPPROPRIATE\" || "
    "FN == \"VACMOLDTOOLAPPROPRIATE\" || FN == \"VACMOLDDIECUTTOOLAPPROPRIATE\"";

// The comparison is case-sensitive; the caller upper-cases the column name first.
bool IsKnownAppropriateColumn(const AnsiString& column) {
  for (const char* known : kAppropriateColumns)
    if (column == known) return true;
  return false;
}

// Whether the material passes the test of its column; a column without a test passes it.
bool PassesColumnTest(const AnsiString& column, const TRawMaterial& m) {
  // A new column needs a line here and an entry in kAppropriateColumns. Listed only there, it
  // would let every material pass; tested only here, it would trip the assertion before this test
  // is reached.
  if (column == "COLDFORMAPPROPRIATE") return m.IsColdFormable();
  if (column == "THERMOFORMAPPROPRIATE") return m.ThermoFormAppropriate != 0;
  if (column == "INJECTIONMOLDINGAPPROPRIATE") return m.InjectionMoldingAppropriate != 0;
  if (column == "EXTRUDEAPPROPRIATE") return m.ExtrudeAppropriate != 0;
  if (column == "LASERCUTAPPROPRIATE") return m.LaserCutAppropriate != 0;
  if (column == "WATERJETAPPROPRIATE") return m.WaterJetAppropriate != 0;
  if (column == "PUNCHAPPROPRIATE") return m.PunchAppropriate != 0;
  if (column == "MACHINEAPPROPRIATE") return m.IsMachinable();
  // The tool columns are judged by a text instead of a flag: any non-empty tool material passes.
  if (column == "PUNCHTOOLAPPROPRIATE") return !m.PunchToolMaterial.empty();
  if (column == "EXTRUDETOOLAPPROPRIATE") return !m.ExtrudeToolMaterial.empty();
  if (column == "INJECTIONMOLDINGTOOLAPPROPRIATE") return !m.InjectionMoldingToolMaterial.empty();
  if (column == "VACMOLDTOOLAPPROPRIATE") return !m.VacMoldToolMaterial.empty();
  if (column == "VACMOLDDIECUTTOOLAPPROPRIATE") return !m.VacMoldDieCutToolMaterial.empty();
  return true;
}

// A line drawn for another view or as a linked copy is shown lighter.
bool IsAuxiliaryItem(const CMachineDrawingPrim& line) {
  return line.LinkIdent != -1 || (line.Auxiliary && line.Linked);
}

// Null for a missing or empty collection, and also when the first container is of another type, so
// callers need only one check.
CMachineDrawingContainer* TopViewOf(CCollectionDrawingContainer* collection) {
  if (collection == nullptr || collection->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(collection->GetContainer(0));
}

}  // namespace

// ---------------------------------------------------------------- CFabricationMachine

CFabricationMachine::CFabricationMachine(IMachineOwner& owner, std::int32_t mti) : CMachineTool(owner, mti) {}

// A constructor could not do this work in full, since virtual calls made there do not reach a
// derived class's overrides.
void CFabricationMachine::AfterConstruction() {
  CMachineTool::AfterConstruction();
  Prepare();
}

void CFabricationMachine::GetDistinctPropertyValues(int propertyIndex, std::vector<double>& values) {
  values.clear();
  std::vector<double> all;
  GetPropertiesManager().GetValues(propertyIndex, all, false, true);
  // Values are adjusted before they are compared, so records that differ only before the
  // adjustment yield one entry. If a derived class rounds 0.12 and 0.13 to 0.1, a single 0.1 is
  // returned. The order of first appearance is kept.
  for (double value : all) {
    if (propertyIndex == 11)
      AdjustAccuracyValue(value);
    else
      AdjustRemountAccuracyValue(value);
    if (IndexOfDouble(value, values) == -1) values.push_back(value);
  }
}

// Calls may nest, and only the outermost one measures. After two Begin calls, the first End leaves
// the count at 1 and the cache in force; the second drops it. Changes of size in between are not
// seen by GetExtents.
void CFabricationMachine::BeginExtentsCache() {
  ++FExtentsLockCount;
  if (FExtentsCached) return;
  GetExtents(FCachedWidth, FCachedLength, FCachedHeight);
  // Set only after measuring: with the flag already up, GetExtents would just copy the cached
  // fields onto themselves.
  FExtentsCached = true;
}

void CFabricationMachine::EndExtentsCache() {
  // A surplus End leaves the count at 0 instead of taking it below, which would keep a later Begin
  // and End pair from balancing.
  if (FExtentsLockCount > 0) --FExtentsLockCount;
  if (FExtentsLockCount == 0) FExtentsCached = false;
}

// A half of a composite answers with the composite's code, so its searches for lines and regions
// find those filed under the composite.
TMachineToolTypes CFabricationMachine::GetMTT() {
  return FCompositeMachine != nullptr ? FCompositeMachine->GetMTT() : FMTT;
}

// Only the run half borrows the composite's display name; a tool half, like a machine on its own,
// shows its own name.
AnsiString CFabricationMachine::GetDisplayName() {
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(FCompositeMachine);
  if (composite != nullptr && composite->RunMachine() == this) return composite->GetDisplayName();
  return GetName();
}

void CFabricationMachine::Prepare() {
  CMachineTool::Prepare();
  // Without the price file there are no records to ask, and the accuracies keep the values they
  // have.
  if (!FPriceFileLoaded) return;
  // The starting accuracy is the largest value among the records, then adjusted in the same way as
  // the choices from GetDistinctPropertyValues, so that it can match one of them.
  FAccuracy = GetPropertiesManager().GetMaxValue(11, false);
  AdjustAccuracyValue(FAccuracy);
  if (!FNoFaceChanges) {
    FFaceChangeAccuracy = GetPropertiesManager().GetMaxValue(12, false);
    AdjustRemountAccuracyValue(FFaceChangeAccuracy);
  }
}

// Both values are written even when FNoFaceChanges is set, so the layout is the same for each
// machine. LoadFromStream must read them in this order.
void CFabricationMachine::SaveToStream(TStream& stream) {
  CMachineTool::SaveToStream(stream);
  stream.WriteValue(FAccuracy);
  stream.WriteValue(FFaceChangeAccuracy);
}

bool CFabricationMachine::LoadFromStream(TStream& stream) {
  if (CMachineTool::LoadFromStream(stream)) return true;
  // True reports that the data ended early. FAccuracy may already have been replaced when the
  // second value turns out to be missing.
  if (!TryReadValue(stream, FAccuracy)) return true;
  if (!TryReadValue(stream, FFaceChangeAccuracy)) return true;
  return false;
}

bool CFabricationMachine::HasLines() {
  CCollectionDrawingContainer* design = FOwner->GetDesign();
  return design != nullptr && design->HasLinesOfMachine(GetMTT());
}

// An empty column name accepts any material. Otherwise the name must be a known column and the
// material must not be null, because the column test reads its fields.
bool CFabricationMachine::IsRawMaterialAppropriate(TRawMaterial* material) {
  CMachineTool::IsRawMaterialAppropriate(material);
  const AnsiString column = UpperCaseAscii(FAppropriateColumn);
  if (column.empty()) return true;
  ZASSERT_TEXT(IsKnownAppropriateColumn(column), kAppropriateColumnsText);
  return PassesColumnTest(column, *material);
}

void CFabricationMachine::WriteFabNotes(IFabInfoComposer& composer) {
  CMachineTool::WriteFabNotes(composer);
  if (FFusedChipsNote) composer.GetInfoRE().AddLine("Fused metal chips are unacceptable.");
}

// Works out the radius in millimetres, converts it for display, and builds both the text line and
// the value shown in the form. Without a material the radius stays 0.
void CFabricationMachine::AddSheetCurvatureSpec(std::uint8_t purpose, TMachineSpecification& line) {
  CMaterialShape stock;
  GetStockShape(stock);
  TRawMaterial* material = GetRawMaterial();
  double radius = 0.0;  // mm
  if (material != nullptr) {
    const double thickness = stock.ScaledThicknessMm(1.0);
    // The small allowance lets a thickness equal to the limit count as roll stock despite
    // rounding.
    if (material->IsPolycarbonate() && thickness <= RealConstant("MaxMaterialThicknessInRolls") + 1e-9) {
      // Thin polycarbonate comes from a roll: 100 m wound on a 500 mm core, straightened a little.
      radius = CMaterialShape::MeanRollRadius(thickness, 100000, 500);
      // The constant is a percentage: 50 gives a factor of 1.5, so straightening makes the radius
      // larger and the sheet flatter.
      radius *= RealConstant("MaterialStraightenPercAfterUnrolling") * 0.01 + 1;
    } else {
      // Other stock gets a radius in proportion to its thickness, so a thicker sheet is expected
      // to stay flatter.
      radius = stock.ScaledThicknessMm(RealConstant("CurvatureCoef"));
    }
  }

  // The table's unit name is kept only for length unit 1, where the radius is turned into inches.
  // Otherwise millimetres become metres, 2500 giving 2.5, and the name is replaced to match.
  AnsiString unit = LengthUnitLongNames[LengthUnitIndex(CurrentLengthUnit.load())];
  if (CurrentLengthUnit.load() == 1) {
    radius = MmToInch(radius);
  } else {
    radius *= 0.001;
    unit = purpose == spFabricatorInfo ? "m" : "meters";
  }
  AnsiString caption = "Sheet curvature";
  AnsiString value = FormatNumber(radius, 0, -1) + " radius " + unit;
  if (purpose == spFabricatorInfo) {
    caption = "Max sheet curvature radius after fabrication";
    value = FormatNumber(radius, 0, -1) + " " + unit;
  }

  // Without a form the line still carries its caption and value, only with no control attached.
  ICommonSpecControls* controls = GetCommonSpecControls();
  if (controls != nullptr) controls->SetSheetCurvatureValue(value);
  line.Assign(caption, value, 0, AnsiString());
  line.Control = controls != nullptr ? controls->GetSheetCurvaturePanel() : nullptr;
  line.Flag = 0;
}

std::int32_t CFabricationMachine::GetMaterialCode() { return FOwner->GetMachineMaterialCode(); }
void CFabricationMachine::SetMaterialCode(std::int32_t code) { FOwner->SetMachineMaterialCode(code); }

// Created on first request and owned by the machine, so callers must not delete it. A machine
// without a chooser class gets null each time.
CShapeChooser* CFabricationMachine::GetShapeChooser() {
  if (FShapeChooser == nullptr) FShapeChooser = CreateShapeChooser();
  return FShapeChooser.get();
}

std::unique_ptr<CShapeChooser> CFabricationMachine::CreateShapeChooser() {
  if (!FShapeChooserClass) return nullptr;
  return FShapeChooserClass(*this);
}

// The first match decides, so a class has to be tested before any class it derives from. Null
// means that no shared list fits.
const TPrimitiveCodes* CFabricationMachine::CommonPrimitiveCodes(CDrawingPrim* primitive) {
  if (classident_or_successor<CStraight>(primitive)) return &kStraightCodes;
  if (classident_or_successor<CCircle>(primitive)) return &kCircleCodes;
  if (classident_or_successor<CArc>(primitive)) return &kArcCodes;
  if (classident_or_successor<CAbstractText>(primitive)) return &kTextCodes;
  if (classident_or_successor<CSpline>(primitive)) return &kSplineCodes;
  if (classident_or_successor<CGroup>(primitive)) return &kGroupCodes;
  return nullptr;
}

// When no shared list fits, codes is left as it was; the caller therefore has to give it a value
// beforehand.
void CFabricationMachine::GetPrimitiveCodes(CDrawingPrim* primitive, const TPrimitiveCodes*& codes) {
  if (const TPrimitiveCodes* common = CommonPrimitiveCodes(primitive)) codes = common;
}

std::unique_ptr<CMachineParams> CFabricationMachine::CreateLineParams() {
  return std::make_unique<CMachineParams>();
}

TControlRef CFabricationMachine::GetLineControlsPanel(CMachineDrawingPrim* line, CMachineParams* params) {
  IMachineControlsForm* form = GetControlsForm();
  if (form == nullptr) return nullptr;
  // The form must take in the line's values before its panel is handed out, or the panel would
  // show those of an earlier line.
  form->LoadLineParams(line, params);
  return form->GetRunMachineControlsPanel();
}

void CFabricationMachine::ApplyLineParams(CMachineDrawingPrim* line) {
  IMachineControlsForm* form = GetControlsForm();
  if (form == nullptr) return;
  form->SaveLineParams(line, line->GetMachineParams());
}

bool CFabricationMachine::AcceptsLine(CMachineDrawingPrim*) { return true; }

TControlRef CFabricationMachine::GetSpecificationsPanel() {
  IMachineControlsForm* form = GetControlsForm();
  if (form == nullptr) return nullptr;
  TControlRef panel = form->GetSpecificationsPanel();
  // The specifications are built here only for the controls attached to them; lines that are text
  // alone add nothing to the panel.
  std::vector<TMachineSpecification> lines;
  GetSpecifications(lines, spSpecsPanel);
  for (const TMachineSpecification& line : lines)
    if (line.Control != nullptr) form->MoveToSpecificationsPanel(line.Control);
  return panel;
}

void CFabricationMachine::ProcessDesignCopy(CCollectionDrawingContainer* collection) {
  CMachineDrawingContainer* top = TopViewOf(collection);
  if (top == nullptr) return;
  const TMachineToolTypes code = GetMTT();
  const int count = top->GetRegionCount(code);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = top->GetRegion(code, i);
    // Only the first region carries the part height and the others are set to 0: three regions and
    // a part height of 5 give 5, 0, 0.
    if (region != nullptr) region->SetHeight(1, i == 0 ? GetPartHeight() : 0.0);
  }
}

void CFabricationMachine::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t) {
  ProcessDesignCopy(collection);
}

double CFabricationMachine::GetPartHeight() { return 0.0; }

void CFabricationMachine::GetExtents(double& width, double& length, double& height) {
  // Between BeginExtentsCache and EndExtentsCache the stored sizes answer, which spares measuring
  // the view again.
  if (FExtentsCached) {
    width = FCachedWidth;
    length = FCachedLength;
    height = FCachedHeight;
    return;
  }
  GetPlanSize(width, length);
  height = GetPartHeight();
}

void CFabricationMachine::GetPlanSize(double& width, double& length) {
  // Set first, so that a design without a usable top view gives 0 by 0. Callers pass variables
  // they have not initialised and rely on this.
  width = 0.0;
  length = 0.0;
  CMachineDrawingContainer* top = TopViewOf(FOwner->GetDesign());
  if (top != nullptr) top->GetMachineSize(GetMTT(), width, length);
}

// Width, length and thickness must each reach the smallest of the three limits. With limits 100,
// 50 and 2 the bar is 2, so a 300 by 200 sheet of thickness 1.5 is refused.
bool CFabricationMachine::IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  double p5, p6, p7;
  IMachineProperties* bound = AnyMachineProperties();
  // The bound fabricator's own limits count when asked for and present; otherwise the lowest
  // values among the records do.
  if (bound != nullptr && useBoundFabricator) {
    p5 = bound->GetFloatProperty(5, true);
    p6 = bound->GetFloatProperty(6, true);
    p7 = bound->GetFloatProperty(7, true);
  } else {
    CMachinePropertiesManager& records = GetPropertiesManager();
    p5 = records.GetMinValue(5, false);
    p6 = records.GetMinValue(6, false);
    p7 = records.GetMinValue(7, false);
  }
  // The small deduction keeps a dimension exactly at the limit acceptable despite rounding.
  const double limit = std::min({p5, p6, p7}) - 1e-9;
  return !(material->Width < limit || material->Length < limit || material->Thickness < limit);
}

// Here both adjustments leave the value alone; a derived class that rounds changes it in place.
void CFabricationMachine::AdjustAccuracyValue(double&) {}
void CFabricationMachine::AdjustRemountAccuracyValue(double&) {}

TDrawAttributes CFabricationMachine::GetLineStyle(CMachineDrawingPrim* line) {
  TDrawAttributes style;
  style.LineStyle = 1;
  style.Colour = GetColor();
  style.RoundCaps = 1;
  style.ThinLine = 1;
  // Without a line there is nothing to take width and opacity from, so fixed values are used.
  if (line == nullptr) {
    style.Width = 0.0;
    style.Alpha = 1.0f;
    return style;
  }
  // The machine's style replaces any styled (toolpath-like) drawing of the line.
  line->Styled = false;
  // Width and opacity stay the line's own; colour and line form come from the machine.
  const TDrawAttributes& current = *line->GetDrawAttributes();
  style.Width = current.Width;
  style.Alpha = current.Alpha;
  if (IsAuxiliaryItem(*line)) style.Colour = ShadeColor(style.Colour, 176);
  return style;
}

// Restyles only the regions filed under this machine's type code. GetLineStyle also clears the
// Styled flag of each region it is given.
void CFabricationMachine::ApplyLineStyles(CMachineDrawingContainer* view) {
  if (view == nullptr) return;
  const TMachineToolTypes code = GetMTT();
  const int count = view->GetRegionCount(code);
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* region = view->GetRegion(code, i);
    if (region != nullptr) region->SetDrawAttributes(GetLineStyle(region));
  }
}

CMachineTool* CFabricationMachine::GetPreviousMachine() {
  std::vector<CFabricationMachine*> machines;
  const int count = FOwner->GetPartMachinesCount();
  for (int i = 0; i < count; ++i)
    if (auto* fabrication = dynamic_cast<CFabricationMachine*>(FOwner->GetPartMachine(i)))
      machines.push_back(fabrication);
  for (std::size_t i = 1; i < machines.size(); ++i) {
    // A half is found through its composite, which may stand in the part's list in its place. The
    // list built above holds no null pointers, so an unset FCompositeMachine cannot match.
    if (machines[i] != this && machines[i] != FCompositeMachine) continue;
    CFabricationMachine* previous = machines[i - 1];
    // Null machines are stepped over by asking them in turn: in A, N, B with N a null machine, B
    // asks N, which answers A.
    if (dynamic_cast<CNullMachine*>(previous) != nullptr) return previous->GetPreviousMachine();
    return previous;
  }
  return nullptr;
}

CMachineTool* CFabricationMachine::GetNextMachine() {
  const int count = FOwner->GetPartMachinesCount();
  for (int i = 0; i < count; ++i) {
    CMachineTool* machine = FOwner->GetPartMachine(i);
    // FCompositeMachine is tested for null first, so that an empty entry in the part's list is not
    // taken for the composite.
    if (machine != this && (FCompositeMachine == nullptr || machine != FCompositeMachine)) continue;
    // Unlike GetPreviousMachine, this returns the direct neighbour of any kind, null machines
    // included. The last machine has none.
    return i + 1 < count ? FOwner->GetPartMachine(i + 1) : nullptr;
  }
  return nullptr;
}

// The stock starts from the block that just encloses the part, and AdjustStockShape then has the
// chance to change it.
void CFabricationMachine::CalcStockShape(CMaterialShape& shape) {
  CMaterialShape block;
  GetPartBlockShape(block);
  AdjustStockShape(shape, block);
}

void CFabricationMachine::GetStockShape(CMaterialShape& shape) { CalcStockShape(shape); }

// By default the stock equals the part's block; machines that need extra material can change the
// result here.
void CFabricationMachine::AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) {
  result = shape;
}

void CFabricationMachine::GetPartBlockShape(CMaterialShape& shape) {
  double width, length, height;
  GetExtents(width, length, height);
  shape = CMaterialShape(0, width, length, height, 1);
}

void CFabricationMachine::GetPartFlatShape(CMaterialShape& shape) {
  double width, length;
  GetPlanSize(width, length);
  // The flat shape has the plan size with height 0, so it does not depend on the part height.
  shape = CMaterialShape(0, width, length, 0.0, 1);
}

void CFabricationMachine::ShowStatus(IStatusPanels& statusBar, CGroup* selection) {
  statusBar.SetPanelText(0, FName);
  AnsiString kind;
  if (selection != nullptr) {
    // The kind is taken from the first item of a selection without nested groups, or from the
    // group itself when there is just one. Two or more groups, or no selection, clear the second
    // panel.
    const int nested = selection->GetNestedGroupCount();
    if (nested == 0 && selection->GetItemsCount() > 0)
      kind = GetLineKindText(selection->GetItem(0));
    else if (nested == 1)
      kind = GetLineKindText(selection->GetNestedGroup(0));
  }
  statusBar.SetPanelText(1, kind);
}

AnsiString CFabricationMachine::GetLineKindText(CMachineDrawingPrim*) { return AnsiString(); }
bool CFabricationMachine::MakesTappableHoles() { return true; }

// Ownership passes to the caller, who has to delete the object.
CMachineParams* CFabricationMachine::CreateDefaultLineParams() { return CreateLineParams().release(); }

// ---------------------------------------------------------------- CRunAndToolFabricationMachine

void CRunAndToolFabricationMachine::AfterConstruction() {
  // The halves do not exist yet, so the composite is not prepared here.
  CMachineTool::AfterConstruction();
  CreateSubMachines();
  ZASSERT_TEXT(FRunMachine != nullptr && FToolMachine != nullptr, "RunMachine != NULL && ToolMachine != NULL");
  // From here on the halves report the composite's type code, so the links must be set before
  // either half looks for its lines.
  FRunMachine->SetCompositeMachine(this);
  FToolMachine->SetCompositeMachine(this);
}

// Gives -1 when the type table has no row for this machine; the same holds for the tool type
// below.
std::int32_t CRunAndToolFabricationMachine::TableRunMTI() const {
  const TMachineTypeInfo* row = FindMachineType(FMTT);
  return row != nullptr ? row->RunMTI : -1;
}

std::int32_t CRunAndToolFabricationMachine::TableToolMTI() const {
  const TMachineTypeInfo* row = FindMachineType(FMTT);
  return row != nullptr ? row->ToolMTI : -1;
}

void CRunAndToolFabricationMachine::Set2DMode(bool value) {
  FRunMachine->Set2DMode(value);
  FToolMachine->Set2DMode(value);
}

// Only the run half is told, and it is also the half that answers the composite's material
// questions.
void CRunAndToolFabricationMachine::MaterialChanged() { FRunMachine->MaterialChanged(); }

std::unique_ptr<IMachineExpert> CRunAndToolFabricationMachine::CreateExpert() {
  return FRunMachine->CreateExpert();
}

IMachineExpert* CRunAndToolFabricationMachine::GetExpert() { return FRunMachine->GetExpert(); }

std::unique_ptr<IMachinePriceCalculator> CRunAndToolFabricationMachine::CreatePriceCalculator() {
  return FRunMachine->CreatePriceCalculator();
}

IMachinePriceCalculator* CRunAndToolFabricationMachine::GetPriceCalculator() {
  // Both halves hold their calculators afterwards; the run half's answers.
  FToolMachine->GetPriceCalculator();
  return FRunMachine->GetPriceCalculator();
}

bool CRunAndToolFabricationMachine::IsRawMaterialAppropriate(TRawMaterial* material) {
  return FRunMachine->IsRawMaterialAppropriate(material);
}

bool CRunAndToolFabricationMachine::IsRawMaterialAvailable(TRawMaterial* material) {
  return FRunMachine->IsRawMaterialAvailable(material);
}

void CRunAndToolFabricationMachine::GetSpecifications(std::vector<TMachineSpecification>& lines,
                                                      std::uint8_t purpose) {
  FRunMachine->GetSpecifications(lines, purpose);
}

void CRunAndToolFabricationMachine::WriteFabInstructions(CInfoRE& richText) {
  // The tool's instructions are written ahead of the run's.
  FToolMachine->WriteFabInstructions(richText);
  FRunMachine->WriteFabInstructions(richText);
}

void CRunAndToolFabricationMachine::WriteSpecLines(CInfoRE& richText) { FRunMachine->WriteSpecLines(richText); }

CShapeChooser* CRunAndToolFabricationMachine::GetShapeChooser() { return FRunMachine->GetShapeChooser(); }

void CRunAndToolFabricationMachine::GetPrimitiveCodes(CDrawingPrim* primitive, const TPrimitiveCodes*& codes) {
  FRunMachine->GetPrimitiveCodes(primitive, codes);
}

std::unique_ptr<CMachineParams> CRunAndToolFabricationMachine::CreateLineParams() {
  return FRunMachine->CreateLineParams();
}

void CRunAndToolFabricationMachine::ProcessDesignCopy(CCollectionDrawingContainer* collection) {
  // The run half searches with the composite's type code, so it reaches the composite's regions
  // although the call is made on the half.
  FRunMachine->ProcessDesignCopy(collection);
}

void CRunAndToolFabricationMachine::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) {
  FRunMachine->ProcessRegions(collection, mode);
}

double CRunAndToolFabricationMachine::GetPartHeight() { return FRunMachine->GetPartHeight(); }

bool CRunAndToolFabricationMachine::IsShapedMaterialAcceptable(TShapedMaterial* material,
                                                               bool useBoundFabricator) {
  return FRunMachine->IsShapedMaterialAcceptable(material, useBoundFabricator);
}

AnsiString CRunAndToolFabricationMachine::GetLineKindText(CMachineDrawingPrim* line) {
  return FRunMachine->GetLineKindText(line);
}

bool CRunAndToolFabricationMachine::MakesTappableHoles() { return FRunMachine->MakesTappableHoles(); }

void CRunAndToolFabricationMachine::Prepare() {
  // Both halves must exist by now. They load their own accuracies; the composite does not load any
  // for itself.
  ZASSERT_TEXT(FRunMachine != nullptr && FToolMachine != nullptr, "RunMachine != NULL && ToolMachine != NULL");
  FRunMachine->Prepare();
  FToolMachine->Prepare();
}

void CRunAndToolFabricationMachine::SaveToStream(TStream& stream) {
  // The composite writes no data of its own, just the run block and then the tool block.
  // LoadFromStream has to keep the same order.
  FRunMachine->SaveToStream(stream);
  FToolMachine->SaveToStream(stream);
}

bool CRunAndToolFabricationMachine::LoadFromStream(TStream& stream) {
  // Once the run block has ended early there is nothing left for the tool half, so it is not asked
  // to read.
  if (FRunMachine->LoadFromStream(stream)) return true;
  // A tool block cut short ends the machine list as well.
  return FToolMachine->LoadFromStream(stream);
}

// The stock, block and flat shapes all come from the run half; the tool half's shapes do not enter
// the composite's answers.
void CRunAndToolFabricationMachine::CalcStockShape(CMaterialShape& shape) { FRunMachine->CalcStockShape(shape); }

void CRunAndToolFabricationMachine::GetPartBlockShape(CMaterialShape& shape) {
  FRunMachine->GetPartBlockShape(shape);
}

void CRunAndToolFabricationMachine::GetPartFlatShape(CMaterialShape& shape) {
  FRunMachine->GetPartFlatShape(shape);
}
