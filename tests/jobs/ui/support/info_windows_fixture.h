// A job on the sample price file with two plans of the lasers of Chicago and Pune (the first one
// chosen), a plan
// chooser that answers as the test says, and a job calculator that writes a small breakdown the
// way the price steps write one (a job node, a machine node, a cutting step whose grid is the
// deepest with a setup sub-step's rows flat in it, and a remarks node with a static text and a
// memo, the order's node left open for the job's rows), counting its runs.
#pragma once

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "jobs/job_info.h"
#include "jobs/order_price_calculator.h"
#include "jobs/job_plans.h"
#include "foundation/material_tables.h"
#include "jobs/support/plan_fixture.h"
#include "shipping/support/shipping_fixture.h"
#include "pricing/info_collection.h"
#include "shipping/packing_cost.h"

namespace works_test {

// The cutting grid's rows: 1 "Pierces" (level 3), 2 "Setup time" (level 4, with a hint), 3 the
// setup's total (summary, level 4), 4 "Handling" (level 3), 5 the cutting total (summary).
inline constexpr int kPiercesRow = 1, kSetupTimeRow = 2, kSetupTotalRow = 3, kHandlingRow = 4, kCuttingTotalRow = 5;

inline void WriteBreakdown(CInfoCollection& info) {
  info.AddNode("Job", false, -1);
  info.BeginGrid(4, true, true);
  info.AddReservedNode("Laser");
  info.BeginGrid(4, true, true);
  info.AddReservedNode("Cutting");
  info.BeginGrid(4, true, true);
  info.AddRow("2", "Pierces", "$5.00", "$10.00", "ea");
  info.AddReservedNode("Setup");
  info.BeginGrid(4, true, true);
  info.AddRow("", "Setup time", "", "30 min", "");
  info.SetRowHint("Loading the sheet and zeroing the head");
  info.AddTotalRow("Total", "$5.00");
  info.AppendToNodeCaption("$5.00");
  info.FillReservedAmount("$5.00");
  info.CloseNode();
  info.AddRow("1", "Handling", "", "$5.00", "");
  info.AddTotalRow("Total", "$20.00");
  info.AppendToNodeCaption("$20.00");
  info.FillReservedAmount("$20.00");
  info.CloseNode();
  info.AddTotalRow("Total", "$20.00");
  info.AppendToNodeCaption("$20.00");
  info.FillReservedAmount("$20.00");
  info.CloseNode();
  info.AddParameterRow("Remarks", "ann@example.com", "");
  info.AddNode("Remarks", true, -1);
  info.BeginGrid(2, false, false);
  info.AddStaticText("Notes kept with the design.", "", false);
  info.AddMemo("Deliver to the back door", false);
  info.AddParameterRow("Name", "Ann Lee", "");
  info.CloseNode();
  // The order's node stays open for the job's own rows.
}

// The job's calculator: the order price calculation writes the breakdown while the job asks
// for one.
class BreakdownCalculator : public IJobCalculator {
public:
  BreakdownCalculator(CJob& job, int& calculations) : Job(job), Calculations(calculations) {}
  TOrderCost* Calculate(bool) override {
    ++Calculations;
    if (Job.InfoMode && Job.GetInfoCollection() != nullptr) WriteBreakdown(*Job.GetInfoCollection());
    return nullptr;
  }
  CJob& Job;
  int& Calculations;
};

// The fabricators' directory of the sample's fabricators in Chicago and Pune.
inline constexpr const char* kInfoDirectory =
    "[Fabricators]\nStructure=FabricatorsCount;Names;ID;Address;Zip;ContactPerson\n"
    "1=1;Lakeshore Precision;101;400 W Erie St;60654;Dana Ruiz\n"
    "2=2;Deccan Engineering;201;Plot 12, MIDC Bhosari;411026;Anil Kulkarni\n";

class InfoWindowsTest : public RecordsTest {
protected:
  InfoWindowsTest() : sample_(shipping_test::SampleIniText()), directory_(kInfoDirectory) {
    CreateMaterialTables(sample_.store);
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &sample_.store, &directory_.store);
    Fabricators = fabricators_.get();
    PriceFile = &sample_.store;
    TJobSlots jobSlots = GetJobSlots();
    jobSlots.Plans = [](CJob& job) { return std::make_unique<CJobPlans>(job); };
    jobSlots.Calculator = [this](CJob& job) { return std::make_unique<BreakdownCalculator>(job, Builds); };
    SetJobSlots(std::move(jobSlots));
    TPlanPricing pricing;
    pricing.MakeFabCalculator = [](CJob&, CFabricatorPoint& point) { return std::make_unique<PlainFabCalculator>(point); };
    previousPricing_ = SetPlanPricing(std::move(pricing));
    // The part: a laser-cut aluminium plate of 3 mm.
    AddLine(Design(), 0, mtLaserCutter);
    UseMachines({mtLaserCutter});
    Part().FRawMaterialCode = 1;
    Part().SetThickness(3.0);
    CalculatePlans();
    Job().SelectMfgPlan(0);
    TOrderPricingServices services;
    services.ChooseManufacturingPlan = [this](CJob& job, bool show, bool) {
      ++Chooses;
      ShownChooser = show;
      // Nothing to choose while no price may be calculated.
      if (!job.IsPriceCalculationAllowed()) return true;
      // A changed design dropped the plans: the chooser calculates them again.
      if (Plans().GetBestPlansCount() == 0) CalculatePlans();
      if (ChosenPlan >= 0) job.SelectMfgPlan(ChosenPlan);
      return ChooserAnswer;
    };
    previousServices_ = SetOrderPricingServices(std::move(services));
  }
  ~InfoWindowsTest() override {
    SetOrderPricingServices(std::move(previousServices_));
    SetPlanPricing(std::move(previousPricing_));
    DestroyWorks();
    FreeMaterialTables();
  }

  CJobPlans& Plans() { return dynamic_cast<CJobPlans&>(*Job().GetPlans()); }
  // The laser of Chicago and the laser of Pune, each shipping to the hub and the hub to the
  // customer in a corrugated box.
  void CalculatePlans() {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    for (const auto& [record, fabricator, method] : {std::tuple{"12", 101, 1}, std::tuple{"43", 201, 11}}) {
      auto plan = std::make_unique<CManufacturingPlan>(&Records());
      if (CSingleFabRecord* sfr = RecordOf(Records(), record)) plan->AddSFR(sfr);
      AddLegs(*plan, {{fabricator, -1, method}, {-1, -2, 1}});
      for (int i = 0; i < plan->GetShippingsCount(); ++i) {
        auto packing = std::make_unique<TPackingAtFabCost>();
        packing->Box = {sbkSingleWallCorrugated, 300.0f, 200.0f, 100.0f, 4.0, 4.0, 0.0};
        plan->GetShipping(i)->ShCosts.Packing = std::move(packing);
      }
      plan->BuildFabricatorPoints();
      plans.push_back(std::move(plan));
    }
    Plans().SetBestPlans(std::move(plans));
  }

  int Chooses = 0;
  bool ShownChooser = false;
  bool ChooserAnswer = true;
  int ChosenPlan = -1;
  // Runs of the job's calculator.
  int Builds = 0;

private:
  shipping_test::StoreWith sample_;
  fab_test::Store directory_;
  std::unique_ptr<CFabricatorsManager> fabricators_;
  TPlanPricing previousPricing_;
  TOrderPricingServices previousServices_;
};

// What a command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace works_test
