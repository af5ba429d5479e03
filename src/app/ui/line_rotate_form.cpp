/*
 * Runs a modal dialog around one angle field. Execute writes the caller's angle into the field and
 * waits; OKBtnClick parses the text, stores the result in FAngle and closes the dialog only if the
 * parse succeeds. Execute then copies FAngle to the caller, whose angle stays as it was if the
 * dialog is cancelled.
 */
#include "app/ui/line_rotate_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

#include "app/ui/tool_pictures.h"
#include "editor/numeric_values.h"
#include "foundation/common.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/unit_text.h"

TLineRotateForm::TLineRotateForm(QWidget* owner)
    : TToolDialog(owner, "LineRotateForm", kManipulatingLinesHelpFolder, "06 Rotating") {
  setWindowTitle("Rotate line");
  auto* outer = new QVBoxLayout(this);
  // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  QGroupBox* box = AddPanelBox(outer, "TopPanel", " Angle ", "RadiusGB");
  auto* boxLayout = new QHBoxLayout(box);
  auto* image = new QLabel(box);
  image->setObjectName("Image1");
  image->setPixmap(RotationPicture());
  boxLayout->addWidget(image);
  auto* column = new QVBoxLayout;
  FilletLabel = new QLabel("Positive angle - counterclockwise rotation.", box);
  FilletLabel->setObjectName("FilletLabel");
  AngleEdit = new QLineEdit(box);
  AngleEdit->setObjectName("AngleEdit");
  column->addWidget(FilletLabel);
  column->addWidget(AngleEdit);
  boxLayout->addLayout(column);

  const TButtonRow buttons = MakeButtonRow("Display help page with information about filleting", [this] { OKBtnClick(); });
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  outer->addWidget(buttons.Panel);
}

void TLineRotateForm::OKBtnClick() {
  // Parsing fills a local, so a refused text leaves FAngle untouched.
  double angle = 0.0;
  const AnsiString text = AngleEdit->text().toStdString();
  if (ParseAngleInCurrentUnits(text, angle)) {
    FAngle = angle;
    accept();
    return;
  }
  ShowError(FormatMessageText(kRotateAngleError, text));
  // The refused text stays, selected, so that typing replaces it at once.
  AngleEdit->setFocus();
  AngleEdit->selectAll();
}

bool TLineRotateForm::Execute(double& angle) {
  try {
    AngleEdit->setText(QString::fromStdString(FormatAngleInCurrentUnits(angle)));
  } catch (const std::exception&) {
    // An angle that cannot be shown leaves the box empty for the user to fill.
    AngleEdit->clear();
  }
  // Selected before the dialog opens, so the first key typed replaces the angle shown.
  AngleEdit->selectAll();
  AngleEdit->setFocus();
  if (exec() != QDialog::Accepted) return false;
  angle = FAngle;
  return true;
}
