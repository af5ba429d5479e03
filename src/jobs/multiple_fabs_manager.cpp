/*
 * Keeps two lists of single-fab records and answers which of them can perform a manufacturing
 * process. BuildSFRs fills the base list; BuildSFRRTs then derives the run-time list from it
 * through GetSFRsForProcess, so the base records must exist first. In the pricing mode pmPzovo the
 * process queries start from the records of the job's stored plan, and FindSame leads from such a
 * record back to its base record. The lists own their records, and callers receive plain pointers
 * into them.
 */
#include "jobs/multiple_fabs_manager.h"

#include <algorithm>

#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/finishing_methods.h"
#include "pricing/pricing_modes.h"

namespace {

// Fabricator-machine properties the run-time records read.
constexpr int kAvailabilityProperty = 3;
// Compared with the normal availability in BuildSFRRTs; the lower value is the faster one.
constexpr int kRushAvailabilityProperty = 45;
constexpr int kCoorMarginProperty = 65;
// The mill's machine-type ID, under which the lathe rows are filed.
constexpr std::int32_t kMillMTI = 1;

// Machine and offer are compared by address, not by content. Rush is not part of the identity, so
// the normal and the rush copy of one base record both match it; FindSFRRT compares Rush
// separately when asked to.
bool SameIdentity(CSingleFabRecord* first, CSingleFabRecord* second) {
  return first->MachineProperties == second->MachineProperties && first->GetFabID() == second->GetFabID() &&
         first->FPR == second->FPR;
}

// A record without a machine tool is turned down here, so callers need no null test of their own.
bool Accepts(CSingleFabRecord* record, TManufacturingProcess* process, bool check) {
  CMachineTool* machine = record->GetMachineTool();
  return machine != nullptr && machine->IsMachineOfSFR(record, process, check);
}

}  // namespace

CMultipleFabsManager::CMultipleFabsManager(CJob& job) : FJob(job) {}

CMultipleFabsManager::~CMultipleFabsManager() {
  // The run-time records go first: nothing of theirs points into the base records, but a
  // plan's copy of either may be compared with them until the job is gone.
  FSingleFabRecordRTsList.clear();
  FSingleFabRecordsList.clear();
}

CVellworks& CMultipleFabsManager::GetShop() const { return FJob.GetShop(); }

CFabricatorsManager* CMultipleFabsManager::GetFabricatorsManager() const {
  return FJob.GetShop().GetFabricatorsManager();
}

// ---------------------------------------------------------------- the base records

void CMultipleFabsManager::BuildSFRs() {
  // Fetched before anything is added, because the finishing offers at the end of the list are read
  // from it.
  CMachineTool* finisher = GetShop().MachineToolByMTI(kFinisherMTI);
  ZASSERT_TEXT(finisher != nullptr, "Finisher != NULL");
  // A second call would file every machine and offer twice, so the list must still be empty.
  ZASSERT_TEXT(FSingleFabRecordsList.empty(), "FSingleFabRecordsList->Count == 0");

  // Without a fabricators manager there are no machine records, but the maker's record and the
  // finishing offers are still added.
  if (CFabricatorsManager* fabricators = GetFabricatorsManager()) {
    for (std::int32_t i = 0; i < fabricators->GetMachinesCount(); ++i) {
      TMachineProperties* machine = fabricators->GetMachine(i);
      // Finishing enters the list through the offers below, not as a fabricator machine.
      ZASSERT_TEXT(machine->GetMTI() != kFinisherMTI, "MachProp->MTI != vmFinishing");
      auto record = std::make_unique<CSingleFabRecord>(this, machine);
      record->CoorMargin = machine->GetFloatProperty(kCoorMarginProperty, false);
      FSingleFabRecordsList.push_back(std::move(record));
    }
  }

  // BuildSFRRTs looks this record up by the maker's machine type and fabricator ID and asserts
  // that it is there.
  FSingleFabRecordsList.push_back(std::make_unique<CSingleFabRecord>(this, kMakerFabID, nullptr));

  // A finisher that does not implement IFinisherMethods adds no offers and raises no error.
  if (auto* methods = dynamic_cast<IFinisherMethods*>(finisher)) {
    for (int i = 0; i < methods->GetPricingRecordsCount(); ++i) {
      TFinPricingRecord* offer = methods->GetPricingRecord(i);
      auto record = std::make_unique<CSingleFabRecord>(this, offer->FabID, nullptr);
      // An offer has no machine properties, so its machine type is set by hand. The offer pointer
      // is what keeps two offers of the same fabricator apart in SameIdentity.
      record->FMTI = kFinisherMTI;
      record->FPR = offer;
      TFabricatorProperties* fabricator = record->GetFabricatorProperties();
      ZASSERT_TEXT(fabricator != nullptr, "SFR->FabProp != NULL");
      // With no machine properties to read the margin from, an offer takes that of its fabricator.
      record->CoorMargin = fabricator->CoorMargin;
      FSingleFabRecordsList.push_back(std::move(record));
    }
  }
}

