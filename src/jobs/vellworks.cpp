#include "jobs/vellworks.h"

#include <algorithm>
#include <atomic>
#include <strings.h>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/machine_drawing_prim.h"
#include "foundation/assertion.h"
#include "foundation/internal_error.h"
#include "foundation/preferences.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/job_experts.h"
#include "jobs/job_pricing.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/works_editor.h"
#include "machines/machine_sequencer.h"

CVellworks* Vellworks = nullptr;

namespace {

std::unique_ptr<CVellworks>& TheWorksObject() {
  static std::unique_ptr<CVellworks> works;
  return works;
}

std::atomic<std::uint8_t> programLevel{1};

}  // namespace

std::uint8_t GetProgramLevel() { return programLevel.load(); }
void SetProgramLevel(std::uint8_t level) { programLevel.store(level); }

// ---------------------------------------------------------------- construction

CVellworks::CVellworks(IWorksEditor* editor, TCryptIniFile* validPriceFile, CFabricatorsManager* fabricators)
    : CVellworks(editor, validPriceFile, fabricators, nullptr) {}

CVellworks::CVellworks(IWorksEditor* editor, TCryptIniFile* validPriceFile, CFabricatorsManager* fabricators,
                       CVellworks* scratchOf)
    : FEditor(editor), FPriceFile(validPriceFile), FFabricators(fabricators) {
  const bool install = scratchOf == nullptr;
  // The job (and its part) before any machine: machines ask the part from their constructors.
  FJob = std::make_unique<CJob>(*this);
  // The price calculators the machines make read this job.
  FPricingSide = std::make_unique<CJobPricingSide>(*FJob);
  if (install) FPreviousPricingJob = SetPricingJob(FPricingSide.get());
  // What the experts read of the job and its part; installed with the works object's hooks.
  FExpertSide = std::make_unique<CJobExpertSide>(*FJob);
  FModified = false;
  if (install && FFabricators != nullptr) FFabricators->SetShop(this);
  try {
    // The colours before the machines, which register theirs when made.
    FMachineColors = std::make_unique<CMachineColorsManager>();
    if (scratchOf != nullptr)
      FDecorativeItemsInUse = scratchOf->GetDecorativeItems();
    else if (const auto& make = GetJobSlots().DecorativeItems)
      FDecorativeItems = make();
    if (install) FDecorativeItemsInUse = FDecorativeItems.get();
    for (int code = 0; code <= kLastMachineToolType; ++code) {
      CMachineTool* machine = MachineToolByMTT(static_cast<std::uint8_t>(code));
      if (machine == nullptr) continue;
      if (auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine)) {
        FMTIMachinesList.push_back(composite->RunMachine());
        FMTIMachinesList.push_back(composite->ToolMachine());
      } else {
        FMTIMachinesList.push_back(machine);
      }
    }
    // The single-fab records once every machine exists. They need the finisher: a shop whose
    // finisher kind is not registered prices nothing and has none.
    if (MachineToolByMTI(kFinisherMTI) != nullptr) FJob->GetMultipleFabsManager()->BuildSFRs();
    // The catalogues of processes once every machine exists, before any process is used.
    FJob->GetPart()->GetProcesses().BuildProcessLists();
  } catch (...) {
    // The fabricators must not keep a shop that never was.
    if (FFabricators != nullptr && FFabricators->GetShop() == this) FFabricators->SetShop(nullptr);
    if (GetPricingJob() == FPricingSide.get()) SetPricingJob(FPreviousPricingJob);
    throw;
  }
}

CVellworks::~CVellworks() {
  if (FFabricators != nullptr && FFabricators->GetShop() == this) FFabricators->SetShop(nullptr);
  FMTIMachinesList.clear();
  while (!FMachineToolsList.empty()) FMachineToolsList.pop_back();
  if (GetPricingJob() == FPricingSide.get()) SetPricingJob(FPreviousPricingJob);
  FExpertSide.reset();
  FJob.reset();
  FMachineColors.reset();
  FDecorativeItemsInUse = nullptr;
  FDecorativeItems.reset();
}

// ---------------------------------------------------------------- machines

CMachineTool* CVellworks::MachineToolByMTT(std::uint8_t code) {
  for (const auto& machine : FMachineToolsList)
    if (machine->GetMTT() == code) return machine.get();
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(code, *this);
  if (made == nullptr) return nullptr;
  FMachineToolsList.push_back(std::move(made));
  return FMachineToolsList.back().get();
}

