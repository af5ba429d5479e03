// The sheet machines' panels in the running program: a plate with a hole, both punched by the
// CNC punch; Job | Settings on "Specifications: Punch CNC" shows the fabricators' placement
// tolerances, Reset picks the largest and OK stores it; View | Line Parameters with the hole
// selected docks its punching page. "Specifications: Laser Cut" and "Specifications: Punch
// Fixed" are reset and stored the same way; Line | Machine shows the CNC punch's tool tables, in
// fractions once chosen and again at the next start; the fixed punch's tool page lists and draws
// its tool sets. With a laser line selected, whose machine has no pages of its own, the Line
// Parameters panel says so rather than asking for one line. Each window's picture goes to the
// test log folder and is checked for what it must show.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/line_parameters_dock.h"
#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "foundation/assertion.h"

#include "foundation/ui/string_grid.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_properties.h"
#include "machines/machine_types.h"
#include "machines/ui/radio_group.h"
#include "ordering/ui/job_settings_dlg.h"
#include "program/support/form_fields.h"
#include "program/support/dialog_walk.h"
#include "program/support/ordered_part.h"
#include "program/support/menu_paths.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "sheet/cnc_punch.h"
#include "sheet/punch_fixed.h"
#include "sheet/sheet_machine.h"
#include "sheet/ui/beam_cutter_controls_form.h"
#include "sheet/ui/cnc_punch_controls_form.h"
#include "sheet/ui/punch_run_tool_controls_form.h"

using namespace program_test;

namespace {

void SaveSheetShot(const QImage& picture, const std::string& name) {
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    picture.save(QString::fromStdString(std::string(logs) + "/" + name));
  }
}

CCNCPunch* ShopPunch() {
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CCNCPunch*>(works->MachineToolByMTT(mtCNCPunch)) : nullptr;
}

struct TSpecsWalk {
  std::string Failure = "Job | Settings did not show";
  int Offered = 0;
  std::string ResetText;
  bool Shot = false;
};

// Job | Settings on the CNC punch's specifications: Reset, the picture, OK.
void WalkPunchSpecifications(TSpecsWalk& walk) {
  walk.Failure = WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
    const bool selected = SelectSpecificationsPage(dialog, mtCNCPunch);
    auto* combo = dialog.findChild<QComboBox*>("PartAccuracyCombo");
    if (!selected || combo == nullptr || !combo->isVisibleTo(&dialog))
      return "the CNC punch's specifications page is missing";
    walk.Offered = combo->count();
    combo->setCurrentIndex(0);
    if (dialog.ResetSpecsToDefaultBtn != nullptr && dialog.ResetSpecsToDefaultBtn->isEnabled())
      dialog.ResetSpecsToDefaultBtn->click();
    QApplication::processEvents();
    walk.ResetText = combo->currentText().toStdString();
    const QImage shot = dialog.grab().toImage();
    SaveSheetShot(shot, "cnc-punch-specifications.png");
    walk.Shot = HoldsText(shot, &dialog, combo);
    return "";
  });
}

}  // namespace

TEST(SheetPanelsInTheProgram, TheCNCPunchsSpecificationsAndPunchingPageAreShownAndStored) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtCNCPunch);
    CCircle* hole = top->AddCircleForMachine(mtCNCPunch, true, 60, 40, 6.35);
    ASSERT_NE(hole, nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CCNCPunch* punch = ShopPunch();
    ASSERT_NE(punch, nullptr);

    TSpecsWalk walk;
    WalkPunchSpecifications(walk);
    ASSERT_EQ(walk.Failure, "");
    EXPECT_GT(walk.Offered, 0) << "the fabricators' tolerances";
    const double largest = punch->GetPropertiesManager().GetMaxValue(kPunchPlacementToleranceProperty, false);
    EXPECT_EQ(walk.ResetText, FormatLengthSignificant(largest, 0));
    EXPECT_TRUE(walk.Shot) << "the page shows the tolerance";
    EXPECT_NEAR(punch->GetToleranceOfPunchPlacement(), largest, 1e-9) << "OK stored the choice";

    // View | Line Parameters with the hole selected: its punching, one row.
    MainForm->FindAction("LineParametersMI")->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(hole, zeNone, false);
    MainForm->RefreshLineParameters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->OperationsPanel() != nullptr; }, 5000));
    auto* grid = dock->OperationsPanel()->findChild<CCADStringGrid*>("OperationsGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(grid->GetCell(1, 0), "Primitive/region");
    // The parameters page is the punch's empty one; the punching is on the other tab.
    EXPECT_TRUE(dock->Pages->isTabEnabled(1));
    dock->Pages->setCurrentWidget(dock->OperationsPage);
    QApplication::processEvents();
    const QImage shot = dock->grab().toImage();
    SaveSheetShot(shot, "cnc-punch-operations.png");
    EXPECT_TRUE(HoldsText(shot, dock, grid)) << "the dock shows the punching table";
  });
}

