// The mill in the running program. Start-up registers the mill kind once its expert and price
// calculator exist; until then this test registers it for its run. A milled plate with the
// customer's mill settings is saved, opened again with its settings, and Job | Analyze (F8) runs
// on it; without the mill kind the same design still opens (start-up's reader of the block).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/main_form.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/mill_kinds.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

class MillKind {
public:
  MillKind() { RegisterMillMachineKind(); }
  ~MillKind() { UnregisterMachineKind(mtMill); }
};

CMill* ShopMill() { return dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill)); }

}  // namespace

TEST(MillInTheProgram, AMilledPlateKeepsItsMillSettingsThroughSaveAndOpenAndAnalyzes) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::PlainStart();
  const std::string folder = ScratchFolder("mill", "plate");
  const std::string path = folder + "/plate.zov";
  {
    MillKind mill;
    RunProgram([&] {
      CMachineDrawingContainer* top = TopView();
      ASSERT_NE(top, nullptr);
      CGroup* plate = top->AddRectangle(true, false, {0, 0}, {120, 80});
      plate->SetLineMachineTool(mtMill);
      top->AddCircleForMachine(mtMill, true, 60, 40, 10);
      program_test::GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 12.7, 1);
      ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
      CMill* shopMill = ShopMill();
      ASSERT_NE(shopMill, nullptr);
      EXPECT_NEAR(shopMill->GetSurfaceFinish(), 1.6, 1e-12) << "the sample price file's default";
      shopMill->SetSurfaceFinish(3.2);
      shopMill->SetAllowManualMachine(false);
      ASSERT_TRUE(MainForm->SaveDesignTo(false, path));
    });

    RunProgram(
        [&] {
          ASSERT_EQ(MainForm->DesignFileName(), path);
          CMill* shopMill = ShopMill();
          ASSERT_NE(shopMill, nullptr);
          EXPECT_NEAR(shopMill->GetSurfaceFinish(), 3.2, 1e-12);
          EXPECT_FALSE(shopMill->GetAllowManualMachine());
          EXPECT_TRUE(Vellworks->GetJob()->GetPart()->UsesMill());
          EXPECT_EQ(shopMill->GetProcessName(), "Milling");

          // Job | Analyze (F8) validates the milled design.
          QAction* analyze = MainForm->FindAction("Analyze1");
          ASSERT_NE(analyze, nullptr);
          EXPECT_EQ(analyze->shortcut(), QKeySequence(Qt::Key_F8));
          {
            ModalSteps answers(CloseModal);
            analyze->trigger();
          }
          EXPECT_NE(Vellworks->GetJob()->FLastErrors, nullptr);
        },
        {path});
  }

  // Without the mill kind the design opens all the same: its mill block is read past.
  RunProgram([&] { EXPECT_EQ(MainForm->DesignFileName(), path); }, {path});
  std::filesystem::remove_all(folder);
}
