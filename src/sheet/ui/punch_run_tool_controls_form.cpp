/*
 * Builds a two-page panel for a fixed punch run and moves values between its widgets and the
 * machine objects. The constructor makes the widgets once; later calls fill and read them.
 * ShowSpecs loads the tolerances and StoreSpecs writes the chosen one back by its position, so the
 * combo box and FToleranceValues must keep the same order. ShowToolSet remembers a tool, fills the
 * size table and hands out the tool panel, which ReturnToolSimulatorPanel later puts back on its
 * page.
 */
#include "sheet/ui/punch_run_tool_controls_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "drawing/collection.h"
#include "editor/editor_control.h"
#include "foundation/lists.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/machine_simulator.h"
#include "machines/ui/named_widgets.h"
#include "machines/ui/radio_group.h"
#include "sheet/punch_tool_sets.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The views the sets are drawn from: item 0 "Left", item 1 "Front".
constexpr std::uint8_t kLeftView = 2;
constexpr std::uint8_t kFrontView = 4;

AnsiString PartSizes(const TPunchToolPart& part) {
  return FormatLengthForKind(part.Length, 0) + " x " + FormatLengthForKind(part.Width, 0) + " x " +
         FormatLengthForKind(part.Height, 0);
}

// Takes six rows, a title at first and the five parts below it, so the grid must already have
// first + 6 rows: a set at row 4 ends at row 9, one at row 10 ends at row 15. The names are
// matched to set.Parts by position alone.
void FillSetRows(CCADStringGrid* grid, int first, const char* title, const TPunchToolSet& set) {
  static const char* const names[] = {"Punch Holder:", "Punch:", "Stripper:", "Die:", "Die Holder:"};
  grid->SetCell(0, first, title);
  grid->SetCell(1, first, "");
  for (int i = 0; i < 5; ++i) {
    grid->SetCell(0, first + 1 + i, names[i]);
    grid->SetCell(1, first + 1 + i, PartSizes(set.Parts[static_cast<std::size_t>(i)]));
  }
}

}  // namespace

TPunchRunToolControlsForm::TPunchRunToolControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("PunchRunToolControlsForm");
  resize(480, 420);
  PageControl1 = AddPageControl("PageControl1");

  PunchSpecsPanel = AddPanelPage(PageControl1, "Specifications", "SpecsTS", "PunchSpecsPanel", SpecsTS);
  auto* specs = new QVBoxLayout(PunchSpecsPanel);
  auto* thicknessBox = new QGroupBox(" Material sheet thickness ", PunchSpecsPanel);
  thicknessBox->setObjectName("SheetThicknessGB");
  auto* thickness = new QHBoxLayout(thicknessBox);
  SheetThicknessValue = new QLabel(thicknessBox);
  SheetThicknessValue->setObjectName("SheetThicknessValue");
  MaterialSheetThicknessMemo = new QPlainTextEdit(thicknessBox);
  MaterialSheetThicknessMemo->setObjectName("MaterialSheetThicknessMemo");
  MaterialSheetThicknessMemo->setReadOnly(true);
  MaterialSheetThicknessMemo->setFrameShape(QFrame::NoFrame);
  MaterialSheetThicknessMemo->setMaximumHeight(40);
  thickness->addWidget(SheetThicknessValue);
  thickness->addWidget(MaterialSheetThicknessMemo, 1);
  specs->addWidget(thicknessBox);
  auto* accuracyBox = new QGroupBox(" Tolerance ", PunchSpecsPanel);
  accuracyBox->setObjectName("AccuracyGB");
  auto* accuracy = new QHBoxLayout(accuracyBox);
  PartAccuracyCombo = new QComboBox(accuracyBox);
  PartAccuracyCombo->setObjectName("PartAccuracyCombo");
  // These entries have no values behind them: until ShowSpecs fills FToleranceValues, StoreSpecs
  // finds every index out of range and writes nothing.
  PartAccuracyCombo->addItems({"16", "32", "63", "125", "250", "500"});
  accuracy->addWidget(PartAccuracyCombo);
  auto* accuracyLabel = new QLabel("Amount by which measurements can vary in each view.", accuracyBox);
  accuracyLabel->setObjectName("AccuracyLabel");
  accuracyLabel->setWordWrap(true);
  accuracy->addWidget(accuracyLabel, 1);
  specs->addWidget(accuracyBox);
  specs->addStretch(1);
  // Focus events go to the combo box itself, so the form needs this filter to notice that the user
  // has left it.
  PartAccuracyCombo->installEventFilter(this);

  ToolSimulatorPanel =
      AddPanelPage(PageControl1, "Tool Simulator", "ToolSimulatorTS", "ToolSimulatorPanel", ToolSimulatorTS);
  auto* tool = new QVBoxLayout(ToolSimulatorPanel);
  auto* top = new QHBoxLayout();
  auto* legend = new QLabel("From top, rectangles are Punch Holder, Punch, Stripper, Die, Die Holder.", ToolSimulatorPanel);
  legend->setObjectName("Label1");
  legend->setWordWrap(true);
  top->addWidget(legend, 1);
  ToolSimulatorViewRG = new TRadioGroup(" View ", {"Left", "Front"}, ToolSimulatorPanel);
  ToolSimulatorViewRG->setObjectName("ToolSimulatorViewRG");
  ToolSimulatorViewRG->SetItemIndex(0);
  top->addWidget(ToolSimulatorViewRG);
  tool->addLayout(top);
  ToolSimulatorGrid = new CCADStringGrid(ToolSimulatorPanel);
  ToolSimulatorGrid->setObjectName("ToolSimulatorGrid");
  ToolSimulatorGrid->SetColCount(2);
  ToolSimulatorGrid->SetRowCount(1);
  ToolSimulatorGrid->SetCell(0, 0, "Parameter");
  ToolSimulatorGrid->SetCell(1, 0, "Value");
  ToolSimulatorGrid->SetFixedRows(1);
  tool->addWidget(ToolSimulatorGrid, 1);
  // Connected after the first view is set, so building the form cannot start a drawing.
  connect(ToolSimulatorViewRG, &TRadioGroup::Clicked, this, [this](int) { ToolSimulatorViewRGClick(); });
  FitControlToWorkArea(this);
}

