// "Choose price/time combination": the plans of a plan calculation as rows of price, days and
// machines, from which the customer picks one before ordering; the job keeps the choice as its
// selected plan. ChooseManufacturingPlan is the entry point (installed at start-up as the order
// pricing's plan chooser); TQtPlanListView is the plan list over any QTreeWidget, which the Price
// window fills through CMultipleFabsManager::FillPlanList as well.
#pragma once

#include <QDialog>

#include "jobs/plan_list.h"

class CJob;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The plan list's columns.
inline constexpr const char* kPlanPriceColumn = "Price";
inline constexpr const char* kPlanDaysColumn = "Days";
inline constexpr const char* kPlanMachineColumn = "Machine";
inline constexpr int kPlanPriceColumnWidth = 80;
inline constexpr int kPlanDaysColumnWidth = 80;
inline constexpr int kPlanMachineColumnWidth = 300;

// A plan list in a tree widget: three columns, one top-level item per row, the row's plan kept
// in the item's data.
class TQtPlanListView : public IPlanListView {
public:
  explicit TQtPlanListView(QTreeWidget* tree = nullptr) : FTree(tree) {}
  void SetTree(QTreeWidget* tree) { FTree = tree; }
  // Sets the columns and the look of a plan list (report view, grid-like, whole rows, single
  // selection, read-only).
  static void SetUpColumns(QTreeWidget* tree);
  // The plan of an item of such a list; null for none.
  static CManufacturingPlan* PlanOfItem(const QTreeWidgetItem* item);

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AddRow(const TPlanRow& row) override;
  int GetRowCount() const override;
  bool SelectPlan(CManufacturingPlan* plan) override;
  CManufacturingPlan* GetSelectedPlan() const override;

private:
  QTreeWidget* FTree;
};

class TChooseMfgPlanForm : public QDialog {
  Q_OBJECT
public:
  TChooseMfgPlanForm(QWidget* owner, CJob& job);

  // The chosen plan, or null: the calculation failed, the user cancelled, or chose a plan with
  // errors. Without show the job's selected plan comes back at once when there is one.
  CManufacturingPlan* Choose(bool show);

  QWidget* TopPanel = nullptr;
  QLabel* TitleLabel = nullptr;
  QLabel* NotesLabel = nullptr;
  QTreeWidget* PriceOptionsLV = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // The list's height showing four rows, its header and frame (as designed).
  int DesignListHeight() const;
  // The height of one row of the list.
  int RowHeight() const;

private:
  void PriceOptionsLVChange();
  void PriceOptionsLVDblClick(QTreeWidgetItem* item);
  // The list as high as its rows (four rows keep the designed height).
  void FitHeightToRows();

  CJob& FJob;
  TQtPlanListView FView;
  bool FReady = false;
  bool FFilling = false;
};

// The customer's choice of a plan: true when the job allows no price calculation or a plan was
// chosen; false when the calculation failed, there was no plan or the user cancelled. Without
// show the job's selected plan counts as chosen when there is one. The last argument is kept
// for the callers that pass it.
bool ChooseManufacturingPlan(CJob& job, bool show, bool = false);
