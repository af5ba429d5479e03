// The rows of a plan list: a plan's price, days and machines as the Price window and the plan
// choice dialog show them, and the list view they are filled into (jobs/ui gives a QTreeWidget
// one). CMultipleFabsManager::FillPlanList and AddPlanRow (multiple_fabs_manager.h) fill it.
#pragma once

#include "foundation/types.h"

class CManufacturingPlan;

// What a plan with errors shows in the Price and Days columns.
inline constexpr const char* kErrorPlanCellText = " - ";

// One row: the texts of the three columns and the plan the row stands for.
struct TPlanRow {
  AnsiString Price;    // the order total as FormatPlanMoney writes it, " - " with errors
  AnsiString Days;     // "12 days", " - " with errors
  AnsiString Machine;  // the machine texts joined by ", " (empty for an error plan)
  CManufacturingPlan* Plan = nullptr;
};

TPlanRow MakePlanRow(CManufacturingPlan& plan);

// The money of the plan lists and of the Price window's cost lines: a dollar sign, thousands
// separators and cents in the user's locale, so that a row's price and the total below it read
// alike ("$1,161.63").
AnsiString FormatPlanMoney(double amount);

// A list view of plan rows. Each row keeps its plan, so that a selection finds its plan by the
// row and never by a position in some other list.
class IPlanListView {
public:
  virtual ~IPlanListView() = default;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void Clear() = 0;
  virtual void AddRow(const TPlanRow& row) = 0;
  virtual int GetRowCount() const = 0;
  // Selects the row of the plan; false when no row shows it (nothing selected then).
  virtual bool SelectPlan(CManufacturingPlan* plan) = 0;
  // The plan of the selected row; null without a selection.
  virtual CManufacturingPlan* GetSelectedPlan() const = 0;
};

// The plan choice's program-wide flags. Auto-choose (the pricing regression test): the first
// plan is chosen without a dialog. Dialog shown: set whenever the dialog opens; Place Order
// clears it before asking for a plan and reads it afterwards.
bool GetAutoChooseMfgPlan();
void SetAutoChooseMfgPlan(bool on);
bool WasMfgPlanDialogShown();
void SetMfgPlanDialogShown(bool shown);
