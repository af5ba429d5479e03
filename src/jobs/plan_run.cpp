// The plan calculation run of the multiple-fabs manager: the job validated, every run-time
// record priced, the fabricator-set search over the admitted records (or the stored plan
// re-evaluated), and the job's errors turned into error plans that the plan lists show as rows.
#include <atomic>
#include <optional>

#include "app/appearance_manager.h"
#include "experts/expert_error.h"
#include "foundation/adv_thread.h"
#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/exceptions.h"
#include "foundation/parent_program.h"
#include "foundation/progress.h"
#include "foundation/common.h"
#include "foundation/worker_wait.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/fabset_chooser.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/job_experts.h"
#include "jobs/job_plans.h"
#include "jobs/job_texts.h"
#include "jobs/job_validator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/part_shipping.h"
#include "jobs/plan_run.h"
#include "jobs/vellworks.h"
#include "machines/machine_tool.h"
#include "pricing/pricing_modes.h"
#include "shipping/geo_distance.h"
#include "shipping/shipping_expert.h"
#include "shipping/shipping_manager.h"
#include "shipping/shipping_price_calculator.h"

namespace {

// Raised and lowered by TRunScope. Atomic because a run may be on a worker while another thread
// asks.
std::atomic<bool> planCalculationRunning{false};

constexpr const char* kCalculatingOptionsText = "Calculating price/time options...";

// What the run's shipping legs ask of the job.
class TJobShippingPriceJob : public IShippingPriceJob {
public:
  explicit TJobShippingPriceJob(CJob& job) : FJob(job) {}
  bool HasItemsToShip() const override { return FJob.HasSomethingToShip(); }
  std::uint8_t GetPackingType() const override { return FJob.GetPackingType(); }

private:
  CJob& FJob;
};

// Steps 4 to 19 of a run: the running flag, the pricing mode and machine-IDs text saved when the
// run starts and put back when the order options changed them, and the progress window hidden,
// however the run ends.
class TRunScope {
public:
  // Takes its copy of the mode and machine IDs before PricePlans can switch them.
  explicit TRunScope(CPart& part) : FPart(part) {
    planCalculationRunning.store(true);
    if (AppPricingModesManager != nullptr) {
      FMode = AppPricingModesManager->GetMode();
      FMachineIDs = AppPricingModesManager->GetMachineIDsText();
    }
  }
  ~TRunScope() {
    Restore();
    planCalculationRunning.store(false);
  }
  TRunScope(const TRunScope&) = delete;
  TRunScope& operator=(const TRunScope&) = delete;

  // Can be called twice: the first call clears ModeChanged and sets FHidden, so the destructor's
  // call then does nothing. The running flag is left alone here and drops only in the destructor.
  void Restore() {
    if (ModeChanged && AppPricingModesManager != nullptr) {
      AppPricingModesManager->SetMode(FMode);
      AppPricingModesManager->SetMachineIDsToUse(FMachineIDs);
    }
    ModeChanged = false;
    if (!FHidden) FPart.GetProgress().Hide();
    FHidden = true;
  }

  // PricePlans sets this through a reference once it has switched the mode; while it is false,
  // Restore leaves the mode alone.
  bool ModeChanged = false;

private:
  CPart& FPart;
  TPricingMode FMode = pmAutomatic;
  AnsiString FMachineIDs;
  bool FHidden = false;
};

bool IsExcludedFromErrorPlans(const TExpertError& error) {
  return IsErrorPlanExclusionFirst(error) || IsErrorPlanExclusionSecond(error);
}

// The price run on a worker while the main thread waits.
class TPriceCalcThread : public TAdvThread {
public:
  explicit TPriceCalcThread(CMultipleFabsManager& manager) : FManager(manager) {}
  // Waits here, in the derived destructor, because Execute uses this class's members and they must
  // not go away while it runs.
  ~TPriceCalcThread() override {
    Terminate();
    WaitFor();
  }

  // The worker writes these fields, and RunPlanCalculation reads them after its wait has ended.
  bool Result = false;
  bool Failed = false;
  bool Finished = false;
  AnsiString ErrorMessage;
  // An exception the worker does not turn into a failed run (an internal error).
  std::exception_ptr Fatal;

protected:
  // An ordinary exception becomes a message for the waiting thread to turn into an error plan. A
  // fatal one is kept whole, so that it can be rethrown there with its type intact.
  void Execute() override {
    Failed = false;
    ErrorMessage.clear();
    try {
      Result = FManager.CalculatePlans();
      Finished = true;
    } catch (const Exception& e) {
      if (IsFatalRunException(e)) {
        Fatal = std::current_exception();
      } else {
        Failed = true;
        ErrorMessage = e.Message();
      }
    }
  }

private:
  CMultipleFabsManager& FManager;
};

}  // namespace

