/*
 * Shows the records that can perform one process in a modal dialog and returns the machine texts
 * of the selected rows. ChooseFabricators drives it: it builds the form, fills the list with the
 * caller's texts preselected, runs the dialog and reads the selection back after OK. FillList
 * rebuilds both the record list and the rows, and it runs again when the menu switches inactive
 * fabricators on or off. Rows carry plain pointers to records that the multiple-fabs manager owns,
 * so those records must outlive the form.
 */
#include "jobs/ui/choose_fabricator_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "foundation/ui/work_area_fit.h"
#include "jobs/fabricator_properties.h"
#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/pricing_mode_choice.h"

namespace {

QString Q(const AnsiString& text) { return QString::fromStdString(text); }

}  // namespace

TChooseFabricatorForm::TChooseFabricatorForm(QWidget* owner, CJob& job, TManufacturingProcess* process)
    : QDialog(owner), FJob(job), FProcess(process) {
  setObjectName("ChooseFabricatorForm");
  setWindowTitle("Choose Fabricator");
  resize(415, 507);

  auto* mainPanel = new QWidget(this);
  mainPanel->setObjectName("MainPanel");
  auto* mainLayout = new QVBoxLayout(mainPanel);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  FabsLV = new QTreeWidget(mainPanel);
  FabsLV->setObjectName("FabsLV");
  FabsLV->setRootIsDecorated(false);
  FabsLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FabsLV->setSelectionBehavior(QAbstractItemView::SelectRows);
  FabsLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FabsLV->setHeaderLabels({"Mach ID", "Fabricator"});
  FabsLV->header()->setStretchLastSection(false);
  FabsLV->setColumnWidth(0, 60);
  FabsLV->setColumnWidth(1, 300);
  // With this policy a right click only emits customContextMenuRequested, which the constructor
  // connects to the popup menu.
  FabsLV->setContextMenuPolicy(Qt::CustomContextMenu);
  FabsPM = new QMenu(FabsLV);
  FabsPM->setObjectName("FabsPM");
  ShowInactiveFabsPI = FabsPM->addAction("Show inactive fabs");
  ShowInactiveFabsPI->setObjectName("ShowInactiveFabsPI");
  ShowInactiveFabsPI->setCheckable(true);
  mainLayout->addWidget(FabsLV);

  auto* tipsPanel = new QWidget(this);
  tipsPanel->setObjectName("TipsPanel");
  auto* tipsLayout = new QHBoxLayout(tipsPanel);
  TipsLbl = new QLabel("Use Shift or Ctrl key to select several records.", tipsPanel);
  TipsLbl->setObjectName("TipsLbl");
  tipsLayout->addWidget(TipsLbl);

  auto* buttonsPanel = new QWidget(this);
  buttonsPanel->setObjectName("ButtonsPanel");
  auto* buttons = new QHBoxLayout(buttonsPanel);
  buttons->addStretch(1);
  OkBtn = new QPushButton("OK", buttonsPanel);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", buttonsPanel);
  CancelBtn->setObjectName("CancelBtn");
  // Dialog buttons are auto-default unless told otherwise; without this, Enter would press Cancel
  // whenever Cancel has the focus.
  CancelBtn->setAutoDefault(false);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mainPanel, 1);
  layout->addWidget(tipsPanel);
  layout->addWidget(buttonsPanel);

  connect(OkBtn, &QPushButton::clicked, this, [this] { done(Accepted); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(Rejected); });
  // Goes through the OK button, so a double click ends the dialog exactly as OK does.
  connect(FabsLV, &QTreeWidget::itemDoubleClicked, this, [this] { OkBtn->click(); });
  // The position arrives in viewport coordinates; mapping it from the tree itself would shift the
  // menu by the header's height.
  connect(FabsLV, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FabsPM->popup(FabsLV->viewport()->mapToGlobal(at)); });
  // The signal comes after the action has toggled, so the handler already reads the new check
  // state.
  connect(ShowInactiveFabsPI, &QAction::triggered, this, [this] { ShowInactiveFabsPIClick(); });
}

TChooseFabricatorForm::~TChooseFabricatorForm() = default;

void TChooseFabricatorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitControlToWorkArea(this);
}

void TChooseFabricatorForm::FillList(const AnsiString& preselection) {
  FRecords.clear();
  if (CMultipleFabsManager* records = FJob.GetMultipleFabsManager())
    records->GetSFRsForProcess(FProcess, true, FRecords, true);
  // Walks backwards so that erasing a record does not move those still to be visited. The test
  // comes before the decrement: three records give 2, 1, 0, and an empty list never enters the
  // loop.
  if (!FShowInactive)
    for (std::size_t i = FRecords.size(); i-- > 0;) {
      TFabricatorProperties* fabricator = FRecords[i]->GetFabricatorProperties();
      // A record without fabricator properties counts as active and stays in the list.
      if (fabricator != nullptr && !fabricator->IsActive()) FRecords.erase(FRecords.begin() + static_cast<std::ptrdiff_t>(i));
    }
  // Whole items only: a machine 12 must not be selected by a preselected 112.
  const std::vector<AnsiString> chosen = MachineIDItems(preselection);
  // Holds back repainting until all rows are in place.
  FabsLV->setUpdatesEnabled(false);
  FabsLV->clear();
  for (CSingleFabRecord* record : FRecords) {
    const AnsiString text = record->GetMachineText();
    // Room for any ID: the longest 32-bit number takes 11 characters, " - " three more and the
    // terminator one, 15 in all.
    char fabricator[32];
    std::snprintf(fabricator, sizeof fabricator, "%d - ", static_cast<int>(record->GetFabID()));
    auto* row = new QTreeWidgetItem(FabsLV, {Q(text), Q(fabricator + record->GetFabricatorName())});
    // The pointer is stored as an integer, and RecordOfRow must read it back with the same role
    // and type.
    row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    if (std::find(chosen.begin(), chosen.end(), text) != chosen.end()) row->setSelected(true);
  }
  FabsLV->setUpdatesEnabled(true);
}

CSingleFabRecord* TChooseFabricatorForm::RecordOfRow(int row) const {
  // A row out of range, such as -1, yields a null item and so a null record.
  QTreeWidgetItem* item = FabsLV->topLevelItem(row);
  return item != nullptr ? reinterpret_cast<CSingleFabRecord*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

AnsiString TChooseFabricatorForm::SelectedMachineTexts() const {
  AnsiString texts;
  for (int row = 0; row < FabsLV->topLevelItemCount(); ++row) {
    if (!FabsLV->topLevelItem(row)->isSelected()) continue;
    if (!texts.empty()) texts += ",";
    // Column 0 holds the record's machine text. Texts come out in list order, not in the order of
    // clicking, and no selection gives an empty text.
    texts += FabsLV->topLevelItem(row)->text(0).toStdString();
  }
  return texts;
}

void TChooseFabricatorForm::ShowInactiveFabsPIClick() {
  FShowInactive = ShowInactiveFabsPI->isChecked();
  // Refilling without a preselection drops the rows selected so far.
  FillList(AnsiString());
}

bool ChooseFabricators(CJob& job, TManufacturingProcess* process, AnsiString& machineTexts, QWidget* owner) {
  TChooseFabricatorForm form(owner, job, process);
  form.FillList(machineTexts);
  form.FabsLV->setFocus();
  // On cancel the caller's text stays untouched. OK with nothing selected also returns true, with
  // the text emptied.
  if (form.exec() != QDialog::Accepted) return false;
  machineTexts = form.SelectedMachineTexts();
  return true;
}
