/*
 * Builds and runs the panel on which a vacuum mold is set up, reusing the mill's line controls and
 * adding a specifications page for process type and repeat count. The constructor makes and wires
 * the widgets, InitPanels hands the two main panels to the base form, and attaching fills the
 * mill's choice lists while the shop's mill briefly stands in as owner. LoadSpecifications copies
 * the mold's run into the controls and StoreSpecifications writes them back; both do nothing
 * without a mold. SpecsChanged ties these together: the molding handler raises it and loading
 * clears it last.
 */
#include "forming/ui/vac_mold_controls_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "forming/vacuum_mold.h"
#include "foundation/message_dialog.h"
#include "foundation/unit_text.h"
#include "foundation/ui/spin_edit.h"
#include "machines/machine_companions.h"
#include "mill/mill.h"

// Shown from construction on, and again after a load that finds no sheet thickness.
const char* const kSetThicknessNote = "Set thickness of part in Job | Material.";

const char* const kVacMoldHeightExplanation =
    "The Height value allows you to set the 3D shape of the mold tooling. Set Height for each line in your design. "
    "The Height value specifies the height of the material in the interior region of the line. After entering the "
    "Height value, verify your shape by choosing View | 3D Preview on the main menu.\n\nAbsolute: The Absolute Height is the "
    "height above the table on which the tooling's bottom was placed. A region one inch above the table would have "
    "Height 1 inch.\n\nRelative: The Relative Height is measured relative to the height of the next outer line drawn "
    "in the current view. For example, a hole has negative Height and a protrusion is positive.\n\nNote: For drilled "
    "holes, measurement is taken from the bottom of the cylindrical portion, not the deeper tip of the conical "
    "portion.";

namespace {

QLabel* WrappedLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// A small picture of the molding: the material (black bar) over or in the mold (black block).
QWidget* MoldingPicture(const char* name, bool positive, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* layout = new QVBoxLayout(panel);
  // The parent panel owns each bar, and only its height is fixed, so the layout sets the width.
  // Both pictures keep the same proportion of material to mold: 4 over 24 for positive, 2 over 12
  // for negative.
  auto block = [panel](int height) {
    auto* shape = new QWidget(panel);
    shape->setFixedHeight(height);
    shape->setStyleSheet("background-color: black;");
    return shape;
  };
  layout->addWidget(new QLabel("Material", panel));
  layout->addWidget(block(positive ? 4 : 2));
  layout->addWidget(new QLabel("Mold", panel));
  layout->addWidget(block(positive ? 24 : 12));
  return panel;
}

}  // namespace

