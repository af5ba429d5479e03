/*
 * Prices the selected manufacturing plan of a job and plugs that pricing into the hooks other code
 * calls. A calculation refreshes outdated state, makes sure a plan is selected, prices it and
 * hands back the cost kept in the plan. Installing fills the job slots, the plan pricing and the
 * validation services; the callbacks for order price, delivery time and progress steps look up the
 * job's calculator when called. One shared record keeps what was replaced until removal puts it
 * back.
 */
#include "jobs/job_calculator.h"

#include <functional>

#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/internal_error.h"
#include "jobs/fab_price_calculator.h"
#include "jobs/job.h"
#include "jobs/job_validator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "shipping/delivery_time.h"
#include "shipping/holidays.h"

CJobCalculator::CJobCalculator(CJob& job)
    : FJob(job),
      FOrderPriceCalculator(std::make_unique<COrderPriceCalculator>(job)),
      FDeliveryTimeCalculator(std::make_unique<CDeliveryTimeCalculator>()),
      FHolidaysCalculator(std::make_unique<CHolidaysCalculator>(job.GetShop().GetPriceFile())) {}

// The explicit resets fix the order of release, whatever order the members are declared in.
CJobCalculator::~CJobCalculator() {
  FOrderPriceCalculator.reset();
  FDeliveryTimeCalculator.reset();
  FHolidaysCalculator.reset();
}

TOrderCost* CJobCalculator::Calculate(bool recalculate) {
  ZASSERT_TEXT(FOrderPriceCalculator != nullptr, "FOrderPriceCalculator != NULL");
  CPart* part = FJob.GetPart();
  // Without recalculation only the order price calculator is reset: an outdated price is neither
  // validated nor marked current.
  if (!recalculate) {
    FOrderPriceCalculator->Reset();
  } else if (part->IsPriceOutdated()) {
    // The validator has reported its own failures, so the exception is a silent one. It leaves
    // from outside the try block below.
    if (!FJob.Validate(memPrice, false)) throw ESilentException();
    FOrderPriceCalculator->Reset();
    FDeliveryTimeCalculator->ClearTimeComponents();
    part->SetPriceStateCurrent();
  } else if (part->IsOrderCalcOutdated()) {
    FDeliveryTimeCalculator->ClearTimeComponents();
  }

  // For example, Calculate(true) with an outdated price and no plan validates, resets, marks the
  // price current, then finds -1 here and runs the chooser. Without a chooser, or when it
  // declines, the result is null and nothing is priced.
  if (FJob.GetSelectedMfgPlanIndex() == -1) {
    const auto& choose = GetOrderPricingServices().ChooseManufacturingPlan;
    if (!choose || !choose(FJob, true, false)) return nullptr;
  }

  TOrderCost* result = nullptr;
  try {
    CManufacturingPlan* plan = FJob.GetSelectedMfgPlan();
    // A chooser that answered without leaving a plan has nothing to price.
    if (plan != nullptr) {
      plan->SetSFRsPriced(false);
      FOrderPriceCalculator->CalcSelectedMfgPlan();
      // Points into the plan, which keeps ownership; the pointer is good only as long as that plan
      // lives.
      result = &plan->OrderCost;
    }
  } catch (const ESilentException&) {
    // Passed on without a report, unlike the exceptions below, which are reported and turn into a
    // null result.
    part->GetProgress().Hide();
    throw;
  } catch (const Exception& e) {
    result = nullptr;
    part->GetProgress().Hide();
    SendJobErrorReport(FJob, kPriceCalculationErrorSubject, e.what());
  }
  part->GetProgress().Hide();
  return result;
}

// Null when the job has no calculator or one of another class, so callers must check.
CJobCalculator* GetJobCalculator(CJob& job) { return dynamic_cast<CJobCalculator*>(job.GetCalculator()); }

void SendJobErrorReport(CJob& job, const AnsiString& subject, const AnsiString& text) {
  if (const auto& send = GetValidationServices().SendErrorReport) send(job, subject, text);
  else ShowInternalErrorReport(subject, text);
}

namespace {

// What the installation replaced, member by member, so that removing it leaves what others
// installed meanwhile.
struct TInstalled {
  // Keeps a second installation from saving this file's own callbacks as the replaced ones.
  bool Done = false;
  std::function<std::unique_ptr<IJobCalculator>(CJob&)> Calculator;
  TPlanPricing Pricing;
  std::function<void(CJob&)> ProgressSteps;
  bool ReportSet = false;
};

TInstalled& Installed() {
  static TInstalled installed;
  return installed;
}

}  // namespace

void InstallOrderPricing() {
  TInstalled& installed = Installed();
  if (installed.Done) return;
  installed.Done = true;
  TJobSlots slots = GetJobSlots();
  installed.Calculator = slots.Calculator;
  slots.Calculator = [](CJob& job) -> std::unique_ptr<IJobCalculator> { return std::make_unique<CJobCalculator>(job); };
  SetJobSlots(std::move(slots));

  TPlanPricing pricing;
  pricing.MakeFabCalculator = [](CJob& job, CFabricatorPoint& point) -> std::unique_ptr<IFabPointPriceCalculator> {
    return std::make_unique<CFabPriceCalculator>(job, point);
  };
  pricing.PriceOrder = [](CManufacturingPlan& plan) {
    CJob* job = plan.GetJob();
    ZASSERT_TEXT(job != nullptr, "FJob != NULL");
    CJobCalculator* calculator = GetJobCalculator(*job);
    // Pricing an order cannot go on without this calculator; the two callbacks below accept its
    // absence and give null or do nothing.
    ZASSERT_TEXT(calculator != nullptr, "Calculator != NULL");
    calculator->GetOrderPriceCalculator().CalcMfgPlan(&plan);
  };
  pricing.JobDeliveryTimeCalculator = [](CJob& job) -> CDeliveryTimeCalculator* {
    CJobCalculator* calculator = GetJobCalculator(job);
    return calculator != nullptr ? &calculator->GetDeliveryTimeCalculator() : nullptr;
  };
  installed.Pricing = SetPlanPricing(std::move(pricing));

  TValidationServices validation = GetValidationServices();
  installed.ProgressSteps = validation.AddFabricatorProgressSteps;
  // Must be read before the default reporter is filled in below, or removal could not tell whose
  // reporter it is.
  installed.ReportSet = !validation.SendErrorReport;
  validation.AddFabricatorProgressSteps = [](CJob& job) {
    if (CJobCalculator* calculator = GetJobCalculator(job)) calculator->GetOrderPriceCalculator().AddSFRsToProgressTotal();
  };
  if (!validation.SendErrorReport)
    validation.SendErrorReport = [](CJob&, const AnsiString& subject, const AnsiString& text) {
      ShowInternalErrorReport(subject, text);
    };
  SetValidationServices(std::move(validation));
}

void RemoveOrderPricing() {
  TInstalled& installed = Installed();
  if (!installed.Done) return;
  installed.Done = false;
  TJobSlots slots = GetJobSlots();
  slots.Calculator = std::move(installed.Calculator);
  SetJobSlots(std::move(slots));
  SetPlanPricing(std::move(installed.Pricing));
  TValidationServices validation = GetValidationServices();
  validation.AddFabricatorProgressSteps = std::move(installed.ProgressSteps);
  if (installed.ReportSet) validation.SendErrorReport = nullptr;
  SetValidationServices(std::move(validation));
}