bool TPunchRunToolControlsForm::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the box marks the specifications as changed, whether or not another entry was picked.
  // The event still goes on to the base class.
  if (watched == PartAccuracyCombo && event->type() == QEvent::FocusOut) PartAccuracyComboExit();
  return TControlsForm::eventFilter(watched, event);
}

void TPunchRunToolControlsForm::InitPanels() {
  RunMachineControlsPanel = nullptr;
  // The inner panel is handed over, not its tab page, so it can be shown elsewhere while the page
  // stays in place.
  SpecificationsPanel = PunchSpecsPanel;
}

// Null when the owner is no CPunch, or when its run machine is missing or of another class;
// callers must test for it.
CPunchFixedRun* TPunchRunToolControlsForm::Run() const {
  CPunch* composite = Composite();
  return composite != nullptr ? dynamic_cast<CPunchFixedRun*>(composite->RunMachine()) : nullptr;
}

void TPunchRunToolControlsForm::FocusSpecControls() { PartAccuracyCombo->setFocus(); }

void TPunchRunToolControlsForm::ShowSpecs() {
  CPunchFixedRun* run = Run();
  if (run == nullptr) return;
  SheetThicknessValue->setText(Text(FormatLengthInDisplayUnits(run->GetPartThickness(), 3)));
  // The tolerances the press run's fabricators offer.
  FToleranceValues.clear();
  run->GetDistinctPropertyValues(11, FToleranceValues);
  // Box and vector are filled from the same list, which lets StoreSpecs use the box's index
  // directly in FToleranceValues.
  FillLengthCombo(PartAccuracyCombo, FToleranceValues);
  PartAccuracyCombo->setCurrentIndex(IndexOfDouble(run->FAccuracy, FToleranceValues));
  MaterialSheetThicknessMemo->setPlainText("To change choose Job | Material.");
}

void TPunchRunToolControlsForm::StoreSpecs() {
  CPunchFixedRun* run = Run();
  const int index = PartAccuracyCombo->currentIndex();
  // The index is -1 when nothing is selected; the run then keeps the tolerance it had.
  if (run == nullptr || index < 0 || index >= static_cast<int>(FToleranceValues.size())) return;
  run->FAccuracy = FToleranceValues[static_cast<std::size_t>(index)];
}

