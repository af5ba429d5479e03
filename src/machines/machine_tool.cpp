/*
 * Supplies the behaviour machine kinds share: default answers, access to the owner's job and part
 * data, and companion objects made on demand. Setting up takes two steps, the constructor and then
 * AfterConstruction, which builds the managers that constants and validation progress rely on. The
 * expert, price calculator and operation assigner come from per-kind class hooks; with an empty
 * hook the base getters answer null, so callers have to test for it.
 */
#include "machines/machine_tool.h"

#include <cmath>

#include "drawing/collection.h"
#include "drawing/machine_params.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/machine_colors.h"
#include "foundation/progress.h"
#include "machines/fabricator_records.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/null_machine.h"
#include "machines/settings_stream.h"

namespace {

// A new number must also be accepted in LoadFromStream, or the block would be read as the oldest
// layout without a version.
constexpr std::int32_t kSettingsVersion = 1001;

}  // namespace

// ---------------------------------------------------------------- accepted corrections

void CUserCorrectionsManager::Add(CDrawingPrim* primitive, double value) {
  // Keeps a pair from being listed twice when the same correction is accepted again.
  if (IsCorrected(primitive, value)) return;
  Items.push_back({primitive, value});
}

bool CUserCorrectionsManager::IsCorrected(CDrawingPrim* primitive, double value) const {
  for (const TUserCorrectionDef& item : Items)
    if (item.Primitive == primitive && std::fabs(item.Value - value) <= 1e-9) return true;
  return false;
}

// ---------------------------------------------------------------- construction

CMachineTool::CMachineTool(IMachineOwner& owner, std::int32_t mti) : FOwner(&owner), FMTI(mti) {
  FPriceFileLoaded = owner.IsPriceFileValid();
  FName = MachineTypeName(static_cast<std::uint32_t>(mti));
  if (FPriceFileLoaded) FConstantsSection = "General";
}

// The calculator, expert and assigner were made from this machine, so they go first, while the
// managers they could reach through it still exist.
CMachineTool::~CMachineTool() {
  FPriceCalculator.reset();
  FExpert.reset();
  FOperationAssigner.reset();
  FConstantsManager.reset();
  FPropertiesManager.reset();
  FCorrectionsManager.reset();
}

// Kept apart from the constructor because virtual calls made there would run the base versions
// instead of the kind's own.
void CMachineTool::AfterConstruction() {
  if (FPriceFileLoaded) InitAppropriateColumn();
  // Has to precede AddConstants, as AddConstant asserts that the manager exists. Without an
  // installed factory it is null, and a kind that registers a constant fails there.
  FConstantsManager = CreateMachineConstants(FConstantsSection);
  AddConstants();
  FPropertiesManager = std::make_unique<CMachinePropertiesManager>(*this);
  FCorrectionsManager = std::make_unique<CUserCorrectionsManager>();
  // Comes last so that a kind's starting state can draw on its constants and managers.
  InitState();
}

// ---------------------------------------------------------------- named constants

IMachineConstants* CMachineTool::GetConstantsManager() {
  // Without the pricing engine's constants there is nothing a machine could read.
  ZASSERT_TEXT(FConstantsManager != nullptr, "ConstantsManager != NULL");
  // Set again on each request because FConstantsSection may have changed since the last one. A
  // caller that keeps the pointer would go on reading the old section.
  FConstantsManager->SetSection(FConstantsSection);
  return FConstantsManager.get();
}

double CMachineTool::GetRealConstant(const AnsiString& name) {
  return GetConstantsManager()->GetRealConst(name);
}

std::int32_t CMachineTool::GetIntConstant(const AnsiString& name) {
  return GetConstantsManager()->GetIntConst(name);
}

void CMachineTool::AddConstant(const AnsiString& key, const AnsiString& group, const AnsiString& caption,
                               const AnsiString& unit, const AnsiString& description, double defaultValue) {
  ZASSERT_TEXT(FConstantsManager != nullptr, "ConstantsManager != NULL");
  // Type 1 registers a real constant; an integer or text one has to go through AddConst directly.
  FConstantsManager->AddConst(key, group, caption, unit, defaultValue, 1, description, false, true);
}

// ---------------------------------------------------------------- binding and simple answers

IMachineProperties* CMachineTool::AnyMachineProperties() {
  return FSFR != nullptr ? FSFR->GetMachineProperties() : nullptr;
}

