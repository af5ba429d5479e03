// The job's price of its selected plan: what a recalculation validates and resets, the plan
// chooser, failures reported as "Price calculaton error"; the breakdown built by one
// calculation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "foundation/exceptions.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/job_validator.h"
#include "jobs/job_plans.h"
#include "jobs/part.h"
#include "pricing/info_collection.h"
#include "jobs/support/plan_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A validator that counts its runs, notes the thread and answers or throws as told.
class CountingValidator : public IJobValidator {
public:
  bool Validate(std::uint8_t, bool) override {
    ++Runs;
    Thread = std::this_thread::get_id();
    if (Throw) throw Exception("validator failed");
    return Answer;
  }
  int Runs = 0;
  bool Answer = true;
  bool Throw = false;
  std::thread::id Thread;
};

// The laser whose price calculation fails while asked to.
class FailingLaser : public CountingLaser {
public:
  using CountingLaser::CountingLaser;
  double CalculatePrice(std::uint8_t mode) override {
    if (Fail) throw Exception("no rate for the laser");
    return CountingLaser::CalculatePrice(mode);
  }
  bool Fail = false;
};

class JobCalculator : public PlanTest {
protected:
  JobCalculator() {
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<FailingLaser>(owner, mti);
    });
    InstallJobPlansSlot();
    TJobSlots slots = GetJobSlots();
    slots.Validator = [this](CJob&) {
      auto validator = std::make_unique<CountingValidator>();
      Validator = validator.get();
      return validator;
    };
    previousSlots_ = SetJobSlots(std::move(slots));
    InstallOrderPricing();
    TValidationServices validation = GetValidationServices();
    validation.SendErrorReport = [this](CJob&, const AnsiString& subject, const AnsiString& text) {
      Reports.push_back(subject + ": " + text);
    };
    previousValidation_ = SetValidationServices(std::move(validation));
    TOrderPricingServices services;
    services.ChooseManufacturingPlan = [this](CJob& job, bool, bool) {
      ++Choices;
      if (ChooseIndex >= 0) job.SelectMfgPlan(ChooseIndex);
      return ChooseIndex >= 0;
    };
    previousServices_ = SetOrderPricingServices(std::move(services));
  }
  ~JobCalculator() override {
    DestroyWorks();
    SetOrderPricingServices(std::move(previousServices_));
    SetValidationServices(std::move(previousValidation_));
    RemoveOrderPricing();
    SetJobSlots(std::move(previousSlots_));
    RemoveJobPlansSlot();
  }

  // Best plans of the record lists (as a plan calculation leaves them), the first one stored.
  // Marking a result outdated drops the plans, so the states are set before.
  void SetPlans(const std::vector<std::vector<AnsiString>>& plans, bool storeFirst = true) {
    std::vector<std::unique_ptr<CManufacturingPlan>> best;
    for (const auto& records : plans) best.push_back(MakePlan(records));
    dynamic_cast<CJobPlans&>(*Job().GetPlans()).SetBestPlans(std::move(best));
    if (storeFirst) Job().SelectMfgPlan(0);
    Job().GetValidator();
  }
  // The same on a design whose price and order figures are current.
  void UsePlans(const std::vector<std::vector<AnsiString>>& plans, bool storeFirst = true) {
    Part().SetValidationOutdated(false);
    Part().SetPriceOutdated(false);
    Part().SetOrderCalcOutdated(false);
    SetPlans(plans, storeFirst);
  }
  IJobCalculator& Calculator() { return *Job().GetCalculator(); }
  COrderPriceCalculator& OrderCalculator() { return GetJobCalculator(Job())->GetOrderPriceCalculator(); }
  FailingLaser& Laser() { return Machine<FailingLaser>(mtLaserCutter); }

  CountingValidator* Validator = nullptr;
  std::vector<std::string> Reports;
  int Choices = 0;
  int ChooseIndex = -1;

private:
  TJobSlots previousSlots_;
  TValidationServices previousValidation_;
  TOrderPricingServices previousServices_;
};

