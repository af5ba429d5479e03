/*
 * Shows the folding-box dialog, starting from the remembered sizes and the current part, job and
 * press brake, and has the box drawn once the user accepts. Each length field carries its last
 * accepted text, which comes back when an entry cannot be read. FSettings holds millimetres and
 * changes on OK only after every field has been read and the box check has passed; Execute then
 * saves it, creates the box and selects the new objects in the editor.
 */
#include "wizards/ui/folding_box_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <vector>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "forming/bender.h"
#include "foundation/help_topics.h"
#include "foundation/lists.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/typed_values.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "wizards/gear_geometry.h"

namespace {

// Name of the Qt property on each length field that holds its last accepted text; ShowSettings and
// ReadLength write it, ShowLastValue reads it.
constexpr const char* kLastValueProperty = "lastValue";

QString Q(const std::string& text) { return QString::fromStdString(text); }

double MillimetresPerDisplayUnit() { return LengthUnitIndex(CurrentLengthUnit) == 1 ? kMillimetresPerInch : 1.0; }

// Converts before rounding, so 50.8 mm becomes 2 when the display unit is the inch; the rounding
// removes the noise that the division can leave.
std::string DisplayLengthText(double mm) { return FormatGeneral(RoundTo(mm / MillimetresPerDisplayUnit(), 6)); }

}  // namespace

TFoldingBoxForm::TFoldingBoxForm(QWidget* owner)
    : TToolDialog(owner, "FoldingBoxForm", kMiscellaneousHelpFolder, "05 Creating standard parts") {
  setWindowTitle("Folding Box");
  auto* outer = new QVBoxLayout(this);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  QGroupBox* sizeBox = AddPanelBox(outer, "SizePanel", " Outside size ", "SizeGB");
  auto* sizeGrid = new QGridLayout(sizeBox);
  // Builds one caption, field and unit row. The unit label is also kept in FUnitLabels, because
  // its text is set later by ShowSettings, from the unit in force at that time.
  const auto row = [&](QGroupBox* box, QGridLayout* grid, int at, const char* caption, const char* name) {
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    auto* unit = new QLabel(box);
    unit->setObjectName(QString(name) + "Unit");
    grid->addWidget(new QLabel(caption, box), at, 0);
    grid->addWidget(edit, at, 1);
    grid->addWidget(unit, at, 2);
    FUnitLabels.push_back(unit);
    return edit;
  };
  LengthEdit = row(sizeBox, sizeGrid, 0, "Length", "LengthEdit");
  WidthEdit = row(sizeBox, sizeGrid, 1, "Width", "WidthEdit");
  HeightEdit = row(sizeBox, sizeGrid, 2, "Height", "HeightEdit");

  QGroupBox* sheetBox = AddPanelBox(outer, "SheetPanel", " Sheet ", "SheetGB");
  auto* sheetGrid = new QGridLayout(sheetBox);
  ThicknessEdit = row(sheetBox, sheetGrid, 0, "Thickness", "ThicknessEdit");
  RadiusCB = new QComboBox(sheetBox);
  RadiusCB->setObjectName("RadiusCB");
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  // The item's text is formatted for display, while its data keeps the radius as a number;
  // ShowSettings and OKBtnClick work with the data and never parse the text.
  for (double r : radii) RadiusCB->addItem(Q(FormatLengthDefault(r)), r);
  sheetGrid->addWidget(new QLabel("Bend radius", sheetBox), 1, 0);
  sheetGrid->addWidget(RadiusCB, 1, 1);

  const TButtonRow buttons =
      MakeButtonRow("Display help page with information about folding boxes", [this] { OKBtnClick(); });
  OKBtn = buttons.OK;
  CancelBtn = buttons.Cancel;
  HelpBtn = buttons.Help;
  outer->addWidget(buttons.Panel);

  // Qt emits editingFinished both on Return and when the field loses the focus, so FieldLeft has
  // to sort out which of the two happened.
  for (QLineEdit* edit : {LengthEdit, WidthEdit, HeightEdit, ThicknessEdit})
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { FieldLeft(edit); });
  // Gives each field a text and a last accepted value from the start, so ShowLastValue has
  // something to put back.
  ShowSettings(FSettings);
}

void TFoldingBoxForm::ShowSettings(const TBoxSettings& settings) {
  FSettings = settings;
  const auto show = [](QLineEdit* edit, double mm) {
    edit->setText(Q(DisplayLengthText(mm)));
    edit->setProperty(kLastValueProperty, edit->text());
  };
  show(LengthEdit, settings.Length);
  show(WidthEdit, settings.Width);
  show(HeightEdit, settings.Height);
  show(ThicknessEdit, settings.Thickness);
  for (QLabel* unit : FUnitLabels) unit->setText(LengthUnitNames[LengthUnitIndex(CurrentLengthUnit)]);
  // The nearest standard radius stands for one between them.
  int nearest = 0;
  // The strict comparison keeps the earlier entry on a tie: for a radius of 1.5 between entries of
  // 1 and 2, the one listed first wins.
  for (int i = 1; i < RadiusCB->count(); ++i)
    if (std::fabs(RadiusCB->itemData(i).toDouble() - settings.BendRadius) <
        std::fabs(RadiusCB->itemData(nearest).toDouble() - settings.BendRadius))
      nearest = i;
  RadiusCB->setCurrentIndex(nearest);
}