TShapedMaterial* CMachineTool::ShapedMaterial() { return FOwner->GetShapedMaterial(); }

bool CMachineTool::IsValid() { return GetInvolvingParams().Ok; }

TMachineToolTypes CMachineTool::GetMTT() { return FMTT; }
AnsiString CMachineTool::GetName() { return FName; }
AnsiString CMachineTool::GetDisplayName() { return GetName(); }

AnsiString CMachineTool::GetListedName() {
  // A machine inside a composite is listed under the composite's name.
  CMachineTool* listed = FCompositeMachine != nullptr ? FCompositeMachine : this;
  return ListedMachineName(listed->GetDisplayName());
}

// Removes the first " Run" with its leading space, so "Punch Run 2" becomes "Punch 2"; a name
// without it comes back unchanged.
AnsiString ListedMachineName(const AnsiString& displayName) {
  AnsiString listed = displayName;
  const std::size_t at = listed.find(" Run");
  if (at != AnsiString::npos) listed.erase(at, 4);
  return listed;
}
AnsiString CMachineTool::GetProcessName() { return GetName(); }
AnsiString CMachineTool::GetProcessParticiple() { return GetName(); }
void CMachineTool::InitAppropriateColumn() { FAppropriateColumn.clear(); }

IMachineControlsForm* CMachineTool::GetControlsForm() {
  if (!FControlsFormClass) return nullptr;
  if (FControlsForm == nullptr) {
    FControlsForm = FControlsFormClass();
    // The member stays null after a failed creation, so the next call tries again.
    if (FControlsForm == nullptr) return nullptr;
    // The form must know its machine before AttachToMachine can work with it.
    FControlsForm->SetOwnerMachine(this);
    FControlsForm->AttachToMachine();
  }
  return FControlsForm;
}

void CMachineTool::Set2DMode(bool value) { F2DMode = value; }
TRawMaterial* CMachineTool::GetRawMaterial() { return FOwner->GetRawMaterial(); }
void CMachineTool::AddConstants() {}

TMachineInvolvingParams CMachineTool::GetInvolvingParams() {
  TMachineInvolvingParams params;
  params.Machine = this;
  // Tests the total, so a priced quantity, while one is set, decides here in place of the job's.
  params.Ok = GetTotalQuantity() > 0;
  if (!params.Ok) {
    params.ErrorText = "Part quantity is zero";
    params.CorrectionText = "Set Part quantity to 1";
  }
  return params;
}

std::int32_t CMachineTool::GetQuantity() { return FOwner->GetJobQuantity(); }
void CMachineTool::SetQuantity(std::int32_t quantity) { FOwner->SetJobQuantity(quantity); }

std::int32_t CMachineTool::GetTotalQuantity() {
  // A priced quantity of 0 or more replaces the job's and gets no rejects added; a negative one
  // means none is set. A job of 100 with 5 rejects gives 105, but a priced quantity of 50 gives
  // 50.
  if (FPricedQuantity >= 0) return FPricedQuantity;
  const std::int32_t quantity = GetQuantity();
  return quantity + GetRejectsCount(quantity);
}

double CMachineTool::GetComplexityFactor() { return 1.0; }
void CMachineTool::MaterialChanged() {}
// Joining a part counts as a change of material, so a kind can adapt to the one already chosen.
void CMachineTool::OnAddedToPart() { MaterialChanged(); }
void CMachineTool::Prepare() { InitState(); }
void CMachineTool::InitState() {}

// ---------------------------------------------------------------- settings block

void CMachineTool::SaveToStream(TStream& stream) { stream.WriteValue<std::int32_t>(kSettingsVersion); }

// The answer is true when the stream ended too early and false when the block was read, so true
// means failure.
bool CMachineTool::LoadFromStream(TStream& stream) {
  std::int32_t version = 0;
  if (!TryReadValue(stream, version)) return true;
  // Neither version holds more base data, which leaves the stream right behind the number for
  // whatever follows.
  if (version == 1000 || version == 1001) return false;
  // The oldest layout has no version: three int32 values that nothing reads any more.
  stream.Seek(-4, soFromCurrent);
  // The value first taken for a version is really the first of the three. For 7, 2, 5 the seek
  // gives the 7 back, and the loop passes over all 12 bytes.
  for (int i = 0; i < 3; ++i) {
    std::int32_t unused = 0;
    if (!TryReadValue(stream, unused)) return true;
  }
  return false;
}

