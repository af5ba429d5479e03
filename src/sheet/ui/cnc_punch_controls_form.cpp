/*
 * Builds the punch's tabbed property panel and fills it from the CCNCPunch behind FOwnerMachine.
 * Specifications go out through ShowSpecs and back through StoreSpecs, matched by position in
 * FToleranceValues; the tool tables are rebuilt from the catalogue whenever the machine, unit or
 * number format changes. The two punching listings share one OperationsGrid, so the later one
 * replaces the earlier, and both pass through CanComputePunching before ComputeInfo may run. The
 * listing of a whole view also keeps its primitives and records, which OperationsGridSelectCell
 * uses to turn a clicked row into a selection in the drawing.
 */
#include "sheet/ui/cnc_punch_controls_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/view_editor.h"
#include "foundation/lists.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/string_grid.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/ui/named_widgets.h"
#include "machines/ui/radio_group.h"
#include "pricing/price_calculator.h"
#include "sheet/cnc_punch_tools.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

QLabel* NamedLabel(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPlainTextEdit* Memo(const char* name, const char* text, QWidget* parent) {
  auto* memo = new QPlainTextEdit(text, parent);
  memo->setObjectName(name);
  memo->setReadOnly(true);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setMaximumHeight(40);
  return memo;
}

CCADStringGrid* ToolGrid(const char* name, const char* title, QWidget* parent) {
  auto* grid = new CCADStringGrid(parent);
  grid->setObjectName(name);
  grid->SetColCount(2);
  grid->SetRowCount(1);
  grid->SetCell(0, 0, title);
  grid->SetCell(1, 0, "");
  grid->SetFixedRows(1);
  return grid;
}

// Hours of the strokes at the record's rate; a record without a rate takes no time.
double PunchingHours(const TCNCPunchPrimitiveInfo& info) {
  // The cast makes the division a floating-point one. 300 hits at 120 strokes per minute take 2.5
  // minutes, which is about 0.0417 hours.
  return info.StrokesPerMinute > 0 ? info.Hits / static_cast<double>(info.StrokesPerMinute) / 60.0 : 0.0;
}

// Falls back to the type name so that a primitive without a description still has something to
// show in its row.
AnsiString ShortDescription(CDrawingPrim* primitive) {
  AnsiString text = primitive->GetDescription();
  return text.empty() ? primitive->GetTypeName() : text;
}

}  // namespace

