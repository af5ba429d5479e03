/*
 * Asks for a number of segments, starting from the count remembered in the registry settings.
 * Execute fills the box, runs the dialog modally and, after OK, parses the text again, stores it
 * and only then hands it to the caller. OKBtnClick is the gate in between: it closes the dialog
 * just for text that parses as a whole number.
 */
#include "app/ui/divide_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/tool_values.h"
#include "foundation/common.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/registry_manager.h"

TDivideForm::TDivideForm(QWidget* owner)
    : TToolDialog(owner, "DivideForm", kManipulatingLinesHelpFolder, "13 Dividing") {
  setWindowTitle("Divide selected line into equal segments");
  auto* outer = new QVBoxLayout(this);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  QGroupBox* box = AddPanelBox(outer, "TopPanel", " Number of segments ", "NumberOfPiecesGB");
  auto* boxLayout = new QVBoxLayout(box);
  NumberofPiecesLabel =
      new QLabel("Selected line will be divided into the specified number of equal segments.", box);
  NumberofPiecesLabel->setObjectName("NumberofPiecesLabel");
  QtyOfPiecesEdit = new QLineEdit("2", box);
  QtyOfPiecesEdit->setObjectName("QtyOfPiecesEdit");
  boxLayout->addWidget(NumberofPiecesLabel);
  boxLayout->addWidget(QtyOfPiecesEdit);

  const TButtonRow buttons = MakeButtonRow("Display help page with information about dividing", [this] { OKBtnClick(); });
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  outer->addWidget(buttons.Panel);
}

// Checks the form of the text alone; the parsed count is dropped here and Execute reads the box
// again.
void TDivideForm::OKBtnClick() {
  std::int32_t count = 0;
  const AnsiString text = QtyOfPiecesEdit->text().toStdString();
  if (ParseWholeNumber(text, count)) {
    accept();
    return;
  }
  ShowError(FormatMessageText(kDivideCountError, text));
}

bool TDivideForm::Execute(std::int32_t& count) {
  try {
    CRegistryManager settings(kAppSettingsKey, false);
    // With nothing stored yet the box keeps its text, "2" from the constructor.
    if (settings.FOpened && settings.ValueExists(kDivideQtyValue))
      QtyOfPiecesEdit->setText(QString::fromStdString(StoredCountText(settings.ReadFloat(kDivideQtyValue))));
  } catch (const ERegistryException&) {
    // A damaged value leaves the text the dialog starts with.
  }
  QtyOfPiecesEdit->setFocus();
  QtyOfPiecesEdit->selectAll();
  if (exec() != QDialog::Accepted) return false;
  std::int32_t typed = 0;
  if (!ParseWholeNumber(QtyOfPiecesEdit->text().toStdString(), typed)) return false;
  // Every failure from here on returns before count is written, so the caller's variable changes
  // only together with a true result.
  try {
    CRegistryManager settings(kAppSettingsKey, true);
    if (!settings.FOpened) return false;
    settings.WriteFloat(kDivideQtyValue, typed);
  } catch (const ERegistryException&) {
    return false;
  }
  count = typed;
  return true;
}
