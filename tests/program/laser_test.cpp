// The laser and the water jet in the running program: Line | Machine offers both, their lines are
// drawn in their colours, a laser plate of 6.35 mm aluminium gets the small-circle advice from
// Job | Analyze (F8), Job | Price (F9) lists plans at the sample price file's lasers, the
// fabricator information names the laser's substitutes, and Job | Material greys the stock the
// laser's chooser refuses. The finisher and the part's solid come with later subsystems: the test
// stands in a plain finisher kind and a box for the plate, as the router's test does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/sheet_line_params.h"
#include "drawing/straight.h"
#include "editor/old_drawing_converter.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "experts/expert_error.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/choose_part_material_form.h"
#include "jobs/ui/price_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "program/support/line_pixels.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "sheet/beam_cutter.h"
#include "sheet/sheet_machine.h"
#include "sheet/sheet_params.h"

using namespace program_test;

TEST(LaserInTheProgram, LineMachineOffersBothBeamsAndTheirLinesShowTheirColours) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // Both kinds are made with the shop, with their speeds tables from the sample price file.
    auto* laser = dynamic_cast<CBeamCutter*>(Vellworks->MachineToolByMTT(mtLaserCutter));
    auto* water = dynamic_cast<CBeamCutter*>(Vellworks->MachineToolByMTT(mtWaterJet));
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(water, nullptr);
    EXPECT_FALSE(laser->GetSpeedsRows().empty());
    EXPECT_FALSE(water->GetSpeedsRows().empty());

    // Line | Machine on a plain line offers both.
    CStraight* line = top->AddStraight(0, 100, 50, 100);
    const std::vector<std::string> offered = MachinesOffered(line);
    const std::set<std::string> names(offered.begin(), offered.end());
    EXPECT_EQ(names.count("Laser Cut"), 1u) << ::testing::PrintToString(offered);
    EXPECT_EQ(names.count("Water Jet"), 1u) << ::testing::PrintToString(offered);

    // A laser plate and a water-jet plate, drawn in their colours.
    MachineRectangle(*top, {0, 0}, {60, 40}, mtLaserCutter);
    MachineRectangle(*top, {80, 0}, {140, 40}, mtWaterJet);
    // What the editor does after lines change: the part takes up their machines, which give
    // the lines their look.
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    MainForm->RefreshMachineOverlays();
    C2DEditor& editor = MainForm->Editor();
    editor.ZoomToFitScreen();
    editor.ForcedInvalidate();
    CEditorPanel* panel = MainForm->EditorPanel();
    ASSERT_NE(panel, nullptr);
    const std::vector<int> counts =
        WaitForLineColours(*panel, {QColor(128, 0, 0), QColor(153, 204, 187)}, 20, "laser-water-jet.png");
    EXPECT_GT(counts[0], 20) << "laser pixels";
    EXPECT_GT(counts[1], 20) << "water jet pixels";
  });
}