TCNCPunchControlsForm::TCNCPunchControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("CNCPunchControlsForm");
  resize(520, 460);
  PageControl1 = AddPageControl("PageControl1");

  // ---- specifications
  PunchSpecsPanel = AddPanelPage(PageControl1, "Specifications", "SpecsTS", "PunchSpecsPanel", SpecsTS);
  auto* specs = new QVBoxLayout(PunchSpecsPanel);

  SheetThicknessGB = NamedBox("SheetThicknessGB", " Material sheet thickness ", PunchSpecsPanel);
  auto* thickness = new QHBoxLayout(SheetThicknessGB);
  SheetThicknessValue = NamedLabel("SheetThicknessValue", "", SheetThicknessGB);
  MaterialSheetThicknessMemo = Memo("MaterialSheetThicknessMemo", "To change choose Job | Material.", SheetThicknessGB);
  thickness->addWidget(SheetThicknessValue);
  thickness->addWidget(MaterialSheetThicknessMemo, 1);
  specs->addWidget(SheetThicknessGB);

  ToleranceOfPunchShapeGB = NamedBox("ToleranceOfPunchShapeGB", " Tolerance of punch shape ", PunchSpecsPanel);
  auto* shape = new QHBoxLayout(ToleranceOfPunchShapeGB);
  ToleranceOfPunchShapeValueLabel = NamedLabel("ToleranceOfPunchShapeValueLabel", "", ToleranceOfPunchShapeGB);
  shape->addWidget(ToleranceOfPunchShapeValueLabel);
  shape->addWidget(Memo("ToleranceOfPunchShapeMemo", "Accuracy within a single punch.", ToleranceOfPunchShapeGB), 1);
  specs->addWidget(ToleranceOfPunchShapeGB);

  ToleranceOfPunchPlacementGB =
      NamedBox("ToleranceOfPunchPlacementGB", " Tolerance of punch placement ", PunchSpecsPanel);
  auto* placement = new QHBoxLayout(ToleranceOfPunchPlacementGB);
  PartAccuracyCombo = new QComboBox(ToleranceOfPunchPlacementGB);
  PartAccuracyCombo->setObjectName("PartAccuracyCombo");
  // These entries are there before any machine is shown. FToleranceValues is still empty then, so
  // StoreSpecs rejects every index and none of them can reach the punch.
  PartAccuracyCombo->addItems({"16", "32", "63", "125", "250", "500"});
  placement->addWidget(PartAccuracyCombo);
  placement->addWidget(Memo("ToleranceOfPunchPlacementMemo", "Accuracy of positioning each punch hit. ",
                            ToleranceOfPunchPlacementGB),
                       1);
  specs->addWidget(ToleranceOfPunchPlacementGB);
  // A choice is a change of the specifications: the job settings must store it.
  connect(PartAccuracyCombo, &QComboBox::currentIndexChanged, this, [this](int) {
    // ShowSpecs refills this combo and sets its index, which raises the same signal. The flag
    // keeps that from being taken for a choice by the customer.
    if (!FShowing) PartAccuracyComboChange();
  });

  RoughnessGB = NamedBox("RoughnessGB", " Maximal edge nibbling roughness ", PunchSpecsPanel);
  auto* roughness = new QHBoxLayout(RoughnessGB);
  RoughnessLabel = NamedLabel("RoughnessLabel", "", RoughnessGB);
  roughness->addWidget(RoughnessLabel);
  specs->addWidget(RoughnessGB);
  specs->addStretch(1);

  // ---- the (empty) line parameters and the operations tab
  CNCPunchParamsPanel = AddPanelPage(PageControl1, "Parameters", "ParamsTS", "CNCPunchParamsPanel", ParamsTS);
  // Nothing is added to this tab here; the operations table itself is built on the Simulator page
  // below.
  OperationsTS = NamedPanel("OperationsTS", PageControl1);
  PageControl1->addTab(OperationsTS, "Operations");

  // ---- the tools of the catalogue
  RunMachinePanel = AddPanelPage(PageControl1, "Run Machine", "RunMachineTS", "RunMachinePanel", RunMachineTS);
  auto* run = new QVBoxLayout(RunMachinePanel);
  run->addWidget(Memo("pnRunMachinesTS_UpLable",
                      "Selecting an item has no effect. To optimize cost change hole sizes to match one of the "
                      "values shown below.",
                      RunMachinePanel));
  auto* grids = new QHBoxLayout();
  RectToolsSG = ToolGrid("RectToolsSG", "Rectangular", RunMachinePanel);
  RoundToolsSG = ToolGrid("RoundToolsSG", "Round", RunMachinePanel);
  grids->addWidget(RectToolsSG);
  grids->addWidget(RoundToolsSG);
  run->addLayout(grids, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(new QLabel("Set thickness of part in Job | Material.", RunMachinePanel), 1);
  DecimalOrFractionRB = new TRadioGroup(" Table format ", {"Decimal", "Fraction"}, RunMachinePanel);
  DecimalOrFractionRB->setObjectName("DecimalOrFractionRB");
  DecimalOrFractionRB->SetColumns(2);
  // Decimal is the starting format. It is set before the click handler is connected, so it cannot
  // overwrite the stored format that is read at the end of this constructor.
  DecimalOrFractionRB->SetItemIndex(0);
  bottom->addWidget(DecimalOrFractionRB);
  run->addLayout(bottom);
  connect(DecimalOrFractionRB, &TRadioGroup::Clicked, this, [this](int) { DecimalOrFractionRBClick(); });

  // ---- the punching table
  SimulatorPanel = AddPanelPage(PageControl1, "Simulator", "SimulatorTS", "SimulatorPanel", SimulatorTS);
  auto* sim = new QVBoxLayout(SimulatorPanel);
  auto* top = new QHBoxLayout();
  top->addWidget(new QLabel("Punching info:", SimulatorPanel));
  auto* total = NamedBox("TotalGB", " Total ", SimulatorPanel);
  auto* totalLayout = new QHBoxLayout(total);
  totalLayout->addWidget(new QLabel("Strokes:", total));
  StrokesLabel = NamedLabel("StrokesLabel", "", total);
  totalLayout->addWidget(StrokesLabel);
  totalLayout->addWidget(new QLabel("Time:", total));
  TimeLabel = NamedLabel("TimeLabel", "", total);
  totalLayout->addWidget(TimeLabel);
  top->addWidget(total);
  auto* region = NamedBox("OperationsRegionGB", " Region ", SimulatorPanel);
  auto* regionLayout = new QHBoxLayout(region);
  regionLayout->addWidget(new QLabel("Position:", region));
  RegionPositionLabel = NamedLabel("RegionPositionLabel", "", region);
  regionLayout->addWidget(RegionPositionLabel);
  regionLayout->addWidget(new QLabel("Type:", region));
  RegionTypeLabel = NamedLabel("RegionTypeLabel", "", region);
  regionLayout->addWidget(RegionTypeLabel);
  top->addWidget(region);
  sim->addLayout(top);
  OperationsPanel = NamedPanel("OperationsPanel", SimulatorPanel);
  sim->addWidget(OperationsPanel, 1);
  // OperationsPanel is nested in SimulatorPanel but has its own layout without margins, because
  // ShowRegionOperations hands it out by itself, without the totals and region boxes above it.
  auto* ops = new QVBoxLayout(OperationsPanel);
  ops->setContentsMargins(0, 0, 0, 0);
  NoMaterialLabel = NamedLabel("NoMaterialLabel", kPunchingNeedsMaterialText, OperationsPanel);
  NoMaterialLabel->setWordWrap(true);
  // Starts hidden; CanComputePunching decides on every listing whether the message is shown.
  NoMaterialLabel->hide();
  ops->addWidget(NoMaterialLabel);
  OperationsGrid = new CCADStringGrid(OperationsPanel);
  OperationsGrid->setObjectName("OperationsGrid");
  OperationsGrid->SetColCount(6);
  OperationsGrid->SetRowCount(1);
  ops->addWidget(OperationsGrid);
  connect(OperationsGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // The handler expects grid rows with the header as row 0, so the row is asked from the
            // grid itself. An invalid index, meaning no current cell, is ignored.
            if (current.isValid()) OperationsGridSelectCell(current.column(), OperationsGrid->GetRow());
          });
  WriteOperationsHeader();

  // The format chosen in an earlier run; choosing it fills the tables.
  if (GlobalRegistryManager != nullptr && GlobalRegistryManager->ValueExists(kShowNumbersAsFractionsValue)) {
    const int index = GlobalRegistryManager->ReadIntegerDef(kShowNumbersAsFractionsValue, 0);
    if (index != DecimalOrFractionRB->ItemIndex()) {
      DecimalOrFractionRB->SetItemIndex(index);
      // The handler is called directly instead of relying on a click signal. While the panel has
      // no punch yet, FillToolTables returns at once, and the tables are filled later by
      // AttachToMachine or InitPanels.
      DecimalOrFractionRBClick();
    }
  }
  FitControlToWorkArea(this);
}

