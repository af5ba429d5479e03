// The plan calculation run: the search over the job's records, the processes no fabricator
// offers, the order options' pricing mode, the stored plan, failures as error plans with
// everything put back, the worker thread, and the plan list's rows.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <locale>
#include <stdexcept>

#include "experts/expert_error.h"
#include "foundation/adv_thread.h"
#include "foundation/common.h"
#include "foundation/cursor_stack.h"
#include "foundation/exceptions.h"
#include "foundation/progress.h"
#include "foundation/worker_wait.h"
#include "jobs/job_plans.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/plan_list.h"
#include "jobs/plan_run.h"
#include "jobs/support/plan_run_fixture.h"

namespace {

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using PlanRun = PlanRunTest;

TEST_F(PlanRun, PricesTheSearchsPlansAndKeepsThemWhileTheDesignIsUnchanged) {
  UseLaser();
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  ASSERT_GT(Plans().GetBestPlansCount(), 0);
  EXPECT_LE(Plans().GetBestPlansCount(), kMaxBestPlans);
  EXPECT_TRUE(Manager().HasPlanWithoutErrors());
  EXPECT_EQ(Manager().FindErrorPlan(), nullptr);
  EXPECT_TRUE(RunningWhilePricing);
  EXPECT_FALSE(IsPlanCalculationRunning());
  EXPECT_FALSE(Part().ArePlansOutdated());
  // Sorted by total, each plan one of the laser fabricators.
  for (std::int32_t i = 1; i < Plans().GetBestPlansCount(); ++i)
    EXPECT_LE(Plans().GetBestPlan(i - 1)->OrderCost.GrandTotal, Plans().GetBestPlan(i)->OrderCost.GrandTotal);
  for (const AnsiString& text : PlanTexts()) EXPECT_THAT(text, ::testing::MatchesRegex("[5-9]1"));

  // Unchanged: the same plans, the same run-time records, no validation past the first.
  CManufacturingPlan* first = Plans().GetBestPlan(0);
  CSingleFabRecordRT* record = Records().GetSFRRT(0);
  const int calls = Script.Calls;
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  EXPECT_EQ(Plans().GetBestPlan(0), first);
  EXPECT_EQ(Records().GetSFRRT(0), record);
  EXPECT_EQ(Script.Calls, calls + 1);
}

TEST_F(PlanRun, APartWithoutProcessesGetsOneEmptyPlan) {
  Works();
  UseMachines({});
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  ASSERT_EQ(Plans().GetBestPlansCount(), 1);
  EXPECT_EQ(Plans().GetBestPlan(0)->GetSFRsCount(), 0);
  EXPECT_FALSE(Plans().GetBestPlan(0)->HasErrors());
}

// Every record of the first process filtered out: its error plan alone, the later process not
// examined.
class UnsupportedProcess : public PlanRun, public ::testing::WithParamInterface<int> {};

TEST_P(UnsupportedProcess, IsAnErrorPlanAndStopsTheRun) {
  switch (GetParam()) {
    case 0:  // every fabricator inactive
      LoadFabricators(FabricatorsText({{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}));
      break;
    case 1:  // every fabricator in a country the shipping tables do not know
      LoadFabricators(FabricatorsText({}, {{5, "999"}, {6, "999"}, {7, "999"}, {8, "999"}, {9, "999"}}));
      break;
  }
  Works();
  UseMachines({mtLaserCutter, mtMill});
  const AnsiString expected = ProcessName(0) +
                              " is not supported in the current price file. Please update the price file and try "
                              "again. If still not supported please select another machine or try again in a few "
                              "days.";
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  EXPECT_THAT(PlanTexts(), ElementsAre("error: " + expected));
  ASSERT_NE(Manager().FindErrorPlan(), nullptr);
  EXPECT_EQ(Manager().FindErrorPlan()->GetExpertError()->FMessage, expected);
  EXPECT_FALSE(Manager().HasPlanWithoutErrors());
  EXPECT_TRUE(Part().ArePlansOutdated());
  EXPECT_FALSE(IsPlanCalculationRunning());
}

INSTANTIATE_TEST_SUITE_P(Filters, UnsupportedProcess, ::testing::Values(0, 1));

TEST_F(PlanRun, AFailedValidationDropsThePlansAndListsItsError) {
  UseLaser();
  ASSERT_FALSE(Manager().RunPlanCalculation(true));
  Part().SetPlansOutdated(true);
  Script.Results = std::vector<bool>(static_cast<std::size_t>(Script.Calls), true);
  Script.Results.push_back(false);
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  EXPECT_THAT(PlanTexts(), ElementsAre("error: Error: the part is too thick."));
  EXPECT_TRUE(Part().ArePlansOutdated());
}

TEST_F(PlanRun, ManualModeRefusesOrdersThatNameMachinesOnce) {
  UseLaser();
  AppPricingModesManager->SetMode(pmManual);
  for (std::uint8_t type : {otPrototype, otConsistent, otChangeInProgress}) {
    SCOPED_TRACE(static_cast<int>(type));
    Choices.Choices.clear();
    Job().GetJobSettingsInfo().OrderType = type;
    Job().GetJobSettingsInfo().MachineIDs = "51";
    Part().SetPlansOutdated(true);
    EXPECT_TRUE(Manager().RunPlanCalculation(true));
    EXPECT_THAT(Choices.Choices,
                ElementsAre("Error: Manual Pricing Mode can't be used together with settings specified in "
                            "_OrderOptions_. Click OK to switch to Automatic Pricing Mode."));
    EXPECT_THAT(Choices.Buttons, ElementsAre("OK", "Cancel"));
    // Shown already: no error plan repeats it, and the mode stays the user's.
    EXPECT_EQ(Plans().GetBestPlansCount(), 0);
    EXPECT_EQ(AppPricingModesManager->GetMode(), pmManual);
  }
  // A standard order names no machines: the manual mode prices.
  Choices.Choices.clear();
  Job().GetJobSettingsInfo().OrderType = otStandard;
  Part().SetPlansOutdated(true);
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  EXPECT_TRUE(Choices.Choices.empty());
}

TEST_F(PlanRun, OrderOptionsPriceUnderTheirMachinesAndPutTheModeBack) {
  UseLaser();
  AppPricingModesManager->SetMachineIDsToUse("71, 81");
  Job().GetJobSettingsInfo().OrderType = otPrototype;
  Job().GetJobSettingsInfo().MachineIDs = "51";
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  // The first validation under the user's mode, the second under the order's machines.
  ASSERT_EQ(Script.Modes.size(), 2u);
  EXPECT_EQ(Script.Modes[0], pmAutomatic);
  EXPECT_EQ(Script.Modes[1], pmCustom);
  EXPECT_EQ(Script.MachineIDs[1], "51");
  for (const AnsiString& text : PlanTexts()) EXPECT_EQ(text, "51");
  EXPECT_EQ(AppPricingModesManager->GetMode(), pmAutomatic);
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "71, 81");

  // Also when the second validation fails.
  Part().SetPlansOutdated(true);
  Script.Results = {true, true, true, false};
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  EXPECT_EQ(Script.Modes.back(), pmCustom);
  EXPECT_THAT(PlanTexts(), ElementsAre("error: Error: the part is too thick."));
  EXPECT_EQ(AppPricingModesManager->GetMode(), pmAutomatic);
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "71, 81");
}