void TPunchRunToolControlsForm::ResetSpecsToDefaults() {
  CPunchFixedRun* run = Run();
  if (run == nullptr) return;
  const double largest = run->GetPropertiesManager().GetMaxValue(11, false);
  // The default is found by its text, so this format must match the one the box was filled with.
  // If no entry matches, findText gives -1 and the selection is cleared. Only the box changes
  // here; the run gets the value through StoreSpecs.
  PartAccuracyCombo->setCurrentIndex(PartAccuracyCombo->findText(Text(FormatLengthSignificant(largest, 0))));
}

// ---------------------------------------------------------------- the tool page

void TPunchRunToolControlsForm::DrawToolSets(CPunchFixedTool& tool) {
  // Set ahead of the returns below, so DrawnView follows the chosen view even when only the table
  // is filled.
  FDrawnView = ToolSimulatorViewRG->ItemIndex() == 0 ? kLeftView : kFrontView;
  // The drawing clears the view it goes to: it goes only to the editor of a running simulation,
  // never to the part's own (an idle simulator answers the part's editor). Otherwise only the
  // table is filled.
  CMachineSimulator* simulator = tool.CreateSimulator();
  C2DEditor* editor = simulator != nullptr && simulator->GetCollection() != nullptr ? simulator->GetEditor() : nullptr;
  if (editor == nullptr || editor == tool.GetOwner().GetPartEditor()) return;
  // Nor to a view of any design but the viewer's own: after another machine's simulation the
  // viewer may still show a view of the part's manufacturing copy, which must keep its lines.
  CCollectionDrawingContainer* own = editor->GetOwnDesign();
  if (own == nullptr || own->GetCount() == 0) return;
  if (editor->GetDesign() != own && !editor->SetNewDrawingContainer(own->GetContainer(0))) return;
  DrawPunchToolsSet(tool, *editor, FDrawnView);
}

void TPunchRunToolControlsForm::ToolSimulatorViewRGClick() {
  CPunch* composite = Composite();
  // With a composite its current tool is drawn, and nothing if it has none; the remembered tool
  // serves only a form whose owner is no CPunch.
  CPunchFixedTool* tool = composite != nullptr ? composite->GetPunchTool() : FShownTool;
  if (tool != nullptr) DrawToolSets(*tool);
}

TControlRef TPunchRunToolControlsForm::ShowToolSet(CPunchFixedTool& tool) {
  // Kept without ownership for later clicks on the view choice, so the tool must outlive its use
  // here.
  FShownTool = &tool;
  DrawToolSets(tool);
  const TPunchToolsSet sets = BuildPunchToolsSet(tool);
  CCADStringGrid* grid = ToolSimulatorGrid;
  // Going back to 10 rows drops the inner set of a tool shown before; rows 10 to 15 are added
  // again only when this tool has one.
  grid->SetRowCount(10);
  grid->SetCell(0, 0, "Parameter");
  grid->SetCell(1, 0, "Value");
  grid->SetCell(0, 1, "Part:");
  grid->SetCell(1, 1, "");
  grid->SetCell(0, 2, "Outer region length:");
  grid->SetCell(1, 2, FormatLengthInDisplayUnitsDefault(tool.FOuterRegionLength));
  grid->SetCell(0, 3, "Inner regions length:");
  grid->SetCell(1, 3, FormatLengthInDisplayUnitsDefault(tool.FInnerRegionsLength));
  FillSetRows(grid, 4, "Outer set:", sets.Outer);
  if (sets.Inner.IsPresent != 0) {
    grid->SetRowCount(16);
    FillSetRows(grid, 10, "Inner set:", sets.Inner);
  }
  grid->SetFixedRows(1);
  return ToolSimulatorPanel;
}

void TPunchRunToolControlsForm::ReturnToolSimulatorPanel() {
  // The test makes a repeated call harmless: a panel already on its page is not added to the
  // layout again.
  if (ToolSimulatorPanel->parentWidget() != ToolSimulatorTS) {
    ToolSimulatorPanel->setParent(ToolSimulatorTS);
    ToolSimulatorTS->layout()->addWidget(ToolSimulatorPanel);
  }
}