CSingleFabRecord* CMultipleFabsManager::GetSFR(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetSFRsCount(), "_Index >= 0 && _Index < FSingleFabRecordsList->Count");
  return FSingleFabRecordsList[static_cast<std::size_t>(index)].get();
}

// ---------------------------------------------------------------- the run-time records

void CMultipleFabsManager::BuildSFRRTs() {
  // Destroys the copies of the previous run, so pointers from GetSFRRT, FindSFRRT or an earlier
  // list of run-time records must not be used afterwards.
  FSingleFabRecordRTsList.clear();
  std::vector<TManufacturingProcess*> processes;
  FJob.GetPart()->GetProcesses().GetProcessesForPricing(processes);
  for (TManufacturingProcess* process : processes) {
    std::vector<CSingleFabRecord*> records;
    // With allRecords false, the mode pmPzovo yields copies only of the base records that the
    // stored plan uses.
    GetSFRsForProcess(process, false, records, true);
    for (CSingleFabRecord* record : records) {
      if (!record->IsUsable()) continue;
      FSingleFabRecordRTsList.push_back(std::make_unique<CSingleFabRecordRT>(record));
      FSingleFabRecordRTsList.back()->Rush = false;
      // The maker's record and the finishing offers have no machine to read availabilities from,
      // so they get the normal copy alone.
      if (record->MachineProperties == nullptr) continue;
      const double availability = record->MachineProperties->GetFloatProperty(kAvailabilityProperty, true);
      const double rushAvailability = record->MachineProperties->GetFloatProperty(kRushAvailabilityProperty, true);
      const std::uint8_t mti = record->GetMachineTypeID();
      // With availability 5 and rush availability 2 the record gets a normal and a rush copy; with
      // 5 and 5 rush gains nothing and only the normal copy stays.
      if (rushAvailability < availability && mti != kFinisherMTI && mti != kMakerMTI) {
        FSingleFabRecordRTsList.push_back(std::make_unique<CSingleFabRecordRT>(record));
        FSingleFabRecordRTsList.back()->Rush = true;
      }
    }
  }
  // The maker's copy is added whatever the processes are. A failing assertion here means that
  // BuildSFRs has not run.
  CSingleFabRecord* maker = FindSFR(kMakerMTI, kMakerFabID);
  ZASSERT_TEXT(maker != nullptr, "ZOV_SFR != NULL");
  FSingleFabRecordRTsList.push_back(std::make_unique<CSingleFabRecordRT>(maker));
  FSingleFabRecordRTsList.back()->Rush = false;
}

CSingleFabRecordRT* CMultipleFabsManager::GetSFRRT(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetSFRRTsCount(), "_Index >= 0 && _Index < FSingleFabRecordRTsList->Count");
  return FSingleFabRecordRTsList[static_cast<std::size_t>(index)].get();
}

// ---------------------------------------------------------------- lookups

CSingleFabRecord* CMultipleFabsManager::FindSFR(std::uint8_t mti, std::int32_t fabID) const {
  // The first match in list order wins, so a record with fabricator ID 0 hides an exact match that
  // stands after it.
  for (const auto& record : FSingleFabRecordsList) {
    const std::int32_t recordFab = record->GetFabID();
    if (record->GetMachineTypeID() == mti && (recordFab == fabID || recordFab == 0)) return record.get();
  }
  return nullptr;
}

CSingleFabRecord* CMultipleFabsManager::FindSFRByMachineText(const AnsiString& text) const {
  for (const auto& record : FSingleFabRecordsList)
    if (record->GetMachineText() == text) return record.get();
  return nullptr;
}

// Turns a run-time record or a plan's copy into the base record it stands for.
CSingleFabRecord* CMultipleFabsManager::FindSame(CSingleFabRecord* record) const {
  for (const auto& candidate : FSingleFabRecordsList)
    if (SameIdentity(candidate.get(), record)) return candidate.get();
  return nullptr;
}

CSingleFabRecordRT* CMultipleFabsManager::FindSFRRT(CSingleFabRecord* record, bool sameRush) const {
  CSingleFabRecordRT* runTime = nullptr;
  if (sameRush) {
    // Only run-time records carry Rush, so a base record passed with sameRush set fails the
    // assertion.
    runTime = dynamic_cast<CSingleFabRecordRT*>(record);
    ZASSERT_TEXT(runTime != nullptr, "dynamic_cast<CSingleFabRecordRT*>(SFR) != NULL");
  }
  // Without sameRush the first match is the normal copy, because BuildSFRRTs adds it ahead of the
  // rush copy.
  for (const auto& candidate : FSingleFabRecordRTsList)
    if (SameIdentity(candidate.get(), record) && (!sameRush || candidate->Rush == runTime->Rush))
      return candidate.get();
  return nullptr;
}

void CMultipleFabsManager::GetSFRsOfMachineTypeID(std::uint8_t mti, std::vector<CSingleFabRecord*>& list) const {
  list.clear();
  for (const auto& record : FSingleFabRecordsList)
    if (record->GetMachineTypeID() == mti) list.push_back(record.get());
}

