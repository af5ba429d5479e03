/*
 * Ties a fabricator and a machine to the shop's machine object and caches the price that object
 * calculates. The record's machine type picks the machine object, and the machine object picks the
 * process among the part's processes. GetPrice binds the record, lets the machine calculate, and
 * then sums the record's price components. The machine object is shared state, since it holds one
 * current record and process at a time. Run-time records add rush and profit to the same path.
 */
#include "jobs/single_fab_record.h"

#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/record_binding.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/finishing_methods.h"
#include "machines/tool_machine.h"

// ---------------------------------------------------------------- construction

CSingleFabRecord::CSingleFabRecord(CMultipleFabsManager* owner, TMachineProperties* machineProperties)
    : MachineProperties(machineProperties), FMultipleFabsManager(owner) {
  ZeroChangeBlock();
  // Still a base record here: a run-time record's own fields have their initial values.
  CSingleFabRecord::Init();
}

CSingleFabRecord::CSingleFabRecord(CMultipleFabsManager* owner, std::int32_t fabID,
                                   TMachineProperties* machineProperties)
    : MachineProperties(machineProperties), FFabID(fabID), FMultipleFabsManager(owner) {
  // Without an owner there is no fabricators manager to ask, so the fabricator stays null and
  // GetFabricatorProperties falls back to the machine's.
  CFabricatorsManager* fabricators = owner != nullptr ? owner->GetFabricatorsManager() : nullptr;
  FFabricator = fabricators != nullptr ? fabricators->FabricatorByID(fabID) : nullptr;
  ZeroChangeBlock();
  CSingleFabRecord::Init();
}

CSingleFabRecord::~CSingleFabRecord() = default;

void CSingleFabRecord::ZeroChangeBlock() {
  FirstChangeValue = 0.0;
  ToolChangeTime = 0.0;
  FaceChangeTime = 0.0;
}

void CSingleFabRecord::Init() {
  FMTI = kMakerMTI;
  CoorMargin = 0.0;
  // A new object replaces the old one, so a reference obtained earlier through GetExpertError must
  // not be used after this.
  ExpertError = std::make_unique<TExpertError>();
  PreparationTime = 0.0;
  SecondValue = 0.0;
  SetupTime = 0.0;
  MachiningTime = 0.0;
  ZeroChangeBlock();
  SetupCost = 0.0;
  MachiningCost = 0.0;
  FPR = nullptr;
  Enabled = true;
}

bool CSingleFabRecord::IsSameAs(CSingleFabRecord* other) {
  // Machine and offer are compared as pointers, the fabricator by its effective ID: a record with
  // no ID of its own on a machine of fabricator 7 matches one made explicitly for 7.
  return other != nullptr && MachineProperties == other->MachineProperties && GetFabID() == other->GetFabID() &&
         FPR == other->FPR;
}

void CSingleFabRecord::Assign(CSingleFabRecord* source) {
  ZASSERT_TEXT(source != nullptr, "_Source != NULL");
  if (source == this) return;
  ExpertError->Assign(*source->ExpertError);
  PriceComponentsManager.Assign(source->PriceComponentsManager);
  TimeComponentsManager.Assign(source->TimeComponentsManager);
  // Takes the source's effective type, which may come from its machine properties rather than from
  // its own FMTI. The owner is not copied.
  FMTI = source->GetMachineTypeID();
  MachineProperties = source->MachineProperties;
  FFabricator = source->FFabricator;
  FFabID = source->FFabID;
  CoorMargin = source->CoorMargin;
  PreparationTime = source->PreparationTime;
  SecondValue = source->SecondValue;
  SetupTime = source->SetupTime;
  MachiningTime = source->MachiningTime;
  FirstChangeValue = source->FirstChangeValue;
  ToolChangeTime = source->ToolChangeTime;
  FaceChangeTime = source->FaceChangeTime;
  SetupCost = source->SetupCost;
  MachiningCost = source->MachiningCost;
  FPR = source->FPR;
  Enabled = source->Enabled;
  // The flag travels with the components, so a copy of a priced record returns the copied total
  // until ClearPriced is called.
  Priced = source->Priced;
}

// ---------------------------------------------------------------- what the record is

