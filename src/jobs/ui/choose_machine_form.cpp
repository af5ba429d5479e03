/*
 * Runs the modal choice of a machine for the selected lines. ChooseMachine fills the list from the
 * selection's first item and starts the dialog; showing it runs FormActivate, which picks the
 * initial row. Every row change passes through AllMachinesLBClick to ShowMachine, which swaps the
 * borrowed line-settings panel, so FMachineType, FShownMachine, FParams and FPanel belong
 * together. A close that is allowed gives the panel back first, and the selection gets its machine
 * only after exec has returned Accepted.
 */
#include "jobs/ui/choose_machine_form.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "drawing/group.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_params.h"
#include "foundation/assertion.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/ui/widget_helpers.h"
#include "foundation/ui/work_area_fit.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"

TChooseMachineToolForm::TChooseMachineToolForm(QWidget* owner, CVellworks& works)
    : TToolDialog(owner, "ChooseMachineToolForm", "03 Creating parts/", "04 Fabrication"), FWorks(works), FChoice(works) {
  setWindowTitle("Select machine and parameters to fabricate current line");
  resize(711, 540);

  MainControlsPanel = new QWidget(this);
  MainControlsPanel->setObjectName("MainControlsPanel");
  MainControlsPanel->setFixedWidth(541);
  auto* mainLayout = new QVBoxLayout(MainControlsPanel);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  // The borrowed line-settings panel goes here, above the notes. It scrolls: a machine's panel
  // (the mill's is about 800 pixels high) must not make the dialog taller than the screen.
  PanelScrollArea = new QScrollArea(MainControlsPanel);
  PanelScrollArea->setObjectName("PanelScrollArea");
  PanelScrollArea->setFrameShape(QFrame::NoFrame);
  PanelScrollArea->setWidgetResizable(true);
  PanelScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FPanelHost = new QWidget;
  FPanelHost->setObjectName("PanelHost");
  PanelScrollArea->setWidget(FPanelHost);
  mainLayout->addWidget(PanelScrollArea, 1);
  DefaultTextPanel = new QWidget(MainControlsPanel);
  DefaultTextPanel->setObjectName("DefaultTextPanel");
  auto* textLayout = new QVBoxLayout(DefaultTextPanel);
  Label1 = new QLabel("No settings are needed for this machine. ", DefaultTextPanel);
  Label1->setObjectName("Label1");
  textLayout->addWidget(Label1);
  textLayout->addStretch(1);
  mainLayout->addWidget(DefaultTextPanel, 1);
  SheetMachinesLabel = new QLabel("Set thickness of part in Job | Material.", MainControlsPanel);
  SheetMachinesLabel->setObjectName("SheetMachinesLabel");
  lbMachineSpecialsNote = new QLabel(MainControlsPanel);
  lbMachineSpecialsNote->setObjectName("lbMachineSpecialsNote");
  mainLayout->addWidget(SheetMachinesLabel);
  mainLayout->addWidget(lbMachineSpecialsNote);

  auto* machinesPanel = new QWidget(this);
  machinesPanel->setObjectName("MachinesPanel");
  auto* machinesLayout = new QVBoxLayout(machinesPanel);
  AllMachinesGB = new QGroupBox(" Relevant Machines ", machinesPanel);
  AllMachinesGB->setObjectName("AllMachinesGB");
  auto* groupLayout = new QVBoxLayout(AllMachinesGB);
  MachinesListBoxPanel = new QWidget(AllMachinesGB);
  MachinesListBoxPanel->setObjectName("MachinesListBoxPanel");
  auto* listLayout = new QVBoxLayout(MachinesListBoxPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  AllMachinesLB = new QListWidget(MachinesListBoxPanel);
  AllMachinesLB->setObjectName("AllMachinesLB");
  listLayout->addWidget(AllMachinesLB);
  groupLayout->addWidget(MachinesListBoxPanel);
  machinesLayout->addWidget(AllMachinesGB, 1);
  MoreInfoBtn = new QPushButton("Machine Description...", machinesPanel);
  MoreInfoBtn->setObjectName("MoreInfoBtn");
  MoreInfoBtn->setAutoDefault(false);
  Label2 = new QLabel("Click for a description of the selected machine.", machinesPanel);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  machinesLayout->addWidget(MoreInfoBtn);
  machinesLayout->addWidget(Label2);

  auto* buttonsPanel = new QWidget(this);
  buttonsPanel->setObjectName("ButtonsPanel");
  auto* buttonsLayout = new QHBoxLayout(buttonsPanel);
  buttonsLayout->addStretch(1);
  OKBtn = new QPushButton("OK", buttonsPanel);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", buttonsPanel);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  HelpBtn = MakeHelpButton("Help on fabricating lines");
  buttonsLayout->addWidget(OKBtn);
  buttonsLayout->addWidget(CancelBtn);
  buttonsLayout->addWidget(HelpBtn);

  auto* top = new QHBoxLayout;
  top->addWidget(MainControlsPanel);
  top->addWidget(machinesPanel, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(buttonsPanel);

  connect(AllMachinesLB, &QListWidget::currentRowChanged, this, [this] { AllMachinesLBClick(); });
  connect(MoreInfoBtn, &QPushButton::clicked, this, [this] { MoreInfoBtnClick(); });
  // Both buttons end in the overridden done, so the settings check and the return of the panel
  // cannot be bypassed by either.
  connect(OKBtn, &QPushButton::clicked, this, [this] { done(Accepted); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(Rejected); });
}

// The derived destructor runs before QWidget deletes the child widgets, so a panel still on loan
// under FPanelHost goes back to its form instead of being destroyed with the dialog.
TChooseMachineToolForm::~TChooseMachineToolForm() { RestorePanel(); }

bool TChooseMachineToolForm::ChooseMachine(CGroup* selection) {
  ZASSERT_TEXT(selection != nullptr, "REGION_IS_GROUP( _DrawingPrim )");
  FSelection = selection;
  {
    // Clearing changes the current row; without the blocker the click handler would run on the
    // previous call's FLine and FChoice.
    const QSignalBlocker block(AllMachinesLB);
    AllMachinesLB->clear();
  }
  // Only the first item decides which machines are listed. An empty selection or another kind of
  // item leaves FLine null, so later uses of it must allow for that.
  FLine = selection->GetItemsCount() > 0 ? dynamic_cast<CMachineDrawingPrim*>(selection->GetItem(0)) : nullptr;
  FChoice.Build(FLine);
  {
    const QSignalBlocker block(AllMachinesLB);
    // The rows keep the order of ListedNames because TypeAt and InitialIndex work with row
    // numbers.
    for (const AnsiString& name : FChoice.ListedNames()) AllMachinesLB->addItem(QString::fromStdString(name));
  }
  SetControlsEnabled(AllMachinesGB, !IsGeneratedByOtherView(FLine, selection));
  // Drops the type left by an earlier call; FormActivate sets it again while the dialog opens.
  FMachineType = kNoMachineChosen;
  if (exec() != Accepted) return false;
  // done leaves FMachineType alone, so the type is still valid after the dialog has closed. The
  // result is that of the assignment, not merely of OK.
  return AssignMachineToSelection(FWorks, selection, FMachineType);
}

void TChooseMachineToolForm::showEvent(QShowEvent* event) {
  TToolDialog::showEvent(event);
  FormActivate();
}

void TChooseMachineToolForm::FormActivate() {
  AnsiString error;
  const int index = FChoice.InitialIndex(error);
  if (!error.empty()) ShowError(error);
  {
    // Qt emits nothing when the row is already current, for example -1 in an empty list. The
    // signal is therefore blocked and the handler called by hand below, which makes it run exactly
    // once.
    const QSignalBlocker block(AllMachinesLB);
    AllMachinesLB->setCurrentRow(index);
  }
  AllMachinesLBClick();
  const bool generated = IsGeneratedByOtherView(FLine, FSelection);
  // The list stays locked for a line generated by another view, except for a linked mill copy. Its
  // parent panel is enabled in either case, since a Qt child stays disabled under a disabled
  // parent whatever its own flag says.
  AllMachinesLB->setEnabled(!generated || (FLine != nullptr && FLine->IsLinkedMillCopy()));
  MachinesListBoxPanel->setEnabled(true);
  FitToScreen();
}

void TChooseMachineToolForm::FitToScreen() {
  // A panel may just have been swapped, so the layout is brought up to date before sizes are read
  // from it.
  if (layout() != nullptr) layout()->activate();
  // As tall as the shown panel needs, but no taller than the screen's work area (the panel
  // scrolls in what is left); then moved wholly onto the work area.
  const TRect area = WorkAreaOf(this);
  const int frame = std::max(0, frameGeometry().height() - height());
  const int room = (area.Bottom - area.Top) - frame;
  // Adds only the part of the panel that the viewport cannot show. With a height of 540, a panel
  // of 800 and a viewport of 400, wanted is 940; a room of 770 cuts that to 770 and the panel
  // scrolls. A smaller panel adds 0, so the dialog does not shrink back for it.
  const int wanted = height() + std::max(0, FPanelHost->sizeHint().height() - PanelScrollArea->viewport()->height());
  const int fitted = std::max(minimumSizeHint().height(), std::min(wanted, room));
  if (fitted != height()) resize(width(), fitted);
  FitControlToWorkArea(this);
}

void TChooseMachineToolForm::AllMachinesLBClick() {
  FMachineType = FChoice.TypeAt(AllMachinesLB->currentRow());
  // The lathe cannot be given to lines; nothing undefined can be given either (an empty list
  // or a name no machine has).
  OKBtn->setEnabled(FMachineType != kNoMachineChosen && FMachineType != mtLathe);
  CMachineTool* machine = FMachineType == kNoMachineChosen ? nullptr : FWorks.MachineToolByMTT(FMachineType);
  ShowMachine(machine);
  // A null form means that no panel is on loan, and the default text takes its place.
  TControlsForm* form = FPanel.Form();
  DefaultTextPanel->setVisible(form == nullptr);
  SheetMachinesLabel->setVisible(FMachineType == mtPunch || (machine != nullptr && machine->IsSheetMachine()));
  if (form != nullptr) {
    form->UpdateLineControls();
    if (isVisible()) form->FocusLineControls();
    lbMachineSpecialsNote->clear();
  } else {
    lbMachineSpecialsNote->setText(FMachineType == mtPunch ? kPunchToolingNoteText : "");
  }
  // Another machine's panel may be taller than the last one.
  if (isVisible()) FitToScreen();
}

void TChooseMachineToolForm::ShowMachine(CMachineTool* machine) {
  // Depends on the type and not on the machine pointer, so it has to be set before the early
  // return.
  MoreInfoBtn->setEnabled(FMachineType != kNoMachineChosen && FMachineType != mtExport);
  // Choosing the same machine again keeps its panel and whatever has been entered there.
  if (machine == FShownMachine) return;
  // The panel was obtained with a pointer to FParams, so it goes back before those settings are
  // destroyed.
  RestorePanel();
  FParams.reset();
  // Recorded before the cast, so that a machine without line settings, or none at all, also counts
  // as shown.
  FShownMachine = machine;
  auto* fabrication = dynamic_cast<CFabricationMachine*>(machine);
  if (fabrication == nullptr) return;
  FParams = fabrication->CreateLineParams();
  // The line's settings are copied only when the line already belongs to this machine; for another
  // machine the fresh ones from CreateLineParams stay.
  if (FLine != nullptr && FParams != nullptr && FLine->GetLineMachineTool() == machine->GetMTT() &&
      FLine->GetMachineParams() != nullptr)
    FParams->Assign(FLine->GetMachineParams());
  // Only a panel with an owning controls form is borrowed, because the check in done and the
  // updates in AllMachinesLBClick go through that form.
  TControlRef panel = fabrication->GetLineControlsPanel(FLine, FParams.get());
  if (panel != nullptr && FindOwningControlsForm(ControlWidget(panel)) != nullptr)
    FPanel.Borrow(ControlWidget(panel), FPanelHost);
}

void TChooseMachineToolForm::MoreInfoBtnClick() {
  if (FMachineType == kNoMachineChosen) return;
  if (CMachineTool* machine = FWorks.MachineToolByMTT(FMachineType)) ShowMachineHelpTopic(FWorks, machine->GetName());
}

void TChooseMachineToolForm::RestorePanel() { FPanel.GiveBack(); }

void TChooseMachineToolForm::done(int result) {
  TControlsForm* form = FPanel.Form();
  // Invalid settings veto OK: returning before the base call keeps the dialog open with its panel
  // in place. Cancel skips the check. The test must precede RestorePanel, after which there is no
  // form left to ask.
  if (result == Accepted && form != nullptr && form->LineParamsInvalid()) {
    CloseAllHelp();
    return;
  }
  RestorePanel();
  // The next show starts from the line's own machine again.
  FShownMachine = nullptr;
  TToolDialog::done(result);
}