TEST(SheetPanelsInTheProgram, ThePunchingPageOfALineWithoutMaterialSaysSoUntilOneIsChosen) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtCNCPunch);
    CCircle* hole = top->AddCircleForMachine(mtCNCPunch, true, 60, 40, 6.35);
    ASSERT_NE(hole, nullptr);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_EQ(Vellworks->GetJob()->GetPart()->GetRawMaterial(), nullptr);
    std::vector<std::string> failures;
    const TAssertionHandler previous = SetAssertionHandler([&failures](const AnsiString& text) {
      failures.push_back(text);
      throw EAssertionFailed(text);
    });

    // View | Line Parameters with the hole selected, no material chosen: the page says why it
    // has no punching.
    MainForm->FindAction("LineParametersMI")->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    const auto showHole = [&] {
      MainForm->Editor().ClearSelection();
      MainForm->RefreshLineParameters();
      MainForm->Editor().SelectObjects(hole, zeNone, false);
      MainForm->RefreshLineParameters();
    };
    showHole();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->OperationsPanel() != nullptr; }, 5000));
    auto* grid = dock->OperationsPanel()->findChild<CCADStringGrid*>("OperationsGrid");
    auto* message = dock->OperationsPanel()->findChild<QLabel*>("NoMaterialLabel");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(message, nullptr);
    dock->Pages->setCurrentWidget(dock->OperationsPage);
    QApplication::processEvents();
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text().toStdString(), "Error: Material is not specified.\nPlease choose Job | Material.");
    EXPECT_EQ(grid->GetRowCount(), 1) << "the header only";
    const QImage shot = dock->grab().toImage();
    SaveSheetShot(shot, "cnc-punch-operations-without-material.png");
    EXPECT_TRUE(HoldsText(shot, dock, message)) << "the dock shows the message";

    // With a material the hole's punching comes, and the message goes.
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    showHole();
    QApplication::processEvents();
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(grid->GetRowCount(), 2);

    SetAssertionHandler(previous);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  });
}

namespace {

struct TSheetSpecsWalk {
  std::string Failure = "Job | Settings did not show";
  // Before Reset: the selections of machine values the fabricators do not offer.
  int LaserAccuracyShown = 0;
  int LaserFinishShown = 0;
  int PunchToleranceShown = 0;
  std::string LaserAccuracyReset;
  std::string LaserFinishReset;
  std::string PunchToleranceReset;
  bool LaserShot = false;
  bool PunchShot = false;
};

// Job | Settings on "Specifications: Laser Cut" and "Specifications: Punch Fixed": each page as
// the machine holds it, Reset, its picture; OK.
void WalkSheetSpecifications(TSheetSpecsWalk& walk) {
  walk.Failure = WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
    const auto page = [&](std::uint8_t machine, const char* combo) -> QComboBox* {
      if (!SelectSpecificationsPage(dialog, machine)) return nullptr;
      for (auto* candidate : dialog.findChildren<QComboBox*>(combo))
        if (candidate->isVisibleTo(&dialog)) return candidate;
      return nullptr;
    };
    const auto reset = [&] {
      if (dialog.ResetSpecsToDefaultBtn != nullptr && dialog.ResetSpecsToDefaultBtn->isEnabled())
        dialog.ResetSpecsToDefaultBtn->click();
      QApplication::processEvents();
    };
    QComboBox* accuracy = page(mtLaserCutter, "AccuracyCombo");
    QComboBox* finish = dialog.findChild<QComboBox*>("EdgeFinishCombo");
    if (accuracy == nullptr || finish == nullptr || !finish->isVisibleTo(&dialog))
      return "the laser's specifications page is missing";
    walk.LaserAccuracyShown = accuracy->currentIndex();
    walk.LaserFinishShown = finish->currentIndex();
    reset();
    walk.LaserAccuracyReset = accuracy->currentText().toStdString();
    walk.LaserFinishReset = finish->currentText().toStdString();
    QImage shot = dialog.grab().toImage();
    SaveSheetShot(shot, "laser-specifications.png");
    walk.LaserShot = HoldsText(shot, &dialog, accuracy) && HoldsText(shot, &dialog, finish);

    QComboBox* tolerance = page(mtPunch, "PartAccuracyCombo");
    if (tolerance == nullptr) return "the fixed punch's specifications page is missing";
    walk.PunchToleranceShown = tolerance->currentIndex();
    reset();
    walk.PunchToleranceReset = tolerance->currentText().toStdString();
    shot = dialog.grab().toImage();
    SaveSheetShot(shot, "punch-fixed-specifications.png");
    walk.PunchShot = HoldsText(shot, &dialog, tolerance);
    return "";
  });
}

