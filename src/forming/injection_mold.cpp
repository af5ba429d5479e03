/*
 * Models an injection-molded part as a composite of a molding run and a mold, and leaves the
 * region heights, planning and simulation to the shop's mill. CreateSubMachines makes both halves
 * and links them, after which the run reads the copies per shot from the mold. Experts and price
 * calculators come from one program-wide set of factories. The mold is lent to the mill for one
 * planning call or, for a simulation, until EndSimulation. The parameter class turns a line's
 * height and near edge into summary text.
 */
#include "forming/injection_mold.h"

#include <algorithm>
#include <string>

#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_prim.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "machines/machine_owner.h"
#include "machines/machine_specification.h"
#include "machines/material_shape.h"
#include "machines/settings_stream.h"
#include "mill/mill.h"

namespace {

constexpr std::uint8_t kAbsoluteHeightMode = 1;
constexpr std::uint8_t kRelativeHeightMode = 2;

// Held inside the function, the set is built on first use, so it does not depend on the start
// order of other source files.
TInjectionMoldCompanions& InstalledCompanions() {
  static TInjectionMoldCompanions companions;
  return companions;
}

// The installed factory of a companion at the time the machine makes it.
template <class TFactory>
auto Installed(TFactory TInjectionMoldCompanions::*slot) {
  // Only the slot is captured, not the factory in it, so a machine constructed before start-up
  // fills the set still finds the factory later.
  return [slot](CMachineTool& machine) {
    // The copy keeps the factory alive while it runs, even if the installed set is replaced
    // meanwhile.
    const TFactory factory = InstalledCompanions().*slot;
    return factory ? factory(machine) : nullptr;
  };
}

}  // namespace

TInjectionMoldCompanions SetInjectionMoldCompanions(TInjectionMoldCompanions companions) {
  TInjectionMoldCompanions previous = std::move(InstalledCompanions());
  InstalledCompanions() = std::move(companions);
  return previous;
}

TInjectionMoldCompanions InjectionMoldCompanions() { return InstalledCompanions(); }

// ---------------------------------------------------------------- CInjectionMoldingParams

AnsiString CInjectionMoldingParams::GetPropertyText(int index) {
  if (index != kLineMachineTextCode || OwnerLine == nullptr) return AnsiString();
  CMachineWorks* works = GetMachineWorks();
  CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(OwnerLine->GetLineMachineTool()) : nullptr;
  // Without a works object or machine the name stays empty and the text starts with the separating
  // space.
  const AnsiString name = machine != nullptr ? machine->GetDisplayName() : AnsiString();
  return name + " " + GetLineSummary();
}

AnsiString CInjectionMoldingParams::GetLineSummary() {
  auto* line = dynamic_cast<CDrawingPrim*>(OwnerLine);
  if (line == nullptr || line->GetItemsCount() <= 0) return AnsiString();
  const double height = line->GetLineHeight();
  // An undefined height reads "Undefined" in every mode: the stand-in value means nothing.
  AnsiString text = "Undefined";
  if (height != UndefinedHeight) {
    // Mode 2 prints the relative height, although the test above looked at the line height. Other
    // modes print the bare height without a leading space or a suffix.
    const std::uint8_t mode = line->GetHeightMode();
    if (mode == kAbsoluteHeightMode)
      text = " " + FormatLengthInDisplayUnitsDefault(height) + " absolute";
    else if (mode == kRelativeHeightMode)
      text = " " + FormatLengthInDisplayUnitsDefault(line->GetRelativeHeight()) + " relative";
    else
      text = FormatLengthInDisplayUnitsDefault(height);
  }
  return text + "; " + GetEdgeSummary();
}

AnsiString CInjectionMoldingParams::GetEdgeSummary() {
  auto* line = dynamic_cast<CDrawingPrim*>(OwnerLine);
  CDrawingPrim* first = line != nullptr && line->GetItemsCount() > 0 ? line->GetItem(0) : nullptr;
  CMachineParams* firstParams = first != nullptr ? first->GetMachineParams() : nullptr;
  auto* params = dynamic_cast<CMillParams*>(firstParams);
  // The first item's settings win; this object's own serve when that item is absent or holds no
  // mill parameters.
  if (params == nullptr) params = this;
  static const char* const kKinds[] = {"Strt ", "Rnd ", "Chmfr "};
  const std::uint8_t kind = params->FNearSide.NearEdgeShape;
  // Shapes 0 to 2 have a word; from 3 on the text simply begins with "near; ".
  AnsiString text = kind < std::size(kKinds) ? AnsiString(kKinds[kind]) : AnsiString();
  return text + "near; " + FormatAngleInCurrentUnits(params->FNearSide.SideWallAngle);
}

void RegisterInjectionMoldingParamsClass() {
  RegisterComponentClass("CInjectionMoldingParams", "CMachineParams",
                         [](TComponent* owner) { return new CInjectionMoldingParams(owner); });
}