bool IsPlanCalculationRunning() { return planCalculationRunning.load(); }

// Separate from the second test because FindErrorPlan asks only about visibility, while
// MakeErrorPlans applies both.
bool IsErrorPlanExclusionFirst(const TExpertError& error) { return !error.FVisible; }

bool IsErrorPlanExclusionSecond(const TExpertError& error) { return error.FErrorClass == ecPlanWarning; }

// The cast also accepts classes derived from EAssertionFailed.
bool IsFatalRunException(const std::exception& e) { return dynamic_cast<const EAssertionFailed*>(&e) != nullptr; }

// ---------------------------------------------------------------- the plans

CJobPlans& CMultipleFabsManager::GetPlans() const {
  // The job holds its plans under a base type. Missing plans fail the assertion here, whereas
  // ClearPlans simply passes over them.
  auto* plans = dynamic_cast<CJobPlans*>(FJob.GetPlans());
  ZASSERT_TEXT(plans != nullptr, "FPlans != NULL");
  return *plans;
}

// FErrorPlans only points at plans that the best-plans list owns, so it is emptied before that
// list is.
void CMultipleFabsManager::ClearPlans() {
  FErrorPlans.clear();
  if (auto* plans = dynamic_cast<CJobPlans*>(FJob.GetPlans())) plans->SetBestPlans({});
}

bool CMultipleFabsManager::HasPlanWithoutErrors() const {
  CJobPlans& plans = GetPlans();
  for (std::int32_t i = 0; i < plans.GetBestPlansCount(); ++i)
    if (!plans.GetBestPlan(i)->HasErrors()) return true;
  return false;
}

// The remembered pointers may be stale, so they are only compared by address. A plan is
// dereferenced through the best-plans list, which still owns it.
CManufacturingPlan* CMultipleFabsManager::FindErrorPlan() const {
  CJobPlans& plans = GetPlans();
  // Only plans still among the best plans: a reset of the job frees them without the run.
  for (const CManufacturingPlan* error : FErrorPlans)
    for (std::int32_t i = 0; i < plans.GetBestPlansCount(); ++i) {
      CManufacturingPlan* plan = plans.GetBestPlan(i);
      if (plan != error) continue;
      if (plan->GetExpertError() != nullptr && !IsErrorPlanExclusionFirst(*plan->GetExpertError())) return plan;
    }
  return nullptr;
}

// Looks for the job's last errors, then the validator's, and otherwise makes a list of its own on
// first use, so callers have somewhere to report to.
CExpertErrorsManager& CMultipleFabsManager::GetJobErrors() {
  if (FJob.FLastErrors != nullptr) return *FJob.FLastErrors;
  if (CJobValidator* validator = GetJobValidator(FJob)) return validator->GetErrors();
  if (FOwnErrors == nullptr) FOwnErrors = std::make_unique<CExpertErrorsManager>();
  return *FOwnErrors;
}

void CMultipleFabsManager::AddUnsupportedProcessError(TManufacturingProcess* process) {
  ZASSERT_TEXT(process != nullptr, "_MfgProcess != NULL");
  ZASSERT_TEXT(process->MT != nullptr, "_MfgProcess->MT != NULL");
  GetJobErrors().AddError(FormatMessageText(kUnsupportedProcessText, process->Name));
}

// Wraps a bare text, such as an exception's message, as a visible-row error plan for FailRun.
std::unique_ptr<CManufacturingPlan> CMultipleFabsManager::MakeErrorPlan(const AnsiString& text) {
  TExpertError error;
  error.Error = true;
  error.FErrorClass = ecError;
  error.FMessage = text;
  auto plan = std::make_unique<CManufacturingPlan>(this);
  plan->SetExpertError(&error);
  return plan;
}

