/*
 * Builds the fixed punch as a composite that owns a press run and a punch-and-die tool, and wires
 * each to its expert, calculator and constants. The composite creates the two parts, and the tool
 * finds the run again through the composite it belongs to. The constants registered here are read
 * back by name in the price calculators, so keys and defaults must stay in step with them. The
 * simulator draws nothing itself but borrows a panel from the composite's controls form. Saving
 * and loading add a marker behind the tool's block, which tells newer designs from older ones.
 */
#include "sheet/punch_fixed.h"

#include <vector>

#include "foundation/assertion.h"
#include "foundation/machine_colors.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "machines/settings_stream.h"
#include "sheet/punch_expert.h"
#include "sheet/punch_price_calc.h"

namespace {

// The expert switches of a machine (TMachineOptions::Expert).
constexpr std::size_t kCheckMaterialPerFabricator = 2;
constexpr std::size_t kNarrowPlacesAreErrors = 3;

// The stock kinds a press takes: plate and sheet.
constexpr std::uint8_t kPlateStock = 1;
constexpr std::uint8_t kSheetStock = 2;

}  // namespace

// ---------------------------------------------------------------- CPunch

CPunch::CPunch(IMachineOwner& owner, std::int32_t mti) : CRunAndToolFabricationMachine(owner, mti) {
  FMTT = mtPunch;
  FName = "Punch Fixed";
  FHasSpecifications = true;
  FSpecsResettable = true;
  FControlsFormClass = ControlsFormClass("TPunchRunToolControlsForm");
  // The composite's lines take the colour the table keeps for the press run, under its own name.
  TColorRef purple = 0;
  // The lookup that fills the colour sits inside the assertion's argument, so the assertion cannot
  // be dropped without losing the colour as well.
  ZASSERT_TEXT(FindDefaultMachineColor("Punch Fixed Run", purple), "FindDefaultMachineColor(Name)");
  if (CMachineColorsManager* colours = FOwner->GetMachineColors()) colours->AddColor(FName, purple, purple);
}

// The concrete types matter: GetPunchTool and the tool's GetPunchRun find their machine by
// dynamic_cast and answer null for any other class.
void CPunch::CreateSubMachines() {
  FRunMachine = NewMachine<CPunchFixedRun>(*FOwner, TableRunMTI());
  FToolMachine = NewMachine<CPunchFixedTool>(*FOwner, TableToolMTI());
}

CPunchFixedTool* CPunch::GetPunchTool() const { return dynamic_cast<CPunchFixedTool*>(FToolMachine.get()); }

// ---------------------------------------------------------------- CPunchFixedRun

CPunchFixedRun::CPunchFixedRun(IMachineOwner& owner, std::int32_t mti) : CSheetMachine(owner, mti) {
  FMTT = mtPunch;
  FConstantsSection = "PunchRun";
  FHasSpecifications = true;
  // Both hooks are factories that receive the machine when they are called, so no expert or
  // calculator is built while the constructor is still running.
  FExpertClass = [](CMachineTool& machine) { return std::make_unique<CPunchFixedExpert>(machine); };
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CPunchRunPriceCalculator>(machine); };
  FPriceStockSawing = false;
  // The press is set up per strip, not per job.
  MachineOptions.Calculator.PriceSetupJob = false;
  MachineOptions.Calculator.ProcessFlag = false;
  MachineOptions.Expert[kCheckMaterialPerFabricator] = true;
  MachineOptions.Expert[kNarrowPlacesAreErrors] = true;
}

void CPunchFixedRun::InitAppropriateColumn() {
  CSheetMachine::InitAppropriateColumn();
  // Set after the base call, so this name stands whatever the base has put there.
  FAppropriateColumn = "PunchAppropriate";
}

void CPunchFixedRun::AddConstants() {
  CSheetMachine::AddConstants();
  // CalcPunchingRate reads these four limits by key and interpolates between them. With the
  // defaults, 5 tons or less gives 120 strokes a minute, 27.5 tons gives 75, and 50 tons or more
  // gives 30.
  AddConstant("MinStrokes", "Specs", "Min strokes/min", "qty/min", "Punch rate at maximum tonnage", 30);
  AddConstant("MaxStrokes", "Specs", "Max strokes/min", "qty/min", "Punch rate at minimum tonnage", 120);
  AddConstant("MinPressTonnage", "Specs", "Min Tonnage", "ton",
              "Punch press minimal tonnage (when press reaches max punch rate)", 5);
  AddConstant("MaxPressTonnage", "Specs", "Max Tonnage", "ton",
              "Punch press maximum tonnage (when min punch rate is used)", 50);
  AddConstant("MinPunchableHoleDiam", "Specs", "Min hole diamter", "in", "Minimal hole diameter that can be punched.",
              0.062);
}

// The constant is a diameter in inches while the result is a radius in millimetres: the default
// 0.062 gives 0.031 inch, or 0.7874 mm.
double CPunchFixedRun::GetMinRadius() { return InchToMm(GetRealConstant("MinPunchableHoleDiam") * 0.5); }

bool CPunchFixedRun::IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) {
  ZASSERT_TEXT(material != nullptr, "_ShapedMaterial != NULL");
  if (!CSheetMachine::IsShapedMaterialAcceptable(material, useBoundFabricator)) return false;
  return material->ShapeKind == kPlateStock || material->ShapeKind == kSheetStock;
}