TCNCPunchControlsForm::~TCNCPunchControlsForm() {
  // The store may already have been freed, hence the test. A format chosen by clicking is not lost
  // in that case, since DecimalOrFractionRBClick wrote it at once.
  if (GlobalRegistryManager != nullptr)
    GlobalRegistryManager->WriteInteger(kShowNumbersAsFractionsValue, DecimalOrFractionRB->ItemIndex());
}

void TCNCPunchControlsForm::InitPanels() {
  RunMachineControlsPanel = RunMachinePanel;
  SpecificationsPanel = PunchSpecsPanel;
  FCurrentRegion = nullptr;
  // Item 0 is decimal and any other index means fractions, the same reading as in the other
  // callers of FillToolTables.
  FillToolTables(DecimalOrFractionRB->ItemIndex() != 0);
}

void TCNCPunchControlsForm::AttachToMachine() { FillToolTables(DecimalOrFractionRB->ItemIndex() != 0); }

// Null without an owner or when the owner is another kind of machine. Callers must test the
// result, except ComputeInfo, which relies on an earlier CanComputePunching.
CCNCPunch* TCNCPunchControlsForm::Punch() const { return dynamic_cast<CCNCPunch*>(FOwnerMachine); }

void TCNCPunchControlsForm::FocusSpecControls() { PartAccuracyCombo->setFocus(); }