// A failure inside the run ends it as failed wherever it runs: the exception's message as the
// one error plan, and the flag, the mode, the progress, the cursor and the window put back.
class FailingRun : public PlanRun, public ::testing::WithParamInterface<bool> {};

TEST_P(FailingRun, EndsWithItsMessageAsAnErrorPlanAndPutsEverythingBack) {
  const bool worker = GetParam();
  CountingWait wait;
  SetWorkerWaitService(&wait);
  SetWorkerThreadsEnabled(worker);
  UseLaser();
  Job().GetJobSettingsInfo().OrderType = otConsistent;
  Job().GetJobSettingsInfo().MachineIDs = "61";
  AppPricingModesManager->SetMachineIDsToUse("71");
  ThrowWhilePricing = true;
  Part().GetProgress().Show("before");
  const std::int32_t cursorDepth = CursorsManager().Depth();
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  EXPECT_EQ(PricedOnMain, !worker);
  EXPECT_THAT(PlanTexts(), ElementsAre("error: Rate table damaged"));
  EXPECT_EQ(Manager().FindErrorPlan(), Plans().GetBestPlan(0));
  EXPECT_FALSE(IsPlanCalculationRunning());
  EXPECT_EQ(AppPricingModesManager->GetMode(), pmAutomatic);
  EXPECT_EQ(AppPricingModesManager->GetMachineIDsText(), "71");
  EXPECT_FALSE(Part().GetProgress().IsVisible());
  EXPECT_EQ(CursorsManager().Depth(), cursorDepth);
  EXPECT_NE(GetScreenCursorService().GetCursor(), crHourGlass);
  EXPECT_EQ(wait.Disabled, worker ? 1 : 0);
  EXPECT_EQ(wait.Enabled, wait.Disabled);
  EXPECT_TRUE(Part().ArePlansOutdated());

  // An exception of the validation, before anything was priced, too.
  ThrowWhilePricing = false;
  Script.ThrowAtCall = Script.Calls + 1;
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  EXPECT_THAT(PlanTexts(), ElementsAre("error: Out of memory while pricing"));
  // And the next run prices again.
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  EXPECT_TRUE(Manager().HasPlanWithoutErrors());
}