bool Offers(CFabricationMachine& machine, double value) {
  std::vector<double> values;
  machine.GetDistinctPropertyValues(11, values);
  return std::any_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - value) < 1e-9; });
}

int RowOf(QListWidget* list, const QString& start) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(start)) return i;
  return -1;
}

struct TToolTablesWalk {
  std::string Failure = "the machine chooser did not show";
  int FormatShown = -1;
  QString Round375;
  QString RoundM6;
  QString Round375AsChosen;
  bool Shot = false;
};

// Line | Machine on the selected line: "Punch CNC" shows its tool tables, in the format of the
// last run; with `choose` the other format is clicked and the punch taken with OK, otherwise the
// chooser is cancelled.
void WalkToolTables(TToolTablesWalk& walk, bool choose) {
  walk.Failure = WalkMachineChooser(
      [&walk, choose](TChooseMachineToolForm& form) -> std::string {
        const int row = RowOf(form.AllMachinesLB, "Punch CNC");
        if (row < 0) return "the CNC punch is not offered";
        form.AllMachinesLB->setCurrentRow(row);
        QApplication::processEvents();
        auto* round = form.findChild<CCADStringGrid*>("RoundToolsSG");
        auto* rect = form.findChild<CCADStringGrid*>("RectToolsSG");
        auto* format = form.findChild<TRadioGroup*>("DecimalOrFractionRB");
        if (round == nullptr || rect == nullptr || format == nullptr || !round->isVisible() ||
            round->GetRowCount() < 15)
          return "the tool tables are not in the chooser: " + std::to_string(round != nullptr) +
                 std::to_string(rect != nullptr) + std::to_string(format != nullptr) +
                 (round != nullptr ? std::to_string(round->isVisible()) + " " + std::to_string(round->GetRowCount())
                                   : std::string());
        walk.FormatShown = format->ItemIndex();
        // The catalogue's sixth and fourteenth round tools: 0.375 in and 0.2362 in (M6).
        walk.Round375 = QString::fromStdString(round->GetCell(0, 6));
        walk.RoundM6 = QString::fromStdString(round->GetCell(0, 14));
        const QImage shot = form.grab().toImage();
        SaveSheetShot(shot, choose ? "cnc-punch-tool-tables.png" : "cnc-punch-tool-tables-next-start.png");
        walk.Shot = HoldsText(shot, &form, round) && HoldsText(shot, &form, rect) && HoldsText(shot, &form, format);
        if (choose) format->Button(1 - format->ItemIndex())->click();
        walk.Round375AsChosen = QString::fromStdString(round->GetCell(0, 6));
        return "";
      },
      choose);
}

}  // namespace