AnsiString CMachineTool::GetPlanningCaption() { return "Drawing, Programming, Planning"; }
AnsiString CMachineTool::GetMonitoringCaption() { return "Monitoring"; }
AnsiString CMachineTool::GetMachiningCaption() { return "Machining"; }
AnsiString CMachineTool::GetMachiningNote() { return AnsiString(); }
std::int32_t CMachineTool::GetRejectsCount(std::int32_t) { return 0; }

// ---------------------------------------------------------------- companions

std::unique_ptr<IMachineExpert> CMachineTool::CreateExpert() {
  if (!FExpertClass) return nullptr;
  std::unique_ptr<IMachineExpert> expert = FExpertClass(*this);
  if (expert == nullptr) return nullptr;
  // Checks have to be registered before the expert is handed out, since AddValidationProgress
  // counts them.
  expert->RegisterAllChecks();
  expert->SetProgressManager(FOwner->GetPartProgress());
  return expert;
}

IMachineExpert* CMachineTool::GetExpert() {
  if (FExpert == nullptr) FExpert = CreateExpert();
  if (FExpert == nullptr) return nullptr;
  // Done on each call, not just at creation: the kept expert is reset and pointed at the source
  // that F2DMode now selects. Read an error before asking for the expert again.
  FExpert->ResetError();
  if (F2DMode)
    FExpert->UseDesign();
  else
    FExpert->UseManufacturingCopy();
  return FExpert.get();
}

void CMachineTool::UpdateDerivedData() {}
void CMachineTool::AddProgressSteps(CProgressManager&) {}

void CMachineTool::AddValidationProgress(CProgressManager& progress, std::uint8_t mode) {
  IMachineExpert* expert = GetExpert();
  if (expert == nullptr) return;
  // Each check counts once per fabricator record: 12 checks and 5 records add 60 steps, and no
  // records add none.
  progress.AddToMax(expert->CountChecksInMode(mode) * FPropertiesManager->GetRecordsCount());
}

double CMachineTool::GetToolChangeMinutes() {
  IMachineProperties* properties = AnyMachineProperties();
  // The value comes from the bound fabricator record, so one has to be bound before this is
  // called.
  ZASSERT_TEXT(properties != nullptr, "MachineProperties != NULL");
  return properties->GetFloatProperty(18, false);
}

std::unique_ptr<IMachinePriceCalculator> CMachineTool::CreatePriceCalculator() {
  if (!FPriceCalculatorClass) return nullptr;
  return FPriceCalculatorClass(*this);
}

IMachinePriceCalculator* CMachineTool::GetPriceCalculator() {
  // Only a calculator that was really made is kept; after a null result the next call tries again.
  if (FPriceCalculator == nullptr) FPriceCalculator = CreatePriceCalculator();
  return FPriceCalculator.get();
}

std::unique_ptr<IOperationAssigner> CMachineTool::CreateOperationAssigner() {
  if (!FOperationAssignerClass) return nullptr;
  return FOperationAssignerClass(*this);
}

IOperationAssigner* CMachineTool::GetOperationAssigner() {
  if (FOperationAssigner == nullptr) FOperationAssigner = CreateOperationAssigner();
  return FOperationAssigner.get();
}

bool CMachineTool::AssignOperations(std::int32_t argument) {
  // Replaces an assigner kept by GetOperationAssigner, so pointers obtained there do not survive
  // this call.
  FOperationAssigner = CreateOperationAssigner();
  if (FOperationAssigner == nullptr) return false;
  // The assigner lives for this one run, whatever its outcome.
  struct Release {
    std::unique_ptr<IOperationAssigner>& Assigner;
    ~Release() { Assigner.reset(); }
  } release{FOperationAssigner};
  // The member holds the assigner during the run, so GetOperationAssigner called from within
  // answers this same one.
  FOperationAssigner->AssignOperations(argument);
  // True says that an assigner ran, not that it assigned anything.
  return true;
}

// ---------------------------------------------------------------- validity and the part

void CMachineTool::CorrectInvolvingParams() {
  // Acts on a quantity of zero only, so a second call changes nothing and leaves the design
  // unmarked.
  if (GetQuantity() != 0) return;
  SetQuantity(1);
  FOwner->MarkDesignModified();
}

bool CMachineTool::HasLines() { return false; }

