// The Price window over real plans of the plan fixture's records: the plans the test lists are
// the job's best plans, listed as the program lists them; a plain plan run counts its calls (and
// may hand over other plans), and the windows the Price window opens are noted instead of shown.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

#include "experts/expert_error.h"
#include "foundation/number_text.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "jobs/job_plans.h"
#include "jobs/support/plan_fixture.h"
#include "jobs/ui/price_form.h"

namespace works_test {

// The money summary of a plan as the order price calculation leaves it.
struct PlanCost {
  double Total = 0.0;
  std::int32_t Days = 0;
  double Parts = 0.0;
  double Tooling = 0.0;
  double Shipping = 0.0;
  double Tax = 0.0;
  double Overhead = 0.0;
  double Adjust = 0.0;
};

class PriceWindowTest : public PlanTest {
protected:
  PriceWindowTest() {
    InstallJobPlansSlot();
    // The program's rows of the best plans; the plan run and the windows are the test's.
    InstallPriceWindowServices();
    TPriceWindowServices services = GetPriceWindowServices();
    services.RunPlanCalculation = [this](CJob&) {
      ++Runs;
      if (NextPlans) {
        auto next = std::move(NextPlans);
        NextPlans = nullptr;
        next();
      }
    };
    services.ShowIncompatibleMachines = [this](CJob&, int mode, QWidget*) { MachinesWindows.push_back(mode); };
    services.ShowPlanNotices = [this](CJob&, const CExpertErrorsManager& notices, QWidget*) {
      NoticesShown.push_back(notices.GetCount());
    };
    SetPriceWindowServices(std::move(services));
  }
  ~PriceWindowTest() override {
    Job().FLastErrors = nullptr;
    DestroyWorks();
    RemovePriceWindowServices();
    RemoveJobPlansSlot();
  }

  CJobPlans& Plans() { return dynamic_cast<CJobPlans&>(*Job().GetPlans()); }

  std::unique_ptr<CManufacturingPlan> PricedPlan(const std::vector<AnsiString>& records, const PlanCost& cost) {
    auto plan = MakePlan(records);
    plan->OrderCost.GrandTotal = cost.Total;
    plan->OrderCost.DeliveryTime = cost.Days;
    plan->OrderCost.PartsCost = cost.Parts;
    plan->OrderCost.ToolingCost = cost.Tooling;
    plan->OrderCost.ShipToCustomerCost = cost.Shipping;
    plan->OrderCost.Tax = cost.Tax;
    plan->OrderCost.OverheadCost = cost.Overhead;
    plan->OrderCost.PriceAdjust = cost.Adjust;
    return plan;
  }
  std::unique_ptr<CManufacturingPlan> ErrorPlan(const AnsiString& text) {
    auto plan = std::make_unique<CManufacturingPlan>(&Records());
    TExpertError error;
    error.Error = true;
    error.FMessage = text;
    plan->SetExpertError(&error);
    return plan;
  }
  void SetBestPlans(std::vector<std::unique_ptr<CManufacturingPlan>> plans) { Plans().SetBestPlans(std::move(plans)); }
  // n plans of the laser 51, priced 100, 200, ...
  void SetPricedPlans(int n) {
    std::vector<std::unique_ptr<CManufacturingPlan>> plans;
    for (int i = 0; i < n; ++i) plans.push_back(PricedPlan({"51"}, {100.0 * (i + 1), 10 + i, 50.0}));
    SetBestPlans(std::move(plans));
  }

  // The window's kept place and size, which a window opened afterwards takes.
  static void ForgetPlacement() {
    TRegistry registry;
    registry.DeleteKey(AnsiString(kDlgPositionsKey) + "\\" + kPriceWindowName);
  }
  static bool HasPlacement() {
    TRegistry registry;
    return registry.KeyExists(AnsiString(kDlgPositionsKey) + "\\" + kPriceWindowName);
  }

  // Runs the window on the job; while it is shown modally, the action runs and then closes it
  // (with OK when accept is set, unless the action closed it already).
  bool RunWindow(TAnalyzeAndPriceForm& form, const std::function<void()>& action, bool accept = false) {
    bool acted = false;
    QTimer::singleShot(0, &form, [&] {
      acted = true;
      action();
      if (form.isVisible()) accept ? form.accept() : form.reject();
    });
    const bool result = form.Execute(Job());
    Acted = acted;
    return result;
  }

  int Runs = 0;
  bool Acted = false;
  std::function<void()> NextPlans;
  std::vector<int> MachinesWindows;
  std::vector<int> NoticesShown;
};

}  // namespace works_test