// ---------------------------------------------------------------- specifications

void TCNCPunchControlsForm::ShowSpecs() {
  // Copies the punch's values into the labels and the placement combo. The nibbling roughness is a
  // constant rather than a machine value: 6.4 microns, or 6.4 / 0.0254 = 251.97, shown as 252
  // microinches.
  CCNCPunch* punch = Punch();
  if (punch == nullptr) return;
  // Set after the early return above, so a panel without a punch cannot be left with the flag on
  // and its later choices ignored.
  FShowing = true;
  const double thickness = punch->GetPartThickness();
  // A thickness of zero or below is displayed as zero length.
  SheetThicknessValue->setText(Text(FormatLengthInDisplayUnits(thickness > 0 ? thickness : 0.0, 3)));
  ToleranceOfPunchShapeValueLabel->setText(Text(FormatLengthSignificant(punch->GetToleranceOfSinglePunch(), 0)));
  // Refills the list and FToleranceValues together; StoreSpecs depends on the two having the same
  // order. The current tolerance is then found by its formatted text, and one that is not in the
  // list gives index -1, an empty choice.
  FillAccuracyCombo(PartAccuracyCombo, FToleranceValues);
  PartAccuracyCombo->setCurrentIndex(
      PartAccuracyCombo->findText(Text(FormatLengthSignificant(punch->GetToleranceOfPunchPlacement(), 0))));
  MaterialSheetThicknessMemo->setPlainText("To change choose Job | Material.");
  // Three decimals of microns, or whole microinches.
  RoughnessLabel->setText(CurrentLengthUnit == 0
                              ? Text(FormatNumber(kPunchNibblingRoughnessMicrons, 3, 3))
                              : Text(FormatNumber(std::round(kPunchNibblingRoughnessMicrons / 0.0254), 0, 0)));
  FShowing = false;
}

void TCNCPunchControlsForm::StoreSpecs() {
  CCNCPunch* punch = Punch();
  const int index = PartAccuracyCombo->currentIndex();
  // The index is checked against the vector and not against the combo, because the vector supplies
  // the number. With no choice or no punch the stored tolerance stays as it is.
  if (punch == nullptr || index < 0 || index >= static_cast<int>(FToleranceValues.size())) return;
  punch->SetToleranceOfPunchPlacement(FToleranceValues[static_cast<std::size_t>(index)]);
}

void TCNCPunchControlsForm::ResetSpecsToDefaults() {
  if (FOwnerMachine == nullptr) return;
  // The default is the largest placement tolerance the properties manager reports, not a fixed
  // number. Setting it while FShowing is false means that a changed index also marks the
  // specifications as changed.
  const double largest = FOwnerMachine->GetPropertiesManager().GetMaxValue(kPunchPlacementToleranceProperty, false);
  PartAccuracyCombo->setCurrentIndex(PartAccuracyCombo->findText(Text(FormatLengthSignificant(largest, 0))));
}

// ---------------------------------------------------------------- tool tables

