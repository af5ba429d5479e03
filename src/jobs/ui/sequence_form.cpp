/*
 * Drives the cutting order from a small window whose ten buttons each stand for one CCutOrderSteps
 * method. A click goes through Run, which calls the method if there is an order and then refreshes
 * the buttons. The steps object is made with the window but started at its first showing. The
 * global SequenceForm is set by the constructor and cleared by the destructor, which lets
 * ShowSequenceForm reuse an open window.
 */
#include "jobs/ui/sequence_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/window_placement.h"
#include "jobs/vellworks.h"
#include "machines/cut_order_steps.h"
#include "machines/export_machine.h"
#include "machines/machine_types.h"

TSequenceForm* SequenceForm = nullptr;

namespace {

// The cast gives null both for a missing machine and for one of another class, so the single check
// covers both before the pointer is dereferenced.
CExportMachine& ExportMachineOf(CVellworks& works) {
  auto* machine = dynamic_cast<CExportMachine*>(works.MachineToolByMTT(mtExport));
  ZASSERT_TEXT(machine != nullptr, "ExportMachine != NULL");
  return *machine;
}

}  // namespace

TSequenceForm::TSequenceForm(QWidget* owner, CVellworks& works, CMachineDrawingContainer& view)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FSteps(std::make_unique<CCutOrderSteps>(ExportMachineOf(works), view)) {
  setObjectName("SequenceForm");
  setWindowTitle("Sequence");
  // Closing deletes the window, so it must be created with new and not be used after a close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(185, 227);

  auto* grid = new QGridLayout;
  // Makes one button, places it in the grid and binds it to a step. The click handler copies the
  // method pointer, because this helper's parameters are gone by the time of a click.
  auto button = [this, grid](const char* name, const char* text, int row, int column,
                             void (CCutOrderSteps::*step)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    grid->addWidget(b, row, column);
    connect(b, &QPushButton::clicked, this, [this, step] { Run(step); });
    return b;
  };
  FirstBtn = button("FirstBtn", "First", 0, 0, &CCutOrderSteps::First);
  LastBtn = button("LastBtn", "Last", 0, 1, &CCutOrderSteps::Last);
  PrevBtn = button("PrevBtn", "Prev", 1, 0, &CCutOrderSteps::Prev);
  NextBtn = button("NextBtn", "Next", 1, 1, &CCutOrderSteps::Next);
  DoFirstBtn = button("DoFirstBtn", "Do first", 2, 0, &CCutOrderSteps::DoFirst);
  DoLastBtn = button("DoLastBtn", "Do last", 2, 1, &CCutOrderSteps::DoLast);
  DoEarlierBtn = button("DoEarlierBtn", "Do earlier", 3, 0, &CCutOrderSteps::DoEarlier);
  DoLaterBtn = button("DoLaterBtn", "Do later", 3, 1, &CCutOrderSteps::DoLater);
  SwapEndsBtn = button("SwapEndsBtn", "Swap ends", 4, 0, &CCutOrderSteps::SwapEnds);
  AutoSeqBtn = button("AutoSeqBtn", "Auto Seq", 4, 1, &CCutOrderSteps::AutoSeq);

  auto* note = new QGroupBox(" Note ", this);
  note->setObjectName("NoteGB");
  auto* noteLayout = new QVBoxLayout(note);
  auto* label = new QLabel("Plan for hold down jigs", note);
  label->setObjectName("Label1");
  noteLayout->addWidget(label);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(note);
  layout->addStretch(1);
  SequenceForm = this;
}

TSequenceForm::~TSequenceForm() {
  // Done by hand at the start, while the window's widgets still exist; the member would otherwise
  // go only after this body.
  FSteps.reset();  // turns the marker off
  // A window that was never shown has no place of its own, and saving it would overwrite the
  // stored one.
  if (FPlaced) SaveFormPlacement(kDlgPositionsKey, this);
  if (SequenceForm == this) SequenceForm = nullptr;
}

void TSequenceForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again after hiding or minimizing; placing the window and starting the steps
  // belong to the first one only.
  if (FPlaced) return;
  RestoreFormPlacement(kDlgPositionsKey, this, true);
  FPlaced = true;
  FSteps->Start();
  UpdateButtons();
}

void TSequenceForm::closeEvent(QCloseEvent* event) {
  CloseAllHelp();
  QWidget::closeEvent(event);
}

void TSequenceForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowHelpContents();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TSequenceForm::Run(void (CCutOrderSteps::*step)()) {
  // The buttons show the state after the last refresh, so the order is asked again here. The plain
  // pointer is needed because unique_ptr has no ->* operator.
  if (FSteps->HasOrder()) (FSteps.get()->*step)();
  UpdateButtons();
}

void TSequenceForm::UpdateButtons() {
  const bool enabled = FSteps->HasOrder();
  for (QPushButton* b : {FirstBtn, LastBtn, NextBtn, PrevBtn, DoFirstBtn, DoLastBtn, DoEarlierBtn, DoLaterBtn,
                         SwapEndsBtn, AutoSeqBtn})
    b->setEnabled(enabled);
}

TSequenceForm* ShowSequenceForm(QWidget* owner, CVellworks& works, CMachineDrawingContainer* view) {
  if (view == nullptr || !view->HasLinesOfMachine(mtExport)) {
    ShowError(kNoExportLinesText);
    return nullptr;
  }
  // The result of new is not kept here: the constructor stores it in SequenceForm, which the next
  // lines use.
  if (SequenceForm == nullptr) new TSequenceForm(owner, works, *view);
  SequenceForm->show();
  SequenceForm->raise();
  return SequenceForm;
}