TEST(LaserInTheProgram, ADrawnLaserPlateIsAnalyzedPricedAndDescribedForTheFabricator) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A 120 x 80 mm plate of aluminium 6061, 6.35 mm thick, with a hole of 2 mm radius: the
    // beam's smallest radius is half the thickness there.
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CCircle* hole = top->AddCircleForMachine(mtLaserCutter, true, 60, 40, 2.0);
    ASSERT_NE(hole, nullptr);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 6.35, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());

    // Job | Analyze (F8): the small circle.
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);
    {
      ModalSteps answers(CloseModal);
      analyze->trigger();
    }
    const CExpertErrorsManager* errors = job.FLastErrors;
    ASSERT_NE(errors, nullptr);
    std::string all;
    int small = 0;
    for (int i = 0; i < errors->GetCount(); ++i) {
      const TExpertError* error = errors->GetItem(i);
      all += error->FMessage + "\n";
      if (error->FMessage.rfind("Selected circle may be too small (radius is ", 0) == 0) {
        ++small;
        ASSERT_EQ(error->GetErrorPrimsCount(), 1);
        EXPECT_EQ(error->GetErrorPrimRecord(0).Prim, hole);
      }
    }
    // Each fabricator's laser has its own smallest radius, so the advice may come once per laser.
    EXPECT_GE(small, 1) << all;

    // Job | Price (F9): plans at the sample lasers.
    job.GetPart()->SetAllOutdated(true);
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    const TPricedPlans priced = PriceThePart(price);
    const auto& rows = priced.Rows;
    const auto& others = priced.Others;
    ASSERT_FALSE(rows.empty()) << ::testing::PrintToString(others);
    const std::set<std::string> lasers{"12", "21", "43", "62", "71", "91"};
    for (const auto& row : rows) {
      EXPECT_NE(row[0].find_first_of("0123456789"), std::string::npos) << row[0];
      EXPECT_NE(row[1].find_first_of("0123456789"), std::string::npos) << row[1];
      EXPECT_EQ(row[3], "") << row[0];
      EXPECT_EQ(lasers.count(row[2]), 1u) << ::testing::PrintToString(rows);
    }

    // &Coor | Fab Info...: the laser's substitutes.
    const std::string fabInfo = FabInfoText();
    EXPECT_FALSE(fabInfo.empty());
    EXPECT_NE(fabInfo.find("Machine substitution: you may alternatively use: Wire EDM, CNC Punch, Water Jet, Punch "
                           "Fixed if specs are held."),
              std::string::npos)
        << fabInfo;
    // The laser's run time, line by line: the plate and the hole are two cut lines.
    EXPECT_NE(fabInfo.find("Time for one workpiece:"), std::string::npos) << fabInfo;
    EXPECT_NE(fabInfo.find("Cutting: 2 line(s) -> "), std::string::npos) << fabInfo;

    // Job | Material: the 25.4 mm and 31.75 mm stocks are thicker than the lasers cut aluminium, so
    // they are greyed; the 1.5 mm and 6.35 mm stocks are not.
    std::vector<std::pair<std::string, bool>> thicknesses;
    {
      ModalSteps window([&thicknesses](QWidget* shown) {
        if (auto* form = qobject_cast<TChoosePartMaterialForm*>(shown)) {
          const QColor grey = form->palette().color(QPalette::Disabled, QPalette::Text);
          for (int row = 1; row < form->ShapedMaterialsSG->rowCount(); ++row) {
            QTableWidgetItem* item = form->ShapedMaterialsSG->item(row, 0);
            if (item != nullptr)
              thicknesses.emplace_back(item->text().toStdString(), item->foreground().color() == grey);
          }
        }
        CloseModal(shown);
      });
      QAction* material = MainForm->FindAction("Material1");
      ASSERT_NE(material, nullptr);
      material->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Titles.empty(); }, 10000));
    }
    ASSERT_EQ(thicknesses.size(), 4u) << ::testing::PrintToString(thicknesses);
    EXPECT_FALSE(thicknesses[0].second) << thicknesses[0].first;
    EXPECT_FALSE(thicknesses[1].second) << thicknesses[1].first;
    EXPECT_TRUE(thicknesses[2].second) << thicknesses[2].first;
    EXPECT_TRUE(thicknesses[3].second) << thicknesses[3].first;
  });
}

TEST(LaserInTheProgram, EngraveLinesOfAnOpenedDesignBecomeCommentsOnceWithOneWarning) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  const std::string folder = ScratchFolder("laser", "engrave");
  const std::string path = folder + "/engraved.zov";
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A plate saved by this version with a line engraved half through the sheet and a hole cut
    // through.
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CStraight* engraved = top->AddStraightForMachine(mtLaserCutter, true, 10, 40, 110, 40);
    CCircle* hole = top->AddCircleForMachine(mtLaserCutter, true, 60, 20, 5);
    ASSERT_NE(engraved, nullptr);
    ASSERT_NE(hole, nullptr);
    CSheetParams* depth = SheetParamsOfItem(engraved);
    ASSERT_NE(depth, nullptr);
    depth->SetDepth(0.75, 0.5);
    ASSERT_EQ(depth->GetCutKind(), kPartialDepthCut);
    program_test::GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(MainForm->SaveDesignTo(false, path));

    // Opened: the engraved line is a comment, the hole still the laser's, and it was said once.
    const auto open = [&path](std::vector<std::string>& said) {
      ModalSteps messages([&said](QWidget* shown) {
        if (auto* form = qobject_cast<TErrorForm*>(shown))
          said.push_back(form->windowTitle().toStdString() + ": " + form->SummaryMemo->toPlainText().toStdString());
        CloseModal(shown);
      });
      return MainForm->LoadDesign(path, false);
    };
    const auto kinds = [] {
      std::vector<std::uint8_t> lines;
      for (CGraphic* line : *TopView()->GraphObjList) lines.push_back(line->GetLineMachineTool());
      return lines;
    };
    std::vector<std::string> said;
    ASSERT_TRUE(open(said));
    EXPECT_EQ(said, std::vector<std::string>{std::string("Warning: ") + kEngraveLinesConvertedText});
    const std::vector<std::uint8_t> opened = kinds();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), mtComment), 1) << ::testing::PrintToString(opened);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), mtLaserCutter), 5) << ::testing::PrintToString(opened);

    // Saved so and opened again, nothing is left to convert.
    ASSERT_TRUE(MainForm->SaveDesignTo(false, path));
    said.clear();
    ASSERT_TRUE(open(said));
    EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
    EXPECT_EQ(kinds(), opened);
  });
  std::filesystem::remove_all(folder);
}