void TCNCPunchControlsForm::FillToolTables(bool fractions) {
  CCNCPunch* punch = Punch();
  CCNCPunchToolsLibrary* tools = punch != nullptr ? punch->GetToolsLibrary() : nullptr;
  // Returning before the rows are cut leaves the tables as they were.
  if (tools == nullptr) return;
  // Cutting both grids back to their header row drops the previous tools, so that a refill does
  // not list them twice.
  RectToolsSG->SetRowCount(1);
  RoundToolsSG->SetRowCount(1);
  // Catalogue sizes are in inches. The decimal form goes through millimetres, 0.5 in becoming 12.7
  // mm, and is then written in the display unit, which is why a unit change needs a refill.
  const auto size = [fractions](double inches) {
    return fractions ? FormatToolSizeAsFraction(inches)
                     : FormatLengthInDisplayUnitsDefault(RoundTo(InchToMm(inches), 3));
  };
  for (int i = 0; i < tools->GetCount(); ++i) {
    const TCNCPunchTool& tool = *tools->GetTool(i);
    // Any tool type other than rectangular lands in the round table.
    CCADStringGrid* grid = tool.Type == kRectangularPunchTool ? RectToolsSG : RoundToolsSG;
    // The count before growing is the index of the new row: with just the header present it is 1,
    // so the first tool goes into row 1.
    const int row = grid->GetRowCount();
    grid->SetRowCount(row + 1);
    grid->SetCell(0, row, size(tool.X));
    grid->SetCell(1, row, size(tool.Y));
  }
  RectToolsSG->SetFixedRows(1);
  RoundToolsSG->SetFixedRows(1);
}

void TCNCPunchControlsForm::RefillValueLists() { FillToolTables(DecimalOrFractionRB->ItemIndex() != 0); }

void TCNCPunchControlsForm::DecimalOrFractionRBClick() {
  FillToolTables(DecimalOrFractionRB->ItemIndex() != 0);
  // Kept at once as well: the program frees its settings store before the panels go.
  if (GlobalRegistryManager != nullptr)
    GlobalRegistryManager->WriteInteger(kShowNumbersAsFractionsValue, DecimalOrFractionRB->ItemIndex());
}

// ---------------------------------------------------------------- punching tables

void TCNCPunchControlsForm::WriteOperationsHeader() {
  // The order must match the column numbers in FillOperationRow and the six columns set in the
  // constructor. Both listings write the titles again after ClearCells.
  const char* const titles[] = {"#", "Primitive/region", "Type", "Used tool", "Strokes", "Time"};
  for (int col = 0; col < 6; ++col) OperationsGrid->SetCell(col, 0, titles[col]);
}

bool TCNCPunchControlsForm::CanComputePunching() {
  // How much a stroke may cut depends on the sheet's shear strength: without a material the
  // tables say so instead of punching.
  const bool material = Punch() != nullptr && Punch()->GetRawMaterial() != nullptr;
  // The message appears when there is a punch without a material. Without a punch the answer is
  // also false, but the label stays hidden.
  NoMaterialLabel->setVisible(Punch() != nullptr && !material);
  return material;
}

// Call this after CanComputePunching has returned true, because Punch() is dereferenced here
// without a test.
void TCNCPunchControlsForm::ComputeInfo(CDrawingPrim* primitive, TCNCPunchPrimitiveInfo& info) {
  // The press's rate needs the fabricator machine of the last pricing; before any, the strokes
  // are listed without their time.
  auto* calculator = dynamic_cast<CPriceCalculator*>(Punch()->GetPriceCalculator());
  const bool rate = calculator != nullptr && calculator->GetSFR() != nullptr;
  GetCNCPunchPrimitiveInfo(*Punch(), primitive, true, info, nullptr, rate);
}

// Fills columns 1 to 5 of a row the caller has already made; the running number in column 0 is
// left to the caller. A record without a tool shows the undefined text instead.
void TCNCPunchControlsForm::FillOperationRow(int row, const TCNCPunchPrimitiveInfo& info) {
  OperationsGrid->SetCell(1, row, info.Primitive != nullptr ? ShortDescription(info.Primitive) : AnsiString());
  OperationsGrid->SetCell(2, row, GetPunchShapeClassName(info.ShapeClass));
  OperationsGrid->SetCell(3, row, info.Tool != nullptr ? GetPunchToolName(*info.Tool) : AnsiString(kUndefinedPunchTool));
  OperationsGrid->SetCell(4, row, std::to_string(info.Hits));
  OperationsGrid->SetCell(5, row, FormatDuration(PunchingHours(info)));
}

void TCNCPunchControlsForm::ShowRegionLabels(const TCNCPunchPrimitiveInfo& info) {
  RegionPositionLabel->setText(info.IsInner ? "Inner" : "Outer");
  RegionTypeLabel->setText(Text(GetPunchShapeClassName(info.ShapeClass)));
}

