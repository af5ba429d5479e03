/*
 * Lets the user choose how a part is priced and, for the manual mode, which machines each process
 * may or may not use. FPairs is the working copy: it is loaded from the modes manager when the
 * manual panel appears, changed one row at a time, and joined back into the manager only after OK.
 * Row n of the list stands for FPairs[n], so an edit goes to FPairs first and the list and the
 * detail text are then rebuilt from it. The two free functions at the end run on the global
 * manager and job, and mark the part's prices outdated once a mode is set.
 */
#include "jobs/ui/choose_pricing_mode_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/choose_fabricator_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_tool.h"
#include "machines/ui/radio_group.h"
#include "pricing/pricing_modes.h"

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const AnsiString& text) { return QString::fromStdString(text); }

// The modes the coordinator may choose; the program's own mode 3 shows as the last.
constexpr int kLastModeItem = 2;

}  // namespace

// The job and the manager are kept as references, so both must outlive the form.
TChoosePricingModeForm::TChoosePricingModeForm(QWidget* owner, CJob& job, TPricingModesManager& modes)
    : QDialog(owner), FJob(job), FModes(modes) {
  setObjectName("ChoosePricingModeForm");
  setWindowTitle("Choose pricing mode");
  // Held as a replaceable function, so EditMachines can run without opening the fabricator dialog.
  // It returns false to reject the edit.
  ChooseMachines = [this](TManufacturingProcess* process, AnsiString& texts) {
    return ChooseFabricators(FJob, process, texts, this);
  };

  // The order of the captions matters: Execute casts the item index straight to TPricingMode, and
  // PMRGClick compares it with pmManual.
  PMRG = new TRadioGroup(" Pricing mode ",
                         {"Automatic - calculate optimal price/time combinations",
                          "Pzovo - use price/time combination stored in design file (chosen by customer).",
                          "Manual - manually select machines to be used."},
                         this);
  PMRG->setObjectName("PMRG");

  ManualModePanel = new QWidget(this);
  ManualModePanel->setObjectName("ManualModePanel");
  ProcessesLV = new QTreeWidget(ManualModePanel);
  ProcessesLV->setObjectName("ProcessesLV");
  ProcessesLV->setRootIsDecorated(false);
  ProcessesLV->setSelectionMode(QAbstractItemView::SingleSelection);
  ProcessesLV->setSelectionBehavior(QAbstractItemView::SelectRows);
  ProcessesLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ProcessesLV->setHeaderLabels({"Process", "Allowed machines", "Disallowed machines"});
  ProcessesLV->header()->setStretchLastSection(false);
  for (int column = 0; column < 3; ++column) ProcessesLV->setColumnWidth(column, 120);
  // With this policy Qt emits customContextMenuRequested, which the constructor connects to the
  // popup menu below.
  ProcessesLV->setContextMenuPolicy(Qt::CustomContextMenu);
  ProcessesPM = new QMenu(ProcessesLV);
  ProcessesPM->setObjectName("ProcessesPM");
  AllowMachinesPI = ProcessesPM->addAction("Allow machines");
  AllowMachinesPI->setObjectName("AllowMachinesPI");
  DisallowMachinesPI = ProcessesPM->addAction("Disallow machines");
  DisallowMachinesPI->setObjectName("DisallowMachinesPI");
  ResetFabPI = ProcessesPM->addAction("Reset machines");
  ResetFabPI->setObjectName("ResetFabPI");
  AllowMachinesBtn = new QPushButton("Allow machines...", ManualModePanel);
  AllowMachinesBtn->setObjectName("AllowMachinesBtn");
  // Push buttons in a QDialog are auto-default unless told otherwise, and would take the Enter key
  // when focused; turning it off keeps Enter on OK.
  AllowMachinesBtn->setAutoDefault(false);
  DisableMachinesBtn = new QPushButton("Disallow machines...", ManualModePanel);
  DisableMachinesBtn->setObjectName("DisableMachinesBtn");
  DisableMachinesBtn->setAutoDefault(false);
  DetailedMachinesInfoLbl = new QLabel(ManualModePanel);
  DetailedMachinesInfoLbl->setObjectName("DetailedMachinesInfoLbl");
  DetailedMachinesInfoLbl->setWordWrap(true);
  DetailedMachinesInfoLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  DetailedMachinesInfoLbl->setMinimumHeight(60);
  auto* manualButtons = new QHBoxLayout;
  manualButtons->addWidget(AllowMachinesBtn);
  manualButtons->addWidget(DisableMachinesBtn);
  manualButtons->addStretch(1);
  auto* manualLayout = new QVBoxLayout(ManualModePanel);
  manualLayout->setContentsMargins(0, 0, 0, 0);
  manualLayout->addWidget(ProcessesLV, 1);
  manualLayout->addLayout(manualButtons);
  manualLayout->addWidget(DetailedMachinesInfoLbl);
  // Shown (and loaded) when the manual mode is chosen.
  ManualModePanel->hide();

  OkBtn = new QPushButton("OK", this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PMRG);
  layout->addWidget(ManualModePanel, 1);
  layout->addLayout(buttons);
  resize(420, 420);

  connect(PMRG, &TRadioGroup::Clicked, this, [this] { PMRGClick(); });
  connect(AllowMachinesBtn, &QPushButton::clicked, this, [this] { AllowMachinesBtnClick(); });
  connect(AllowMachinesPI, &QAction::triggered, this, [this] { AllowMachinesBtnClick(); });
  connect(DisableMachinesBtn, &QPushButton::clicked, this, [this] { DisableMachinesBtnClick(); });
  connect(DisallowMachinesPI, &QAction::triggered, this, [this] { DisableMachinesBtnClick(); });
  connect(ResetFabPI, &QAction::triggered, this, [this] { ResetFabPIClick(); });
  connect(ProcessesLV, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshDetails(); });
  connect(ProcessesLV, &QTreeWidget::itemDoubleClicked, this, [this] { AllowMachinesBtnClick(); });
  // The position comes in viewport coordinates, below the header, so it is mapped through the
  // viewport and not through the tree itself.
  connect(ProcessesLV, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ProcessesPM->popup(ProcessesLV->viewport()->mapToGlobal(at)); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { done(Accepted); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(Rejected); });
}

