// Vacuum molding in the running program: Line | Machine (F5) offers "Vacuum Mold" for an
// outline with a pocket and "Vacuum Mold Die Cut" for a line around it, and the mold's process
// type and repeat count survive saving the design and opening it again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/vacuum_mold.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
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

bool Offers(const std::vector<std::string>& offered, const char* name) {
  return std::find(offered.begin(), offered.end(), name) != offered.end();
}

}  // namespace

TEST(VacuumMoldInTheProgram, TheMoldAndItsDieCutAreOfferedAndTheirSettingsSurviveSaving) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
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
