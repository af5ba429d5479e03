/*
 * Runs a modal dialog that edits a list of grooves, each a triple of top depth, width and
 * horizontal depth. Execute loads the caller's grooves into a working copy, shows the dialog and
 * writes the copy back only when it is accepted. FGrooves, FNumbers and the rows of GroovesLB run
 * in parallel, so one index must mean the same groove in all three. The edits hold text in display
 * units, which is parsed to millimetres when a groove is added or replaced, and UpdateButtons
 * fills them from the selected row.
 */
#include "mill/ui/groove_params_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/numeric_values.h"
#include "foundation/message_dialog.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"

namespace {

constexpr const char* kMillHelpTopic = "05 Machines/2 Fabrication/09 Mill 3-Axis CNC/01 Mill 3-Axis CNC";

QString Length(double mm) { return QString::fromStdString(FormatLengthInDisplayUnitsDefault(mm)); }

// Text that cannot be parsed counts as 0, which the checks on width and horizontal depth then
// refuse.
double ReadLengthText(const QLineEdit* edit) {
  double mm = 0.0;
  if (!ParseLengthInCurrentUnits(edit->text().toStdString(), mm)) return 0.0;
  return mm;
}

}  // namespace

TGrooveParamsForm::TGrooveParamsForm(QWidget* owner) : TToolDialog(owner, "GrooveParamsForm", "", kMillHelpTopic) {
  setWindowTitle("Set grooves parameters");
  auto* column = new QVBoxLayout(this);
  auto* side = new QGroupBox(" Side view ", this);
  side->setObjectName("SideViewGroup");
  auto* sideLayout = new QGridLayout(side);
  const auto edit = [side](const char* name) {
    auto* made = new QLineEdit(side);
    made->setObjectName(name);
    return made;
  };
  TopDepthEdit = edit("TopDepthEdit");
  WidthEdit = edit("WidthEdit");
  HorizDepthEdit = edit("HorizDepthEdit");
  sideLayout->addWidget(new QLabel("Top Depth", side), 0, 0);
  sideLayout->addWidget(TopDepthEdit, 0, 1);
  sideLayout->addWidget(new QLabel("Width", side), 1, 0);
  sideLayout->addWidget(WidthEdit, 1, 1);
  sideLayout->addWidget(new QLabel("Horizontal Depth", side), 2, 0);
  sideLayout->addWidget(HorizDepthEdit, 2, 1);
  column->addWidget(side);

  auto* grooves = new QGroupBox(" Grooves ", this);
  grooves->setObjectName("GroovesGroup");
  auto* groovesLayout = new QHBoxLayout(grooves);
  GroovesLB = new QListWidget(grooves);
  GroovesLB->setObjectName("GroovesLB");
  groovesLayout->addWidget(GroovesLB, 1);
  auto* listButtons = new QVBoxLayout;
  const auto button = [grooves, listButtons](const char* name, const char* caption) {
    auto* made = new QPushButton(caption, grooves);
    made->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of these.
    made->setAutoDefault(false);
    listButtons->addWidget(made);
    return made;
  };
  AddGrooveBtn = button("AddGrooveBtn", "Add");
  RemoveGrooveBtn = button("RemoveGrooveBtn", "Remove");
  ReplaceBtn = button("ReplaceBtn", "Replace");
  listButtons->addStretch(1);
  groovesLayout->addLayout(listButtons);
  column->addWidget(grooves, 1);

  const TButtonRow row = MakeButtonRow("Display help page with information about contouring", [this] { accept(); });
  OkBtn = row.OK;
  OkBtn->setObjectName("OkBtn");
  CancelBtn = row.Cancel;
  HelpBtn = row.Help;
  column->addWidget(row.Panel);
  OkBtn->setEnabled(false);

  for (QLineEdit* e : {TopDepthEdit, WidthEdit, HorizDepthEdit}) {
    e->setText(Length(0.0));
    e->installEventFilter(this);
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditExit(e); });
  }
  connect(GroovesLB, &QListWidget::itemClicked, this, [this] { GroovesLBClick(); });
  connect(AddGrooveBtn, &QPushButton::clicked, this, [this] { AddGrooveBtnClick(); });
  connect(RemoveGrooveBtn, &QPushButton::clicked, this, [this] { RemoveGrooveBtnClick(); });
  connect(ReplaceBtn, &QPushButton::clicked, this, [this] {
    ReplaceBtnClick();
    OkBtn->setEnabled(true);
  });
  UpdateButtons();
  FitControlToWorkArea(this);
}

// Enter is taken here before the edit sees it, so it cannot press the dialog's default button. The
// edit then emits no editingFinished for that key, hence the direct call of EditExit.
bool TGrooveParamsForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit != nullptr && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      EditExit(edit);
      edit->selectAll();
      return true;
    }
  }
  return TToolDialog::eventFilter(watched, event);
}

void TGrooveParamsForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  TToolDialog::keyPressEvent(event);
}

QString TGrooveParamsForm::LineText(int number, const TGrooveParameters& groove) const {
  return QString::number(number) + " - " + Length(groove.Values[0]) + " " + Length(groove.Values[1]) + " " +
         Length(groove.Values[2]);
}

