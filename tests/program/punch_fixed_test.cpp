// The fixed-tool punch in the running program: a plate with two holes drawn for "Punch Fixed" in
// aluminium plate 6.35 mm thick (the press's thickest sheet) is saved and opened again; Line | Machine offers "Punch Fixed"; Job | Settings
// lists its tool under Tooling and keeps machine substitution off on the General page; Job | Price
// (F9) prices plans at the sample price file's fixed-punch fabricator (press 63, die shop 64) with
// the tool and the shipping leg; and &Coor | Fab Info... shows the tool's lines. The finisher and
// the part's solid come with later subsystems: the test stands in a plain finisher kind and a box
// for the plate.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/appearance_manager.h"
#include "app/ui/main_form.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "experts/expert_error.h"
#include "foundation/registry_manager.h"
#include "foundation/user_data.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/price_form.h"
#include "jobs/vellworks.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/js_general_pages.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "sheet/punch_fixed.h"
#include "sheet/sheet_params.h"

using namespace program_test;


TEST(PunchFixedInTheProgram, ADrawnPunchPlateValidatesAndPricesToPlansWithItsTool) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const std::string folder = ScratchFolder("punch", "plate");
  const std::string path = folder + "/plate.zov";

  // A 120 x 80 mm plate of 6.35 mm aluminium with two round holes, saved.
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // Line | Machine offers the fixed punch for new lines.
    CStraight* probe = top->AddStraight(0, 100, 50, 100);
    const std::vector<std::string> offered = MachinesOffered(probe);
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Punch Fixed"), offered.end())
        << ::testing::PrintToString(offered);
    MainForm->Editor().ClearSelection();
    top->DeleteItem(probe);

    const T2DPoint corners[] = {{0, 0}, {120, 0}, {120, 80}, {0, 80}};
    for (int i = 0; i < 4; ++i)
      top->AddStraightForMachine(mtPunch, true, corners[i].x, corners[i].y, corners[(i + 1) % 4].x,
                                 corners[(i + 1) % 4].y);
    top->AddCircleForMachine(mtPunch, true, 30, 40, 5);
    top->AddCircleForMachine(mtPunch, true, 90, 40, 5);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 6.35, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtPunch));
    ASSERT_TRUE(MainForm->SaveDesignTo(false, path));
  });

  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), path);
        CJob& job = *Vellworks->GetJob();
        auto* punch = dynamic_cast<CPunch*>(Vellworks->MachineToolByMTT(mtPunch));
        ASSERT_NE(punch, nullptr) << "the start-up registers the fixed punch";
        CPunchFixedTool* tool = punch->GetPunchTool();
        ASSERT_NE(tool, nullptr);
        tool->FToolMaterialCode = 91;  // tool steel D2

        // Job | Settings: the tool is listed under Tooling; substitution is off for a
        // run-and-tool machine.
        std::vector<std::string> nodes;
        bool substitutionEnabled = true;
        {
          ModalSteps settings([&](QWidget* shown) {
            if (auto* dialog = qobject_cast<TJobSettingsDlg*>(shown)) {
              for (int i = 0; i < dialog->TreeView->topLevelItemCount(); ++i)
                CollectTexts(dialog->TreeView->topLevelItem(i), nodes);
              if (dialog->GeneralPage() != nullptr)
                substitutionEnabled = dialog->GeneralPage()->SubstitutionGroup->isEnabled();
            }
            CloseModal(shown);
          });
          CallJobCommand(50, "");
          EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.Titles.empty(); }, 5000));
        }
        EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Punch Fixed Tool"), nodes.end())
            << ::testing::PrintToString(nodes);
        EXPECT_FALSE(substitutionEnabled);

        // Job | Price (F9): plans at the sample fixed-punch fabricator, with its tool and a leg.
        job.GetPart()->SetAllOutdated(true);
        QAction* price = MainForm->FindAction("AnalyzeMI");
        ASSERT_NE(price, nullptr);
        const TPricedPlans priced = PriceThePart(price);
        const auto& rows = priced.Rows;
        const auto& others = priced.Others;
        const auto& plans = priced.Plans;
        ASSERT_FALSE(rows.empty()) << ::testing::PrintToString(others);
        bool atPunchShop = false;
        for (const auto& row : rows) {
          EXPECT_NE(row[0].find_first_of("0123456789"), std::string::npos) << row[0];
          EXPECT_NE(row[1].find_first_of("0123456789"), std::string::npos) << row[1];
          EXPECT_EQ(row[3], "") << row[0];
          if (row[2].find("63") != std::string::npos && row[2].find("64") != std::string::npos) atPunchShop = true;
        }
        EXPECT_TRUE(atPunchShop) << ::testing::PrintToString(rows);
        for (CManufacturingPlan* plan : plans) {
          ASSERT_NE(plan, nullptr);
          EXPECT_GT(plan->GetShippingsCount(), 0) << "a leg to the customer";
        }
        EXPECT_GT(tool->FOuterRegionLength, 399.0) << "the tool was priced";
        EXPECT_NEAR(tool->FInnerRegionsLength, 2 * 10.0 * M_PI, 1e-3);

        // &Coor | Fab Info...: the fabricator information lists the tool's sets.
        std::vector<std::string> texts;
        {
          ModalSteps info([&](QWidget* shown) {
            // The plan the information is for: the first one offered.
            if (auto* chooser = qobject_cast<TChooseMfgPlanForm*>(shown)) {
              if (chooser->PriceOptionsLV->topLevelItemCount() > 0)
                chooser->PriceOptionsLV->setCurrentItem(chooser->PriceOptionsLV->topLevelItem(0));
              QTimer::singleShot(0, chooser, [chooser] { chooser->OkBtn->click(); });
              return;
            }
            std::string text = shown->windowTitle().toStdString() + ": ";
            for (QLabel* label : shown->findChildren<QLabel*>()) text += label->text().toStdString() + " | ";
            for (QTextEdit* edit : shown->findChildren<QTextEdit*>()) text += edit->toPlainText().toStdString();
            texts.push_back(text);
            CloseModal(shown);
          });
          MainForm->FindAction("FabInfoMI")->trigger();
          EXPECT_TRUE(QTest::qWaitFor([&] { return !texts.empty(); }, 20000));
        }
        std::string all;
        for (const std::string& text : texts) all += text + "\n----\n";
        EXPECT_NE(all.find("Outer set. Contour cost (EDM or Mill)"), std::string::npos) << all;
        EXPECT_NE(all.find("Inner set. Pre-wire EDM drilling holes"), std::string::npos) << all;
        EXPECT_NE(all.find("Outer set. Hardening"), std::string::npos) << all;
      },
      {path});
  std::filesystem::remove_all(folder);
}