AnsiString InjectionMoldLineSummary(CMachineDrawingPrim* line) {
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  if (item == nullptr) return AnsiString();
  auto* params = dynamic_cast<CInjectionMoldingParams*>(item->GetMachineParams());
  if (params == nullptr && item->GetItemsCount() > 0 && item->GetItem(0) != nullptr)
    params = dynamic_cast<CInjectionMoldingParams*>(item->GetItem(0)->GetMachineParams());
  if (params == nullptr) return AnsiString();
  // The summary is the line's, whichever of its pieces holds the parameters.
  CMachineDrawingPrim* owner = params->OwnerLine;
  // GetLineSummary and GetEdgeSummary read everything through OwnerLine, so it is pointed at the
  // asked line for this call and then put back; otherwise a piece's parameters would stay tied to
  // the whole line.
  params->OwnerLine = line;
  const AnsiString summary = params->GetLineSummary();
  params->OwnerLine = owner;
  return summary;
}

// ---------------------------------------------------------------- CInjectionMolding

CInjectionMolding::CInjectionMolding(IMachineOwner& owner, std::int32_t mti) : CRunAndToolFabricationMachine(owner, mti) {
  FMTT = mtInjectionMolding;
  RegisterColor(FName);
  FControlsFormClass = ControlsFormClass(kInjectionMoldControlsFormClass);
  FExpertClass = Installed(&TInjectionMoldCompanions::RunExpert);
  FFlatPart = false;
  FAllowedInAllViews = true;
  FCheckStandardThickness = false;
  FHasSpecifications = true;
  FSpecsResettable = true;
  // Only designs that bring injection-molded lines use it.
  VisibleInUI = false;
}

// Both halves must exist before they are linked. The links are plain pointers that own nothing;
// the composite holds the machines themselves, and the run's GetRepeatCount depends on FTool being
// set here.
void CInjectionMolding::CreateSubMachines() {
  FRunMachine = NewMachine<CInjectionMoldingRun>(*FOwner, kInjectionMoldRunMTI);
  FToolMachine = NewMachine<CInjectionMoldTool>(*FOwner, kInjectionMoldToolMTI);
  GetRun()->FTool = GetTool();
  GetTool()->FRun = GetRun();
}

// The submachines must have been made by now, since GetTool gives null before that.
CMachineSimulator* CInjectionMolding::CreateSimulator() { return GetTool()->CreateSimulator(); }

CInjectionMoldingRun* CInjectionMolding::GetRun() const { return dynamic_cast<CInjectionMoldingRun*>(FRunMachine.get()); }
CInjectionMoldTool* CInjectionMolding::GetTool() const { return dynamic_cast<CInjectionMoldTool*>(FToolMachine.get()); }

// ---------------------------------------------------------------- CInjectionMoldingRun

CInjectionMoldingRun::CInjectionMoldingRun(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) {
  // Composite, run and mold share this type, so the machine-type ID (16 for the run, 15 for the
  // mold) tells the halves apart.
  FMTT = mtInjectionMolding;
  FConstantsSection = kInjectionMoldRunSection;
  FExpertClass = Installed(&TInjectionMoldCompanions::RunExpert);
  FPriceCalculatorClass = Installed(&TInjectionMoldCompanions::RunPriceCalculator);
  FFlatPart = false;
  FAllowedInAllViews = true;
  // The run's expert checks the part: a molded part takes no standard stock thickness.
  FCheckStandardThickness = false;
  // No "Setup job" charge: the mold carries the engineering.
  MachineOptions.Calculator.PriceSetupJob = false;
}

void CInjectionMoldingRun::InitAppropriateColumn() {
  CRunFabricationMachine::InitAppropriateColumn();
  // Set after the base call so that this name is the one that stays.
  FAppropriateColumn = "InjectionMoldingAppropriate";
}

void CInjectionMoldingRun::GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t) {
  TMachineSpecification line;
  line.Assign("Repeat count", AnsiString(std::to_string(GetRepeatCount())), 0, AnsiString());
  lines.push_back(line);
}

AnsiString CInjectionMoldingRun::GetMachiningCaption() {
  const AnsiString base = CRunFabricationMachine::GetMachiningCaption();
  // One copy leaves the base caption alone, while four copies append the set text to it. The two
  // unit texts below are replaced by the set text instead.
  return GetRepeatCount() == 1 ? base : base + " " + GetSetOfPartsText();
}

AnsiString CInjectionMoldingRun::GetPartUnitText() {
  return GetRepeatCount() == 1 ? CRunFabricationMachine::GetPartUnitText() : GetSetOfPartsText();
}

AnsiString CInjectionMoldingRun::GetPartUnitNote() {
  return GetRepeatCount() == 1 ? CRunFabricationMachine::GetPartUnitNote() : GetSetOfPartsText();
}

void CInjectionMoldingRun::ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) {
  if (CMill* mill = ShopMill(*FOwner)) {
    mill->ProcessRegions(collection, mode);
    // Returning here keeps the base class from processing the same regions a second time.
    return;
  }
  // A shop without a mill gives the regions their plain heights.
  CRunFabricationMachine::ProcessRegions(collection, mode);
}

