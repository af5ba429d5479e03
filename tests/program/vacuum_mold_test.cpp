// Vacuum molding in the running program: Line | Machine (F5) offers "Vacuum Mold" for an
// outline with a pocket and "Vacuum Mold Die Cut" for a line around it, and the mold's process
// type and repeat count survive saving the design and opening it again. A molded design
// without a trim line: Analyze (F8) offers to draw it, Yes draws it, and Price (F9) answers
// with plans, each priced plan listing the forming, the mold (milled with drafted walls by the
// mold shop's mill), the die cutting and the knife.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/ui/editor_panel.h"
#include "experts/expert_error.h"
#include "foundation/unit_text.h"
#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_die_cut.h"
#include "forming/vacuum_mold_expert.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/statistics_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "ordering/ui/job_settings_dlg.h"
#include "program/support/dialog_walk.h"
#include "program/support/line_pixels.h"
#include "program/support/mold_simulation.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

CGroup* Box(CMachineDrawingContainer& top, double x0, double y0, double x1, double y1, std::uint8_t code) {
  std::vector<CGraphic*> lines = {
      top.AddStraightForMachine(code, true, x0, y0, x1, y0),
      top.AddStraightForMachine(code, true, x1, y0, x1, y1),
      top.AddStraightForMachine(code, true, x1, y1, x0, y1),
      top.AddStraightForMachine(code, true, x0, y1, x0, y0),
  };
  CGroup* group = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(code);
  return group;
}

// The item's lines become the mold's, at a height and with walls leaning out at 100 degrees.
void MoldLines(CDrawingPrim* item, double height) {
  item->SetLineMachineTool(mtVacMold);
  std::vector<CDrawingPrim*> lines;
  for (int i = 0; i < item->GetItemsCount(); ++i) lines.push_back(item->GetItem(i));
  if (lines.empty()) lines.push_back(item);
  for (CDrawingPrim* line : lines) {
    auto* params = new CVacMoldParams();
    params->FNearSide.SideWallAngle = 100.0 * 3.14159265358979323846 / 180.0;
    line->ReplaceMachineParams(params, true);
  }
  item->SetHeight(1, height);
}

// The die cutter's lines in the Top view.
int TrimLines(CMachineDrawingContainer& top) { return top.CountLinesOfMachine(mtVacMoldDieCut, true); }

bool Offers(const std::vector<std::string>& offered, const char* name) {
  return std::find(offered.begin(), offered.end(), name) != offered.end();
}

}  // namespace

TEST(VacuumMoldInTheProgram, TheMoldAndItsDieCutAreOfferedAndTheirSettingsSurviveSaving) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
    ASSERT_NE(mold, nullptr) << "the start-up registers the vacuum molding";
    ASSERT_NE(Vellworks->MachineToolByMTT(mtVacMoldDieCut), nullptr) << "and its die cutting";

    CGroup* outline = Box(*top, 0, 0, 100, 80, mtMill);
    Box(*top, 30, 20, 60, 50, mtMill);
    const std::vector<std::string> forOutline = MachinesOffered(outline);
    EXPECT_TRUE(Offers(forOutline, "Vacuum Mold")) << ::testing::PrintToString(forOutline);
    CGroup* trim = Box(*top, -10, -10, 110, 90, mtMill);
    const std::vector<std::string> forTrim = MachinesOffered(trim);
    EXPECT_TRUE(Offers(forTrim, "Vacuum Mold Die Cut")) << ::testing::PrintToString(forTrim);

    // The settings go with the design file.
    mold->GetRun()->FProcessType = kPositiveMolding;
    mold->GetTool()->FRepeatCount = 3;
    const char* scratch = std::getenv("TEST_TMPDIR");
    const std::filesystem::path file =
        std::filesystem::path(scratch != nullptr ? scratch : "/tmp") / "vacuum_mold.zov";
    std::filesystem::create_directories(file.parent_path());
    outline->SetLineMachineTool(mtVacMold);
    MainForm->Works()->UpdateUsedMachines();
    if (!Vellworks->GetJob()->GetPart()->UsesMachineType(mtVacMold)) mold->AddToPart();
    // Job | Settings shows the mold's page with its two boxes.
    EXPECT_EQ(WalkJobSettings([](TJobSettingsDlg& dialog) -> std::string {
                if (!SelectSpecificationsPage(dialog, mtVacMold)) return "no page of the vacuum mold";
                if (!ShowsGroupBox(dialog, " Process type ") || !ShowsGroupBox(dialog, " Repeat Count "))
                  return "the page lacks \" Process type \" or \" Repeat Count \"";
                return "";
              }),
              "");
    EXPECT_EQ(mold->GetRun()->FProcessType, kPositiveMolding) << "OK keeps what the page showed";
    EXPECT_EQ(mold->GetTool()->FRepeatCount, 3);
    ASSERT_TRUE(Vellworks->SaveDesign(file.string()));
    mold->GetRun()->FProcessType = kNegativeMolding;
    mold->GetTool()->FRepeatCount = 1;
    ASSERT_TRUE(Vellworks->LoadDesign(file.string()));
    auto* reopened = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetRun()->FProcessType, kPositiveMolding);
    EXPECT_EQ(reopened->GetTool()->FRepeatCount, 3);
  });
}

