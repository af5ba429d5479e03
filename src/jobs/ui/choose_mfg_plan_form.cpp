/*
 * Picks one manufacturing plan of a job and opens a dialog only when there is something to decide.
 * Choose tries the job's selected plan, then runs the calculation, then takes the automatic or the
 * only plan, and just after that shows the list. TQtPlanListView keeps each plan's address in its
 * tree item, so a selected row leads to its plan without relying on row positions. The tree does
 * not own the plans, which must outlive the rows. FReady and FFilling decide how far the selection
 * handler goes.
 */
#include "jobs/ui/choose_mfg_plan_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/progress.h"
#include "foundation/ui/work_area_fit.h"
#include "jobs/job.h"
#include "jobs/job_plans.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "jobs/ui/grid_lines_delegate.h"

namespace {

constexpr int kPlanRole = Qt::UserRole;
// Rows in the designed height; FitHeightToRows subtracts the same number again to find the height
// of header and frame.
constexpr int kDesignRows = 4;

}  // namespace

// ---------------------------------------------------------------- the list view

void TQtPlanListView::SetUpColumns(QTreeWidget* tree) {
  tree->setColumnCount(3);
  tree->setHeaderLabels({kPlanPriceColumn, kPlanDaysColumn, kPlanMachineColumn});
  tree->setColumnWidth(0, kPlanPriceColumnWidth);
  tree->setColumnWidth(1, kPlanDaysColumnWidth);
  tree->setColumnWidth(2, kPlanMachineColumnWidth);
  tree->setRootIsDecorated(false);
  tree->setItemsExpandable(false);
  // RowHeight measures only the first row, which is enough because all rows are equally high.
  tree->setUniformRowHeights(true);
  tree->setAlternatingRowColors(false);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setAllColumnsShowFocus(true);
  // setItemDelegate does not take ownership, so the tree is made the delegate's parent to have it
  // deleted along with the tree.
  tree->setItemDelegate(new TGridLinesDelegate(tree));
  // The job's plan stays marked as chosen also while another window is the active one.
  QPalette colours = tree->palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  tree->setPalette(colours);
}

CManufacturingPlan* TQtPlanListView::PlanOfItem(const QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  // AddRow stores the address as an integer in column 0. An item without that data yields 0 and so
  // a null plan.
  return reinterpret_cast<CManufacturingPlan*>(item->data(0, kPlanRole).value<quintptr>());
}

// Must be paired with EndUpdate and not nested: the flags are not counted, so an inner EndUpdate
// would unblock the signals for the outer one too.
void TQtPlanListView::BeginUpdate() {
  FTree->setUpdatesEnabled(false);
  FTree->blockSignals(true);
}

void TQtPlanListView::EndUpdate() {
  FTree->blockSignals(false);
  FTree->setUpdatesEnabled(true);
}

void TQtPlanListView::Clear() { FTree->clear(); }

void TQtPlanListView::AddRow(const TPlanRow& row) {
  auto* item = new QTreeWidgetItem(FTree);
  item->setText(0, QString::fromStdString(row.Price));
  item->setText(1, QString::fromStdString(row.Days));
  item->setText(2, QString::fromStdString(row.Machine));
  item->setData(0, kPlanRole, QVariant::fromValue(reinterpret_cast<quintptr>(row.Plan)));
}

int TQtPlanListView::GetRowCount() const { return FTree->topLevelItemCount(); }

// Compares addresses, so an equal-looking row of another plan does not match. When the plan is not
// listed, any selection is cleared and the result is false.
bool TQtPlanListView::SelectPlan(CManufacturingPlan* plan) {
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = FTree->topLevelItem(i);
    if (PlanOfItem(item) != plan) continue;
    FTree->setCurrentItem(item);
    item->setSelected(true);
    return true;
  }
  FTree->clearSelection();
  return false;
}

CManufacturingPlan* TQtPlanListView::GetSelectedPlan() const {
  const QList<QTreeWidgetItem*> selected = FTree->selectedItems();
  return selected.isEmpty() ? nullptr : PlanOfItem(selected.first());
}

// ---------------------------------------------------------------- the dialog

