// A job with two plans of the lasers of fabricators 5 and 7 (the first one chosen), a plan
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

#include "jobs/job_info.h"
#include "jobs/order_price_calculator.h"
#include "jobs/job_plans.h"
#include "jobs/support/plan_fixture.h"
#include "pricing/info_collection.h"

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

class InfoWindowsTest : public PlanTest {
protected:
  InfoWindowsTest() {
    TJobSlots jobSlots = GetJobSlots();
    jobSlots.Plans = [](CJob& job) { return std::make_unique<CJobPlans>(job); };
    jobSlots.Calculator = [this](CJob& job) { return std::make_unique<BreakdownCalculator>(job, Builds); };
    SetJobSlots(std::move(jobSlots));
    AddLine(Design(), 0, mtLaserCutter);
    UseMachines({mtLaserCutter});
    CalculatePlans();
    Job().SelectMfgPlan(0);
    TOrderPricingServices services;
    services.ChooseManufacturingPlan = [this](CJob& job, bool show, bool) {
      ++Chooses;
      ShownChooser = show;
      // A changed design dropped the plans: the chooser calculates them again.
      if (Plans().GetBestPlansCount() == 0) CalculatePlans();
      if (ChosenPlan >= 0) job.SelectMfgPlan(ChosenPlan);
      return ChooserAnswer;
    };
    previousServices_ = SetOrderPricingServices(std::move(services));
  }
  ~InfoWindowsTest() override { SetOrderPricingServices(std::move(previousServices_)); }

  CJobPlans& Plans() { return dynamic_cast<CJobPlans&>(*Job().GetPlans()); }
  void CalculatePlans() {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    plans.push_back(MakePlan({"51"}));
    plans.push_back(MakePlan({"71"}));
    Plans().SetBestPlans(std::move(plans));
  }

  int Chooses = 0;
  bool ShownChooser = false;
  bool ChooserAnswer = true;
  int ChosenPlan = -1;
  // Runs of the job's calculator.
  int Builds = 0;

private:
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