// Runs the dialog modally and writes to the manager only after OK. The machine lists are written
// for the manual mode alone; with another mode the manager's lists are not touched here.
bool TChoosePricingModeForm::Execute() {
  // Mode 3 has no item of its own: min(3, 2) selects item 2, and OK without another choice then
  // stores 2.
  PMRG->SetItemIndex(std::min<int>(FModes.GetMode(), kLastModeItem));
  // Brings the panel in line with the selected item before the dialog is shown, loading the pairs
  // if the mode is already manual.
  PMRGClick();
  if (exec() != Accepted) return false;
  // An index of -1, no item selected, counts as 0, the automatic mode.
  const int chosen = std::max(PMRG->ItemIndex(), 0);
  FModes.SetMode(static_cast<TPricingMode>(chosen));
  if (chosen == pmManual) {
    FModes.SetMachineIDsToUse(JoinProcessMachines(FPairs, true));
    FModes.SetDisallowedMachines(JoinProcessMachines(FPairs, false));
  }
  return true;
}

// The pairs are loaded only when the panel goes from hidden to shown, so clicking the manual item
// again keeps the edits. Going to another mode and back reads the manager afresh and replaces
// edits not yet confirmed with OK.
void TChoosePricingModeForm::PMRGClick() {
  const bool manual = PMRG->ItemIndex() == pmManual;
  // isHidden, not isVisible: the dialog itself may not be shown yet.
  const bool becomesVisible = manual && ManualModePanel->isHidden();
  ManualModePanel->setVisible(manual);
  if (becomesVisible) {
    LoadMachinePairs();
    RefreshList();
  }
}

void TChoosePricingModeForm::LoadMachinePairs() { FPairs = LoadProcessMachines(FJob, FModes); }

int TChoosePricingModeForm::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ProcessesLV->selectedItems();
  return selected.isEmpty() ? -1 : ProcessesLV->indexOfTopLevelItem(selected.first());
}