TChooseMfgPlanForm::TChooseMfgPlanForm(QWidget* owner, CJob& job)
    : QDialog(owner), FJob(job) {
  setObjectName("ChooseMfgPlanForm");
  setWindowTitle("Choose price/time combination");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  auto* layout = new QVBoxLayout(this);
  // Ties the dialog's size to its contents: the user cannot resize it, and it follows the list
  // when FitHeightToRows changes that.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  TopPanel = new QWidget(this);
  TopPanel->setObjectName("TopPanel");
  auto* topLayout = new QVBoxLayout(TopPanel);
  topLayout->setContentsMargins(0, 0, 0, 0);
  TitleLabel = new QLabel("Please select the desired delivery time and price combination:", TopPanel);
  TitleLabel->setObjectName("TitleLabel");
  NotesLabel = new QLabel("(Days is total days for fabrication and delivery. Time is based on 5 days per week.)",
                          TopPanel);
  NotesLabel->setObjectName("NotesLabel");
  topLayout->addWidget(TitleLabel);
  topLayout->addWidget(NotesLabel);
  layout->addWidget(TopPanel);

  PriceOptionsLV = new QTreeWidget(this);
  PriceOptionsLV->setObjectName("PriceOptionsLV");
  TQtPlanListView::SetUpColumns(PriceOptionsLV);
  // The designed client width less both margins, the right one taken to equal the left: margins of
  // 9 give 496 - 18 = 478.
  PriceOptionsLV->setFixedWidth(496 - 2 * layout->contentsMargins().left());
  // The list is still empty here, so this height rests on the font estimate in RowHeight and is
  // set again once there are rows.
  PriceOptionsLV->setFixedHeight(DesignListHeight());
  layout->addWidget(PriceOptionsLV);
  // The view starts without a tree and must have it before Choose lets the manager fill it.
  FView.SetTree(PriceOptionsLV);

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName("BottomPanel");
  auto* buttons = new QHBoxLayout(BottomPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  OkBtn = new QPushButton("OK", BottomPanel);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", BottomPanel);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addWidget(BottomPanel);

  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(PriceOptionsLV, &QTreeWidget::itemSelectionChanged, this, [this] { PriceOptionsLVChange(); });
  connect(PriceOptionsLV, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { PriceOptionsLVDblClick(item); });

  // FormCreate
  FReady = false;
  FFilling = false;
  FitControlToWorkArea(this);
}

// Prefers the height as laid out, then the size hint, since an item that is not laid out can
// report an empty rectangle. An empty list falls back to the font height plus 4.
int TChooseMfgPlanForm::RowHeight() const {
  if (PriceOptionsLV->topLevelItemCount() > 0) {
    const int shown = PriceOptionsLV->visualItemRect(PriceOptionsLV->topLevelItem(0)).height();
    if (shown > 0) return shown;
    const int hinted = PriceOptionsLV->sizeHintForRow(0);
    if (hinted > 0) return hinted;
  }
  return PriceOptionsLV->fontMetrics().height() + 4;
}

// Header, frame at top and bottom, and four rows: a header of 24, a frame of 1 and rows of 20 give
// 24 + 2 + 80 = 106.
int TChooseMfgPlanForm::DesignListHeight() const {
  return PriceOptionsLV->header()->sizeHint().height() + 2 * PriceOptionsLV->frameWidth() + kDesignRows * RowHeight();
}

void TChooseMfgPlanForm::PriceOptionsLVChange() {
  // Filling may select the job's plan, which must not count as a choice by the user.
  if (FFilling) return;
  const QList<QTreeWidgetItem*> selected = PriceOptionsLV->selectedItems();
  if (selected.isEmpty()) return;
  OkBtn->setEnabled(true);
  if (!FReady) return;
  CManufacturingPlan* plan = TQtPlanListView::PlanOfItem(selected.first());
  ZASSERT_TEXT(plan != nullptr, "MfgPlan != NULL");
  // A plan with errors can be selected but not confirmed with OK, and its error is shown at once.
  // The job's selected plan does not change here; Choose sets it after the dialog was accepted.
  OkBtn->setEnabled(!plan->HasErrors());
  if (!plan->HasErrors()) {
    FJob.GetShop().MarkModified();
    return;
  }
  ZASSERT_TEXT(plan->GetExpertError() != nullptr, "MfgPlan->ExpertError != NULL");
  plan->GetExpertError()->Show(true);
}

// Accepts even while OK is disabled, which is why Choose tests the plan for errors once more.
void TChooseMfgPlanForm::PriceOptionsLVDblClick(QTreeWidgetItem*) { done(QDialog::Accepted); }

void TChooseMfgPlanForm::FitHeightToRows() {
  if (PriceOptionsLV->topLevelItemCount() == 0) return;
  // The designed height follows the real rows once there are some.
  PriceOptionsLV->setFixedHeight(DesignListHeight());
  const int h = RowHeight();
  // The bracket is what the height holds besides rows. With the height of 106 and rows of 20 it is
  // 26, so seven rows need 140 + 26 = 166.
  const int wanted = PriceOptionsLV->topLevelItemCount() * h + (PriceOptionsLV->height() - kDesignRows * h);
  PriceOptionsLV->setFixedHeight(wanted);
  adjustSize();
}

CManufacturingPlan* TChooseMfgPlanForm::Choose(bool show) {
  // Without show, an earlier choice is returned before anything is calculated; if there is none,
  // the full path below runs.
  if (!show)
    if (CManufacturingPlan* selected = FJob.GetSelectedMfgPlan()) return selected;
  FReady = true;
  CMultipleFabsManager& manager = *FJob.GetMultipleFabsManager();
  // True means that the calculation did not succeed, so there are no plans to offer.
  if (manager.RunPlanCalculation(true)) return nullptr;
  CJobPlans& plans = manager.GetPlans();
  if (GetAutoChooseMfgPlan() && plans.GetBestPlansCount() > 0) {
    FJob.SelectMfgPlan(0);
    return plans.GetBestPlan(0);
  }
  {
    // The destructor clears the flag on every way out of the block, an exception included;
    // otherwise the selection handler would stay mute.
    struct TFilling {
      bool& Flag;
      ~TFilling() { Flag = false; }
    } filling{FFilling};
    FFilling = true;
    manager.FillPlanList(FView, FJob.GetSelectedMfgPlanIndex(), true, false);
  }
  // A single plan leaves nothing to choose, so the dialog is not shown.
  if (plans.GetBestPlansCount() == 1) {
    CManufacturingPlan* only = plans.GetBestPlan(0);
    if (!only->HasErrors()) FJob.SelectMfgPlan(0);
    return only;
  }
  CManufacturingPlan* selected = FView.GetSelectedPlan();
  // OK starts enabled only if the filling selected a row; from then on PriceOptionsLVChange
  // controls it.
  OkBtn->setEnabled(selected != nullptr);
  FitHeightToRows();
  FJob.GetPart()->GetProgress().Hide();
  SetMfgPlanDialogShown(true);
  if (exec() != QDialog::Accepted) return nullptr;
  // The row's own plan, whatever its position; a plan with errors cannot be ordered.
  CManufacturingPlan* plan = FView.GetSelectedPlan();
  if (plan == nullptr || plan->HasErrors()) return nullptr;
  // SelectMfgPlan takes an index into the best plans, so the chosen address is looked up there. A
  // plan not among them gives null and leaves the job's selection unchanged.
  for (std::int32_t i = 0; i < plans.GetBestPlansCount(); ++i)
    if (plans.GetBestPlan(i) == plan) {
      FJob.SelectMfgPlan(i);
      return plan;
    }
  return nullptr;
}

bool ChooseManufacturingPlan(CJob& job, bool show, bool) {
  if (!job.IsPriceCalculationAllowed()) return true;
  // The plans' calculation shows its progress; however the choice ends (a plan, none, a design
  // that cannot be priced), the window goes with it: left up, it would keep the program from
  // ending.
  struct THideProgress {
    CJob& Job;
    ~THideProgress() {
      if (CPart* part = Job.GetPart()) part->GetProgress().Hide();
    }
  } hide{job};
  // Declared after the guard, so the dialog is destroyed first and the progress window hidden
  // last.
  TChooseMfgPlanForm form(QApplication::activeWindow(), job);
  return form.Choose(show) != nullptr;
}