double CInjectionMoldingRun::GetPartHeight() {
  return LargestTopRegionHeight(FOwner->GetDesign(), mtInjectionMolding, kUndefinedLineHeight);
}

void CInjectionMoldingRun::GetPartBlockShape(CMaterialShape& shape) {
  CRunFabricationMachine::GetPartBlockShape(shape);
  const double margin = GetClampMargin();
  // The margin counts on both sides: with a margin of 15 the length and width each grow by 30, and
  // the third dimension stays.
  shape.Enlarge(2.0 * margin, 2.0 * margin, 0.0);
}

// Works only for a run inside a composite with its mold linked, so the caption, unit texts and
// specification line above share that precondition.
std::int32_t CInjectionMoldingRun::GetRepeatCount() {
  ZASSERT_TEXT(FCompositeMachine != nullptr, "OwnerMachine != NULL");
  ZASSERT_TEXT(FTool != nullptr, "InjectionToolMachine != NULL");
  return FTool->FRepeatCount;
}

double CInjectionMoldingRun::GetClampMargin() {
  return BoundOrLargestProperty(*this, kInjectionMoldRunMTI, kClampMarginProperty, true);
}

// ---------------------------------------------------------------- CInjectionMoldTool

CInjectionMoldTool::CInjectionMoldTool(IMachineOwner& owner, std::int32_t mti) : CToolFabricationMachine(owner, mti) {
  FMTT = mtInjectionMolding;
  FConstantsSection = kInjectionMoldToolSection;
  FExpertClass = Installed(&TInjectionMoldCompanions::ToolExpert);
  FPriceCalculatorClass = Installed(&TInjectionMoldCompanions::ToolPriceCalculator);
  FAllowedInAllViews = true;
  FFlatPart = false;
}

// The simulation was given a reference to this mold, so it must drop it before the members, the
// loan among them, are destroyed.
CInjectionMoldTool::~CInjectionMoldTool() { ForgetSimulatedMold(*this); }

void CInjectionMoldTool::InitAppropriateColumn() {
  CToolFabricationMachine::InitAppropriateColumn();
  FAppropriateColumn = "InjectionMoldingToolAppropriate";
}

void CInjectionMoldTool::SaveToStream(TStream& stream) {
  CToolFabricationMachine::SaveToStream(stream);
  // LoadFromStream recognizes the count by this word, so the two must stay in this order: a count
  // of 4 is stored as 1001, then 4.
  stream.WriteValue<std::int32_t>(kInjectionMoldRepeatTag);
  stream.WriteValue<std::int32_t>(FRepeatCount);
}

bool CInjectionMoldTool::LoadFromStream(TStream& stream) {
  // True means the load failed: it is passed on from the base here and returned below for a count
  // that cannot be read.
  if (CToolFabricationMachine::LoadFromStream(stream)) return true;
  // Reading the tag moves the stream, so the place is kept to step back to when the word belongs
  // to another block.
  const std::int64_t start = stream.GetPosition();
  std::int32_t tag = 0;
  // Designs from before the repeat count: what follows is the next block's, left unread.
  if (!TryReadValue(stream, tag) || tag != kInjectionMoldRepeatTag) {
    stream.SetPosition(start);
    return false;
  }
  std::int32_t repeat = 0;
  if (!TryReadValue(stream, repeat)) return true;
  // A mold holds at least one copy of the design.
  FRepeatCount = std::max(repeat, 1);
  return false;
}

bool CInjectionMoldTool::AssignOperations(std::int32_t) {
  CMill* mill = ShopMill(*FOwner);
  if (mill == nullptr) return false;
  // The named local keeps the mold lent until the function returns, which is after the mill has
  // finished planning.
  CMillLoan loan(*this, *mill, kInjectionMoldToolMTI);
  return mill->AssignOperations(mtInjectionMolding);
}

CMachineSimulator* CInjectionMoldTool::CreateSimulator() {
  CMill* mill = ShopMill(*FOwner);
  // Leaving before the flag and the loan are set means there is nothing to undo without a mill.
  if (mill == nullptr) return nullptr;
  // Flag and loan must outlast this call because the simulator runs after it; EndSimulation
  // reverses both.
  FFlatPart = true;
  LendToMill();
  return SimulateMoldOnMill(*mill, mtInjectionMolding, *this);
}

void CInjectionMoldTool::EndSimulation() {
  ReturnFromMill();
  FFlatPart = false;
}

void CInjectionMoldTool::LendToMill() {
  // A loan already running is kept, so repeated calls do not lend the mold twice.
  if (FLoan != nullptr) return;
  if (CMill* mill = ShopMill(*FOwner)) FLoan = std::make_unique<CMillLoan>(*this, *mill, kInjectionMoldToolMTI);
}

// Does nothing when no loan is running.
void CInjectionMoldTool::ReturnFromMill() { FLoan.reset(); }