CMachineTool* CVellworks::MachineToolByMTI(std::int32_t mti) {
  // No ID names a pseudo machine (they have none) or a composite as a whole.
  if (mti <= 0) return nullptr;
  const TMachineTypeInfo* row = FindMachineTypeByMTI(mti);
  if (row == nullptr) return nullptr;
  CMachineTool* machine = MachineToolByMTT(row->Code);
  if (machine == nullptr) return nullptr;
  if (!row->IsComposite()) return row->MTI == mti ? machine : nullptr;
  auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine);
  if (composite == nullptr) return nullptr;
  if (mti == row->RunMTI) return composite->RunMachine();
  if (mti == row->ToolMTI) return composite->ToolMachine();
  return nullptr;
}

CMachineTool* CVellworks::MachineTools(int index) const {
  ZASSERT_TEXT(index >= 0 && index < MachineToolsCount(), "_Index >= 0 && _Index < FMachineToolsList->Count");
  return FMachineToolsList[static_cast<std::size_t>(index)].get();
}

CMachineTool* CVellworks::MTIMachines(int index) const {
  ZASSERT_TEXT(index >= 0 && index < MTIMachinesCount(), "_Index >= 0 && _Index < FMTIMachinesList->Count");
  return FMTIMachinesList[static_cast<std::size_t>(index)];
}

int CVellworks::MachineTypeByName(const AnsiString& name) {
  for (const auto& machine : FMachineToolsList)
    if (machine->GetName() == name) return machine->GetMTT();
  return -1;
}