// Adds only the number and the row; the caller puts the groove into FGrooves. FCount does not go
// down on removal, so after taking 2 out of 1, 2, 3 the next groove gets 4.
void TGrooveParamsForm::AddLine(const TGrooveParameters& groove) {
  ++FCount;
  FNumbers.push_back(FCount);
  GroovesLB->addItem(LineText(FCount, groove));
}

bool TGrooveParamsForm::Execute(std::vector<TGrooveParameters>& grooves) {
  FGrooves.clear();
  FNumbers.clear();
  GroovesLB->clear();
  FCount = 0;
  for (const TGrooveParameters& groove : grooves) {
    FGrooves.push_back(groove);
    AddLine(groove);
  }
  if (GroovesLB->count() > 0) GroovesLB->setCurrentRow(0);
  UpdateButtons();
  // Nothing has been edited yet, so there is nothing to accept.
  OkBtn->setEnabled(false);
  if (exec() != Accepted) return false;
  grooves = FGrooves;
  FGrooves.clear();
  return true;
}

TGrooveParameters TGrooveParamsForm::ReadEdits() const {
  TGrooveParameters groove;
  groove.Values[0] = ReadLengthText(TopDepthEdit);
  groove.Values[1] = ReadLengthText(WidthEdit);
  groove.Values[2] = ReadLengthText(HorizDepthEdit);
  return groove;
}

// Writes back the value the text was read as, so the user sees what will be used: unreadable text
// turns into a zero length.
void TGrooveParamsForm::EditExit(QLineEdit* edit) { edit->setText(Length(ReadLengthText(edit))); }

// Must be called after the code changes the row or the list, since the form itself reacts only to
// itemClicked.
void TGrooveParamsForm::UpdateButtons() {
  // While there are grooves, one is selected: without a current row the last one is taken.
  if (!FGrooves.empty() && GroovesLB->currentRow() < 0) GroovesLB->setCurrentRow(GroovesLB->count() - 1);
  const int row = GroovesLB->currentRow();
  const bool selected = row >= 0 && row < static_cast<int>(FGrooves.size());
  RemoveGrooveBtn->setEnabled(selected);
  ReplaceBtn->setEnabled(selected);
  // Without a selection the edits keep their text, so it can still serve for the next groove.
  if (!selected) return;
  const TGrooveParameters& groove = FGrooves[static_cast<std::size_t>(row)];
  TopDepthEdit->setText(Length(groove.Values[0]));
  WidthEdit->setText(Length(groove.Values[1]));
  HorizDepthEdit->setText(Length(groove.Values[2]));
}

void TGrooveParamsForm::GroovesLBClick() { UpdateButtons(); }

void TGrooveParamsForm::AddGrooveBtnClick() {
  const TGrooveParameters groove = ReadEdits();
  // Width is tested before horizontal depth, so if both are zero only the width is reported, and
  // the list stays unchanged.
  if (groove.Values[1] <= 0.0) {
    ShowError(kGrooveWidthNotPositiveText);
    return;
  }
  if (groove.Values[2] <= 0.0) {
    ShowError(kGrooveDepthNotPositiveText);
    return;
  }
  FGrooves.push_back(groove);
  AddLine(groove);
  GroovesLB->setCurrentRow(GroovesLB->count() - 1);
  UpdateButtons();
  OkBtn->setEnabled(true);
}

void TGrooveParamsForm::ReplaceBtnClick() {
  const int row = GroovesLB->currentRow();
  if (GroovesLB->count() == 0 || row < 0 || row >= static_cast<int>(FGrooves.size())) return;
  const TGrooveParameters groove = ReadEdits();
  if (groove.Values[1] > 0.0 && groove.Values[2] > 0.0) {
    // The row keeps its number, because the text is rebuilt from FNumbers and not from the row's
    // position.
    GroovesLB->item(row)->setText(LineText(FNumbers[static_cast<std::size_t>(row)], groove));
    FGrooves[static_cast<std::size_t>(row)] = groove;
    return;
  }
  // The failing field is focused and its text selected before the message, so the user can retype
  // it once the message is closed.
  QLineEdit* failing = groove.Values[1] <= 0.0 ? WidthEdit : HorizDepthEdit;
  failing->setFocus();
  failing->selectAll();
  ShowError(groove.Values[1] <= 0.0 ? kGrooveWidthNotPositiveText : kGrooveDepthNotPositiveText);
}

void TGrooveParamsForm::RemoveGrooveBtnClick() {
  const int row = GroovesLB->currentRow();
  if (row < 0 || row >= static_cast<int>(FGrooves.size())) return;
  if (!ShowConfirmation(kRemoveGrooveText)) return;
  FGrooves.erase(FGrooves.begin() + row);
  FNumbers.erase(FNumbers.begin() + row);
  // takeItem hands the item over to the caller, who has to delete it.
  delete GroovesLB->takeItem(row);
  // The other lines keep their numbers; the next groove still gets a new one.
  GroovesLB->setCurrentRow(-1);
  // With no current row, this selects the last line: removing the first of three leaves number 3
  // selected. When the last groove is gone, Remove and Replace are disabled.
  UpdateButtons();
  OkBtn->setEnabled(true);
}