void TChoosePricingModeForm::RefreshList() {
  // Read before clear() drops the selection; with nothing selected, the first row is taken.
  const int remembered = std::max(SelectedRow(), 0);
  {
    // Clearing and selecting would emit itemSelectionChanged and run RefreshDetails on a
    // half-built list. The block ends before the single explicit call below.
    const QSignalBlocker quiet(ProcessesLV);
    ProcessesLV->clear();
    for (const TProcessMachines& pair : FPairs)
      new QTreeWidgetItem(ProcessesLV, {Q(pair.Process->Name), Q(ShortMachinesText(pair.Allowed, true)),
                                        Q(ShortMachinesText(pair.Disallowed, false))});
    // topLevelItem gives null for an index outside the list, so an empty list simply ends up with
    // no selection.
    if (QTreeWidgetItem* row = ProcessesLV->topLevelItem(remembered)) {
      ProcessesLV->setCurrentItem(row);
      row->setSelected(true);
    }
  }
  RefreshDetails();
}

// Shows the allowed machines, a blank line, then the disallowed ones, with the IDs expanded
// through the job. Without a valid row the label is emptied.
void TChoosePricingModeForm::RefreshDetails() {
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(FPairs.size())) {
    DetailedMachinesInfoLbl->clear();
    return;
  }
  const TProcessMachines& pair = FPairs[static_cast<std::size_t>(row)];
  DetailedMachinesInfoLbl->setText(Q(LongMachinesText(ExpandMachineIDs(FJob, pair.Allowed), true) + "\n\n" +
                                     LongMachinesText(ExpandMachineIDs(FJob, pair.Disallowed), false)));
}

void TChoosePricingModeForm::EditMachines(bool allowed) {
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(FPairs.size()) || !ChooseMachines) return;
  // A reference into FPairs, held while the chooser is open: FPairs must not be reloaded until the
  // new text is stored.
  TProcessMachines& pair = FPairs[static_cast<std::size_t>(row)];
  // The chooser works on a copy, so cancelling it leaves the pair unchanged.
  AnsiString texts = allowed ? pair.Allowed : pair.Disallowed;
  if (!ChooseMachines(pair.Process, texts)) return;
  // The chooser joins by ","; the dialog's own texts read ", " between the IDs.
  AnsiString joined;
  // The separator goes before each item once joined has text: items 5 and 7 give "5", then "5, 7".
  // No items leave the text empty.
  for (const AnsiString& item : MachineIDItems(texts)) joined += (joined.empty() ? "" : ", ") + item;
  (allowed ? pair.Allowed : pair.Disallowed) = joined;
  RefreshList();
}

void TChoosePricingModeForm::AllowMachinesBtnClick() { EditMachines(true); }

void TChoosePricingModeForm::DisableMachinesBtnClick() { EditMachines(false); }

// Clears both lists of the selected process in the working copy; the manager learns of it only
// through OK.
void TChoosePricingModeForm::ResetFabPIClick() {
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(FPairs.size())) return;
  FPairs[static_cast<std::size_t>(row)].Allowed.clear();
  FPairs[static_cast<std::size_t>(row)].Disallowed.clear();
  RefreshList();
}

bool ChooseManualPricingMode(QWidget* owner) {
  if (Vellworks == nullptr || Vellworks->GetJob() == nullptr || AppPricingModesManager == nullptr) return false;
  const TPricingMode previous = AppPricingModesManager->GetMode();
  // Set before Execute, which reads the manager's mode to select the item; the dialog therefore
  // opens on the manual panel with its pairs loaded.
  AppPricingModesManager->SetMode(pmManual);
  TChoosePricingModeForm form(owner, *Vellworks->GetJob(), *AppPricingModesManager);
  if (!form.Execute()) {
    // Cancel leaves the pricing as it was, the menu's check mark included.
    AppPricingModesManager->SetMode(previous);
    return false;
  }
  // Reached after OK with whichever mode was picked in the dialog, not just the manual one.
  if (CPart* part = Vellworks->GetJob()->GetPart()) part->SetAllOutdated(true);
  return true;
}

// The mode is stored even when there is no job or part; only the outdating needs them. The value
// is cast unchecked, so callers must pass a valid TPricingMode.
void SetPricingModeAndOutdate(std::uint8_t mode) {
  if (AppPricingModesManager == nullptr) return;
  AppPricingModesManager->SetMode(static_cast<TPricingMode>(mode));
  if (Vellworks != nullptr && Vellworks->GetJob() != nullptr)
    if (CPart* part = Vellworks->GetJob()->GetPart()) part->SetAllOutdated(true);
}
