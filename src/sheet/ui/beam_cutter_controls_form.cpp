/*
 * Builds the property panel with a Controls and a Specifications tab and carries two settings,
 * cutting accuracy and edge finish, between its combo boxes and the CSheetMachine behind
 * FOwnerMachine. ShowSpecs copies the machine's values into the widgets and StoreSpecs copies them
 * back; ResetSpecsToDefaults touches just the combos, so its choices reach the machine through a
 * later StoreSpecs. Accuracy travels by list position, shared between AccuracyCombo and
 * FToleranceValues, so ShowSpecs must have filled both before StoreSpecs can store one. Edge
 * finish travels as text, formatted on the way out and parsed on the way back.
 */
#include "sheet/ui/beam_cutter_controls_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/lists.h"
#include "foundation/typed_values.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/ui/named_widgets.h"
#include "sheet/sheet_machine.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QPlainTextEdit* Memo(const char* text, QWidget* parent) {
  auto* memo = new QPlainTextEdit(text, parent);
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setMaximumHeight(48);
  return memo;
}

// NoInsert keeps typed text from becoming a list item. For AccuracyCombo that matters: an extra
// item would shift positions against FToleranceValues.
QComboBox* EditableCombo(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

}  // namespace

TBeamCutterControlsForm::TBeamCutterControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("BeamCutterControlsForm");
  setWindowTitle("Set Line type");
  resize(480, 380);
  PageControl1 = AddPageControl("PageControl1");

  BeamCutterControlsPanel =
      AddPanelPage(PageControl1, "Controls", "BeamControlsPage", "BeamCutterControlsPanel", BeamControlsPage);

  BeamCutterSpecificationsPanel = AddPanelPage(PageControl1, "Specifications", "BeamCutterSpecificationsPage",
                                               "BeamCutterSpecificationsPanel", BeamCutterSpecificationsPage);
  auto* specs = new QVBoxLayout(BeamCutterSpecificationsPanel);

  auto* thicknessBox = NamedBox("SheetThicknessGB", " Material sheet thickness ", BeamCutterSpecificationsPanel);
  auto* thickness = new QHBoxLayout(thicknessBox);
  SheetThicknessValue = new QLabel(thicknessBox);
  SheetThicknessValue->setObjectName("SheetThicknessValue");
  thickness->addWidget(SheetThicknessValue);
  thickness->addWidget(Memo("To change choose Job | Material.", thicknessBox), 1);
  specs->addWidget(thicknessBox);

  auto* accuracyBox = NamedBox("AccuracyOfCuttingGB", " Cutting accuracy ", BeamCutterSpecificationsPanel);
  auto* accuracy = new QHBoxLayout(accuracyBox);
  AccuracyCombo = EditableCombo("AccuracyCombo", accuracyBox);
  accuracy->addWidget(AccuracyCombo);
  accuracy->addWidget(Memo(" Amount by which measurements of the cutting edge may vary in each view.", accuracyBox), 1);
  specs->addWidget(accuracyBox);

  auto* finishBox = NamedBox("EdgeFinishGB", " Surface finish of the cutting edge ", BeamCutterSpecificationsPanel);
  auto* finish = new QHBoxLayout(finishBox);
  EdgeFinishCombo = EditableCombo("EdgeFinishCombo", finishBox);
  finish->addWidget(EdgeFinishCombo);
  finish->addWidget(Memo("The smoothness of the cut edge: the height of the small ridges the cutting leaves, in "
                         "microinches.\nThe highest number costs least; this setting can change the cost much.",
                         finishBox),
                    1);
  specs->addWidget(finishBox);
  specs->addStretch(1);

  // Typing can change the text without changing the index, so both signals are needed to mark the
  // specifications as changed.
  for (QComboBox* combo : {AccuracyCombo, EdgeFinishCombo}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int) { AccuracyComboChange(); });
    connect(combo, &QComboBox::editTextChanged, this, [this](const QString&) { AccuracyComboChange(); });
  }
  FitControlToWorkArea(this);
}

void TBeamCutterControlsForm::InitPanels() {
  RunMachineControlsPanel = nullptr;
  SpecificationsPanel = BeamCutterSpecificationsPanel;
}

// Gives null both without an owner machine and when the owner is not a CSheetMachine; ShowSpecs
// and StoreSpecs test for it and then do nothing.
CSheetMachine* TBeamCutterControlsForm::Cutter() const { return dynamic_cast<CSheetMachine*>(FOwnerMachine); }

void TBeamCutterControlsForm::FocusSpecControls() { AccuracyCombo->setFocus(); }

void TBeamCutterControlsForm::ShowSpecs() {
  CSheetMachine* cutter = Cutter();
  if (cutter == nullptr) return;
  SheetThicknessValue->setText(Text(FormatLengthInDisplayUnitsDefault(cutter->GetPartThickness())));
  FillAccuracyCombo(AccuracyCombo, FToleranceValues);
  // A tolerance the fabricators do not offer shows no choice in the refilled list.
  AccuracyCombo->setCurrentIndex(IndexOfDouble(cutter->FAccuracy, FToleranceValues));
  FillEdgeFinishCombo(EdgeFinishCombo);
  // Index -1 means no choice, which is how an unspecified finish stays displayed. A specified
  // finish is looked up by its formatted text, so FormatRoughness must produce the same wording as
  // the filled list.
  EdgeFinishCombo->setCurrentIndex(-1);
  if (cutter->GetEdgeFinish() != kEdgeFinishNotSpecified)
    EdgeFinishCombo->setCurrentIndex(
        EdgeFinishCombo->findText(Text(FormatRoughness(cutter->GetEdgeFinish(), ShowUnitsSetting.load()))));
}

void TBeamCutterControlsForm::StoreSpecs() {
  CSheetMachine* cutter = Cutter();
  if (cutter == nullptr) return;
  const int index = AccuracyCombo->currentIndex();
  // Without a list choice the index is -1 and FAccuracy keeps its value; otherwise index 2, for
  // example, stores FToleranceValues[2].
  if (index >= 0 && index < static_cast<int>(FToleranceValues.size()))
    cutter->FAccuracy = FToleranceValues[static_cast<std::size_t>(index)];
  double microns = 0.0;
  // The finish is read from the edit text, so typed values count as well as listed ones. Text that
  // does not parse leaves the machine's finish unchanged.
  if (ParseRoughnessText(EdgeFinishCombo->currentText().toStdString(), microns)) cutter->SetEdgeFinish(microns);
}

void TBeamCutterControlsForm::ResetSpecsToDefaults() {
  // The list is searched by display text, so the 0.004 in default is first converted to 0.1016 mm
  // and formatted. If the text is not in the list, the present choice stays.
  const int accuracy =
      AccuracyCombo->findText(Text(FormatLengthSignificant(InchToMm(kBeamCutterDefaultToleranceInch), 0)));
  if (accuracy >= 0) AccuracyCombo->setCurrentIndex(accuracy);
  const int finish = EdgeFinishCombo->findText(
      Text(FormatRoughness(SnapRoughnessMicrons(kBeamCutterDefaultFinishMicroinches), ShowUnitsSetting.load())));
  if (finish >= 0) EdgeFinishCombo->setCurrentIndex(finish);
}
