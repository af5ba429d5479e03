// The plan calculation run over the search fixture's world: the job's own plans (CJobPlans),
// a validation the test scripts, the job's shipping from the sample price file, and a plain
// order pricing that notes where and while what it runs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "experts/expert_checks.h"
#include "experts/expert_error.h"
#include "foundation/adv_thread.h"
#include "foundation/exceptions.h"
#include "foundation/worker_wait.h"
#include "jobs/job_plans.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/support/search_fixture.h"

namespace works_test {

// The validation as a test scripts it: each call clears the job's errors in the price mode,
// notes the pricing mode it ran under and answers the next scripted result (true once the
// script is used up); a failure lists its text, an exception text throws.
struct ValidationScript {
  std::vector<bool> Results;
  AnsiString FailureText = "Error: the part is too thick.";
  int ThrowAtCall = 0;
  AnsiString ThrowText = "Out of memory while pricing";
  std::vector<TPricingMode> Modes;
  std::vector<AnsiString> MachineIDs;
  int Calls = 0;
};

class ScriptedValidator : public IJobValidator {
public:
  ScriptedValidator(CJob& job, ValidationScript& script) : FJob(job), FScript(script) {}
  ~ScriptedValidator() override {
    if (FJob.FLastErrors == &Errors) FJob.FLastErrors = nullptr;
  }
  bool Validate(std::uint8_t mode, bool) override {
    FJob.FLastErrors = &Errors;
    if (mode == memPrice) Errors.Clear();
    ++FScript.Calls;
    FScript.Modes.push_back(AppPricingModesManager->GetMode());
    FScript.MachineIDs.push_back(AppPricingModesManager->GetMachineIDsText());
    if (FScript.Calls == FScript.ThrowAtCall) throw Exception(FScript.ThrowText);
    const std::size_t i = static_cast<std::size_t>(FScript.Calls - 1);
    const bool ok = i >= FScript.Results.size() || FScript.Results[i];
    if (!ok) Errors.AddError(FScript.FailureText);
    return ok;
  }
  CExpertErrorsManager Errors;

private:
  CJob& FJob;
  ValidationScript& FScript;
};

// Choices (the manual-mode question) are noted with their buttons.
class ChoiceDialogs : public RecordingDialogs {
public:
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) override {
    Choices.push_back(text);
    Buttons = captions;
    return 0;
  }
  std::vector<AnsiString> Choices;
  std::vector<AnsiString> Buttons;
};

// The wait of the main thread, counted.
class CountingWait : public WorkerWaitService {
public:
  void DisableActiveWindow() override { ++Disabled; }
  void EnableActiveWindow() override { ++Enabled; }
  int Disabled = 0;
  int Enabled = 0;
};

// The search fixture's fabricators, with their status and country as a test wants them.
inline fab_test::PriceText FabricatorsText(std::map<int, int> status = {}, std::map<int, std::string> country = {}) {
  // With the price file the shop's machines read their tolerances (11, 12) from their rows.
  const std::map<int, std::string> plain{{3, "5"}, {45, "5"}, {11, "0.1"}, {12, "0.1"}};
  const std::map<int, std::map<std::string, std::string>> places{
      {5, {{"Country", "1"}, {"State", "IL"}, {"City", "Chicago"}}},
      {6, {{"Country", "1"}, {"State", "MI"}, {"City", "Detroit"}}},
      {7, {{"Country", "83"}, {"State", "Maharashtra"}, {"City", "Pune"}}},
      {8, {{"Country", "33"}, {"State", "ON"}, {"City", "Toronto"}, {"ShipTo", "1"}}},
      {9, {{"Country", "83"}, {"State", "Maharashtra"}, {"City", "Mumbai"}}}};
  fab_test::PriceText text;
  for (const auto& [fab, columns] : places) {
    auto row = columns;
    if (country.count(fab)) row["Country"] = country[fab];
    text.Fabricator(fab, status.count(fab) ? status[fab] : 3, row);
  }
  for (int fab : {5, 6, 7, 8, 9}) text.Machine(fab * 10 + 1, 8, fab, plain).Machine(fab * 10 + 2, 1, fab, plain);
  return text;
}

class PlanRunTest : public SearchTest {
protected:
  PlanRunTest() {
    // The job's shipping manager reads the sample price file's shipping, as the search's does.
    PriceFile = &store.store;
    LoadFabricators(FabricatorsText());
    TJobSlots jobSlots = GetJobSlots();
    jobSlots.Plans = [](CJob& job) -> std::unique_ptr<IJobPlans> { return std::make_unique<CJobPlans>(job); };
    jobSlots.Validator = [this](CJob& job) -> std::unique_ptr<IJobValidator> {
      return std::make_unique<ScriptedValidator>(job, Script);
    };
    SetJobSlots(std::move(jobSlots));
    SetMessageDialogService(&Choices);
    previousWorkers_ = WorkerThreadsEnabled();
    SetWorkerThreadsEnabled(false);
    // Plain additive pricing, as the search fixture's, over every method of the sample price
    // file; it notes where it runs and whether the run says it is running.
    TPlanPricing pricing = GetPlanPricing();
    pricing.PriceOrder = [this](CManufacturingPlan& plan) {
      PricedOnMain = IsMainThread();
      RunningWhilePricing = IsPlanCalculationRunning();
      if (ThrowWhilePricing) throw Exception("Rate table damaged");
      if (WhilePricing) WhilePricing();
      TFigures sum;
      for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) {
        const auto found = RecordFigures.find(plan.GetSFR(i)->GetMachineText());
        if (found == RecordFigures.end()) continue;
        sum.Total += found->second.Total;
        sum.Days += found->second.Days;
      }
      for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i) {
        const CShipping& leg = *plan.GetShipping(i);
        if (leg.IsMaterialDelivery()) continue;
        sum.Total += 20.0 + leg.MethodID + kSourceFactor * std::abs(leg.SourceID) +
                     kDestinationFactor * std::abs(leg.DestinationID);
        sum.Days += 3;
      }
      plan.OrderCost.GrandTotal = sum.Total;
      plan.OrderCost.DeliveryTime = sum.Days;
    };
    SetPlanPricing(std::move(pricing));
  }
  ~PlanRunTest() override {
    SetWorkerThreadsEnabled(previousWorkers_);
    SetWorkerWaitService(nullptr);
    DestroyWorks();
  }

  CMultipleFabsManager& Manager() { return *Job().GetMultipleFabsManager(); }
  CJobPlans& Plans() { return Manager().GetPlans(); }

  // The machine texts and error texts of the best plans, in order.
  std::vector<AnsiString> PlanTexts() {
    std::vector<AnsiString> texts;
    for (std::int32_t i = 0; i < Plans().GetBestPlansCount(); ++i) {
      CManufacturingPlan* plan = Plans().GetBestPlan(i);
      texts.push_back(plan->GetExpertError() != nullptr ? "error: " + plan->GetExpertError()->FMessage
                                                        : plan->GetMachineIDsText());
    }
    return texts;
  }

  void UseLaser() {
    Works();
    UseMachines({mtLaserCutter});
  }

  AnsiString ProcessName(int index) {
    std::vector<TManufacturingProcess*> processes;
    Part().GetProcesses().GetProcessesForPricing(processes);
    return processes.at(static_cast<std::size_t>(index))->Name;
  }

  ValidationScript Script;
  ChoiceDialogs Choices;
  bool PricedOnMain = false;
  bool RunningWhilePricing = false;
  bool ThrowWhilePricing = false;
  std::function<void()> WhilePricing;

private:
  bool previousWorkers_ = true;
};

}  // namespace works_test