bool CMachineTool::IsRawMaterialAppropriate(TRawMaterial* material) {
  ZASSERT_TEXT(material != nullptr, "_RawMaterial != NULL");
  return true;
}

bool CMachineTool::IsRawMaterialAvailable(TRawMaterial* material) {
  ZASSERT_TEXT(material != nullptr, "_RawMaterial != NULL");
  return true;
}

bool CMachineTool::IsFabricatorAcceptable(TFabricatorProperties* fabricator) {
  ZASSERT_TEXT(fabricator != nullptr, "_Fabricator != NULL");
  return true;
}

bool CMachineTool::IsFirstMachine() {
  const int count = FOwner->GetPartMachinesCount();
  for (int i = 0; i < count; ++i) {
    CMachineTool* machine = FOwner->GetPartMachine(i);
    // Null machines are passed over: in a part of comment, punch and mill, the punch is first.
    if (dynamic_cast<CNullMachine*>(machine) != nullptr) continue;
    // A member of a composite also counts as first when the composite itself stands there.
    return machine == this || (FCompositeMachine != nullptr && machine == FCompositeMachine);
  }
  // Reached when the part has no machines or null machines only.
  return false;
}

AnsiString CMachineTool::GetPartUnitText() { return "part"; }
AnsiString CMachineTool::GetPartUnitNote() { return AnsiString(); }
CMachineSimulator* CMachineTool::CreateSimulator() { return nullptr; }

AnsiString CMachineTool::GetMachineText(ISingleFabRecord* record) {
  // A null record and a record without properties end in the same assertion.
  IMachineProperties* properties = record != nullptr ? record->GetMachineProperties() : nullptr;
  ZASSERT_TEXT(properties != nullptr, "_SFR->MachineProperties != NULL");
  return std::to_string(properties->GetMachID());
}

AnsiString CMachineTool::GetFabMachineName(ISingleFabRecord*) { return AnsiString(); }

bool CMachineTool::IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool) {
  return record->GetMachineTool() == process->MT;
}

// Both processes must belong to this machine, and the base then takes them as equal. A kind whose
// processes differ in more than the machine needs its own comparison.
bool CMachineTool::AreProcessesEqual(TManufacturingProcess* first, TManufacturingProcess* second) {
  ZASSERT_TEXT(first->MT == this, "_MfgProcess1->MT == this");
  ZASSERT_TEXT(second->MT == this, "_MfgProcess2->MT == this");
  return true;
}

// Compares type codes, not pointers, so a second machine of a kind already in the part is refused
// with false.
bool CMachineTool::AddToPart() {
  const TMachineToolTypes code = GetMTT();
  const int count = FOwner->GetPartMachinesCount();
  for (int i = 0; i < count; ++i)
    if (FOwner->GetPartMachine(i)->GetMTT() == code) return false;
  FOwner->AddPartMachine(this, -1, true);
  return true;
}

// The list takes ownership of the new process, which points back to this machine; the machine must
// therefore outlive its use.
void CMachineTool::AddManufacturingProcess(std::vector<std::unique_ptr<TManufacturingProcess>>& processes) {
  auto process = std::make_unique<TManufacturingProcess>();
  process->MT = this;
  process->Name = GetName();
  processes.push_back(std::move(process));
}

void CMachineTool::GetSpecifications(std::vector<TMachineSpecification>&, std::uint8_t) {}
void CMachineTool::GetTechFields(std::vector<TTechFieldDef>& fields) { fields.clear(); }

// ---------------------------------------------------------------- the drawing model's questions

CMachineParams* CMachineTool::CreateDefaultLineParams() { return std::make_unique<CMachineParams>().release(); }

void CMachineTool::RegisterColor(const AnsiString& name) {
  TColorRef colour = 0;
  // Asserted before the owner is asked, so an unknown name fails even in a shop without a colour
  // table.
  ZASSERT_TEXT(FindDefaultMachineColor(name, colour), "FindDefaultMachineColor(Name)");
  if (CMachineColorsManager* colours = FOwner->GetMachineColors()) colours->AddColor(name, colour, colour);
}

TColorRef CMachineTool::GetColor() {
  CMachineColorsManager* colours = FOwner->GetMachineColors();
  // Looks under FName rather than GetName, so a colour registered under a kind's differing name is
  // not found and the answer is 0.
  if (colours == nullptr || !colours->HasColor(FName)) return 0;
  return colours->GetColor(FName);
}
