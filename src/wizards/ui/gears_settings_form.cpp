/*
 * Gathers a spur gear's values in a modal dialog and draws the gear from them. Execute loads the
 * stored settings, fills the fields through ShowSettings and runs the dialog; OKBtnClick parses
 * the fields into a copy and replaces FSettings only when every check has passed, so the drawing
 * step never sees a half-read set. The module, pitch and bore fields each carry their last
 * accepted text, which a refused entry falls back to. The bore is held in millimetres and shown in
 * the display unit, while module and pitch are shown as stored.
 */
#include "wizards/ui/gears_settings_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <charconv>
#include <cmath>

#include "app/tool_values.h"
#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "editor/editor_control.h"
#include "foundation/help_topics.h"
#include "foundation/lists.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/typed_values.h"
#include "foundation/units.h"

namespace {

// The last accepted text lives on the widget itself as a dynamic property, so ShowLastValue serves
// any field without a member for each. TeethEdit carries none: a wrong number of teeth stays in
// place for correction.
constexpr const char* kLastValueProperty = "lastValue";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A plain number as the user's locale writes it, blanks around it allowed.
bool ParsePlainNumber(const std::string& text, double& value) {
  std::string number = text;
  NormaliseNumberSeparators(number);
  const std::size_t first = number.find_first_not_of(" \t");
  const std::size_t last = number.find_last_not_of(" \t");
  // Text of blanks only has no first character; returning here keeps npos out of the pointer
  // arithmetic below.
  if (first == std::string::npos) return false;
  const char* begin = number.c_str() + first;
  const char* end = number.c_str() + last + 1;
  // std::from_chars takes a leading minus but not a plus, so for "+2.5" the parse starts at the 2.
  if (*begin == '+') ++begin;
  double parsed = 0.0;
  const auto [stop, error] = std::from_chars(begin, end, parsed);
  // Stopping short of the end refuses trailing text such as "2.5x", and the finite test refuses
  // "inf" and "nan", which std::from_chars reads as numbers. The caller's value is untouched on
  // failure.
  if (error != std::errc() || stop != end || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

double MillimetresPerDisplayUnit() { return LengthUnitIndex(CurrentLengthUnit) == 1 ? kMillimetresPerInch : 1.0; }

std::string DisplayLengthText(double mm) { return FormatGeneral(RoundTo(mm / MillimetresPerDisplayUnit(), 6)); }

}  // namespace

TGearsSettingsForm::TGearsSettingsForm(QWidget* owner)
    : TToolDialog(owner, "GearsSettingsForm", kMiscellaneousHelpFolder, "05 Creating standard parts") {
  setWindowTitle("Spur Gear");
  auto* outer = new QVBoxLayout(this);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  QGroupBox* sizeBox = AddPanelBox(outer, "SizePanel", " Tooth size ", "SizeGB");
  auto* sizeGrid = new QGridLayout(sizeBox);
  ModuleRB = new QRadioButton("Module", sizeBox);
  ModuleRB->setObjectName("ModuleRB");
  ModuleEdit = new QLineEdit(sizeBox);
  ModuleEdit->setObjectName("ModuleEdit");
  PitchRB = new QRadioButton("Diametral pitch", sizeBox);
  PitchRB->setObjectName("PitchRB");
  PitchEdit = new QLineEdit(sizeBox);
  PitchEdit->setObjectName("PitchEdit");
  sizeGrid->addWidget(ModuleRB, 0, 0);
  sizeGrid->addWidget(ModuleEdit, 0, 1);
  sizeGrid->addWidget(new QLabel("mm", sizeBox), 0, 2);
  sizeGrid->addWidget(PitchRB, 1, 0);
  sizeGrid->addWidget(PitchEdit, 1, 1);
  sizeGrid->addWidget(new QLabel("teeth per inch", sizeBox), 1, 2);

  QGroupBox* gearBox = AddPanelBox(outer, "GearPanel", " Gear ", "GearGB");
  auto* gearGrid = new QGridLayout(gearBox);
  TeethEdit = new QLineEdit(gearBox);
  TeethEdit->setObjectName("TeethEdit");
  PressureAngleCB = new QComboBox(gearBox);
  PressureAngleCB->setObjectName("PressureAngleCB");
  // The items go in in the order of kGearPressureAngles, because the combo box index is stored
  // directly as PressureAngleIndex.
  for (double degrees : kGearPressureAngles) PressureAngleCB->addItem(Q(FormatGeneral(degrees)) + QChar(0x00B0));
  BoreEdit = new QLineEdit(gearBox);
  BoreEdit->setObjectName("BoreEdit");
  BoreUnitLabel = new QLabel(gearBox);
  BoreUnitLabel->setObjectName("BoreUnitLabel");
  gearGrid->addWidget(new QLabel("Number of teeth", gearBox), 0, 0);
  gearGrid->addWidget(TeethEdit, 0, 1);
  gearGrid->addWidget(new QLabel("Pressure angle", gearBox), 1, 0);
  gearGrid->addWidget(PressureAngleCB, 1, 1);
  gearGrid->addWidget(new QLabel("Bore diameter", gearBox), 2, 0);
  gearGrid->addWidget(BoreEdit, 2, 1);
  gearGrid->addWidget(BoreUnitLabel, 2, 2);
  auto* boreNote = new QLabel("0 for none", gearBox);
  boreNote->setObjectName("BoreNoteLabel");
  gearGrid->addWidget(boreNote, 3, 1, 1, 2);

  const TButtonRow buttons = MakeButtonRow("Display help page with information about gears", [this] { OKBtnClick(); });
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  outer->addWidget(buttons.Panel);

  // One connection covers both buttons: they share a parent and so exclude each other, and
  // switching between them toggles ModuleRB either way.
  connect(ModuleRB, &QRadioButton::toggled, this, [this] { SizeKindChanged(); });
  for (QLineEdit* edit : {ModuleEdit, PitchEdit, BoreEdit})
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { FieldLeft(edit); });
  // Filling the fields here also sets their last values, so there is something to fall back to
  // before Execute loads the stored settings.
  ShowSettings(FSettings);
}

void TGearsSettingsForm::ShowSettings(const TGearSettings& settings) {
  FSettings = settings;
  const auto show = [](QLineEdit* edit, const std::string& text) {
    edit->setText(Q(text));
    edit->setProperty(kLastValueProperty, edit->text());
  };
  show(ModuleEdit, FormatGeneral(settings.Module));
  show(PitchEdit, FormatGeneral(settings.DiametralPitch));
  show(BoreEdit, DisplayLengthText(settings.BoreDiameter));
  TeethEdit->setText(QString::number(settings.Teeth));
  PressureAngleCB->setCurrentIndex(settings.PressureAngleIndex);
  BoreUnitLabel->setText(LengthUnitNames[LengthUnitIndex(CurrentLengthUnit)]);
  (settings.UseDiametralPitch ? PitchRB : ModuleRB)->setChecked(true);
  // The toggled signal alone is not enough. On the first call neither button is checked, so
  // checking PitchRB leaves ModuleRB unchanged, its signal stays silent and ModuleEdit would
  // remain enabled.
  SizeKindChanged();
}

void TGearsSettingsForm::SizeKindChanged() {
  const bool pitch = PitchRB->isChecked();
  ModuleEdit->setEnabled(!pitch);
  PitchEdit->setEnabled(pitch);
}

// Undoes a refused entry. QLineEdit::setText does not emit editingFinished, so this does not lead
// back into FieldLeft.
void TGearsSettingsForm::ShowLastValue(QLineEdit* edit) {
  edit->setText(edit->property(kLastValueProperty).toString());
  // A field the user has left keeps the keyboard where it went; OK hands it back to the field.
  if (!isVisible() || !isActiveWindow() || edit->hasFocus() || QApplication::focusWidget() == OKBtn) {
    edit->setFocus();
    edit->selectAll();
  }
}

bool TGearsSettingsForm::ReadSize(QLineEdit* edit, double& value) {
  double typed = 0.0;
  if (!ParsePlainNumber(edit->text().toStdString(), typed) || !IsValidGearSize(typed)) {
    ShowLastValue(edit);
    return false;
  }
  // The text is kept as typed, not reformatted, so a later refusal brings back exactly what the
  // user wrote.
  edit->setProperty(kLastValueProperty, edit->text());
  value = typed;
  return true;
}

bool TGearsSettingsForm::ReadBore(double& mm) {
  double typed = 0.0;
  // Written as a negated comparison so that NaN is refused along with negative lengths, while 0
  // passes.
  if (!ParseLengthText(BoreEdit->text().toStdString(), typed, CurrentLengthUnit) || !(typed >= 0.0)) {
    ShowLastValue(BoreEdit);
    return false;
  }
  BoreEdit->setProperty(kLastValueProperty, BoreEdit->text());
  mm = typed;
  return true;
}

void TGearsSettingsForm::FieldLeft(QLineEdit* edit) {
  // Return is the OK button's, and a click on OK checks every field itself; only a field the
  // user moved away from is checked here.
  if (edit->hasFocus() || QApplication::focusWidget() == OKBtn || !isVisible()) return;
  // The number is dropped here; the read is made for its effect on the field, which either records
  // the new text or shows the old one. FSettings changes only on OK.
  double value = 0.0;
  if (edit == BoreEdit) ReadBore(value);
  else ReadSize(edit, value);
}

void TGearsSettingsForm::OKBtnClick() {
  // Starting from FSettings keeps the value of the size kind that is not chosen, since only the
  // enabled field is read below. An early return simply discards this copy.
  TGearSettings typed = FSettings;
  typed.UseDiametralPitch = PitchRB->isChecked();
  if (!ReadSize(typed.UseDiametralPitch ? PitchEdit : ModuleEdit,
                typed.UseDiametralPitch ? typed.DiametralPitch : typed.Module))
    return;
  std::int32_t teeth = 0;
  if (!ParseWholeNumber(TeethEdit->text().toStdString(), teeth) || teeth < kFewestGearTeeth ||
      teeth > kMostGearTeeth) {
    ShowError(kGearTeethError);
    TeethEdit->setFocus();
    TeethEdit->selectAll();
    return;
  }
  typed.Teeth = teeth;
  typed.PressureAngleIndex = PressureAngleCB->currentIndex();
  if (!ReadBore(typed.BoreDiameter)) return;
  // This check needs the whole set, so it runs after each field has been read on its own. Its
  // message puts the user in the bore field.
  const std::string why = CheckGearSettings(typed);
  if (!why.empty()) {
    ShowError(why);
    BoreEdit->setFocus();
    BoreEdit->selectAll();
    return;
  }
  FSettings = typed;
  accept();
}

bool TGearsSettingsForm::Execute(C2DEditor& editor) {
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  if (view == nullptr) return false;
  ShowSettings(LoadGearSettings());
  (FSettings.UseDiametralPitch ? PitchEdit : ModuleEdit)->setFocus();
  if (exec() != QDialog::Accepted) return false;
  // Remembered even when the settings store refuses: the gear is what the user asked for.
  SaveGearSettings(FSettings);
  const TAddedGear gear = AddGearToView(*view, FSettings);
  TListT<CDrawingPrim> selection(false, true);
  selection.Add(gear.Outline);
  // A gear without a bore has a null Bore, which must not enter the selection.
  if (gear.Bore != nullptr) selection.Add(gear.Bore);
  editor.SelectObjects(&selection, zeNone, false);
  // The host hears of the new lines once, for the whole gear.
  if (editor.OnObjectCreate) editor.OnObjectCreate(&editor, gear.Outline);
  editor.ForcedInvalidate();
  return true;
}