std::uint8_t CSingleFabRecord::GetMachineTypeID() const {
  return MachineProperties != nullptr ? static_cast<std::uint8_t>(MachineProperties->GetMTI()) : FMTI;
}

std::int32_t CSingleFabRecord::GetFabID() {
  if (FFabID != 0) return FFabID;
  return MachineProperties != nullptr ? MachineProperties->GetFabricatorID() : 0;
}

TFabricatorProperties* CSingleFabRecord::GetFabricatorProperties() {
  if (FFabricator != nullptr) return FFabricator;
  return MachineProperties != nullptr ? MachineProperties->Fabricator : nullptr;
}

std::int32_t CSingleFabRecord::GetFabricatorCountryID() {
  TFabricatorProperties* fabricator = GetFabricatorProperties();
  return fabricator != nullptr ? fabricator->GetCountryID() : -1;
}

CMachineTool* CSingleFabRecord::GetMachineTool() {
  if (FMultipleFabsManager == nullptr) return nullptr;
  return FMultipleFabsManager->GetShop().MachineToolByMTI(GetMachineTypeID());
}

IMachineProperties* CSingleFabRecord::GetMachineProperties() { return MachineProperties; }

std::int32_t CSingleFabRecord::GetMachineID() {
  if (MachineProperties != nullptr) return MachineProperties->GetMachID();
  // Without machine properties a negative fabricator ID doubles as the machine ID: the maker's
  // record gives -1, a finishing offer of fabricator 7 gives 0.
  const std::int32_t fabID = GetFabID();
  return fabID < 0 ? fabID : 0;
}

AnsiString CSingleFabRecord::GetMachineText() {
  const std::int32_t fabID = GetFabID();
  if (fabID < 0) return std::to_string(fabID);
  CMachineTool* machine = GetMachineTool();
  return machine != nullptr ? machine->GetMachineText(this) : AnsiString();
}

AnsiString CSingleFabRecord::GetMachineSubText() {
  CMachineTool* machine = GetMachineTool();
  return machine != nullptr ? machine->GetFabMachineName(this) : AnsiString();
}

AnsiString CSingleFabRecord::GetFabricatorName() {
  TFabricatorProperties* fabricator = GetFabricatorProperties();
  return fabricator != nullptr ? fabricator->GetName() : AnsiString();
}

bool CSingleFabRecord::IsUsable() { return Enabled && (ExpertError == nullptr || !ExpertError->Error); }

bool CSingleFabRecord::IsFinisher() {
  CMachineTool* machine = GetMachineTool();
  return machine != nullptr && machine->GetMTI() == kFinisherMTI;
}

bool CSingleFabRecord::IsPlainFabricationMachine() {
  CMachineTool* machine = GetMachineTool();
  // A cast of a null machine gives null, so a record without a machine object answers false.
  return dynamic_cast<CFabricationMachine*>(machine) != nullptr &&
         dynamic_cast<CToolFabricationMachine*>(machine) == nullptr;
}

TManufacturingProcess* CSingleFabRecord::FindManufacturingProcess() {
  TManufacturingProcess* result = FindManufacturingProcessIfAny(true);
  ZASSERT_TEXT(result != nullptr, "MPResult != NULL");
  return result;
}

TManufacturingProcess* CSingleFabRecord::FindManufacturingProcessIfAny(bool strict) {
  CMachineTool* machine = GetMachineTool();
  if (machine == nullptr) return nullptr;
  // The owner needs no check here, because GetMachineTool has already returned null for a record
  // without one. The job must have a part.
  const CManufacturingProcessesManager& processes = FMultipleFabsManager->GetJob().GetPart()->GetProcesses();
  for (int i = 0; i < processes.GetDizuProcessesCount(); ++i) {
    TManufacturingProcess* process = processes.GetDizuProcess(i);
    if (process->MT != machine) continue;
    if (machine->GetMTT() == mtFinisher) {
      // The finisher has a process per method: the one of the record's offer.
      if (strict) {
        ZASSERT_TEXT(process->FinProcessID != nullptr, "FinProcessID != NULL");
        ZASSERT_TEXT(FPR != nullptr, "FPR != NULL");
      } else if (process->FinProcessID == nullptr || FPR == nullptr) {
        // The lenient search passes over a process it cannot compare and goes on to the next.
        continue;
      }
      // Several finisher processes share one machine object, so the method decides: an offer with
      // MethodID 3 skips the process whose method ID is 2.
      if (process->FinProcessID->ID != FPR->MethodID) continue;
    }
    return process;
  }
  return nullptr;
}