INSTANTIATE_TEST_SUITE_P(WorkerOrCaller, FailingRun, ::testing::Bool());

TEST_F(PlanRun, RunsOnAWorkerOnlyFromTheMainThreadWithTheSwitchOn) {
  CountingWait wait;
  SetWorkerWaitService(&wait);
  UseLaser();
  SetWorkerThreadsEnabled(true);
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  EXPECT_FALSE(PricedOnMain);
  EXPECT_EQ(wait.Disabled, 1);
  EXPECT_EQ(wait.Enabled, 1);
  SetWorkerThreadsEnabled(false);
  Part().SetPlansOutdated(true);
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  EXPECT_TRUE(PricedOnMain);
  EXPECT_EQ(wait.Disabled, 1);
}

TEST_F(PlanRun, NoRouteToTheCustomerIsAFailedRunThatSaysSo) {
  UseLaser();
  TShippingAddress nowhere;
  nowhere.Country = "Atlantis";
  nowhere.City = "Poseidonia";
  Job().SetShippingAddress(nowhere);
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  ASSERT_EQ(Plans().GetBestPlansCount(), 1);
  EXPECT_TRUE(Plans().GetBestPlan(0)->HasErrors());
  EXPECT_FALSE(Manager().HasPlanWithoutErrors());
}

TEST_F(PlanRun, TheStoredPlanIsRepricedOrAnErrorPlanWhenTheDesignNoLongerFitsIt) {
  UseLaser();
  ASSERT_FALSE(Manager().RunPlanCalculation(true));
  Job().SelectMfgPlan(0);
  const AnsiString chosen = Plans().GetBestPlan(0)->GetMachineIDsText();
  AppPricingModesManager->SetMode(pmPzovo);
  Part().SetPlansOutdated(true);
  EXPECT_FALSE(Manager().RunPlanCalculation(true));
  EXPECT_THAT(PlanTexts(), ElementsAre(chosen));
  EXPECT_EQ(Job().GetSelectedMfgPlanIndex(), 0);

  // The part is milled now: the stored laser plan no longer fits.
  UseMachines({mtMill});
  Part().SetPlansOutdated(true);
  EXPECT_TRUE(Manager().RunPlanCalculation(true));
  ASSERT_EQ(Plans().GetBestPlansCount(), 1);
  AnsiString message;
  Plans().GetStoredPlan().CheckAgainstDesign(message);
  EXPECT_THAT(PlanTexts(), ElementsAre("error: " + message));
  EXPECT_FALSE(message.empty());
  AppPricingModesManager->SetMode(pmAutomatic);
}

// ---- the plan list

// The program's one locale (C and C++) for the life of the object, as the program starts from
// the user's; Active is false when the system lacks it.
class UserLocale {
public:
  explicit UserLocale(const char* name) {
    try {
      std::locale::global(std::locale(name));
      Active = true;
    } catch (const std::runtime_error&) {
      Active = false;
    }
  }
  ~UserLocale() { std::locale::global(previous_); }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;
  bool Active = false;

private:
  std::locale previous_;
};

class RecordingView : public IPlanListView {
public:
  void Clear() override { Rows.clear(); }
  void AddRow(const TPlanRow& row) override { Rows.push_back(row); }
  int GetRowCount() const override { return static_cast<int>(Rows.size()); }
  bool SelectPlan(CManufacturingPlan* plan) override {
    Selected = nullptr;
    for (const TPlanRow& row : Rows)
      if (row.Plan == plan) Selected = plan;
    return Selected != nullptr;
  }
  CManufacturingPlan* GetSelectedPlan() const override { return Selected; }
  std::vector<TPlanRow> Rows;
  CManufacturingPlan* Selected = nullptr;
};

