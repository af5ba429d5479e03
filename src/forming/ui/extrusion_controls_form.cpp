/*
 * Builds the extrusion property panel in code and moves three values, the part length, the length
 * tolerance and the cross-section tolerance, between its fields and the run that Run() finds
 * through FOwnerMachine. LoadSpecifications fills the fields and FToleranceValues, the list that
 * gives the tolerance combo's index its meaning; storing and resetting look values up in that
 * list, so a load has to come before them. Typed lengths are read into millimetres and written
 * back tidied as editing ends, but they reach the run in StoreSpecifications and not before.
 * ResetSpecifications likewise changes the fields and leaves the run alone.
 */
#include "forming/ui/extrusion_controls_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "editor/numeric_values.h"
#include "forming/extrusion.h"
#include "foundation/exceptions.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "machines/machine_properties.h"
#include "machines/ui/named_widgets.h"

namespace {

QGroupBox* NamedBox(const char* caption, QWidget* parent) { return new QGroupBox(caption, parent); }

QLabel* NamedLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The object name is what findChild and style sheets go by, so it has to stay the same when the
  // label text changes.
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The read-only value edits: no frame, navy text on the button face.
QLineEdit* ValueEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setFrame(false);
  // This is a copy of the edit's palette; the colour changes take effect through setPalette below.
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, QColor(0, 0, 128));
  palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
  edit->setPalette(palette);
  edit->setToolTip("Maximal variation of dimensions in your design");
  return edit;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TExtrusionControlsForm::TExtrusionControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("ExtrusionControlsForm");
  setWindowTitle("Tool");
  resize(520, 420);
  PageControl1 = AddPageControl("PageControl1");

  // ---- the run's note
  RunControlsTS = NamedPanel("RunControlsTS", PageControl1);
  PageControl1->addTab(RunControlsTS, "Run");
  auto* runLayout = new QVBoxLayout(RunControlsTS);
  gbRunControlsNotes = NamedBox(" Notes ", RunControlsTS);
  gbRunControlsNotes->setObjectName("gbRunControlsNotes");
  auto* notesLayout = new QVBoxLayout(gbRunControlsNotes);
  memoRunControlsNotes = new QPlainTextEdit(gbRunControlsNotes);
  memoRunControlsNotes->setObjectName("memoRunControlsNotes");
  memoRunControlsNotes->setReadOnly(true);
  memoRunControlsNotes->setPlainText(
      " Assign this machine to lines forming the cross-section of the part on the top view of a design. \n"
      "This machine should be primary in the manufacturing process.\n"
      "\n"
      " No settings are needed for this machine. For a description of this machine click the Machine \n"
      "Description button.");
  notesLayout->addWidget(memoRunControlsNotes);
  runLayout->addWidget(gbRunControlsNotes);
  Label2 = NamedLabel("Label2",
                      "You can provide finishing, drill holes or use milling after extrusion, but you can not apply "
                      "this machine for parts, manufactured in another way.",
                      RunControlsTS);
  Label2->hide();
  runLayout->addWidget(Label2);

  // ---- the die's note
  ToolControlsTS = NamedPanel("ToolControlsTS", PageControl1);
  PageControl1->addTab(ToolControlsTS, "Tool");
  auto* toolSheet = new QVBoxLayout(ToolControlsTS);
  toolSheet->setContentsMargins(0, 0, 0, 0);
  // The content sits in a panel of its own inside the tab sheet, because InitPanels hands out
  // ToolControlsPanel and not the sheet.
  ToolControlsPanel = NamedPanel("ToolControlsPanel", ToolControlsTS);
  toolSheet->addWidget(ToolControlsPanel);
  auto* toolLayout = new QVBoxLayout(ToolControlsPanel);
  Label4 = NamedLabel("Label4", kExtrusionDieNote, ToolControlsPanel);
  toolLayout->addWidget(Label4);
  toolLayout->addStretch(1);

  // ---- the specifications
  ExSpecsPanel = AddPanelPage(PageControl1, "Specifications", "Specifications", "ExSpecsPanel", Specifications, true);
  auto* specs = new QVBoxLayout(ExSpecsPanel);

  Label7 = NamedLabel("Label7", "Colour of workpiece", ExSpecsPanel);
  ColourComboBox = new QComboBox(ExSpecsPanel);
  ColourComboBox->setObjectName("ColourComboBox");
  // These two are parented to the panel but never added to its layout, so they take no room; the
  // parent frees them. The casts give the braced list one element type, without which the loop
  // would not compile.
  for (QWidget* hidden : {static_cast<QWidget*>(Label7), static_cast<QWidget*>(ColourComboBox)}) {
    hidden->hide();
    hidden->setEnabled(false);
  }

  auto* lengthBox = NamedBox(" Length of extruded part ", ExSpecsPanel);
  auto* lengthRow = new QHBoxLayout(lengthBox);
  LengthEdit = new QLineEdit(lengthBox);
  LengthEdit->setObjectName("LengthEdit");
  LengthEdit->setToolTip("The length at which your extrusion will be cut");
  lengthRow->addWidget(LengthEdit);
  lengthRow->addWidget(NamedLabel("Label1", "The length at which your extrusion will be cut.", lengthBox), 1);
  specs->addWidget(lengthBox);
  // editingFinished comes on Return or when the field loses focus, so the text is not reformatted
  // while it is being typed.
  connect(LengthEdit, &QLineEdit::editingFinished, this, [this] { LengthEditExit(); });

  auto* accuracyBox = NamedBox(" Length tolerance ", ExSpecsPanel);
  auto* accuracyRow = new QHBoxLayout(accuracyBox);
  AccuracyEdit = ValueEdit("AccuracyEdit", accuracyBox);
  accuracyRow->addWidget(AccuracyEdit);
  accuracyRow->addWidget(NamedLabel("Label3", "Amount by which length can vary.", accuracyBox), 1);
  specs->addWidget(accuracyBox);
  connect(AccuracyEdit, &QLineEdit::editingFinished, this, [this] { AccuracyEditExit(); });

  auto* toleranceBox = NamedBox(" Dimensional tolerance ", ExSpecsPanel);
  auto* toleranceRow = new QHBoxLayout(toleranceBox);
  ToleranceEdit = ValueEdit("ToleranceEdit", toleranceBox);
  // A hidden widget takes no space in a layout, so PartAccuracyCombo appears at the start of the
  // row.
  ToleranceEdit->hide();
  PartAccuracyCombo = new QComboBox(toleranceBox);
  PartAccuracyCombo->setObjectName("PartAccuracyCombo");
  // FToleranceValues is still empty here, so none of these entries can be stored: the range check
  // in StoreSpecifications turns every index away until LoadSpecifications has filled the list.
  PartAccuracyCombo->addItems({"16", "32", "63", "125", "250", "500"});
  DimensionalAccuracyLabel = NamedLabel(
      "DimensionalAccuracyLabel", "Amount by which measurements can vary in the cross-section.", toleranceBox);
  toleranceRow->addWidget(ToleranceEdit);
  toleranceRow->addWidget(PartAccuracyCombo);
  toleranceRow->addWidget(DimensionalAccuracyLabel, 1);
  specs->addWidget(toleranceBox);
  connect(ToleranceEdit, &QLineEdit::editingFinished, this, [this] { ToleranceEditExit(); });
  // activated is sent for a choice by the user and not for setCurrentIndex, so loading a run does
  // not set SpecsChanged through this connection. qOverload names the int version, since some Qt
  // versions also have one that takes a text.
  connect(PartAccuracyCombo, qOverload<int>(&QComboBox::activated), this, [this] { PartAccuracyComboExit(); });

  Label8 = NamedLabel("Label8", "Filling material", ExSpecsPanel);
  FillerComboBox = new QComboBox(ExSpecsPanel);
  FillerComboBox->setObjectName("FillerComboBox");
  for (QWidget* hidden : {static_cast<QWidget*>(Label8), static_cast<QWidget*>(FillerComboBox)}) {
    hidden->hide();
    hidden->setEnabled(false);
  }
  specs->addStretch(1);

  // Comes last, when the widgets and layouts whose size counts are in place.
  FormCreate();
}