// Appends one plan per error in the errors' order. Errors already shown to the user, hidden ones
// and plan warnings get none.
void CMultipleFabsManager::MakeErrorPlans(const CExpertErrorsManager& errors,
                                          std::vector<std::unique_ptr<CManufacturingPlan>>& plans) {
  for (int i = 0; i < errors.GetCount(); ++i) {
    const TExpertError* error = errors.GetItem(i);
    if (error->FShown || IsExcludedFromErrorPlans(*error)) continue;
    auto plan = std::make_unique<CManufacturingPlan>(this);
    plan->SetExpertError(error);
    plans.push_back(std::move(plan));
  }
}

// Error plans go after the priced ones. The address is noted before the move, which leaves the
// source pointer null; the plan itself stays where it is, so the address remains good.
void CMultipleFabsManager::SetBestPlans(std::vector<std::unique_ptr<CManufacturingPlan>> plans,
                                        std::vector<std::unique_ptr<CManufacturingPlan>> errorPlans) {
  FErrorPlans.clear();
  for (auto& plan : errorPlans) {
    FErrorPlans.push_back(plan.get());
    plans.push_back(std::move(plan));
  }
  GetPlans().SetBestPlans(std::move(plans));
}

// Leaves the plans marked outdated, so the next run calculates again instead of returning early.
void CMultipleFabsManager::FailRun(const AnsiString& text) {
  ClearPlans();
  FJob.GetPart()->SetPlansOutdated(true);
  std::vector<std::unique_ptr<CManufacturingPlan>> errorPlans;
  // The user has been told already when the run ended silently.
  if (text != kSilentExceptionText) errorPlans.push_back(MakeErrorPlan(text));
  SetBestPlans({}, std::move(errorPlans));
}

// ---------------------------------------------------------------- the run

bool CMultipleFabsManager::RunPlanCalculation(bool) {
  THourglassScope hourglass;
  // Both ways end alike: a fatal exception reaches the caller, and other failures go through
  // FailRun and return true. True therefore means the run failed.
  if (!ShouldRunOnWorker()) {
    try {
      return CalculatePlans();
    } catch (const Exception& e) {
      if (IsFatalRunException(e)) throw;
      FailRun(e.Message());
      return true;
    }
  }
  TPriceCalcThread thread(*this);
  // FailRun is called below, on the waiting thread, once the worker has finished.
  RunThreadAndWait(thread);
  if (thread.Fatal) std::rethrow_exception(thread.Fatal);
  if (thread.Failed) {
    FailRun(thread.ErrorMessage);
    return true;
  }
  return thread.Result;
}

// Returns true when the run failed, and false when plans were priced or nothing had to be done. An
// invalid job loses its old plans. A valid job whose plans are current, or that may not be priced
// now, returns early with its plans untouched.
bool CMultipleFabsManager::CalculatePlans() {
  CPart& part = *FJob.GetPart();
  std::vector<std::unique_ptr<CManufacturingPlan>> plans;
  bool result = false;
  // Filled only once a calculation is certain, so the early returns neither raise the running flag
  // nor hide the progress window. If pricing throws, its destructor still puts the mode back.
  std::optional<TRunScope> scope;
  if (!FJob.Validate(memPrice, false)) {
    ClearPlans();
    part.SetPlansOutdated(true);
    result = true;
  } else {
    if (!part.ArePlansOutdated()) return false;
    if (!FJob.IsPriceCalculationAllowed()) return false;
    scope.emplace(part);
    ClearPlans();
    result = PricePlans(plans, scope->ModeChanged);
    // Called before the plans are handed over, so the user's pricing mode is back by the time they
    // are set.
    scope->Restore();
  }
  std::vector<std::unique_ptr<CManufacturingPlan>> errorPlans;
  MakeErrorPlans(GetJobErrors(), errorPlans);
  // With expert errors being skipped, the skipped ones still get rows of their own.
  if (ZOVAppearenceManager != nullptr && ZOVAppearenceManager->SkipExpertErrors)
    if (CJobValidator* validator = GetJobValidator(FJob)) MakeErrorPlans(validator->GetSkippedErrors(), errorPlans);
  // A failed run stays outdated, so the next call tries again.
  if (!result) part.SetPlansOutdated(false);
  SetBestPlans(std::move(plans), std::move(errorPlans));
  return result;
}