TEST_F(PlanRun, RowsShowPriceDaysAndMachinesAndErrorPlansOnlyWhenAsked) {
  UseLaser();
  Records().BuildSFRRTs();
  // Two priced plans with a plan with errors between them (a stored plan gone wrong), then a
  // job-level error plan.
  std::vector<std::unique_ptr<CManufacturingPlan>> plans;
  for (const char* text : {"51", "71"}) {
    auto plan = std::make_unique<CManufacturingPlan>(&Manager());
    plan->AddSFR(RunTime(text));
    plans.push_back(std::move(plan));
  }
  plans[0]->OrderCost.GrandTotal = 1234.5;
  plans[0]->OrderCost.DeliveryTime = 12;
  plans[1]->OrderCost.GrandTotal = 99.999;
  plans[1]->OrderCost.DeliveryTime = 1;
  TExpertError broken;
  broken.Error = true;
  broken.FMessage = "No shipping from 5 to 7";
  auto wrong = std::make_unique<CManufacturingPlan>(&Manager());
  wrong->AddSFR(RunTime("61"));
  wrong->SetExpertError(&broken);
  plans.insert(plans.begin() + 1, std::move(wrong));
  auto jobError = std::make_unique<CManufacturingPlan>(&Manager());
  broken.FMessage = "Error: the part is too thick.";
  jobError->SetExpertError(&broken);
  plans.push_back(std::move(jobError));
  Plans().SetBestPlans(std::move(plans));
  Part().SetPlansOutdated(false);

  RecordingView view;
  struct Expected {
    AnsiString Price, Days, Machine;
  };
  // Money with two decimals and thousands grouped as the user's locale writes numbers, as the
  // Price window's total below the list reads.
  const struct {
    const char* Locale;
    const char* Thousands;
    const char* Hundred;
  } locales[] = {{"C", "$1,234.50", "$100.00"}, {"de_DE.UTF-8", "$1.234,50", "$100,00"}};
  for (const auto& l : locales) {
    UserLocale locale(l.Locale);
    if (!locale.Active) continue;
    SCOPED_TRACE(l.Locale);
    Manager().FillPlanList(view, -1, false, true);
    ASSERT_EQ(view.Rows.size(), 4u);
    const Expected expected[] = {{l.Thousands, "12 days", "51"}, {" - ", " - ", "61"},
                                 {l.Hundred, "1 days", "71"}, {" - ", " - ", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(view.Rows[i].Price, expected[i].Price);
      EXPECT_EQ(view.Rows[i].Days, expected[i].Days);
      EXPECT_EQ(view.Rows[i].Machine, expected[i].Machine);
      EXPECT_EQ(view.Rows[i].Plan, Plans().GetBestPlan(static_cast<std::int32_t>(i)));
    }
  }

  // Without error plans the rows shift: the plan at index 2 is found by its row.
  Manager().FillPlanList(view, 2, false, false);
  ASSERT_EQ(view.Rows.size(), 2u);
  EXPECT_EQ(view.Selected, Plans().GetBestPlan(2));
  // A plan without a row is an internal error.
  EXPECT_THAT(FatalText([&] { Manager().FillPlanList(view, 1, false, false); }),
              HasSubstr("_IndexOfItemToSelect >= 0 && _IndexOfItemToSelect < _LV->Items->Count"));
  EXPECT_THAT(FatalText([&] { Manager().FillPlanList(view, 4, false, false); }),
              HasSubstr("_IndexOfItemToSelect >= 0"));
}

TEST_F(PlanRun, OnlyErrorPlansLeaveAListWithoutErrorPlansEmpty) {
  UseLaser();
  std::vector<std::unique_ptr<CManufacturingPlan>> plans;
  TExpertError error;
  error.Error = true;
  error.FMessage = "Error: no material.";
  for (int i = 0; i < 2; ++i) {
    plans.push_back(std::make_unique<CManufacturingPlan>(&Manager()));
    plans.back()->SetExpertError(&error);
  }
  Plans().SetBestPlans(std::move(plans));
  Part().SetPlansOutdated(false);
  RecordingView view;
  view.Rows.resize(3);
  Manager().FillPlanList(view, -1, true, false);
  EXPECT_TRUE(view.Rows.empty());
  EXPECT_FALSE(Manager().HasPlanWithoutErrors());
}

TEST_F(PlanRun, UnsupportedProcessNeedsAProcessWithAMachine) {
  UseLaser();
  EXPECT_THAT(FatalText([&] { Manager().AddUnsupportedProcessError(nullptr); }), HasSubstr("_MfgProcess != NULL"));
  TManufacturingProcess bare;
  EXPECT_THAT(FatalText([&] { Manager().AddUnsupportedProcessError(&bare); }),
              HasSubstr("_MfgProcess->MT != NULL"));
}

}  // namespace