TControlRef TCNCPunchControlsForm::ShowParams(CCNCPunchParams&) { return CNCPunchParamsPanel; }

TControlRef TCNCPunchControlsForm::ShowRegionOperations(CCNCPunchOperationParams& params) {
  // If the parameters' line is null or not a CDrawingPrim the cast gives null, and the page handed
  // out has no more than its header.
  ShowRegionOperationsOf(dynamic_cast<CDrawingPrim*>(params.GetLine()));
  return OperationsPanel;
}

void TCNCPunchControlsForm::ShowRegionOperationsOf(CDrawingPrim* line) {
  // Everything from the previous listing is cleared before the checks below, so an early return
  // leaves an empty page and not the figures of another region.
  OperationsGrid->SetRowCount(1);
  OperationsGrid->ClearCells();
  WriteOperationsHeader();
  RegionPositionLabel->clear();
  RegionTypeLabel->clear();
  FCurrentRegion = nullptr;
  // A line that belongs to no view (a copy being built, a line just removed) has no punching to
  // show: the page stays empty instead of stopping the program.
  auto* view = line != nullptr ? dynamic_cast<CDrawingContainer*>(line->GetParent()) : nullptr;
  if (view == nullptr || !CanComputePunching()) return;
  CDrawingPrim* region = line;
  // The call may replace region with an enclosing primitive, so the rest of the method works with
  // region and no longer with line.
  view->GetOutermostSelectable(region);
  FCurrentRegion = region;
  TCNCPunchPrimitiveInfo info;
  ComputeInfo(region, info);
  ShowRegionLabels(info);
  const bool irregular = info.ShapeClass == kPunchShapeIrregular;
  const int n = irregular ? region->GetItemsCount() : 1;
  // An irregular region gets a row for each of its items. With n = 4 there are 7 rows: the header
  // at 0, items at 1 to 4, an empty row at 5 and the Total at 6. Any other shape is punched as a
  // whole and needs just the header and one row.
  OperationsGrid->SetRowCount(irregular ? n + 3 : 2);
  std::int64_t strokes = 0;
  double hours = 0.0;
  if (irregular) {
    // Each item is computed again by itself, because the record of the irregular region gives its
    // shape class but not the tool and strokes of its parts.
    for (int i = 0; i < n; ++i) {
      TCNCPunchPrimitiveInfo item;
      ComputeInfo(region->GetItem(i), item);
      OperationsGrid->SetCell(0, i + 1, std::to_string(i + 1));
      FillOperationRow(i + 1, item);
      strokes += item.Hits;
      hours += PunchingHours(item);
    }
  } else {
    OperationsGrid->SetCell(0, 1, "1");
    FillOperationRow(1, info);
  }
  // More than one row can occur just for an irregular region, which is also the case where strokes
  // and hours were summed.
  if (n > 1) {
    OperationsGrid->SetCell(1, n + 2, "Total");
    OperationsGrid->SetCell(4, n + 2, std::to_string(strokes));
    OperationsGrid->SetCell(5, n + 2, FormatDuration(hours));
  }
  OperationsGrid->SetFixedRows(1);
}

TControlRef TCNCPunchControlsForm::ShowAllOperations() {
  // Stays null when there is no machine, no design, an empty design, or a first container of
  // another type. The listing then has no rows and its totals are zero.
  CMachineDrawingContainer* view = nullptr;
  if (FOwnerMachine != nullptr)
    if (CCollectionDrawingContainer* design = FOwnerMachine->GetOwner().GetDesign(); design != nullptr && design->GetCount() > 0)
      view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(0));
  ShowAllOperationsOf(view);
  return SimulatorPanel;
}