TEST(SheetPanelsInTheProgram, TheLaserAndFixedPunchSpecificationsAreResetAndStored) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtLaserCutter);
    MachineRectangle(*top, T2DPoint(200, 0), T2DPoint(320, 80), mtPunch);
    ASSERT_NE(top->AddCircleForMachine(mtPunch, true, 260, 40, 5), nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    auto* laser = dynamic_cast<CSheetMachine*>(Vellworks->MachineToolByMTT(mtLaserCutter));
    auto* punch = dynamic_cast<CPunch*>(Vellworks->MachineToolByMTT(mtPunch));
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(punch, nullptr);
    auto* run = dynamic_cast<CPunchFixedRun*>(punch->RunMachine());
    ASSERT_NE(run, nullptr);
    // Values no fabricator offers, and no finish stated: nothing selected until Reset.
    laser->FAccuracy = 0.0123;
    laser->SetEdgeFinish(kEdgeFinishNotSpecified);
    run->FAccuracy = 0.0123;
    const double defaultTolerance = InchToMm(kBeamCutterDefaultToleranceInch);
    ASSERT_TRUE(Offers(*laser, defaultTolerance)) << "the sample fabricators offer 0.004 in";
    const double largest = run->GetPropertiesManager().GetMaxValue(11, false);
    ASSERT_GT(largest, 0.0);

    TSheetSpecsWalk walk;
    WalkSheetSpecifications(walk);
    ASSERT_EQ(walk.Failure, "");
    EXPECT_EQ(walk.LaserAccuracyShown, -1);
    EXPECT_EQ(walk.LaserFinishShown, -1) << "an unstated finish shows no selection";
    EXPECT_EQ(walk.PunchToleranceShown, -1);
    EXPECT_EQ(walk.LaserAccuracyReset, FormatLengthSignificant(defaultTolerance, 0));
    EXPECT_EQ(walk.LaserFinishReset,
              FormatRoughness(SnapRoughnessMicrons(kBeamCutterDefaultFinishMicroinches), ShowUnitsSetting.load()));
    EXPECT_EQ(walk.PunchToleranceReset, FormatLengthSignificant(largest, 0));
    EXPECT_TRUE(walk.LaserShot) << "the laser's page shows its accuracy and finish";
    EXPECT_TRUE(walk.PunchShot) << "the fixed punch's page shows its tolerance";
    EXPECT_NEAR(laser->FAccuracy, defaultTolerance, 1e-9) << "OK stored the laser's accuracy";
    EXPECT_NEAR(laser->GetEdgeFinish(), SnapRoughnessMicrons(kBeamCutterDefaultFinishMicroinches), 1e-9);
    EXPECT_NEAR(run->FAccuracy, largest, 1e-9) << "OK stored the press run's tolerance";
  });
}