TEST(VacuumMoldInTheProgram, AnalyzeDrawsTheMissingTrimLineOnYesAndPriceListsEveryStep) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* mold = dynamic_cast<CVacMold*>(Vellworks->MachineToolByMTT(mtVacMold));
    auto* dieCut = dynamic_cast<CVacMoldDieCut*>(Vellworks->MachineToolByMTT(mtVacMoldDieCut));
    ASSERT_NE(mold, nullptr);
    ASSERT_NE(dieCut, nullptr);
    EXPECT_NE(mold->GetRun()->GetExpert(), nullptr) << "the forming run has its expert";
    EXPECT_NE(mold->GetRun()->GetPriceCalculator(), nullptr) << "and its price calculator";

    // A negative mold: a 100 x 80 mm rim 20 mm high around a round pocket 5 mm high (the mill
    // cuts no sharp inner corner), in 3 mm acrylic.
    MoldLines(Box(*top, 0, 0, 100, 80, mtMill), 20);
    MoldLines(top->AddCircleForMachine(mtMill, true, 50, 40, 20), 5);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 3.0, 3);
    // The mold and the knife in tool steel.
    mold->GetTool()->SetMaterialCode(91);
    dieCut->ToolMachine()->SetMaterialCode(91);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtVacMold));
    ASSERT_FALSE(job.GetPart()->UsesMachineType(mtVacMoldDieCut));
    ASSERT_EQ(TrimLines(*top), 0);

    // Job | Analyze (F8) asks for the trim line; Yes draws it.
    std::vector<std::string> questions;
    {
      ModalSteps answers(AnswerQuestions(questions, QMessageBox::Yes));
      MainForm->FindAction("Analyze1")->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return TrimLines(*top) > 0 && QApplication::activeModalWidget() == nullptr; },
                                  30000))
          << ::testing::PrintToString(questions);
    }
    std::string messages;
    if (const CExpertErrorsManager* errors = job.FLastErrors)
      for (int i = 0; i < errors->GetCount(); ++i) messages += errors->GetItem(i)->FMessage + "\n";
    EXPECT_GE(std::count(questions.begin(), questions.end(), std::string(kVacMoldNoTrimLine)), 1)
        << ::testing::PrintToString(questions) << "\n" << messages;
    ASSERT_GT(TrimLines(*top), 0) << messages;
    EXPECT_EQ(TrimLines(*top), 8) << "four sides and four rounded corners";
    EXPECT_TRUE(job.GetPart()->UsesMachineType(mtVacMoldDieCut));

    // The screenshot: the die cutter's green below the mold's rim.
    MainForm->RefreshMachineOverlays();
    MainForm->Editor().ZoomToFitScreen();
    MainForm->Editor().ForcedInvalidate();
    CEditorPanel& panel = *MainForm->EditorPanel();
    int x0 = 0, y = 0, x1 = 0, unused = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    top->GetRegion(mtVacMoldDieCut, 0)->GetBounds(minX, minY, maxX, maxY);
    MainForm->Editor().WorldToClientPixel(20, minY, x0, y);
    MainForm->Editor().WorldToClientPixel(80, minY, x1, unused);
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shot = panel.grabFramebuffer();
          return CountLinePixels(shot.copy(x0, y - 2, x1 - x0, 5), 0, 255, 0) >= (x1 - x0) / 2;
        },
        10000))
        << "the trim line is drawn";
    if (const char* logs = std::getenv("TEST_LOG_DIR")) {
      std::filesystem::create_directories(logs);
      shot.save(QString::fromStdString(std::string(logs) + "/vacuum-mold-trim-line.png"));
    }

    // Job | Price (F9): the forming, the mold, the die cutting and the knife are priced.
    MainForm->Editor().ClearSelection();
    MainForm->Works()->UpdateUsedMachines();
    job.GetPart()->SetAllOutdated(true);
    const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    // Every plan that prices lists the four steps with their prices, the mold's milled by the
    // mold shop's mill; and the sample prices at least one plan.
    const CMachineTool* steps[] = {mold->GetRun(), mold->GetTool(), dieCut->RunMachine(), dieCut->ToolMachine()};
    int complete = 0;
    for (std::size_t i = 0; i < priced.Rows.size(); ++i) {
      CManufacturingPlan* plan = priced.Plans[i];
      if (plan == nullptr || plan->GetSFRsCount() == 0) continue;
      int listed = 0;
      for (const CMachineTool* step : steps) {
        bool found = false;
        for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k)
          found = found || (plan->GetSFR(k)->GetMachineTool() == step &&
                            plan->GetSFR(k)->PriceComponentsManager.GetTotal() > 0.0);
        EXPECT_TRUE(found) << ::testing::PrintToString(priced.Rows[i]);
        listed += found ? 1 : 0;
      }
      if (listed == 4 && priced.Rows[i].size() > 3 && priced.Rows[i][3].empty()) ++complete;
    }
    EXPECT_GE(complete, 1) << ::testing::PrintToString(priced.Rows) << ::testing::PrintToString(priced.Others);


    // &Coor | Info...: the mold's "Run simulator" shows the passes the mill planned for the mold
    // while it is lent; the end of the simulation hands it back.
    const TMoldSimulation simulation = RunMoldSimulator(
        QString::fromStdString(mold->GetTool()->GetName()), [&] { return mold->GetTool()->IsLentToMill(); },
        "vacuum-mold-simulation.png");
    EXPECT_EQ(simulation.Problem, "");
    EXPECT_GT(simulation.Passes, 0);
    EXPECT_FALSE(mold->GetTool()->IsLentToMill()) << "the end of the simulation hands the mold back";
    // The forming run's own account of its time per sheet is in the breakdown the simulator was
    // run from.
    std::vector<std::string> captions = InfoRowCaptions(job.GetInfoCollection());
    for (const char* row : {"Forming time", "Material forming time", "Heating time"})
      EXPECT_NE(std::find(captions.begin(), captions.end(), row), captions.end())
          << row << " in " << ::testing::PrintToString(captions);
    MainForm->Works()->SetModified(false);
  });
}