void TExtrusionControlsForm::FormCreate() { FitControlToWorkArea(this); }

// Only points the inherited panel members at widgets the constructor has made, so it can run again
// without harm.
void TExtrusionControlsForm::InitPanels() {
  ToolMachineControlsPanel = ToolControlsPanel;
  SpecificationsPanel = ExSpecsPanel;
}

// The owner may be the whole extrusion or the run itself, so both are tried. With no owner both
// casts give null, which the callers test for.
CExtrusionRun* TExtrusionControlsForm::Run() const {
  if (auto* composite = dynamic_cast<CExtrusion*>(FOwnerMachine)) return composite->GetRun();
  return dynamic_cast<CExtrusionRun*>(FOwnerMachine);
}

void TExtrusionControlsForm::FocusFirstControl() { LengthEdit->setFocus(); }

void TExtrusionControlsForm::LoadSpecifications() {
  CExtrusionRun* run = Run();
  if (run == nullptr) return;
  DimensionalAccuracyLabel->setText(kDimensionalAccuracyText);
  LengthEdit->setText(Text(FormatLengthInDisplayUnits(run->GetLength(), 2)));
  LengthEdit->setModified(false);
  AccuracyEdit->setText(Text(FormatLengthInDisplayUnits(run->FLengthTolerance, 3)));
  // Emptied first, so that values from an earlier load cannot stay in front of the new ones and
  // shift the indexes.
  FToleranceValues.clear();
  run->GetDistinctPropertyValues(11, FToleranceValues);
  // The combo is filled from the same list that StoreSpecifications later indexes with
  // currentIndex, so the entries and FToleranceValues must keep the same order. Sorting or
  // filtering one alone would store the wrong tolerance.
  FillLengthCombo(PartAccuracyCombo, FToleranceValues);
  // The entry is found by its text, so the format used here has to agree with the one in the
  // combo. If none matches, findText gives -1, the combo shows no choice, and a later store leaves
  // FAccuracy as it was.
  PartAccuracyCombo->setCurrentIndex(PartAccuracyCombo->findText(Text(FormatLengthSignificant(run->FAccuracy, 0))));
}