TEST_F(JobCalculator, WhatARequestComputesAgain) {
  UsePlans({{"51"}});
  CManufacturingPlan* plan = Job().GetSelectedMfgPlan();
  ASSERT_NE(plan, nullptr);

  // Without recalculation: a full price, no validation.
  TOrderCost* cost = Calculator().Calculate(false);
  ASSERT_EQ(cost, &plan->OrderCost);
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0, 1e-9);
  EXPECT_GT(cost->GrandTotal, 51.0);
  EXPECT_EQ(Validator->Runs, 0);
  EXPECT_EQ(Laser().Calculations, 1);
  EXPECT_TRUE(OrderCalculator().IsCalculated());

  // Nothing stale: the plan's cost as it is, the records not priced again.
  plan->OrderCost.GrandTotal = -1.0;
  EXPECT_EQ(Calculator().Calculate(true), cost);
  EXPECT_EQ(plan->OrderCost.GrandTotal, -1.0);
  EXPECT_EQ(Validator->Runs, 0);

  // Only the order figures stale (a new quantity): the quick calculation, no validation, no
  // reset, and slot 8 current again.
  Job().SetQuantity(4);
  ASSERT_TRUE(Part().IsOrderCalcOutdated());
  SetPlans({{"51"}});
  cost = Calculator().Calculate(true);
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->PartsQty, 4);
  EXPECT_GT(cost->GrandTotal, 0.0);
  EXPECT_EQ(Validator->Runs, 0);
  EXPECT_FALSE(Part().IsOrderCalcOutdated());

  // A stale part price: validated for pricing, then priced in full with slot 4 current.
  Part().SetPriceOutdated(true);
  SetPlans({{"51"}});
  const int calculations = Laser().Calculations;
  ASSERT_NE(Calculator().Calculate(true), nullptr);
  EXPECT_EQ(Validator->Runs, 1);
  EXPECT_EQ(Laser().Calculations, calculations + 1);
  EXPECT_FALSE(Part().IsPriceOutdated());
}

TEST_F(JobCalculator, FailedValidationEndsSilently) {
  Part().SetPriceOutdated(true);
  SetPlans({{"51"}});
  Validator->Answer = false;
  EXPECT_THROW(Calculator().Calculate(true), ESilentException);
  EXPECT_THAT(Reports, IsEmpty());
  EXPECT_EQ(Laser().Calculations, 0);
}

TEST_F(JobCalculator, PlanChooserRunsWhenTheStoredPlanIsNotOffered) {
  UsePlans({{"51"}, {"71"}}, false);
  // Cancelled: nothing priced.
  EXPECT_EQ(Calculator().Calculate(false), nullptr);
  EXPECT_EQ(Choices, 1);
  EXPECT_EQ(Laser().Calculations, 0);
  // Chosen: the chosen plan is priced.
  ChooseIndex = 1;
  TOrderCost* cost = Calculator().Calculate(false);
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost, &Job().GetPlans()->GetBestPlan(1)->OrderCost);
  EXPECT_NEAR(Job().GetPlans()->GetBestPlan(1)->FindFabPoint(7)->GetPrice(), 71.0, 1e-9);
  EXPECT_EQ(Choices, 2);
}

TEST_F(JobCalculator, PriceFailureIsReportedAndGivesNoCost) {
  UsePlans({{"51"}});
  Part().GetProgress().Show("Calculating price...");
  Laser().Fail = true;
  EXPECT_EQ(Calculator().Calculate(false), nullptr);
  EXPECT_THAT(Reports, ElementsAre("Price calculaton error: no rate for the laser"));
  EXPECT_FALSE(Part().GetProgress().IsVisible());
  // The next request starts the full calculation again.
  EXPECT_FALSE(OrderCalculator().IsCalculated());
  Laser().Fail = false;
  EXPECT_NE(Calculator().Calculate(true), nullptr);
}

TEST_F(JobCalculator, PricingInfoIsBuiltByOneCalculation) {
  UseMachines({mtLaserCutter});
  UsePlans({{"51"}});
  Job().FQuantity = 0;
  Job().SetCustomerInfo(ciEmail, "ann@example.com");
  Job().SetCustomerInfo(ciState, "NJ");
  Job().BuildPricingInfo(std::make_unique<CInfoCollection>(kInfoModeFullTree));
  EXPECT_FALSE(Job().InfoMode);
  EXPECT_FALSE(Part().IsPriceInfoOutdated());
  std::vector<AnsiString> lines;
  Job().GetInfoCollection()->CopyAllToStrings(&lines);
  std::string text;
  for (const AnsiString& line : lines) text += line + "\n";
  // Nothing to make: the quantity alone, no part or material sections.
  EXPECT_THAT(text, ::testing::HasSubstr("Customer Info"));
  EXPECT_THAT(text, ::testing::HasSubstr("ann@example.com, NJ"));
  EXPECT_THAT(text, ::testing::HasSubstr("Simulators"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Material:")));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Part:")));
}

TEST_F(JobCalculator, PricingInfoSwitchesTheBreakdownOffWhenPricingFails) {
  UsePlans({{"51"}});
  Part().SetPriceOutdated(true);
  SetPlans({{"51"}});
  Validator->Throw = true;
  EXPECT_THROW(Job().BuildPricingInfo(std::make_unique<CInfoCollection>(kInfoModeFullTree)), Exception);
  EXPECT_FALSE(Job().InfoMode);
  // The plan's records are unbound again.
  EXPECT_EQ(Laser().GetSFR(), nullptr);
}

}  // namespace