// A formed sheet weighs what its area over the mold weighs: the facing area is that of the
// faces lying over material, with the pocket's opening taken out of the mold's top. Job facts
// and Tools | Statistics... both give the sheet's volume (facing area x thickness) and weight.
TEST(VacuumMoldInTheProgram, TheFormedSheetIsItsFacingAreaTimesItsThickness) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    // A mold 100 x 80 standing 20 high (19.91 as built), a pocket 40 x 30 to 5 (4.9) in its
    // middle; upright walls.
    auto upright = [](CDrawingPrim* item, double height) {
      item->SetLineMachineTool(mtVacMold);
      for (int i = 0; i < item->GetItemsCount(); ++i) item->GetItem(i)->ReplaceMachineParams(new CVacMoldParams(), true);
      item->SetHeight(1, height);
    };
    upright(Box(*top, 0, 0, 100, 80, mtMill), 20);
    CGroup* pocket = Box(*top, 30, 25, 70, 55, mtMill);
    for (int i = 0; i < pocket->GetItemsCount(); ++i) pocket->GetItem(i)->ReplaceMachineParams(new CMillParams(), true);
    pocket->SetHeight(1, 5);
    CJob& job = *Vellworks->GetJob();
    const double thickness = 3.0;
    GiveJobCustomerAndMaterial(job, thickness, 3);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CPart& part = *job.GetPart();
    ASSERT_TRUE(part.UsesMachineType(mtVacMold));
    part.SetAllOutdated(true);
    TPartProperties facts;
    part.ComputeProperties(nullptr, facts, false, false);
    // The mold's top round the pocket, the pocket's floor and its four walls; the tool's path
    // widens the pocket by a tenth or two.
    const double facing = 100 * 80 + 2 * (40 + 30) * (19.91 - 4.9);
    EXPECT_NEAR(facts.Volume, facing * thickness, 0.005 * facing * thickness);
    const TRawMaterial* material = part.GetRawMaterial();
    ASSERT_NE(material, nullptr);
    const double cubicInch = 25.4 * 25.4 * 25.4;
    EXPECT_NEAR(facts.Weight, facing * thickness / cubicInch * material->Density,
                0.005 * facing * thickness / cubicInch * material->Density);

    std::string volume, weight;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TStatisticsForm*>(shown)) {
          volume = form->VolumeValueLabel->text().toStdString();
          weight = form->WeightValueLabel->text().toStdString();
        }
        CloseModal(shown);
      });
      MainForm->FindAction("Statistics1")->trigger();
    }
    EXPECT_EQ(volume, "~" + std::string(Vellworks->VolumeToText(facts.Volume)));
    EXPECT_EQ(weight, "~" + FormatWeight(facts.Weight));
  });
}