TPriceComponentLine CSingleFabRecord::GetPriceComponent(std::int32_t index) {
  // The component is used without a null check, so the index must lie from 0 to
  // GetPriceComponentsCount() - 1.
  const TPriceComponent* component = PriceComponentsManager.GetComponentByIndex(index);
  return TPriceComponentLine{component->Id, component->Caption, component->Cost.GetTotal()};
}

void CSingleFabRecord::SetFabricatorProfitPerc(double) {
  ZASSERT_TEXT(false, "dynamic_cast<CSingleFabRecordRT*>(FSFR) != NULL");
}

// ---------------------------------------------------------------- binding and pricing

bool CSingleFabRecord::BindToMachineTool(bool bind) {
  CMachineTool* machine = GetMachineTool();
  if (machine == nullptr) return false;
  if (!bind) {
    // Clears whichever record the machine holds, not just this one, and brings back no earlier
    // one. Only a caller that got true from binding should therefore unbind.
    machine->SetSFR(nullptr);
    machine->SetMfgProcess(nullptr);
    return false;
  }
  // A binding the caller did not make is not the caller's to undo.
  if (machine->GetSFR() == this) return false;
  // Displaces any other record the machine held.
  machine->SetSFR(this);
  machine->SetMfgProcess(FindManufacturingProcess());
  // False here does not mean that the binding failed: the record is bound, but the machine keeps
  // it after use, so TRecordBinding leaves it in place.
  return machine->FUnbindAfterUse;
}

double CSingleFabRecord::GetPrice() {
  if (!Priced) {
    if (CMachineTool* machine = GetMachineTool()) {
      // A failed calculation leaves no record bound that the caller would not expect.
      TRecordBinding binding(this);
      // Starts from an empty list so that components of an earlier calculation, or those copied by
      // Assign, are not added to the new total.
      PriceComponentsManager.Clear();
      machine->CalculatePrice(kFullPriceCalculation);
    }
    // Reached only when the calculation did not throw, so after a failure the next call calculates
    // again.
    Priced = true;
  }
  return PriceComponentsManager.GetTotal();
}

// ---------------------------------------------------------------- run-time records

CSingleFabRecordRT::CSingleFabRecordRT(CSingleFabRecord* source)
    : CSingleFabRecord(source->GetOwner(), source->GetFabID(), source->MachineProperties) {
  // The base constructor was given the effective fabricator ID; this puts back the source's own
  // value. If that is 0 and the machine belongs to fabricator 7, FFabID goes from 7 to 0 and
  // GetFabID still answers 7.
  Assign(source);
}

CSingleFabRecordRT::CSingleFabRecordRT(CMultipleFabsManager* owner, std::int32_t fabID,
                                       TMachineProperties* machineProperties)
    : CSingleFabRecord(owner, fabID, machineProperties) {}

void CSingleFabRecordRT::Init() {
  CSingleFabRecord::Init();
  Rush = false;
  FabricatorProfitPerc = 0.0;
}

bool CSingleFabRecordRT::IsSameAs(CSingleFabRecord* other) {
  if (!CSingleFabRecord::IsSameAs(other)) return false;
  auto* runTime = dynamic_cast<CSingleFabRecordRT*>(other);
  // The rush and the normal copy of one machine thus count as different records, while times,
  // costs and profit play no part.
  return runTime == nullptr || runTime->Rush == Rush;
}

void CSingleFabRecordRT::Assign(CSingleFabRecord* source) {
  CSingleFabRecord::Assign(source);
  // A plain source has neither value, so the target keeps the rush and profit it had.
  if (auto* runTime = dynamic_cast<CSingleFabRecordRT*>(source)) {
    FabricatorProfitPerc = runTime->FabricatorProfitPerc;
    Rush = runTime->Rush;
  }
}