// The base constructor must already have made LineInfoControlsPanel, PageControl, AngleCB and
// ExplainBtn, because the body uses them at once.
TVacMoldControlsForm::TVacMoldControlsForm(QWidget* parent) : TMillControlsForm(parent) {
  setObjectName("VacMoldControlsForm");

  // ---- the note above the mold's line controls
  memoLineInfoNote = new QPlainTextEdit(LineInfoControlsPanel);
  memoLineInfoNote->setObjectName("memoLineInfoNote");
  memoLineInfoNote->setReadOnly(true);
  memoLineInfoNote->setPlainText(
      "You are designing the mold tooling to create \nyour vacuum molded part. The molded part will \nconform to the "
      "top and side surfaces of the \nmold. For example, to create a part shaped \nlike a drinking cup you would "
      "create a mold \nshaped like a cylinder (for a Positive mold).");
  memoLineInfoNote->setMaximumHeight(110);
  // Index 0 puts the note above the controls already in the panel. With a layout that is not a box
  // layout the cast gives null and the note is left unplaced.
  if (auto* box = qobject_cast<QBoxLayout*>(LineInfoControlsPanel->layout())) box->insertWidget(0, memoLineInfoNote);

  // ---- the specifications page
  VacSpecsPanel = AddPanelPage(PageControl, "Specifications", "VacSpecsTS", "VacSpecsPanel", VacSpecsTS);
  auto* specs = new QVBoxLayout(VacSpecsPanel);

  ProcessTypeGB = new QGroupBox(" Process type ", VacSpecsPanel);
  ProcessTypeGB->setObjectName("ProcessTypeGB");
  auto* process = new QHBoxLayout(ProcessTypeGB);
  auto* choices = new QVBoxLayout;
  PositiveRB = new QRadioButton("Positive (male)-the heated material will be stretched over the mold", ProcessTypeGB);
  PositiveRB->setObjectName("PositiveRB");
  NegativeRB = new QRadioButton("Negative (female)-the heated material will be pressed into the mold", ProcessTypeGB);
  NegativeRB->setObjectName("NegativeRB");
  // The two buttons exclude each other because they share a parent. This initial choice has to
  // agree with the pictures, which is why MalePanel starts hidden below.
  NegativeRB->setChecked(true);
  ProcessTypeLabel = WrappedLabel("ProcessTypeLabel", "", ProcessTypeGB);
  choices->addWidget(PositiveRB);
  choices->addWidget(NegativeRB);
  choices->addWidget(ProcessTypeLabel);
  process->addLayout(choices, 3);
  PreviewPanel = new QWidget(ProcessTypeGB);
  PreviewPanel->setObjectName("PreviewPanel");
  auto* preview = new QVBoxLayout(PreviewPanel);
  MalePanel = MoldingPicture("MalePanel", true, PreviewPanel);
  FemalePanel = MoldingPicture("FemalePanel", false, PreviewPanel);
  MalePanel->setVisible(false);
  Label_Thickness_Note = WrappedLabel("Label_Thickness_Note", kSetThicknessNote, PreviewPanel);
  preview->addWidget(MalePanel);
  preview->addWidget(FemalePanel);
  preview->addWidget(Label_Thickness_Note);
  process->addWidget(PreviewPanel, 1);
  specs->addWidget(ProcessTypeGB);

  GroupBox2 = new QGroupBox(" Repeat Count ", VacSpecsPanel);
  GroupBox2->setObjectName("GroupBox2");
  auto* repeat = new QHBoxLayout(GroupBox2);
  Label_RepeatCount_Note = WrappedLabel(
      "Label_RepeatCount_Note",
      "The tooling can have one copy of your design or several. By repeating your design in the tool more than once, "
      "the cost of running parts decreases but the cost of the tooling increases.",
      GroupBox2);
  UpCountSE = NewRepeatCountSpinEdit(GroupBox2);
  repeat->addWidget(Label_RepeatCount_Note, 1);
  repeat->addWidget(UpCountSE);
  specs->addWidget(GroupBox2);

  GroupBox1 = new QGroupBox(" Note ", VacSpecsPanel);
  GroupBox1->setObjectName("GroupBox1");
  auto* note = new QVBoxLayout(GroupBox1);
  Label15 = WrappedLabel("Label15", kEmbeddedInSheetNote, GroupBox1);
  note->addWidget(Label15);
  specs->addWidget(GroupBox1);
  specs->addStretch(1);

  // The clicked signal comes from the user's clicks and not from setChecked, so code that sets
  // these buttons itself must call MoldingRGClick afterwards.
  connect(PositiveRB, &QRadioButton::clicked, this, [this] { MoldingRGClick(); });
  connect(NegativeRB, &QRadioButton::clicked, this, [this] { MoldingRGClick(); });
  connect(UpCountSE, &TCSpinEdit1::OnChange, this, [this] { UpCountSEChange(); });
  // A mold's side angle needs no tip about tools.
  connect(AngleCB, &QComboBox::currentIndexChanged, this, [this] { TipPanel->setVisible(false); });
  // The mold's own explanation of heights replaces the mill's.
  ExplainBtn->disconnect();
  // The bare disconnect drops every connection of the button's signals, so it has to stand before
  // this connect; after it, the button would do nothing.
  connect(ExplainBtn, &QPushButton::clicked, this, [this] { MoldExplainBtnClick(); });
}

// The base runs first so that the two assignments below have the last word on which panels are
// used.
void TVacMoldControlsForm::InitPanels() {
  TMillControlsForm::InitPanels();
  RunMachineControlsPanel = LineInfoControlsPanel;
  SpecificationsPanel = VacSpecsPanel;
}

// Gives null when there is no owner or the owner is not a vacuum mold, so callers test the result.
CVacMold* TVacMoldControlsForm::Mold() const { return dynamic_cast<CVacMold*>(FOwnerMachine); }

// Does not go straight to the base version, which would read the lists from the mold; the helper
// swaps the owner first.
void TVacMoldControlsForm::AttachToMachine() { FillMillChoiceLists(); }

void TVacMoldControlsForm::FillMillChoiceLists() { FillMillChoiceListsOfMold(*this); }

void FillMillChoiceListsOfMold(TMillControlsForm& panel) {
  // Without an owner, or when the shop yields no mill, the lists stay as they are.
  CMill* mill = panel.FOwnerMachine != nullptr ? ShopMill(panel.FOwnerMachine->GetOwner()) : nullptr;
  if (mill == nullptr) return;
  // The mill panel reads its lists from its owner's tool library: for the while of the fill the
  // owner is the shop's mill.
  CMachineTool* owner = panel.FOwnerMachine;
  panel.FOwnerMachine = mill;
  try {
    // The qualified name bypasses virtual dispatch. A plain call on a mold panel would reach its
    // own AttachToMachine, which leads back into this function.
    panel.TMillControlsForm::AttachToMachine();
  } catch (...) {
    // The owner is put back on failure too; otherwise Mold() would go on looking at the mill
    // instead of the mold.
    panel.FOwnerMachine = owner;
    throw;
  }
  panel.FOwnerMachine = owner;
}

