/*
 * Asks whether corners are rounded or bevelled and by how much. The two kinds have a panel each in
 * the same grid cell, and the checked radio button, by its id 0 or 1, decides which panel shows,
 * which box is read and what is stored in the settings. Execute fills both boxes, restores the
 * kind chosen last, runs the dialog and parses just the box of the chosen kind.
 */
#include "app/ui/fillet_form.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

#include "app/ui/tool_pictures.h"
#include "editor/numeric_values.h"
#include "foundation/help_topics.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"

namespace {

// One kind's panel: its picture, what it does, and the value box.
QWidget* MakeKindPanel(QWidget* parent, const char* name, const char* imageName, bool chamfered,
                       const char* textName, const char* text, const char* captionName, const char* caption,
                       QLineEdit*& edit, const char* editName) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* layout = new QGridLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* image = new QLabel(panel);
  image->setObjectName(imageName);
  image->setPixmap(CornerPicture(chamfered));
  auto* label = new QLabel(text, panel);
  label->setObjectName(textName);
  label->setWordWrap(true);
  auto* valueCaption = new QLabel(caption, panel);
  valueCaption->setObjectName(captionName);
  // Handed back through the reference so that the form can read it later; the panel, as Qt parent,
  // deletes it.
  edit = new QLineEdit(panel);
  edit->setObjectName(editName);
  edit->setToolTip("Radiuis of fillet");
  layout->addWidget(image, 0, 0, 2, 1);
  layout->addWidget(label, 0, 1, 1, 2);
  layout->addWidget(valueCaption, 1, 1);
  layout->addWidget(edit, 1, 2);
  return panel;
}

}  // namespace

TFilletForm::TFilletForm(QWidget* owner)
    : TToolDialog(owner, "FilletForm", kManipulatingLinesHelpFolder, "12 Filleting") {
  setWindowTitle("Corner");
  auto* outer = new QVBoxLayout(this);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  CornerTypeRG = new QGroupBox(" Corner ", this);
  CornerTypeRG->setObjectName("CornerTypeRG");
  auto* kinds = new QHBoxLayout(CornerTypeRG);
  RoundRB = new QRadioButton("Round", CornerTypeRG);
  RoundRB->setObjectName("RoundRB");
  ChamferRB = new QRadioButton("Chamfer", CornerTypeRG);
  ChamferRB->setObjectName("ChamferRB");
  kinds->addWidget(RoundRB);
  kinds->addWidget(ChamferRB);
  FKinds = new QButtonGroup(this);
  // The ids are the kind numbers ItemIndex returns and the settings store, so changing them would
  // misread a kind stored earlier.
  FKinds->addButton(RoundRB, 0);
  FKinds->addButton(ChamferRB, 1);
  RoundRB->setChecked(true);
  // idClicked comes from user clicks, not from setChecked, which is why Execute calls
  // CornerTypeRGClick itself after SetItemIndex.
  connect(FKinds, &QButtonGroup::idClicked, this, [this] { CornerTypeRGClick(); });
  outer->addWidget(CornerTypeRG);

  // Both panels take the same place; one shows at a time.
  auto* panels = new QWidget(this);
  auto* stack = new QGridLayout(panels);
  stack->setContentsMargins(0, 0, 0, 0);
  RadiusPanel = MakeKindPanel(panels, "RadiusPanel", "Image1", false, "FilletLabel",
                              "Sharp corners will be rounded to the specified radius.", "Label1", "Radius",
                              FilletRadEdit, "FilletRadEdit");
  ChamferPanel = MakeKindPanel(panels, "ChamferPanel", "Image2", true, "Label2",
                               "Sharp corners will be beveled to the specified distance.", "Label3", "Distance",
                               ChamferDistanceEdit, "ChamferDistanceEdit");
  stack->addWidget(RadiusPanel, 0, 0);
  stack->addWidget(ChamferPanel, 0, 0);
  ChamferPanel->hide();
  outer->addWidget(panels);

  // OK closes the dialog whatever the box holds; the text is parsed in Execute afterwards.
  const TButtonRow buttons = MakeButtonRow("Display help page with information about filleting", [this] { accept(); });
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  outer->addWidget(buttons.Panel);
  FilletRadEdit->setFocus();
}

int TFilletForm::ItemIndex() const { return FKinds->checkedId(); }

void TFilletForm::SetItemIndex(int index) {
  // An id without a button, such as a stored 5, gives null and leaves the checked kind as it is.
  if (QAbstractButton* button = FKinds->button(index)) button->setChecked(true);
}

void TFilletForm::CornerTypeRGClick() {
  const int index = ItemIndex();
  // checkedId is -1 when no button is checked; the panels then stay as they are.
  if (index != 0 && index != 1) return;
  RadiusPanel->setVisible(index == 0);
  ChamferPanel->setVisible(index == 1);
  (index == 0 ? FilletRadEdit : ChamferDistanceEdit)->setFocus();
}

double TFilletForm::Execute(bool& isRound, double filletRadius, double chamferDistance) {
  try {
    // Both texts are set in one try, so a failure in either leaves both boxes empty rather than
    // one stale.
    FilletRadEdit->setText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(filletRadius)));
    ChamferDistanceEdit->setText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(chamferDistance)));
  } catch (const std::exception&) {
    FilletRadEdit->clear();
    ChamferDistanceEdit->clear();
  }
  try {
    CRegistryManager settings(kAppSettingsKey, false);
    if (settings.FOpened && settings.ValueExists(kCornerOperationTypeValue))
      SetItemIndex(settings.ReadInteger(kCornerOperationTypeValue));
  } catch (const ERegistryException&) {
    // A value that cannot be read keeps the kind the dialog shows.
  }
  // Brings panel and focus in line with the kind just restored: a stored 1 checks Chamfer, hides
  // the radius panel and puts the focus in the distance box.
  CornerTypeRGClick();
  if (exec() != QDialog::Accepted) return -1.0;
  const int index = ItemIndex();
  try {
    CRegistryManager settings(kAppSettingsKey, true);
    if (settings.FOpened) settings.WriteInteger(kCornerOperationTypeValue, index);
  } catch (const ERegistryException&) {
    // The kind is only not remembered; the value still counts.
  }
  // Set before the parse, so a -1 for unreadable text still comes with isRound written, unlike a
  // -1 for Cancel.
  isRound = index == 0;
  double value = 0.0;
  const QLineEdit* edit = isRound ? FilletRadEdit : ChamferDistanceEdit;
  if (!ParseLengthInCurrentUnits(edit->text().toStdString(), value)) return -1.0;
  return value;
}
