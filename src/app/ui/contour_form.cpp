/*
 * Asks for a length and, for contours, a side, and hands them to the caller or to the Mill 2D
 * preparation. Execute and PrepareMill2D are the two ways to run the form: each fills the edit
 * from the preferences, runs it modally, reads the text again and stores what was accepted.
 * Lengths are held in millimetres and shown in the display units. OKBtnClick lets the form close
 * as accepted only with a length above zero.
 */
#include "app/ui/contour_form.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "app/mill2d_preparation.h"
#include "editor/numeric_values.h"
#include "foundation/help_topics.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"

namespace {

QString LengthText(double mm) { return QString::fromStdString(FormatLengthInDisplayUnitsDefault(mm)); }

// The preferences are written where they live; without the settings key open nothing is.
void SavePreferences() {
  if (GlobalPreferences != nullptr && GlobalRegistryManager != nullptr) GlobalPreferences->Save();
}

double RealPreference(const char* name, double fallback) {
  return GlobalPreferences != nullptr ? GlobalPreferences->GetRealOption(name) : fallback;
}

}  // namespace

TContourForm::TContourForm(QWidget* owner)
    : TToolDialog(owner, "ContourForm", kManipulatingLinesHelpFolder, "14 Contouring") {
  setWindowTitle("Contour");
  auto* outer = new QVBoxLayout(this);
  // The form always has the size its contents ask for, so it shrinks when SetUpForMill2D hides the
  // placement box.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  DistanceGB = AddPanelBox(outer, "TopPanel", " Distance ", "DistanceGB");
  auto* distance = new QVBoxLayout(DistanceGB);
  DistanceLabel = new QLabel("Distance from original line to new contour.", DistanceGB);
  DistanceLabel->setObjectName("DistanceLabel");
  ContourDistanceEdit = new QLineEdit(DistanceGB);
  ContourDistanceEdit->setObjectName("ContourDistanceEdit");
  ContourDistanceEdit->setToolTip("Distance from original line to new contour");
  ContourDistanceEdit->installEventFilter(this);
  distance->addWidget(DistanceLabel);
  distance->addWidget(ContourDistanceEdit);

  PlacementRG = AddPanelBox(outer, "MiddlePanel", " Place contour ", "PlacementRG");
  auto* sides = new QHBoxLayout(PlacementRG);
  InsideRB = new QRadioButton("Inside", PlacementRG);
  InsideRB->setObjectName("InsideRB");
  OutsideRB = new QRadioButton("Outside", PlacementRG);
  OutsideRB->setObjectName("OutsideRB");
  sides->addWidget(InsideRB);
  sides->addWidget(OutsideRB);
  FPlacement = new QButtonGroup(this);
  // The ids are what PlacementIndex returns and what is stored as the contour direction: 0 is
  // inside, 1 outside.
  FPlacement->addButton(InsideRB, 0);
  FPlacement->addButton(OutsideRB, 1);
  InsideRB->setChecked(true);

  const TButtonRow buttons = MakeButtonRow("Display help page with information about contouring", [this] { OKBtnClick(); });
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  outer->addWidget(buttons.Panel);
}

int TContourForm::PlacementIndex() const { return FPlacement->checkedId(); }

void TContourForm::SetPlacementIndex(int index) {
  // The group returns null for an id it does not have, so a stored value other than 0 or 1 leaves
  // the selection as it was.
  if (QAbstractButton* button = FPlacement->button(index)) button->setChecked(true);
}

bool TContourForm::TypedDistance(double& mm) const {
  return ParseLengthInCurrentUnits(ContourDistanceEdit->text().toStdString(), mm);
}

void TContourForm::LoadSettings() {
  // The fallback, used when there are no preferences, is a sixteenth of an inch: 0.0625 * 25.4 =
  // 1.5875 mm.
  ContourDistanceEdit->setText(LengthText(RealPreference("New contour offset", 0.0625 * 25.4)));
  if (GlobalPreferences != nullptr) SetPlacementIndex(GlobalPreferences->FNewContourDirection);
}

// Zero, a negative length and a text that is no length are all refused. The form stays open with
// the text selected, ready to be typed over.
void TContourForm::OKBtnClick() {
  double mm = 0.0;
  if (TypedDistance(mm) && mm > 0.0) {
    accept();
    return;
  }
  ShowError(kContourDistanceError);
  ContourDistanceEdit->setFocus();
  ContourDistanceEdit->selectAll();
}

void TContourForm::ContourDistanceEditExit() {
  double mm = 0.0;
  // A text that is no length stays as typed, for OK to refuse.
  if (TypedDistance(mm)) ContourDistanceEdit->setText(LengthText(mm));
}

bool TContourForm::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed on below, so the edit does its own work on losing the focus.
  if (watched == ContourDistanceEdit && event->type() == QEvent::FocusOut) ContourDistanceEditExit();
  return TToolDialog::eventFilter(watched, event);
}

// Both outputs are written only after an accepted run; on cancel the caller's values stay
// untouched.
bool TContourForm::Execute(double& distance, bool& inside) {
  LoadSettings();
  ContourDistanceEdit->setFocus();
  ContourDistanceEdit->selectAll();
  if (exec() != QDialog::Accepted) return false;
  double mm = 0.0;
  // OKBtnClick keeps its parsed value to itself, so the text is parsed again here.
  if (!TypedDistance(mm)) return false;
  distance = mm;
  const int index = PlacementIndex();
  // Any other index leaves inside as the caller set it.
  if (index == 0 || index == 1) inside = index == 0;
  if (GlobalPreferences != nullptr) {
    GlobalPreferences->SetRealOption("New contour offset", distance, false);
    GlobalPreferences->SetIntOption("New contour direction", index, false);
  }
  SavePreferences();
  return true;
}

// Execute does not undo these changes, so a form set up this way keeps its title, caption and
// hidden placement box.
void TContourForm::SetUpForMill2D() {
  setWindowTitle("Prepare design for Mill 2D");
  ContourDistanceEdit->setText(LengthText(RealPreference("Mill prepare cutter diameter", 0.5)));
  PlacementRG->parentWidget()->hide();
  DistanceLabel->hide();
  DistanceGB->setTitle(" Cutter diameter: ");
}

// The same edit and the same OK test serve here for a cutter diameter, so it too must be above
// zero. The view is changed only after acceptance.
bool TContourForm::PrepareMill2D(CMachineDrawingContainer& view) {
  SetUpForMill2D();
  ContourDistanceEdit->setFocus();
  ContourDistanceEdit->selectAll();
  if (exec() != QDialog::Accepted) return false;
  double diameter = 0.0;
  if (!TypedDistance(diameter)) return false;
  if (GlobalPreferences != nullptr) GlobalPreferences->SetRealOption("Mill prepare cutter diameter", std::fabs(diameter), false);
  SavePreferences();
  PrepareMill2DPaths(view, diameter);
  return true;
}