// The full copy comes first so that thickness and quantity carry over unchanged. The margin is the
// total for each plan size, not for each edge: 10 x 6 inches becomes 10.125 x 6.125.
void CPunchFixedRun::AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) {
  result = shape;
  result.X += kPunchFixedStockMarginInch;
  result.Y += kPunchFixedStockMarginInch;
}

void CPunchFixedRun::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) {
  CSheetMachine::GetSpecifications(lines, purpose);
  if (purpose == spPlanExport) return;
  TMachineSpecification tolerance;
  tolerance.Assign("Tolerance", FormatLengthSignificant(FAccuracy, 1), 0, AnsiString());
  lines.push_back(tolerance);
}

// ---------------------------------------------------------------- CPunchFixedToolSimulator

CPunchFixedToolSimulator::CPunchFixedToolSimulator(CMachineTool& owner) : CMachineSimulator(owner) {}

// Looked up on each call instead of being kept, so the simulator holds no pointer to a form. A
// tool outside a composite, or a form that does not implement the page, gives null, and both
// callers accept that.
IPunchToolPage* CPunchFixedToolSimulator::ToolPage() {
  CMachineTool* composite = FMachineTool->GetCompositeMachine();
  if (composite == nullptr) return nullptr;
  return dynamic_cast<IPunchToolPage*>(composite->GetControlsForm());
}

TControlRef CPunchFixedToolSimulator::TakeControlPanel() {
  IPunchToolPage* page = ToolPage();
  auto* tool = dynamic_cast<CPunchFixedTool*>(FMachineTool);
  if (page == nullptr || tool == nullptr) return nullptr;
  return page->ShowToolSet(*tool);
}

void CPunchFixedToolSimulator::ReturnControlPanel() {
  if (IPunchToolPage* page = ToolPage()) page->ReturnToolSimulatorPanel();
}

// ---------------------------------------------------------------- CPunchFixedTool

CPunchFixedTool::CPunchFixedTool(IMachineOwner& owner, std::int32_t mti) : CToolFabricationMachine(owner, mti) {
  FMTT = mtPunch;
  FConstantsSection = "PunchTool";
  FPriceCalculatorClass = [](CMachineTool& machine) { return std::make_unique<CPunchToolPriceCalculator>(machine); };
  // Only the material switch is set here; the run also treats narrow places as errors.
  MachineOptions.Expert[kCheckMaterialPerFabricator] = true;
}

CPunchFixedTool::~CPunchFixedTool() = default;

void CPunchFixedTool::InitAppropriateColumn() {
  CToolFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "PunchToolAppropriate";
}

void CPunchFixedTool::AddConstants() {
  CToolFabricationMachine::AddConstants();
  // CalcToolSetCost adds this once per tool set, so a tool with an outer and an inner set carries
  // it twice, $100 at the default.
  AddConstant("ToolOverheadCost", "Pricing", "Tool cost overhead", "$", "Cost of simplest tool", 50);
}

// Created on first request and kept by the tool. Callers get a borrowed pointer that lives no
// longer than the tool and must not delete it.
CMachineSimulator* CPunchFixedTool::CreateSimulator() {
  if (FSimulator == nullptr) FSimulator = std::make_unique<CPunchFixedToolSimulator>(*this);
  return FSimulator.get();
}

CPunchFixedRun* CPunchFixedTool::GetPunchRun() const {
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(FCompositeMachine);
  return composite != nullptr ? dynamic_cast<CPunchFixedRun*>(composite->RunMachine()) : nullptr;
}

// True means the component's lines have been written here; false leaves the component to the
// caller's default. A composer must be present before the call, even for other component ids.
bool CPunchFixedTool::WriteFabInfoComponent(std::int32_t componentId) {
  ZASSERT_TEXT(GetFabInfoComposer() != nullptr, "glFABINFOMODE");
  if (componentId != kPunchToolComponentId) return false;
  auto* calculator = dynamic_cast<CPunchToolPriceCalculator*>(GetPriceCalculator());
  // Without the tool's calculator the default amount line stands for the tool.
  if (calculator == nullptr) return false;
  calculator->WriteToolToFabInfo();
  return true;
}

void CPunchFixedTool::SaveToStream(TStream& stream) {
  CToolFabricationMachine::SaveToStream(stream);
  // The marker must follow the base block directly, because LoadFromStream looks for it right
  // where the base stops reading.
  stream.WriteValue<std::int32_t>(kPunchToolBlockMarker);
}

// A true from the base is passed on at once, with the marker left unread. Otherwise the position
// after the base block decides: if that is 200, a newer design ends at 204 behind its marker,
// while an older one is rewound to 200 and ends at 201.
bool CPunchFixedTool::LoadFromStream(TStream& stream) {
  if (CToolFabricationMachine::LoadFromStream(stream)) return true;
  const std::int64_t start = stream.GetPosition();
  std::int32_t marker = 0;
  if (TryReadValue(stream, marker) && marker == kPunchToolBlockMarker) return false;
  // Designs written before the marker have one byte there. A stream that ends sooner steps back
  // only to where the block ended, never into it.
  stream.SetPosition(start);
  std::uint8_t older = 0;
  TryReadValue(stream, older);  // a design that ends here has nothing more to skip
  return false;
}