// The fabricator ID must be equal here; unlike in FindSFR, a record with ID 0 does not stand for
// other fabricators.
void CMultipleFabsManager::GetSFRsOfMachineTypeAndFab(std::uint8_t mti, std::int32_t fabID,
                                                      std::vector<CSingleFabRecord*>& list) const {
  list.clear();
  for (const auto& record : FSingleFabRecordsList)
    if (record->GetMachineTypeID() == mti && record->GetFabID() == fabID) list.push_back(record.get());
}

int CMultipleFabsManager::CountSFRsOfMachineTypeAndFab(std::uint8_t mti, std::int32_t fabID) const {
  std::vector<CSingleFabRecord*> list;
  GetSFRsOfMachineTypeAndFab(mti, fabID, list);
  return static_cast<int>(list.size());
}

// ---------------------------------------------------------------- the records of a process

void CMultipleFabsManager::GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) const {
  records.clear();
  // A job without plans leaves the list empty, and the process queries in pmPzovo mode then return
  // nothing.
  if (IJobPlans* plans = FJob.GetPlans()) plans->GetStoredPlanRecords(records);
}

void CMultipleFabsManager::GetSFRsForProcess(TManufacturingProcess* process, bool allRecords,
                                             std::vector<CSingleFabRecord*>& result, bool check) {
  result.clear();
  // On this path the result follows the order of the base list; on the stored path below it
  // follows the order of the stored plan.
  if (allRecords || GetPricingMode() != pmPzovo) {
    for (const auto& record : FSingleFabRecordsList)
      if (Accepts(record.get(), process, check)) result.push_back(record.get());
    return;
  }
  // The stored combination: its records stand for the base records they copy.
  std::vector<CSingleFabRecord*> stored;
  GetStoredPlanRecords(stored);
  for (CSingleFabRecord* storedRecord : stored) {
    ZASSERT_TEXT(storedRecord != nullptr, "NewSFR != NULL");
    // The result holds base records on both paths, so the stored record is exchanged for its base
    // record. One that no longer has a base record fails the assertion.
    CSingleFabRecord* record = FindSame(storedRecord);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    if (Accepts(record, process, check)) result.push_back(record);
  }
}

void CMultipleFabsManager::GetSFRRTsForProcess(TManufacturingProcess* process, std::vector<CSingleFabRecord*>& result) {
  result.clear();
  if (GetPricingMode() == pmPzovo) {
    std::vector<CSingleFabRecord*> stored;
    GetStoredPlanRecords(stored);
    for (CSingleFabRecord* storedRecord : stored) {
      ZASSERT_TEXT(storedRecord != nullptr, "NewSFR != NULL");
      // The result type is the base class, but callers are promised run-time records, so the type
      // is verified here.
      ZASSERT_TEXT(dynamic_cast<CSingleFabRecordRT*>(storedRecord) != nullptr, "SFR != NULL");
      // The plan's own object is returned, not a copy from the run-time list, so whatever the
      // caller changes is changed in the plan.
      if (Accepts(storedRecord, process, true)) result.push_back(storedRecord);
    }
    return;
  }
  for (const auto& record : FSingleFabRecordRTsList)
    if (Accepts(record.get(), process, true)) result.push_back(record.get());
}

void CMultipleFabsManager::GetMachinePropertiesForProcess(TManufacturingProcess* process,
                                                          std::vector<TMachineProperties*>& list) {
  list.clear();
  std::vector<CSingleFabRecord*> records;
  GetSFRsForProcess(process, false, records, true);
  for (CSingleFabRecord* record : records) {
    // The maker's record and the finishing offers have no fabricator machine to list.
    if (!record->IsUsable() || record->MachineProperties == nullptr) continue;
    // A linear search keeps the machines in the order of their first record while dropping
    // repeats.
    if (std::find(list.begin(), list.end(), record->MachineProperties) == list.end())
      list.push_back(record->MachineProperties);
  }
}

bool CMultipleFabsManager::HasMarkedRecordOfFab(std::int32_t fabID) {
  TManufacturingProcess* mill = FJob.GetPart()->GetProcesses().FindProcessByMachineType(kMillMTI);
  // A part without a mill process has no mill records to search, so the answer is no.
  if (mill == nullptr) return false;
  std::vector<CSingleFabRecord*> records;
  // Without the mill's own further test: it is that test that asks here.
  GetSFRsForProcess(mill, true, records, false);
  for (CSingleFabRecord* record : records)
    if (record->GetFabID() == fabID && record->MachineProperties != nullptr && record->MachineProperties->IsLathe())
      return true;
  return false;
}

// ---------------------------------------------------------------- state

void CMultipleFabsManager::ResetSFRs() {
  // Run-time records are left alone; BuildSFRRTs makes them anew from the base records.
  for (const auto& record : FSingleFabRecordsList) {
    record->Enabled = true;
    record->ExpertError->Clear();
  }
}

void CMultipleFabsManager::ClearSFRsPriced() {
  for (const auto& record : FSingleFabRecordsList) record->ClearPriced();
  for (const auto& record : FSingleFabRecordRTsList) record->ClearPriced();
}