// Also returns true for failure. The plans it found go into the list passed in, and modeChanged
// tells the run's scope that there is something to restore.
bool CMultipleFabsManager::PricePlans(std::vector<std::unique_ptr<CManufacturingPlan>>& plans, bool& modeChanged) {
  CPart& part = *FJob.GetPart();
  if (!IsRunFromPzovoInMode1() && FJob.GetJobSettingsInfo().UsesMachineIDs() && AppPricingModesManager != nullptr) {
    // Manual mode conflicts with an order that names its own machine IDs. The user is told at
    // once, and the run ends before the mode is touched.
    if (AppPricingModesManager->GetMode() == pmManual) {
      TExpertError* error = GetJobErrors().AddError(kManualModeOrderOptionsText);
      error->AddOption("OK");
      error->AddOption("Cancel");
      error->Show(true);
      return true;
    }
    // For this run the order's machine IDs take the place of the user's settings.
    AppPricingModesManager->SetMode(pmCustom);
    AppPricingModesManager->SetMachineIDsToUse(FJob.GetJobSettingsInfo().MachineIDs);
    modeChanged = true;
  }
  // CalculatePlans checked the job before the mode and machine IDs could change, so it is checked
  // again under the ones now in force.
  if (!FJob.Validate(memPrice, false)) return true;

  // The calculators find the part's facts and model made already.
  TPartProperties properties;
  part.ComputeProperties(nullptr, properties, false, true);
  part.Get3DModel(true);

  BuildSFRRTs();
  // In this mode the stored plan is priced again as it stands. Other modes, or no modes manager,
  // lead to a full search.
  if (AppPricingModesManager != nullptr && AppPricingModesManager->GetMode() == pmPzovo)
    return ReevaluateStoredPlan(plans);
  return SearchPlans(plans);
}

bool CMultipleFabsManager::ReevaluateStoredPlan(std::vector<std::unique_ptr<CManufacturingPlan>>& plans) {
  // Works on a new plan filled from the stored one, which is not itself put among the best plans.
  auto plan = std::make_unique<CManufacturingPlan>(this);
  plan->Assign(GetPlans().GetStoredPlan());
  // A stored plan the design no longer fits is the customer's error, not an internal one.
  AnsiString message;
  if (!plan->CheckAgainstDesign(message)) {
    GetJobErrors().AddError(message);
    return true;
  }
  // The stored plan's records name their fabricators, so the fabricators are there.
  ZASSERT_TEXT(GetFabricatorsManager() != nullptr, "AppFabricatorsManager != NULL");
  // The price job, the fabricators and the calculator are declared before the objects that are
  // handed them, so they are destroyed after them.
  TJobShippingPriceJob priceJob(FJob);
  CFabricatorsShippingData fabricators(*GetFabricatorsManager());
  CShippingPriceCalculator calculator(*FJob.GetShippingManager(), fabricators, &FJob.GetPart()->GetMaterialsList(),
                                      priceJob);
  CJobShippedObjects objects(FJob);
  CFabricatorsSetChooser chooser(*this, *FJob.GetShippingManager(), calculator, objects);
  for (std::int32_t i = 0; i < FJob.GetShippingManager()->GetMethodsCount(); ++i)
    chooser.AddShippingMethod(FJob.GetShippingManager()->GetMethod(i)->ID);
  // The chooser re-prices the plan first; the order cost is worked out afterwards.
  chooser.RecalculatePlan(*plan);
  plan->CalculateOrderCost();
  plans.push_back(std::move(plan));
  return false;
}

