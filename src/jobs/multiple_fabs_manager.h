// The job's multiple-fabs manager, its record lists: one single-fab record per fabricator
// machine of the price file, the maker's own record and one per finishing offer of a fabricator
// (built once when the works object exists), and the run-time records of a price run derived
// from them. It answers which records can perform a manufacturing process, finds records by
// machine type, fabricator and machine text, resets them for a validation and clears their
// price cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "jobs/single_fab_record.h"

class CFabricatorsManager;
class CJob;
class CVellworks;

class CMultipleFabsManager {
public:
  explicit CMultipleFabsManager(CJob& job) : FJob(job) {}
  ~CMultipleFabsManager();
  CMultipleFabsManager(const CMultipleFabsManager&) = delete;
  CMultipleFabsManager& operator=(const CMultipleFabsManager&) = delete;

  CJob& GetJob() const { return FJob; }
  CVellworks& GetShop() const;
  // Null when the program runs without fabricators.
  CFabricatorsManager* GetFabricatorsManager() const;

  // ---- the base records
  // Once, when every machine exists: the fabricator machines in the price file's order, the
  // maker, then the finisher's offers. The shop must have a finisher (machine-type ID 6).
  void BuildSFRs();
  int GetSFRsCount() const { return static_cast<int>(FSingleFabRecordsList.size()); }
  CSingleFabRecord* GetSFR(int index) const;

  // ---- the run-time records
  // Anew for a price run: for every process priced, a copy of each usable record that can
  // perform it, and a rush copy where the machine's rush is faster; the maker's copy last.
  void BuildSFRRTs();
  int GetSFRRTsCount() const { return static_cast<int>(FSingleFabRecordRTsList.size()); }
  CSingleFabRecordRT* GetSFRRT(int index) const;

  // ---- lookups (null when nothing matches)
  // A record whose fabricator ID is 0 matches any fabricator.
  CSingleFabRecord* FindSFR(std::uint8_t mti, std::int32_t fabID) const;
  CSingleFabRecord* FindSFRByMachineText(const AnsiString& text) const;
  // The base record of the same fabricator machine, fabricator and offer.
  CSingleFabRecord* FindSame(CSingleFabRecord* record) const;
  // The run-time record of the same fabricator machine, fabricator and offer, and with
  // sameRush of the same rush (record must then be a run-time record).
  CSingleFabRecordRT* FindSFRRT(CSingleFabRecord* record, bool sameRush) const;
  void GetSFRsOfMachineTypeID(std::uint8_t mti, std::vector<CSingleFabRecord*>& list) const;
  void GetSFRsOfMachineTypeAndFab(std::uint8_t mti, std::int32_t fabID, std::vector<CSingleFabRecord*>& list) const;
  int CountSFRsOfMachineTypeAndFab(std::uint8_t mti, std::int32_t fabID) const;

  // ---- the records of a process
  // The base records whose machine accepts them for the process (check is passed on to the
  // machine). Unless allRecords is set, in the pricing mode of the stored plan only the base
  // records of the stored plan's records count.
  void GetSFRsForProcess(TManufacturingProcess* process, bool allRecords, std::vector<CSingleFabRecord*>& result,
                         bool check);
  // The run-time records accepted for the process; in the pricing mode of the stored plan the
  // stored plan's own records.
  void GetSFRRTsForProcess(TManufacturingProcess* process, std::vector<CSingleFabRecord*>& result);
  // The fabricator machines of the usable records of the process, each once.
  void GetMachinePropertiesForProcess(TManufacturingProcess* process, std::vector<TMachineProperties*>& list);
  // Whether the fabricator has a lathe row ("Machine_ID" 24) among the mill's records.
  bool HasMarkedRecordOfFab(std::int32_t fabID);

  // ---- state
  // Every base record enabled again and its error cleared (at the start of each validation).
  void ResetSFRs();
  // Every base and run-time record prices anew on its next GetPrice.
  void ClearSFRsPriced();

private:
  // The records of the job's stored plan (none without plans); each must be there.
  void GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) const;

  CJob& FJob;
  std::vector<std::unique_ptr<CSingleFabRecord>> FSingleFabRecordsList;
  std::vector<std::unique_ptr<CSingleFabRecordRT>> FSingleFabRecordRTsList;
};