bool CVellworks::GetAvailableMachineNames(std::vector<AnsiString>& names, CMachineDrawingPrim* line) {
  bool tappingAllowed = true;
  bool sideView = false;
  bool linkedMillCopy = false;
  if (line != nullptr) {
    auto* view = dynamic_cast<CDrawingContainer*>(line->GetParent());
    CCollectionDrawingContainer* design = GetDesign();
    sideView = design == nullptr || view == nullptr || design->GetViewIndex(view) != 0;
    linkedMillCopy = line->IsLinkedMillCopy();
    const std::uint8_t type = line->GetLineMachineTool();
    tappingAllowed = type == mtTap;
    // The rules say what tapping must follow; a shop without a tapper has nothing to leave out.
    if (!tappingAllowed && MachineToolByMTT(mtTap) != nullptr) {
      const std::vector<std::uint8_t> related = FJob->GetShopManager()->GetRelatedMachineTypes(mtTap);
      tappingAllowed = std::find(related.begin(), related.end(), type) != related.end();
    }
  }
  std::vector<AnsiString> taken;
  bool result = true;
  try {
    for (const auto& machine : FMachineToolsList) {
      auto* fabrication = dynamic_cast<CFabricationMachine*>(machine.get());
      if (fabrication == nullptr || !fabrication->VisibleInUI) continue;
      if (fabrication->FMinAccessLevel > GetProgramLevel()) continue;
      if (sideView && !fabrication->FAllowedInAllViews) continue;
      const std::uint8_t code = fabrication->GetMTT();
      if (linkedMillCopy && code != mtMill && code != mtTap) continue;
      if (!tappingAllowed && code == mtTap) continue;
      taken.push_back(fabrication->GetDisplayName());
    }
  } catch (const std::exception&) {
    result = false;  // the names gathered so far are still offered
  }
  std::sort(taken.begin(), taken.end(),
            [](const AnsiString& a, const AnsiString& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  names.insert(names.end(), taken.begin(), taken.end());
  return result;
}

int CVellworks::IndexOfAvailableMachine(std::uint8_t code, CMachineDrawingPrim* line) {
  std::vector<AnsiString> names;
  GetAvailableMachineNames(names, line);
  CMachineTool* machine = MachineToolByMTT(code);
  ZASSERT_TEXT(machine != nullptr, "MT != NULL");
  auto it = std::find(names.begin(), names.end(), machine->GetDisplayName());
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

CMachineTool* CVellworks::GetMillMachine() {
  CMachineTool* mill = MachineToolByMTI(1);
  ZASSERT_TEXT(mill != nullptr, "MillMachine != NULL");
  return mill;
}

void CVellworks::UpdateMachineControlsForms() {
  for (const auto& machine : FMachineToolsList)
    if (IMachineControlsForm* form = machine->GetControlsForm()) form->RefillValueLists();
}

void CVellworks::SetCurrentMachineType(std::uint8_t code) {
  // A rectangle or a circle of fold lines cannot be bent: the press brake, which earlier versions
  // kept as the default after Line | Machine, gives new lines what a fresh install gives them.
  if (MachineToolByMTT(code) == nullptr || code == mtBending) code = mtCNCPunch;
  if (code == CurrentMachineType || code == mtTap) return;
  CurrentMachineType = code;
  // Comment texts are stroke texts; every other text is an outline text.
  if (FEditor != nullptr) FEditor->SetOutlineTextTool(code != mtComment);
}

// ---------------------------------------------------------------- modified flag

bool CVellworks::IsModified() {
  CCollectionDrawingContainer* design = GetDesign();
  return FModified || (design != nullptr && design->IsModified());
}

void CVellworks::SetModified(bool modified) {
  FModified = modified;
  if (!modified) {
    if (CCollectionDrawingContainer* design = GetDesign()) design->SetUnmodified();
  } else {
    FJob->GetPart()->SetAllOutdated(true);
  }
}

// ---------------------------------------------------------------- IMachineOwner

std::int32_t CVellworks::GetJobQuantity() { return FJob->GetQuantity(); }
void CVellworks::SetJobQuantity(std::int32_t quantity) { FJob->SetQuantity(quantity); }
AnsiString CVellworks::GetJobTitle() { return FJob->GetFunctionOfPartText(); }
bool CVellworks::GetJobInfoMode() { return FJob->InfoMode; }
IPricingInfo* CVellworks::GetPricingInfo() { return FJob->GetPricingInfo(); }
int CVellworks::GetPartMachinesCount() { return FJob->GetPart()->GetMachinesCount(); }
CMachineTool* CVellworks::GetPartMachine(int index) { return FJob->GetPart()->GetMachine(index); }

void CVellworks::AddPartMachine(CMachineTool* machine, int index, bool notify) {
  FJob->GetPart()->AddMachine(machine, index, notify);
}

int CVellworks::GetUsedProcessesCount() { return FJob->GetPart()->GetProcesses().GetUsedProcessesCount(); }

TManufacturingProcess* CVellworks::GetUsedProcess(int index) {
  return FJob->GetPart()->GetProcesses().GetUsedProcess(index);
}

void CVellworks::AddUsedProcess(CMachineTool* machine, int index) {
  FJob->GetPart()->GetProcesses().AddUsedProcess(machine, index);
}

void CVellworks::InsertUsedProcess(TManufacturingProcess* process, int index) {
  FJob->GetPart()->GetProcesses().InsertUsedProcess(process, index);
}

TManufacturingProcess* CVellworks::RemoveUsedProcessAt(int index) {
  return FJob->GetPart()->GetProcesses().RemoveUsedProcess(index);
}

void CVellworks::RemoveUnusedMachines() { FJob->GetPart()->RemoveUnusedMachines(); }
void CVellworks::RemoveMachineByType(std::uint8_t code) { FJob->GetPart()->RemoveMachineByType(code); }
bool CVellworks::UsesMachineType(std::uint8_t code) { return FJob->GetPart()->UsesMachineType(code); }
CCollectionDrawingContainer* CVellworks::GetDesign() { return FJob->GetPart()->GetDesign(); }
CDrawingContainer* CVellworks::GetFirstManufacturingView() { return FJob->GetPart()->GetFirstManufacturingView(); }
C2DEditor* CVellworks::GetPartEditor() { return FEditor != nullptr ? FEditor->GetControl() : nullptr; }

C2DEditor* CVellworks::GetCollectionEditor(CCollectionDrawingContainer* collection) {
  return collection != nullptr && collection == GetDesign() ? GetPartEditor() : nullptr;
}

CProgressManager* CVellworks::GetPartProgress() { return &FJob->GetPart()->GetProgress(); }
TRawMaterial* CVellworks::GetRawMaterial() { return FJob->GetPart()->GetRawMaterial(); }
TShapedMaterial* CVellworks::GetShapedMaterial() { return FJob->GetPart()->GetShapedMaterial(); }

TRawMaterial* CVellworks::FindRawMaterial(std::int32_t code) {
  return FJob->GetPart()->GetMaterialsList().FindRawMaterial(code);
}

std::int32_t CVellworks::GetMachineMaterialCode() { return FJob->GetPart()->GetMachineMaterialCode(); }
void CVellworks::SetMachineMaterialCode(std::int32_t code) { FJob->GetPart()->SetMachineMaterialCode(code); }
double CVellworks::GetPartThickness() { return FJob->GetPart()->GetThickness(); }

AnsiString CVellworks::VolumeToText(double cubicMm) { return FormatVolume(cubicMm, true); }

// ---------------------------------------------------------------- IFabricatorsShop

void CVellworks::GetMTIMachines(std::vector<CMachineTool*>& machines) { machines = FMTIMachinesList; }

bool CVellworks::AcceptsFabricator(CMachineTool* machine, TFabricatorProperties* fabricator) {
  return machine->IsFabricatorAcceptable(fabricator);
}

std::int32_t CVellworks::CountSingleFabRecords(std::int32_t mti, std::int32_t fabricatorID) {
  // Machine-type IDs are one byte: no other number names a record's type.
  if (mti < 0 || mti > 255) return 0;
  return FJob->GetMultipleFabsManager()->CountSFRsOfMachineTypeAndFab(static_cast<std::uint8_t>(mti), fabricatorID);
}

ICountryNames* CVellworks::GetCountryNames() { return &FJob->GetCountryNames(); }

// ---------------------------------------------------------------- the program's works object

namespace {

// The hooks through which the drawing model, the preferences and the internal-error path reach
// the program's works object. They read the global at each call.
// Whether the works object installed the plain manufacturing conversion (a 3D model's own
// converter, installed before, stays).
bool plainConversionInstalled = false;

void InstallWorksHooks() {
  SetMachineWorks(Vellworks);
  TManufacturingHooks hooks = GetManufacturingHooks();
  // No caller of the manufacturing copy sees comment or export lines as pieces of the part.
  if (!hooks.Convert) {
    hooks.Convert = [](CCollectionDrawingContainer& design, int, bool) { return CopyWithoutCommentAndExportLines(design); };
    plainConversionInstalled = true;
  }
  hooks.PartNeedsPreprocessing = [] {
    CPart* part = Vellworks != nullptr ? Vellworks->GetJob()->GetPart() : nullptr;
    return part != nullptr && (part->HasMachineWithFlagCleared() || part->HasMachineNeedingPreparedCopy());
  };
  SetManufacturingHooks(std::move(hooks));
  SetCoreMachineColorsSource(
      []() -> const CMachineColorsManager* { return Vellworks != nullptr ? Vellworks->GetMachineColors() : nullptr; });
  SetDefaultMachineListener([](std::uint8_t code) {
    if (Vellworks != nullptr) Vellworks->SetCurrentMachineType(code);
  });
  SetDesignModifiedTest([] { return Vellworks != nullptr && Vellworks->IsModified(); });
  SetExpertJob(Vellworks->GetExpertSide());
}

void RemoveWorksHooks() {
  SetExpertJob(nullptr);
  SetDesignModifiedTest(nullptr);
  SetDefaultMachineListener(nullptr);
  SetCoreMachineColorsSource(nullptr);
  TManufacturingHooks hooks = GetManufacturingHooks();
  hooks.PartNeedsPreprocessing = nullptr;
  if (plainConversionInstalled) hooks.Convert = nullptr;
  plainConversionInstalled = false;
  SetManufacturingHooks(std::move(hooks));
  SetMachineWorks(nullptr);
}

}  // namespace

void CreateVellworks(IWorksEditor* editor, TCryptIniFile* validPriceFile, CFabricatorsManager* fabricators) {
  ZASSERT_TEXT(Vellworks == nullptr, "Vellworks == NULL");
  // A construction that fails frees what it made and leaves no works object behind.
  TheWorksObject() = std::make_unique<CVellworks>(editor, validPriceFile, fabricators);
  Vellworks = TheWorksObject().get();
  InstallWorksHooks();
}

void FreeVellworks() {
  if (Vellworks == nullptr) return;
  RemoveWorksHooks();
  // The hooks are gone before the object, and the global before anything it points at.
  Vellworks = nullptr;
  TheWorksObject().reset();
}