bool CMultipleFabsManager::SearchPlans(std::vector<std::unique_ptr<CManufacturingPlan>>& plans) {
  CPart& part = *FJob.GetPart();
  CShippingManager& shipping = *FJob.GetShippingManager();
  // A program without fabricators offers no process: the first one is unsupported.
  std::unique_ptr<CFabricatorsManager> noFabricators;
  // The empty manager made below belongs to noFabricators, declared before the calculator and
  // chooser, so it outlasts them.
  CFabricatorsManager* fabricatorsManager = GetFabricatorsManager();
  if (fabricatorsManager == nullptr) {
    noFabricators = std::make_unique<CFabricatorsManager>(nullptr, nullptr);
    fabricatorsManager = noFabricators.get();
  }

  TJobShippingPriceJob priceJob(FJob);
  CFabricatorsShippingData fabricators(*fabricatorsManager);
  CShippingPriceCalculator calculator(shipping, fabricators, &part.GetMaterialsList(), priceJob);
  CJobShippedObjects objects(FJob);
  CFabricatorsSetChooser chooser(*this, shipping, calculator, objects);
  chooser.Reset();
  chooser.ClearShippingMethods();
  for (std::int32_t i = 0; i < shipping.GetMethodsCount(); ++i) chooser.AddShippingMethod(shipping.GetMethod(i)->ID);

  if (CJobCalculator* jobCalculator = GetJobCalculator(FJob))
    jobCalculator->GetOrderPriceCalculator().PriceAllSingleFabRecords();
  // TRunScope hides this window again on success, failure or exception.
  part.GetProgress().Show(kCalculatingOptionsText);

  std::vector<TManufacturingProcess*> processes;
  part.GetProcesses().GetProcessesForPricing(processes);
  CGeoDistanceCalculator* countries = shipping.GetGeoCalculator();
  // Numbers the processes handed to the chooser without gaps. If the second of three has an
  // invalid machine, the first gets 0 and the third gets 1.
  std::int32_t k = 0;
  for (TManufacturingProcess* process : processes) {
    if (process->MT != nullptr && !process->MT->IsValid()) continue;
    std::vector<CSingleFabRecord*> records;
    GetSFRRTsForProcess(process, records);
    // The pricing mode may take records out here, so a process can be left with none.
    if (AppPricingModesManager != nullptr) AppPricingModesManager->FilterSingleFabRecords(records);
    bool passed = false;
    for (CSingleFabRecord* record : records) {
      // A record without fabricator properties skips both tests. One with them needs an active
      // fabricator in a known country; without a country calculator it is turned away.
      if (TFabricatorProperties* fabricator = record->GetFabricatorProperties()) {
        if (!fabricator->IsActive()) continue;
        if (countries == nullptr || countries->FindCountryByID(fabricator->GetCountryID()) == nullptr) continue;
      }
      chooser.AddFabricator(static_cast<float>(k), record);
      passed = true;
    }
    // One process that nobody can do fails the whole search, even when the others have records.
    if (!passed) {
      AddUnsupportedProcessError(process);
      return true;
    }
    ++k;
  }
  // Nothing to price is not a failure: the list gets a single blank plan.
  if (k == 0) {
    plans.push_back(std::make_unique<CManufacturingPlan>(this));
    return false;
  }

  CJobValidator* validator = GetJobValidator(FJob);
  // Null without a validator; the shipping expert is then run without a log.
  std::vector<AnsiString>* log = validator != nullptr ? validator->GetValidationLog() : nullptr;
  if (!RunShippingExpert(GetShop().GetExpertSide(), chooser, GetJobErrors(), log)) return true;

  chooser.SetProgress(&part.GetProgress());
  plans = chooser.ChooseBestPlans(kMaxBestPlans, nullptr);
  // Hints wait until the plans are chosen, because they read the finished shipping legs and order
  // total.
  for (const auto& plan : plans) {
    plan->AssertValid();
    if (!plan->HasErrors()) plan->BuildHints();
  }
  // A search that found no way to the customer has failed, and says so.
  if (plans.empty()) {
    GetJobErrors().AddError(kNoPlanReachesCustomerText);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- installation

namespace {

// Holds what the installation replaced, so that removal can put it back.
struct TInstalledRun {
  bool Done = false;
  TPlanCalculationRunner Runner;
  TFabInfoModeTest ModeTest;
};

TInstalledRun& InstalledRun() {
  static TInstalledRun installed;
  return installed;
}

}  // namespace

// A second call does nothing; otherwise it would save the runner installed here as the previous
// one. RunPlanCalculation returns true for failure, so the runner negates it: true means the plans
// are in order, and a job without a manager gives false.
void InstallPlanCalculation() {
  TInstalledRun& installed = InstalledRun();
  if (installed.Done) return;
  installed.Done = true;
  installed.Runner = SetPlanCalculationRunner([](CJob& job) {
    CMultipleFabsManager* manager = job.GetMultipleFabsManager();
    return manager != nullptr && !manager->RunPlanCalculation(true);
  });
  installed.ModeTest = SetParentFabInfoModeTest([] { return IsRunFromPzovoInMode1() || IsRunFromPzovoInMode6(); });
}

// Does nothing unless installed. Clearing Done lets the run be installed again later.
void RemovePlanCalculation() {
  TInstalledRun& installed = InstalledRun();
  if (!installed.Done) return;
  installed.Done = false;
  SetPlanCalculationRunner(std::move(installed.Runner));
  SetParentFabInfoModeTest(std::move(installed.ModeTest));
}