TEST(SheetPanelsInTheProgram, TheToolTablesFormatIsKeptForTheNextStartAndTheFixedPunchsToolPageShowsItsSets) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kAppSettingsKey, true).WriteInteger(kShowNumbersAsFractionsValue, 0);
  // A plate with a hole, of the machine given; the hole selected.
  const auto draw = [](std::uint8_t machine) {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), machine);
    CCircle* hole = top->AddCircleForMachine(machine, true, 60, 40, 6.35);
    ASSERT_NE(hole, nullptr);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    MainForm->Works()->UpdateUsedMachines();
    ASSERT_TRUE(Vellworks->GetJob()->GetPart()->UsesMachineType(machine));
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(hole, zeNone, false);
  };

  // Decimal as the last run left it; Fraction chosen.
  RunProgram([&] {
    draw(mtCNCPunch);
    TToolTablesWalk walk;
    WalkToolTables(walk, true);
    ASSERT_EQ(walk.Failure, "");
    EXPECT_EQ(walk.FormatShown, 0);
    EXPECT_EQ(walk.Round375.toStdString(), FormatLengthInDisplayUnitsDefault(9.525));
    EXPECT_EQ(walk.RoundM6.toStdString(), FormatLengthInDisplayUnitsDefault(6.0));
    EXPECT_EQ(walk.Round375AsChosen, "3/8");
    EXPECT_TRUE(walk.Shot) << "the chooser shows both tool tables and the format";

  });
  EXPECT_EQ(CRegistryManager(kAppSettingsKey, true).ReadIntegerDef(kShowNumbersAsFractionsValue, -1), 1)
      << "the choice is kept when the program ends";

  // The next start opens the tables as fractions (looked at from a fixed punch's line, the chooser
  // cancelled).
  RunProgram([&] {
    draw(mtPunch);
    TToolTablesWalk walk;
    WalkToolTables(walk, false);
    ASSERT_EQ(walk.Failure, "");
    EXPECT_EQ(walk.FormatShown, 1);
    EXPECT_EQ(walk.Round375, "3/8");
    EXPECT_TRUE(walk.Shot);

    // The fixed punch's tool page: the sets of the plate and its hole, seen from the left and the
    // front.
    auto* punch = dynamic_cast<CPunch*>(Vellworks->MachineToolByMTT(mtPunch));
    ASSERT_NE(punch, nullptr);
    CPunchFixedTool* tool = punch->GetPunchTool();
    ASSERT_NE(tool, nullptr);
    tool->FToolMaterialCode = 91;  // tool steel D2, as Job | Settings would choose it
    // Job | Price (F9) has the tool's calculator measure the plate's outline and its hole.
    MainForm->Editor().ClearSelection();
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"));
    EXPECT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    auto* page = dynamic_cast<TPunchRunToolControlsForm*>(punch->GetControlsForm());
    ASSERT_NE(page, nullptr);
    EXPECT_GT(tool->FInnerRegionsLength, 0.0) << "the hole is an inner region: " << ::testing::PrintToString(priced.Rows);
    page->ShowToolSet(*tool);
    EXPECT_EQ(page->ToolSimulatorGrid->GetRowCount(), 16) << "the outer set and the hole's inner set";
    EXPECT_EQ(page->ToolSimulatorGrid->GetCell(0, 2), "Outer region length:");
    // Shown in a window of its own, as the tool's simulator places it.
    {
      QWidget host;
      host.setWindowTitle("Punch Fixed tool sets");
      auto* layout = new QVBoxLayout(&host);
      layout->addWidget(page->ToolSimulatorPanel);
      host.resize(520, 560);
      host.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
      QApplication::processEvents();
      const QImage shot = host.grab().toImage();
      SaveSheetShot(shot, "punch-fixed-tool-page.png");
      EXPECT_TRUE(HoldsText(shot, &host, page->ToolSimulatorGrid)) << "the sets' sizes";
      EXPECT_TRUE(HoldsText(shot, &host, page->ToolSimulatorViewRG)) << "the view choice";
      for (const auto& [item, view] : {std::pair{1, 4}, std::pair{0, 2}}) {
        page->ToolSimulatorViewRG->Button(item)->click();
        EXPECT_EQ(page->DrawnView(), view) << page->ToolSimulatorViewRG->Button(item)->text().toStdString();
      }
      page->ReturnToolSimulatorPanel();
    }
    // No simulation runs: the sets are drawn nowhere, and the design keeps its plate and hole.
    EXPECT_EQ(TopView()->GetRegionCount(mtPunch), 2);
  });
}

// View | Line Parameters: with nothing selected it asks for one line; with one laser line
// selected (the status bar says "1 line selected") it says that this line has nothing to show
// there and where its machine's settings are, not "Select one line".
TEST(SheetPanelsInTheProgram, TheLineParametersPanelTellsASelectedLineWithoutPagesFromNoLine) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CGroup* plate = MachineRectangle(*top, T2DPoint(0, 0), T2DPoint(120, 80), mtLaserCutter);
    MainForm->Works()->UpdateUsedMachines();
    MainForm->FindAction("LineParametersMI")->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    MainForm->Editor().ClearSelection();
    MainForm->RefreshLineParameters();
    EXPECT_EQ(dock->NoLineLabel->text().toStdString(), kNoLineParametersText);

    MainForm->Editor().SelectObjects(plate, zeNone, false);
    MainForm->RefreshLineParameters();
    QApplication::processEvents();
    EXPECT_TRUE(dock->NoLineLabel->isVisible());
    EXPECT_EQ(dock->NoLineLabel->text().toStdString(), kNoLinePanelsText);
    EXPECT_EQ(MissingMenuPaths(kNoLinePanelsText), std::vector<std::string>{});
    const QImage shot = dock->grab().toImage();
    SaveSheetShot(shot, "line-parameters-laser-line.png");
    EXPECT_TRUE(HoldsText(shot, dock, dock->NoLineLabel)) << "the panel shows its words";
    MainForm->Works()->SetModified(false);
  });
}
