// The sheet machines' property panels: the CNC punch's specifications (thickness, the
// fabricators' placement tolerances, roughness, Reset, storing, a choice marks the page
// modified), its tool tables in decimal and fraction form, its punching pages (one region, every
// region, a line outside any view, a row past the listing); the beam cutters' tolerance and edge
// finish; the fixed punch's tolerance and tool-set table.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <string>

#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/string_grid.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/ui/radio_group.h"
#include "sheet/ui/beam_cutter_controls_form.h"
#include "sheet/ui/cnc_punch_controls_form.h"
#include "sheet/ui/punch_run_tool_controls_form.h"
#include "support/beam_fixture.h"
#include "support/cnc_punch_fixture.h"
#include "support/punch_fixture.h"

namespace {

// Takes the column before the row, and row 0 is the header, so Cell(grid, 4, 1) is the fifth
// column of the first data row.
std::string Cell(CCADStringGrid* grid, int col, int row) { return grid->GetCell(col, row); }
std::string Str(const QString& text) { return text.toStdString(); }

// Starts each test from three turrets, two round tools and one rectangular tool. The panel is made
// last because it reads the offered tolerances and the tool list from a punch that must already
// have them.
class CNCPunchPanelTest : public CNCPunchTest {
protected:
  CNCPunchPanelTest() {
    // Property 11 is the placement tolerance a machine offers. The three values are added out of
    // order (0.1, 0.25, 0.05), so a test that finds 0.05 first also proves that the panel sorts
    // them.
    AddTurret(22, {{11, 0.1}});
    AddTurret(23, {{11, 0.25}});
    AddTurret(24, {{11, 0.05}});
    // Sizes are in inches: 0.375 is 9.525 mm and 0.3937007874 is 10 mm. The two round tools and
    // the single rectangular one give tables of three and two rows once the header is counted.
    UseTools({"2;0.375;0", "2;0.3937007874;0", "1;1;0.25"});
    MakePanel();
  }
  // May be called again within a test. The new form is constructed before reset deletes the
  // previous one, so both exist for a moment.
  void MakePanel() {
    panel.reset(NewControlsForm<TCNCPunchControlsForm>());
    // As the punch makes its panel: the owner is given after construction.
    panel->SetOwnerMachine(punch.get());
    panel->AttachToMachine();
  }
  // Drops the panel while the punch it points to is still alive; the punch belongs to the base
  // fixture and is destroyed after this body.
  ~CNCPunchPanelTest() override { panel.reset(); }
  std::unique_ptr<TCNCPunchControlsForm> panel;
};

TEST_F(CNCPunchPanelTest, SpecificationsShowTheThicknessTheOfferedTolerancesAndTheRoughness) {
  SetThickness(1.5);
  // 0.1 is one of the three tolerances the turrets offer, so the combo can select it; the 0.2 used
  // further down is not.
  punch->SetToleranceOfPunchPlacement(0.1);
  panel->ShowSpecs();
  EXPECT_EQ(panel->GetSpecificationsPanel(), panel->PunchSpecsPanel);
  EXPECT_EQ(panel->GetRunMachineControlsPanel(), panel->RunMachinePanel);
  EXPECT_EQ(Str(panel->SheetThicknessValue->text()), FormatLengthInDisplayUnits(1.5, 3));
  ASSERT_EQ(panel->PartAccuracyCombo->count(), 3);
  EXPECT_DOUBLE_EQ(panel->ToleranceValues()[0], 0.05);
  EXPECT_EQ(Str(panel->PartAccuracyCombo->currentText()), FormatLengthSignificant(0.1, 0));
  EXPECT_EQ(Str(panel->RoughnessLabel->text()), FormatNumber(6.4, 3, 3));
  EXPECT_EQ(Str(panel->MaterialSheetThicknessMemo->toPlainText()), "To change choose Job | Material.");

  // Not offered: no selection, and storing keeps the machine's value.
  punch->SetToleranceOfPunchPlacement(0.2);
  panel->ShowSpecs();
  EXPECT_EQ(panel->PartAccuracyCombo->currentIndex(), -1);
  panel->StoreSpecs();
  EXPECT_DOUBLE_EQ(punch->GetToleranceOfPunchPlacement(), 0.2);

  // Reset picks the largest offered even when the machine holds a smaller one; OK stores it.
  panel->ResetSpecsToDefaults();
  EXPECT_EQ(Str(panel->PartAccuracyCombo->currentText()), FormatLengthSignificant(0.25, 0));
  panel->StoreSpecs();
  EXPECT_DOUBLE_EQ(punch->GetToleranceOfPunchPlacement(), 0.25);
}

TEST_F(CNCPunchPanelTest, ChoosingAPlacementToleranceMarksTheSpecificationsModified) {
  panel->ShowSpecs();
  // Showing the page fills the combo, so the flag is cleared afterwards. Whatever sets it from
  // here on is the change of index below.
  panel->SpecsChanged = false;
  const int shown = panel->PartAccuracyCombo->currentIndex();
  // Qt signals an index change only when the index really differs, so the test moves to an entry
  // other than the shown one: from 0 to 1, and from anything else, including -1, to 0.
  panel->PartAccuracyCombo->setCurrentIndex(shown == 0 ? 1 : 0);
  EXPECT_TRUE(panel->SpecsChanged);
  EXPECT_TRUE(panel->SpecsModified());
}

TEST_F(CNCPunchPanelTest, ToolTablesInDecimalAndFractionForm) {
  struct Case {
    bool Fractions;
    std::string Round375, Round10mm;
  };
  // The 0.375 inch tool reads "3/8" as a fraction, while the 10 mm tool has no plain inch fraction
  // and keeps its metric size, "10".
  const Case cases[] = {
      {false, FormatLengthInDisplayUnitsDefault(9.525), FormatLengthInDisplayUnitsDefault(10.0)},
      {true, "3/8", "10"},
  };
  // Filled as soon as the panel has its punch.
  ASSERT_EQ(panel->RoundToolsSG->GetRowCount(), 3);
  // Checked before FillToolTables is called, so the text comes from the fill done when the panel
  // was attached, which is decimal here.
  EXPECT_EQ(Cell(panel->RoundToolsSG, 0, 1), cases[0].Round375);
  for (const Case& c : cases) {
    panel->FillToolTables(c.Fractions);
    ASSERT_EQ(panel->RoundToolsSG->GetRowCount(), 3) << c.Fractions;
    EXPECT_EQ(Cell(panel->RoundToolsSG, 0, 1), c.Round375) << c.Fractions;
    EXPECT_EQ(Cell(panel->RoundToolsSG, 0, 2), c.Round10mm) << c.Fractions;
    ASSERT_EQ(panel->RectToolsSG->GetRowCount(), 2);
    EXPECT_EQ(panel->RectToolsSG->GetFixedRows(), 1);
  }
  // The argument is in inches: 0.5 / 25.4 * 25 is 25 half millimetres, or 12.5 mm, and the
  // expected text is that metric size with one decimal.
  EXPECT_EQ(FormatToolSizeAsFraction(0.5 / 25.4 * 25), FormatNumber(12.5, 0, 1)) << "a half millimetre";
}

TEST_F(CNCPunchPanelTest, TheTableFormatIsReadFromTheSettingsAndWrittenBack) {
  // The registry manager has to exist, with the value written, before MakePanel, because the new
  // panel takes its format from it.
  CreateRegistryManager();
  GlobalRegistryManager->WriteInteger(kShowNumbersAsFractionsValue, 1);
  MakePanel();
  EXPECT_EQ(panel->DecimalOrFractionRB->ItemIndex(), 1);
  EXPECT_EQ(Cell(panel->RoundToolsSG, 0, 1), "3/8") << "opened as fractions";
  // The two formats side by side, in two columns.
  TRadioGroup* format = panel->DecimalOrFractionRB;
  // Qt normally lays out children when a widget is shown, which this test does not do. Resizing
  // and activating the layout gives the buttons real positions to compare.
  format->resize(format->sizeHint());
  format->layout()->activate();
  EXPECT_EQ(format->Button(1)->y(), format->Button(0)->y());
  EXPECT_GT(format->Button(1)->x(), format->Button(0)->x() + format->Button(0)->width() / 2);
  panel->DecimalOrFractionRB->SetItemIndex(0);
  panel->DecimalOrFractionRBClick();
  EXPECT_EQ(Cell(panel->RoundToolsSG, 0, 1), FormatLengthInDisplayUnitsDefault(9.525));
  panel->DecimalOrFractionRB->SetItemIndex(1);
  // The panel writes its format when it is destroyed, so it must go while the registry manager
  // still exists. The fixture's destructor later finds an empty pointer and does nothing.
  panel.reset();
  EXPECT_EQ(GlobalRegistryManager->ReadIntegerDef(kShowNumbersAsFractionsValue, -1), 1) << "written at the end";
  FreeRegistryManager();
}

TEST_F(CNCPunchPanelTest, ARegionsPageListsItsPunchingWithATotalOnlyForSeveralLines) {
  Plate(200, 100);
  // The radius is 4.7625 mm, which makes the hole exactly as wide as the 9.525 mm round tool; one
  // hit of one tool is enough, hence a single row.
  CCircle* hole = Hole(50, 50, 0.375 * 25.4 / 2);
  panel->ShowRegionOperationsOf(hole);
  EXPECT_EQ(panel->OperationsGrid->GetRowCount(), 2) << "one tool, one row, no Total";
  EXPECT_EQ(Cell(panel->OperationsGrid, 0, 1), "1");
  EXPECT_EQ(Cell(panel->OperationsGrid, 4, 1), "1");
  EXPECT_NE(Cell(panel->OperationsGrid, 3, 1), kUndefinedPunchTool);
  EXPECT_EQ(Str(panel->RegionPositionLabel->text()), "Inner");

  // A triangle is irregular: its three lines, an empty row, the Total.
  std::vector<CGraphic*> sides{Top()->AddStraightForMachine(kCNCPunchLine, true, 120, 20, 180, 20),
                               Top()->AddStraightForMachine(kCNCPunchLine, true, 180, 20, 150, 80),
                               Top()->AddStraightForMachine(kCNCPunchLine, true, 150, 80, 120, 20)};
  for (CGraphic* line : sides) SetUndoTracked(line, true);
  // Grouping turns the three lines into one region. That is why passing just sides[0] below lists
  // all three.
  CGroup* triangle = Top()->NewGroupFromItems(sides.data(), 3);
  SetUndoTracked(triangle, true);
  triangle->SetLineMachineTool(kCNCPunchLine);
  panel->ShowRegionOperationsOf(sides[0]);
  // Header, three lines, an empty row and the Total make six. It is an ASSERT because the reads
  // below need those rows to exist.
  ASSERT_EQ(panel->OperationsGrid->GetRowCount(), 6);
  EXPECT_EQ(Cell(panel->OperationsGrid, 0, 3), "3");
  EXPECT_EQ(Cell(panel->OperationsGrid, 1, 4), "");
  EXPECT_EQ(Cell(panel->OperationsGrid, 1, 5), "Total");
  long sum = 0;
  // Adds up the counts in column 4 of the three data rows, to compare with the Total row.
  // std::stol throws on text that does not start with a number, so a blank count would fail the
  // test as well.
  for (int row = 1; row <= 3; ++row) sum += std::stol(Cell(panel->OperationsGrid, 4, row));
  EXPECT_EQ(Cell(panel->OperationsGrid, 4, 5), std::to_string(sum));

  // Every region of the view; the totals; a row past the listing does nothing.
  panel->ShowAllOperationsOf(Top());
  EXPECT_GE(panel->OperationsGrid->GetRowCount(), 5);
  EXPECT_FALSE(Str(panel->StrokesLabel->text()).empty());
  EXPECT_FALSE(Str(panel->TimeLabel->text()).empty());
  panel->OperationsGridSelectCell(0, 1);
  panel->OperationsGridSelectCell(0, panel->ListedCount() + 5);
}

TEST_F(CNCPunchPanelTest, ALineOutsideAnyViewShowsAnEmptyPageAndNoToolShowsUndefined) {
  // Built with a null container, so the circle belongs to no view and the panel has no region to
  // look up. Only the header row is left.
  CCircle loose(nullptr, 0);
  panel->ShowRegionOperationsOf(&loose);
  EXPECT_EQ(panel->OperationsGrid->GetRowCount(), 1);
  EXPECT_EQ(Cell(panel->OperationsGrid, 1, 0), "Primitive/region");
  TCNCPunchPrimitiveInfo none;
  // The row is added by hand before it is filled, since the grid has just the header at this
  // point. The default-constructed record stands for a line with no tool assigned.
  panel->OperationsGrid->SetRowCount(2);
  panel->FillOperationRow(1, none);
  EXPECT_EQ(Cell(panel->OperationsGrid, 3, 1), kUndefinedPunchTool);
}

// ---------------------------------------------------------------- the beam cutters

class BeamPanelTest : public BeamTest {
protected:
  BeamPanelTest() {
    MakeMachines();
    panel.reset(NewControlsForm<TBeamCutterControlsForm>());
    panel->SetOwnerMachine(laser.get());
    panel->AttachToMachine();
  }
  // The length unit is global and one of the tests changes it, so it is put back for the tests
  // that follow, after the panel is gone.
  ~BeamPanelTest() override {
    panel.reset();
    SetCurrentLengthUnit(unit_);
  }
  std::unique_ptr<TBeamCutterControlsForm> panel;

private:
  // This initializer runs before the constructor's body, so it holds the unit that was in force
  // before the test could change it.
  int unit_ = CurrentLengthUnit;
};

TEST_F(BeamPanelTest, ResetPicksTheDefaultsOnlyWhenOffered) {
  struct Case {
    const char* What;
    double Tolerance, Finish;
    bool Offered;
  };
  // The first row gives a machine with exactly the values Reset looks for, 0.1016 and 125. In the
  // second the machines offer 0.2 and 0.3, and 63 and 250, so Reset must leave both combos without
  // its defaults.
  const Case cases[] = {{"offered", 0.1016, 125, true}, {"not offered", 0.2, 63, false}};
  for (const Case& c : cases) {
    // Removes the machines of the previous case; otherwise 0.1016 and 125 would still be on offer
    // in the second one.
    owner.Fabricators.ByMTI.clear();
    AddFabricatorMachine(8, 40, 10, {{11, c.Tolerance}, {34, c.Finish}});
    AddFabricatorMachine(8, 41, 10, {{11, 0.3}, {34, 250}});
    MakeMachines();
    panel.reset(NewControlsForm<TBeamCutterControlsForm>());
    panel->SetOwnerMachine(laser.get());
    // Starts away from the defaults: 0.3 is offered in both cases by the second machine, and the
    // finish is unspecified. A default found selected later can then only come from Reset.
    laser->FAccuracy = 0.3;
    laser->SetEdgeFinish(kEdgeFinishNotSpecified);
    panel->ShowSpecs();
    EXPECT_EQ(panel->EdgeFinishCombo->currentIndex(), -1) << c.What << ": unspecified finish, no selection";
    panel->ResetSpecsToDefaults();
    EXPECT_EQ(panel->AccuracyCombo->currentText() == QString::fromStdString(FormatLengthSignificant(0.1016, 0)),
              c.Offered)
        << c.What;
    EXPECT_EQ(panel->EdgeFinishCombo->currentIndex() >= 0, c.Offered) << c.What;
  }
}

TEST_F(BeamPanelTest, TypedFinishesAreSnappedAndUnreadableTextKeepsTheFinish) {
  AddFabricatorMachine(8, 40, 10, {{11, 0.1}, {34, 125}});
  MakeMachines();
  panel.reset(NewControlsForm<TBeamCutterControlsForm>());
  panel->SetOwnerMachine(laser.get());
  // Set before the page is shown and the texts are stored, because a typed finish is read in the
  // current unit. With this one, "50" means 50 microns.
  SetCurrentLengthUnit(1);
  laser->SetEdgeFinish(3.2);
  panel->ShowSpecs();
  struct Case {
    const char* Text;
    double Microns;
  };
  // The cases run in order on the same laser and are not independent. The first stores the snapped
  // value of 50, and the empty and unreadable texts must then leave that value as it is.
  const Case cases[] = {{"50", SnapRoughnessMicrons(50)}, {"", SnapRoughnessMicrons(50)}, {"abc", SnapRoughnessMicrons(50)}};
  for (const Case& c : cases) {
    panel->EdgeFinishCombo->setEditText(c.Text);
    panel->StoreSpecs();
    EXPECT_NEAR(laser->GetEdgeFinish(), c.Microns, 1e-9) << '"' << c.Text << '"';
  }
  // A tolerance no fabricator offers: nothing chosen, nothing stored.
  laser->FAccuracy = 0.7;
  panel->ShowSpecs();
  EXPECT_EQ(panel->AccuracyCombo->currentIndex(), -1);
  panel->StoreSpecs();
  EXPECT_DOUBLE_EQ(laser->FAccuracy, 0.7);
}

// ---------------------------------------------------------------- the fixed punch

class PunchRunToolPanelTest : public PunchTest {
protected:
  PunchRunToolPanelTest() {
    owner.Fabricators.Add(3, 63, {{5, 6.35}, {6, 6.35}, {7, 0.5}, {11, 0.05}});
    owner.Fabricators.Add(3, 64, {{5, 6.35}, {6, 6.35}, {7, 0.5}, {11, 0.2}});
    // The press run reads its fabricators when made.
    punch = NewMachine<CPunch>(owner, 3);
    // The base fixture made its punch before the two machines above were added, so a new one
    // replaces it. Assigning it deleted the old punch, and the shop and the works object point at
    // the deleted one until both are set here.
    owner.Shop[mtPunch] = punch.get();
    works.Machines[mtPunch] = punch.get();
    panel.reset(NewControlsForm<TPunchRunToolControlsForm>());
    panel->SetOwnerMachine(punch.get());
    panel->AttachToMachine();
  }
  ~PunchRunToolPanelTest() override { panel.reset(); }
  std::unique_ptr<TPunchRunToolControlsForm> panel;
};

TEST_F(PunchRunToolPanelTest, TheRunsToleranceIsShownStoredAndReset) {
  Run().FAccuracy = 0.05;
  panel->ShowSpecs();
  EXPECT_EQ(panel->GetSpecificationsPanel(), panel->PunchSpecsPanel);
  EXPECT_EQ(Str(panel->PartAccuracyCombo->currentText()), FormatLengthSignificant(0.05, 0));
  // 0.07 lies between the two tolerances on offer, 0.05 and 0.2, and matches neither. The combo
  // shows no selection, and storing must not round the run's value to a neighbour.
  Run().FAccuracy = 0.07;
  panel->ShowSpecs();
  EXPECT_EQ(panel->PartAccuracyCombo->currentIndex(), -1);
  panel->StoreSpecs();
  EXPECT_DOUBLE_EQ(Run().FAccuracy, 0.07);
  panel->ResetSpecsToDefaults();
  // Reset takes the larger of the two offered tolerances, whatever the run holds.
  EXPECT_EQ(Str(panel->PartAccuracyCombo->currentText()), FormatLengthSignificant(0.2, 0));
  panel->StoreSpecs();
  EXPECT_DOUBLE_EQ(Run().FAccuracy, 0.2);
}

TEST_F(PunchRunToolPanelTest, TheToolPageHasSixteenRowsWithAnInnerSetAndTenWithout) {
  struct Case {
    bool Hole;
    int Rows;
  };
  Plate(100, 60);
  // The order matters because both cases share one plate: the first sees it without a hole, and
  // the hole drawn for the second stays. Rows 0 to 9 belong to the outer set, and the inner set
  // adds rows 10 to 15.
  for (const Case& c : {Case{false, 10}, Case{true, 16}}) {
    if (c.Hole) Hole(50, 30, 10);
    panel->ShowToolSet(Tool());
    EXPECT_EQ(panel->ToolSimulatorGrid->GetRowCount(), c.Rows) << c.Hole;
    EXPECT_EQ(Cell(panel->ToolSimulatorGrid, 0, 4), "Outer set:");
    EXPECT_EQ(Cell(panel->ToolSimulatorGrid, 0, 9), "Die Holder:");
    if (c.Hole) {
      EXPECT_EQ(Cell(panel->ToolSimulatorGrid, 0, 10), "Inner set:");
    }
  }
  // The test sets the index and then calls the click handler itself, as a user's click would.
  // Index 1 draws view 4 and index 0 draws view 2, so the radio index is not the view number.
  panel->ToolSimulatorViewRG->SetItemIndex(1);
  panel->ToolSimulatorViewRGClick();
  EXPECT_EQ(panel->DrawnView(), 4) << "Front";
  panel->ToolSimulatorViewRG->SetItemIndex(0);
  panel->ToolSimulatorViewRGClick();
  EXPECT_EQ(panel->DrawnView(), 2) << "Left";
}

}  // namespace
