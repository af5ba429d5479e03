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

class CExpertErrorsManager;
class CFabricatorsManager;
class CJob;
class CJobPlans;
class CManufacturingPlan;
class CVellworks;
class IPlanListView;

// The text of a process that no fabricator of the price file offers (the process's name for %s).
inline constexpr const char* kUnsupportedProcessText =
    "%s is not supported in the current price file. Please update the price file and try again. If still not "
    "supported please select another machine or try again in a few days.";
// The manual pricing mode cannot honour the machines an order of type 1 to 3 names.
inline constexpr const char* kManualModeOrderOptionsText =
    "Error: Manual Pricing Mode can't be used together with settings specified in _OrderOptions_. Click OK to "
    "switch to Automatic Pricing Mode.";
// A search whose every combination failed to reach the customer.
inline constexpr const char* kNoPlanReachesCustomerText =
    "Error: No combination of fabricators and shipping methods can deliver this part to the ship-to address. "
    "Please check the shipping address or try again in a few days.";
// The most plans one price run offers.
inline constexpr std::int32_t kMaxBestPlans = 10;

// Whether a plan calculation runs now (the price calculators reuse what they computed earlier in
// the same run meanwhile).
bool IsPlanCalculationRunning();

class CMultipleFabsManager {
public:
  explicit CMultipleFabsManager(CJob& job);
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

  // ---- the plan calculation (plan_run.cpp)
  // The job's best plans: the priced plans, then one per error of the last run. They live in
  // the job's plans (CJobPlans); a job without them is an internal error.
  CJobPlans& GetPlans() const;
  // Frees every best plan and forgets the error plans.
  void ClearPlans();
  // Runs CalculatePlans under the hourglass: on a worker (TPriceCalcThread) while the active
  // window is disabled when called on the main thread with worker threads on, else on the
  // calling thread. True when the run ended with errors (shown as error plans). An exception
  // that ends the run (not an internal error) fails it: no priced plans, its message an error
  // plan. The argument is kept for the callers that pass it.
  bool RunPlanCalculation(bool = true);
  // The run itself: validation, pricing of every run-time record, the fabricator-set search
  // (or the stored plan in the pricing mode of the stored plan), error plans. False at once
  // while the plans are current or no price may be calculated. The pricing mode, the running
  // flag and the progress window are put back on every exit.
  bool CalculatePlans();
  // Some best plan is free of errors.
  bool HasPlanWithoutErrors() const;
  // The first error plan of the last run; null when none.
  CManufacturingPlan* FindErrorPlan() const;
  // Adds kUnsupportedProcessText for the process to the job's errors.
  void AddUnsupportedProcessError(TManufacturingProcess* process);
  // The job's errors that the run turns into error plans (the validator's; a list of the
  // manager's own while the job has no validator).
  CExpertErrorsManager& GetJobErrors();

  // ---- the plan list (plan_list.cpp)
  // Fills the view with a row per best plan, error plans only with showErrorPlans, after a
  // plan calculation when recalculate is set; selects the row of the best plan at indexToSelect
  // unless it is -1 (a plan without a row is an internal error). The Price window passes -1,
  // false, true; the plan choice dialog the job's selected plan, true, false.
  void FillPlanList(IPlanListView& view, int indexToSelect, bool recalculate, bool showErrorPlans);
  // Appends the plan's row.
  void AddPlanRow(IPlanListView& view, CManufacturingPlan* plan);

private:
  // The run's pricing, steps between the saved pricing mode and its restoring: true when it
  // ended with errors. modeChanged tells whether the order options changed the mode.
  bool PricePlans(std::vector<std::unique_ptr<CManufacturingPlan>>& plans, bool& modeChanged);
  // The full calculation: every priced process's records handed to the chooser, the search.
  bool SearchPlans(std::vector<std::unique_ptr<CManufacturingPlan>>& plans);
  // The stored plan re-evaluated for the current design.
  bool ReevaluateStoredPlan(std::vector<std::unique_ptr<CManufacturingPlan>>& plans);
  // A plan per error of the list that is neither shown already nor excluded.
  void MakeErrorPlans(const CExpertErrorsManager& errors, std::vector<std::unique_ptr<CManufacturingPlan>>& plans);
  // An error plan with the text; it is one of the error plans.
  std::unique_ptr<CManufacturingPlan> MakeErrorPlan(const AnsiString& text);
  // Hands the plans over as the best plans, the error plans last.
  void SetBestPlans(std::vector<std::unique_ptr<CManufacturingPlan>> plans,
                    std::vector<std::unique_ptr<CManufacturingPlan>> errorPlans);
  // The run failed with the text: no priced plans, the text as the one error plan.
  void FailRun(const AnsiString& text);


  // The records of the job's stored plan (none without plans); each must be there.
  void GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) const;

  CJob& FJob;
  std::vector<std::unique_ptr<CSingleFabRecord>> FSingleFabRecordsList;
  std::vector<std::unique_ptr<CSingleFabRecordRT>> FSingleFabRecordRTsList;
  // The error plans of the last run, among (and owned by) the best plans; compared only.
  std::vector<const CManufacturingPlan*> FErrorPlans;
  std::unique_ptr<CExpertErrorsManager> FOwnErrors;
};