void TCNCPunchControlsForm::ShowAllOperationsOf(CMachineDrawingContainer* view) {
  // The two lists are emptied before the grid shrinks. If shrinking moves the current cell,
  // OperationsGridSelectCell finds no entries and returns without touching the drawing.
  FListedPrimitives.SetCount(0);
  FPunchingRecords.clear();
  OperationsGrid->SetRowCount(1);
  OperationsGrid->ClearCells();
  WriteOperationsHeader();
  std::int64_t strokes = 0;
  double hours = 0.0;
  const auto list = [this](CDrawingPrim* primitive, const TCNCPunchPrimitiveInfo& info) {
    if (FListedPrimitives.IndexOf(primitive) >= 0) return;
    FListedPrimitives.Add(primitive);
    // The record is copied to the heap because the caller's one is a local that ends with its loop
    // pass, while a later row selection still needs it.
    FPunchingRecords.push_back(std::make_unique<TCNCPunchPrimitiveInfo>(info));
  };
  const auto append = [this, &strokes, &hours](const TCNCPunchPrimitiveInfo& info) {
    // With the header as the sole row the count is 1, so the first record gets row 1 and the
    // number 1.
    const int row = OperationsGrid->GetRowCount();
    OperationsGrid->SetRowCount(row + 1);
    OperationsGrid->SetCell(0, row, std::to_string(row));
    FillOperationRow(row, info);
    strokes += info.Hits;
    hours += PunchingHours(info);
  };
  if (view != nullptr && CanComputePunching()) {
    const std::uint8_t mtt = Punch()->GetMTT();
    for (int r = 0; r < view->GetRegionCount(mtt); ++r) {
      CDrawingPrim* region = view->GetRegion(mtt, r);
      FCurrentRegion = region;
      TCNCPunchPrimitiveInfo info;
      ComputeInfo(region, info);
      // An irregular region contributes its items, any other region itself. An irregular one with
      // 4 items followed by a round hole therefore fills rows 1 to 4 and then row 5.
      if (info.ShapeClass == kPunchShapeIrregular) {
        for (int i = 0; i < region->GetItemsCount(); ++i) {
          TCNCPunchPrimitiveInfo item;
          ComputeInfo(region->GetItem(i), item);
          list(region->GetItem(i), item);
          append(item);
        }
      } else {
        append(info);
        list(region, info);
      }
    }
  }
  // A view without punched regions keeps its header row as a plain row.
  OperationsGrid->SetFixedRows(OperationsGrid->GetRowCount() > 1 ? 1 : 0);
  // Moving to the first row can raise currentChanged, so filling the table may also select that
  // row's primitive in the view. The lists must therefore be complete by this point.
  if (OperationsGrid->GetRowCount() > 1) OperationsGrid->SetRow(1);
  StrokesLabel->setText(Text(std::to_string(strokes)));
  TimeLabel->setText(Text(FormatDuration(hours)));
}

void TCNCPunchControlsForm::ReturnSimulatorPanel() {
  // The panel may have been moved to another parent by whoever was given it. When it is already at
  // home nothing happens, so repeated calls do no harm. Adding it to the layout again is needed as
  // well, since setParent alone does not put it under the tab's layout.
  if (SimulatorPanel->parentWidget() != SimulatorTS) {
    SimulatorPanel->setParent(SimulatorTS);
    SimulatorTS->layout()->addWidget(SimulatorPanel);
  }
}

void TCNCPunchControlsForm::OperationsGridSelectCell(int, int row) {
  // Only rows of the last listing of every region pick a line; a row past them (the Total of a
  // region's page, or one left from an earlier listing) picks nothing.
  if (FListedPrimitives.GetCount() == 0 || OperationsGrid->GetRowCount() <= 2 || row <= 0) return;
  // Row 0 is the header, so row 1 stands for entry 0. The index is then tested against both lists,
  // as it is used in both.
  const int index = row - 1;
  if (index >= FListedPrimitives.GetCount() || index >= static_cast<int>(FPunchingRecords.size())) return;
  CDrawingPrim* primitive = FListedPrimitives[index];
  // A primitive whose parent is not a drawing container is not selected, but its region labels
  // below are still updated.
  if (auto* view = dynamic_cast<CDrawingContainer*>(primitive->GetParent())) {
    view->ClearSelection();
    view->SelectItem(primitive);
    if (CViewEditor* editor = view->GetEditor()) editor->Invalidate();
  }
  // Uses the record saved with the listing, so clicking through rows does not compute the punching
  // again.
  ShowRegionLabels(*FPunchingRecords[static_cast<std::size_t>(index)]);
}