void TExtrusionControlsForm::StoreSpecifications() {
  CExtrusionRun* run = Run();
  if (run == nullptr) return;
  // Each field on its own: one that does not read keeps its value, the others are still stored.
  try {
    double length = 0.0;
    // A text that does not parse skips SetLength, and an Exception thrown in this block ends the
    // block alone.
    if (ParseLengthInCurrentUnits(LengthEdit->text().toStdString(), length)) run->SetLength(length);
  } catch (const Exception&) {
    // The length stays as it was; the other fields are stored below.
  }
  double tolerance = 0.0;
  if (ParseLengthInCurrentUnits(AccuracyEdit->text().toStdString(), tolerance)) run->FLengthTolerance = tolerance;
  const int index = PartAccuracyCombo->currentIndex();
  // An index of -1 means no entry is chosen. With three values, 0 to 2 pass and anything else
  // keeps the run's accuracy.
  if (index >= 0 && index < static_cast<int>(FToleranceValues.size()))
    run->FAccuracy = FToleranceValues[static_cast<std::size_t>(index)];
}

// Puts the defaults into the fields; the run gets them when StoreSpecifications is next called.
// Without a run the length is still set to zero, but the tolerances, which come from the run, are
// left alone.
void TExtrusionControlsForm::ResetSpecifications() {
  CExtrusionRun* run = Run();
  LengthEdit->setText(Text(FormatLengthInDisplayUnits(0.0, 2)));
  // setText clears the modified flag, so it has to be set after the text and not before.
  LengthEdit->setModified(true);
  if (run == nullptr) return;
  // The factor 25.4 turns inches into the millimetres the formatter takes: a constant of 0.01
  // would be shown from 0.254 mm.
  AccuracyEdit->setText(Text(FormatLengthInDisplayUnits(run->GetRealConstant("ExMachineAccuracy") * 25.4, 3)));
  // The coarsest tolerance the fabricators offer, found by its value: its text in the list is
  // written with its significant digits, not with 3 decimals.
  const double largest = run->GetPropertiesManager().GetMaxValue(11, false);
  // The adjustment works on a copy in place, and the search below compares with the adjusted
  // value, not with the maximum itself.
  double adjusted = largest;
  run->AdjustAccuracyValue(adjusted);
  int selected = -1;
  // The margin of 1e-9 allows for rounding in the arithmetic. If several entries match, the last
  // one wins; if none does, selected stays -1 and the combo is left without a choice.
  for (std::size_t i = 0; i < FToleranceValues.size(); ++i)
    if (std::fabs(FToleranceValues[i] - adjusted) <= 1e-9) selected = static_cast<int>(i);
  PartAccuracyCombo->setCurrentIndex(selected);
  SpecsChanged = true;
}

bool TExtrusionControlsForm::RewriteLength(QLineEdit* edit) {
  double mm = 0.0;
  if (!ParseLengthInCurrentUnits(edit->text().toStdString(), mm)) return false;
  // Writes 3 decimals, while LoadSpecifications shows the length with 2, so the text may change
  // its form once the field has been edited.
  edit->setText(Text(FormatLengthInDisplayUnits(mm, 3)));
  return true;
}

// The rewrite goes through setText, which clears the modified flag, so the flag is set again
// afterwards. A text that does not read is left for the user to correct, and StoreSpecifications
// passes over it.
void TExtrusionControlsForm::LengthEditExit() {
  if (RewriteLength(LengthEdit)) LengthEdit->setModified(true);
}

void TExtrusionControlsForm::AccuracyEditExit() { RewriteLength(AccuracyEdit); }

void TExtrusionControlsForm::ToleranceEditExit() { RewriteLength(ToleranceEdit); }

// ---------------------------------------------------------------- the panel's registration

ExtrusionUi::ExtrusionUi() { FClasses.Add<TExtrusionControlsForm>(kExtrusionControlsFormClass); }