void TFoldingBoxForm::ShowLastValue(QLineEdit* edit) {
  edit->setText(edit->property(kLastValueProperty).toString());
  // A field the user has left keeps the keyboard where it went; OK hands it back to the field.
  if (!isVisible() || !isActiveWindow() || edit->hasFocus() || QApplication::focusWidget() == OKBtn) {
    edit->setFocus();
    edit->selectAll();
  }
}

// On success the text becomes the field's new last accepted value, so a later bad entry returns to
// it and not to the value first shown. On failure the old text is put back and mm is left
// untouched. Zero, negative and non-finite lengths count as failures.
bool TFoldingBoxForm::ReadLength(QLineEdit* edit, double& mm) {
  double typed = 0.0;
  if (!ParseLengthText(edit->text().toStdString(), typed, CurrentLengthUnit) || !std::isfinite(typed) ||
      !(typed > 0.0)) {
    ShowLastValue(edit);
    return false;
  }
  edit->setProperty(kLastValueProperty, edit->text());
  mm = typed;
  return true;
}

void TFoldingBoxForm::FieldLeft(QLineEdit* edit) {
  // Return is the OK button's, and a click on OK checks every field itself; only a field the
  // user moved away from is checked here.
  if (edit->hasFocus() || QApplication::focusWidget() == OKBtn || !isVisible()) return;
  // The number itself is dropped; the call is made for its effect on the field, which either
  // remembers the new text or gets the old one back. OKBtnClick reads the fields again.
  double value = 0.0;
  ReadLength(edit, value);
}

// Works on a copy, so that a failed field or check leaves FSettings as it was and the dialog open.
// Reading stops at the first bad field, which keeps the focus on that one.
void TFoldingBoxForm::OKBtnClick() {
  TBoxSettings typed = FSettings;
  for (auto [edit, value] : {std::pair{LengthEdit, &typed.Length}, std::pair{WidthEdit, &typed.Width},
                             std::pair{HeightEdit, &typed.Height}, std::pair{ThicknessEdit, &typed.Thickness}})
    if (!ReadLength(edit, *value)) return;
  // The radius comes from the list, so a press brake radius between two standard ones is replaced
  // here by the nearest, even if the user never touched the list.
  typed.BendRadius = RadiusCB->currentData().toDouble();
  if (Vellworks != nullptr) {
    const std::string why = CheckBoxSettings(typed, ReadBoxLaserLimits(*Vellworks), ReadBoxBenderLimits(*Vellworks));
    if (!why.empty()) {
      ShowError(why);
      // Compares the message's text to choose the field: a box too small for its sheet leads to
      // the length, while other messages lead to the height. Rewording the constant is harmless as
      // long as CheckBoxSettings returns that same constant.
      QLineEdit* field = why == kBoxTooSmallError ? LengthEdit : HeightEdit;
      field->setFocus();
      field->selectAll();
      return;
    }
  }
  FSettings = typed;
  accept();
}

// Returns false without drawing when the current view is not a machine drawing, when there is no
// shop, or when the user cancels.
bool TFoldingBoxForm::Execute(C2DEditor& editor) {
  auto* view = dynamic_cast<CMachineDrawingContainer*>(editor.GetCurrDrawingContainer());
  if (view == nullptr || Vellworks == nullptr) return false;
  TBoxSettings settings = LoadBoxSettings();
  CJob* job = Vellworks->GetJob();
  CPart* part = job != nullptr ? job->GetPart() : nullptr;
  // The part's own thickness comes first, then the one the job keeps for folding boxes; with
  // neither above 0, the value from LoadBoxSettings stays.
  if (part != nullptr && part->GetThickness() > 0.0)
    settings.Thickness = part->GetThickness();
  else if (job != nullptr && job->FFoldingBoxThickness > 0.0)
    settings.Thickness = job->FFoldingBoxThickness;
  if (auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending)))
    settings.BendRadius = bender->FBendRadius;
  ShowSettings(settings);
  LengthEdit->setFocus();
  if (exec() != QDialog::Accepted) return false;
  // Remembered even when the settings store refuses: the box is what the user asked for.
  SaveBoxSettings(FSettings);
  // The limits are read with the same calls as in the OK check, as CreateFoldingBox needs settings
  // that pass CheckBoxSettings with the limits it is given.
  const TAddedBox box = CreateFoldingBox(*Vellworks, *view, FSettings, ReadBoxLaserLimits(*Vellworks),
                                         ReadBoxBenderLimits(*Vellworks));
  TListT<CDrawingPrim> selection(false, true);
  selection.Add(box.Outline);
  // Bend lines are separate from the outline group, so each is added to the selection by itself;
  // empty entries are skipped.
  for (CStraight* bend : box.BendLines)
    if (bend != nullptr) selection.Add(bend);
  editor.SelectObjects(&selection, zeNone, false);
  // The host hears of the new lines once, for the whole box.
  if (editor.OnObjectCreate) editor.OnObjectCreate(&editor, box.Outline);
  editor.ForcedInvalidate();
  return true;
}

bool ShowFoldingBoxWizard(C2DEditor& editor, int) {
  TFoldingBoxForm wizard(QApplication::activeWindow());
  return wizard.Execute(editor);
}