// Called after each line load, so these settings override whatever visibility the mill's loading
// left behind.
void TVacMoldControlsForm::HideMillOnlyControls() {
  SideWallGroup->setVisible(true);
  FarEdgeGroup->setVisible(false);
  HeightGroup->setEnabled(true);
  GroovesCB->setVisible(false);
  GroovesCB->setEnabled(false);
  GroovesParametersBtn->setVisible(false);
  GroovesParametersBtn->setEnabled(false);
  TipPanel->setVisible(false);
}

void TVacMoldControlsForm::LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) {
  LoadLine(line, params);
  HideMillOnlyControls();
}

void TVacMoldControlsForm::FocusSpecControls() {
  // The page is brought to the front before the focus moves, so the focused button is in view.
  if (PageControl != nullptr) PageControl->setCurrentWidget(VacSpecsTS);
  (NegativeRB->isChecked() ? NegativeRB : PositiveRB)->setFocus();
}

void TVacMoldControlsForm::LoadSpecifications() {
  CVacMold* mold = Mold();
  if (mold == nullptr) return;
  CVacMoldRun* run = mold->GetRun();
  // The skip flag is held just around SetValue, so that filling in the stored count is not taken
  // for a user's edit. A stored count below kMinRepeatCount is shown as kMinRepeatCount.
  UpCountSE->SetSkipChange(true);
  UpCountSE->SetValue(std::max(run->GetRepeatCount(), kMinRepeatCount));
  UpCountSE->SetSkipChange(false);
  const bool negative = ValidVacMoldProcessType(run->FProcessType) == kNegativeMolding;
  NegativeRB->setChecked(negative);
  PositiveRB->setChecked(!negative);
  // Needed because setChecked does not emit clicked: this call switches the picture to the loaded
  // process type. It also raises SpecsChanged, which the end of the load clears.
  MoldingRGClick();
  ProcessTypeLabel->setText(kProcessTypeExplanation);
  // A sheet chosen already is named; the note asks for one only while there is none.
  const double sheet = run->GetSheetThickness();
  // The small tolerance makes a zero thickness, or a rounding remnant such as 1e-12, count as no
  // sheet chosen.
  Label_Thickness_Note->setText(sheet > 1e-10 ? QString::fromStdString("Sheet thickness " +
                                                                       FormatLengthInDisplayUnitsDefault(sheet) +
                                                                       ", set in Job | Material.")
                                              : QString(kSetThicknessNote));
  // Must stay after the MoldingRGClick call above, or a freshly loaded page would count as edited.
  SpecsChanged = false;
}

void TVacMoldControlsForm::StoreSpecifications() {
  CVacMold* mold = Mold();
  if (mold == nullptr) return;
  // The process type is written to the run, while the repeat count below goes to the tool.
  mold->GetRun()->FProcessType = PositiveRB->isChecked() ? kPositiveMolding : kNegativeMolding;
  // A typed count beyond the spin edit's range is held to it.
  mold->GetTool()->FRepeatCount = std::clamp(UpCountSE->GetValue(), kMinRepeatCount, kMaxRepeatCount);
}

void TVacMoldControlsForm::ResetSpecifications() {
  // Checking this button unchecks PositiveRB by itself; the handler call then updates the picture
  // and marks the specifications as changed.
  NegativeRB->setChecked(true);
  MoldingRGClick();
}

// Shows the picture that matches the checked button. It marks the page as changed on every call,
// whether from a click or from code.
void TVacMoldControlsForm::MoldingRGClick() {
  MalePanel->setVisible(PositiveRB->isChecked());
  FemalePanel->setVisible(NegativeRB->isChecked());
  SpecsChanged = true;
}

void TVacMoldControlsForm::MoldExplainBtnClick() { ShowInformation(kVacMoldHeightExplanation); }

TCSpinEdit1* NewRepeatCountSpinEdit(QWidget* parent) {
  auto* edit = new TCSpinEdit1(parent);
  edit->setObjectName("UpCountSE");
  edit->MinValue = kMinRepeatCount;
  edit->MaxValue = kMaxRepeatCount;
  // The starting value is set after the limits and before the caller connects to OnChange, so the
  // panel's handler does not hear of it.
  edit->SetValue(1);
  edit->SetFDelayInterval(100);
  return edit;
}

// The registration is held by the member FClasses, so this object must outlive any use of the
// panel class by name.
VacMoldUi::VacMoldUi() { FClasses.Add<TVacMoldControlsForm>(kVacMoldControlsFormClass); }
