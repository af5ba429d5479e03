/*
 * Turns manufacturing plans into rows of text and fills a list view with them, after a fresh
 * calculation if asked. Filling walks the best plans in order, makes each row from the plan's
 * order cost or its error state, and then selects a row by its plan. The plan choice's two
 * program-wide flags also live here, as atomics, so threads can read and set them without a lock.
 */
#include "jobs/plan_list.h"

#include <atomic>
#include <cmath>
#include <string>

#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/number_text.h"
#include "foundation/progress.h"
#include "jobs/job.h"
#include "jobs/job_plans.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"

namespace {

std::atomic<bool> autoChoose{false};
std::atomic<bool> dialogShown{false};

}  // namespace

bool GetAutoChooseMfgPlan() { return autoChoose.load(); }
void SetAutoChooseMfgPlan(bool on) { autoChoose.store(on); }
bool WasMfgPlanDialogShown() { return dialogShown.load(); }
void SetMfgPlanDialogShown(bool shown) { dialogShown.store(shown); }

// The digits come from the absolute value and the sign goes before the dollar: -5.5 gives
// "-$5.50". For -0.004 the digits are "0.00", with none from 1 to 9, so the result is "$0.00".
AnsiString FormatPlanMoney(double amount) {
  const std::string digits = FormatFloatMask("#,##0.00", std::fabs(amount));
  // An amount that rounds to nothing has no sign.
  const bool nothing = digits.find_first_of("123456789") == std::string::npos;
  return (amount < 0 && !nothing ? "-$" : "$") + digits;
}

// An error plan's order cost is not read. The row keeps a bare pointer, so the plan must outlive
// it.
TPlanRow MakePlanRow(CManufacturingPlan& plan) {
  TPlanRow row;
  row.Plan = &plan;
  if (plan.HasErrors()) {
    row.Price = kErrorPlanCellText;
    row.Days = kErrorPlanCellText;
  } else {
    row.Price = FormatPlanMoney(plan.OrderCost.GrandTotal);
    row.Days = std::to_string(plan.OrderCost.DeliveryTime) + " days";
  }
  row.Machine = plan.GetMachineIDsText();
  return row;
}

void CMultipleFabsManager::AddPlanRow(IPlanListView& view, CManufacturingPlan* plan) {
  ZASSERT_TEXT(plan != nullptr, "MfgPlan != NULL");
  view.AddRow(MakePlanRow(*plan));
}

void CMultipleFabsManager::FillPlanList(IPlanListView& view, int indexToSelect, bool recalculate,
                                        bool showErrorPlans) {
  // Has to come before the plans are read, since a run replaces them. The result is not needed
  // here: failures come back as error plans in the list.
  if (recalculate) RunPlanCalculation(true);
  CProgressManager& progress = FJob.GetPart()->GetProgress();
  {
    THourglassScope hourglass;
    // The two local guards undo their changes even if an assertion throws. They end in reverse
    // order: the view's update first, then the progress setting.
    struct TProgressOff {
      CProgressManager& Progress;
      bool Was;
      ~TProgressOff() { Progress.ShowEnabled = Was; }
    } progressOff{progress, progress.ShowEnabled};
    progress.ShowEnabled = false;
    struct TUpdate {
      IPlanListView& View;
      ~TUpdate() { View.EndUpdate(); }
    } update{view};
    view.BeginUpdate();
    view.Clear();
    CJobPlans& plans = GetPlans();
    for (std::int32_t i = 0; i < plans.GetBestPlansCount(); ++i) {
      CManufacturingPlan* plan = plans.GetBestPlan(i);
      ZASSERT_TEXT(plan != nullptr, "MfgPlan != NULL");
      if (showErrorPlans || !plan->HasErrors()) AddPlanRow(view, plan);
    }
  }
  // The index is the plan's among the best plans; its row is found by the plan, since rows
  // left out for errors shift the positions.
  if (indexToSelect != -1) {
    // -1 asks for no selection. With plan 0 left out for errors, index 1 selects the first row. An
    // index out of range, or one of a plan without a row, fails the assertion.
    CJobPlans& plans = GetPlans();
    const bool shown = indexToSelect >= 0 && indexToSelect < plans.GetBestPlansCount() &&
                       view.SelectPlan(plans.GetBestPlan(indexToSelect));
    ZASSERT_TEXT(shown, "_IndexOfItemToSelect >= 0 && _IndexOfItemToSelect < _LV->Items->Count");
  }
}
