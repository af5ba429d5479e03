// The mill in the running program, registered by start-up with its expert and price calculator.
// Line | Machine offers it, drawn blue. A milled plate with the
// customer's mill settings is saved, opened again with its settings, and Job | Analyze (F8) runs
// on it; without the mill kind the same design still opens (start-up's reader of the block). A
// round part with a hole a little off its centre gets the milling expert's warning on F8 and on
// Job | Price (F9); the Expert Notice's Auto Correct moves the hole onto the centre, as one step
// that Undo takes back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTest>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "foundation/ui/error_form.h"
#include "mill/milling_expert.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "jobs/manufacturing_plan.h"
#include "mill/mill_kinds.h"
#include "mill/mill_price_calc.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

CMill* ShopMill() { return dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill)); }

}  // namespace

TEST(MillInTheProgram, AMilledPlateKeepsItsMillSettingsThroughSaveAndOpenAndAnalyzes) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::PlainStart();
  const std::string folder = ScratchFolder("mill", "plate");
  const std::string path = folder + "/plate.zov";
  {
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

  std::filesystem::remove_all(folder);
}

TEST(MillInTheProgram, TheMillingExpertWarnsOfAnOffCentreHoleAndItsNoticeCentresIt) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  // The shop builds its fabricators' records only once a finisher exists.
  FinisherKind finisher;
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A round part of 80 mm from the sample's 25.4 mm aluminium, with a 10 mm hole 0.05 mm off
    // its centre.
    CCircle* part = top->AddCircleForMachine(mtMill, true, 60, 60, 40);
    part->SetHeight(1, 25.4);
    CCircle* hole = top->AddCircleForMachine(mtMill, true, 60.05, 60, 5);
    hole->SetHeight(1, 6.0);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 25.4, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* shopMill = ShopMill();
    ASSERT_NE(shopMill, nullptr);
    ASSERT_NE(dynamic_cast<CMillingExpert*>(shopMill->GetExpert()), nullptr) << "start-up gives the mill its expert";
    // The tolerances the sample mills offer, so that the specifications pass.
    std::vector<double> tolerances;
    shopMill->GetDistinctPropertyValues(11, tolerances);
    ASSERT_FALSE(tolerances.empty());
    shopMill->FAccuracy = tolerances.back();
    tolerances.clear();
    shopMill->GetDistinctPropertyValues(12, tolerances);
    ASSERT_FALSE(tolerances.empty());
    shopMill->FFaceChangeAccuracy = tolerances.back();

    // Job | Analyze (F8): the notice offers to align the hole; it is declined first.
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);
    std::vector<std::string> notices;
    bool accept = false;
    auto answer = [&](QWidget* shown) {
      auto* form = qobject_cast<TErrorForm*>(shown);
      if (form != nullptr) notices.push_back(form->SummaryMemo->toPlainText().toStdString());
      if (form != nullptr && accept && form->AutoCorrectBtn->isVisible() &&
          notices.back().find("not aligned to the bounding region center") != std::string::npos) {
        QTimer::singleShot(0, form, [form] { form->AutoCorrectBtn->click(); });
        return;
      }
      CloseModal(shown);
    };
    {
      ModalSteps answers(answer);
      analyze->trigger();
    }
    const CExpertErrorsManager* errors = job.FLastErrors;
    ASSERT_NE(errors, nullptr);
    std::string all;
    bool warned = false;
    for (int i = 0; i < errors->GetCount(); ++i) {
      const TExpertError* error = errors->GetItem(i);
      all += error->FMessage + "\n";
      if (error->FMessage == kNotCentred) {
        warned = true;
        ASSERT_EQ(error->GetErrorPrimsCount(), 1);
        EXPECT_EQ(error->GetErrorPrimRecord(0).Prim, hole);
        EXPECT_TRUE(error->FCorrection.HasAutoCorrection);
      }
    }
    EXPECT_TRUE(warned) << all << ::testing::PrintToString(notices);
    EXPECT_NEAR(hole->PositionX, 60.05, 1e-12) << "declined: the hole stays";

    // Job | Price (F9) validates in the price mode and shows the same notice.
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->shortcut(), QKeySequence(Qt::Key_F9));
    const TPricedPlans priced = PriceThePart(price);
    bool noticed = false;
    for (const std::string& other : priced.Others)
      noticed = noticed || other.find("not aligned to the bounding region center") != std::string::npos;
    EXPECT_TRUE(noticed) << ::testing::PrintToString(priced.Others);
    EXPECT_NEAR(hole->PositionX, 60.05, 1e-12);
    // The mill prices with its own calculator from the operation sequence; while no sequencer is
    // installed a mill plan that reaches pricing is an error plan that says why.
    EXPECT_NE(dynamic_cast<CMillPriceCalculator*>(shopMill->GetPriceCalculator()), nullptr);
    for (CManufacturingPlan* plan : priced.Plans) {
      ASSERT_NE(plan, nullptr);
      EXPECT_TRUE(plan->HasErrors());
      EXPECT_NE(std::string(plan->GetErrorMessage()).find(kNoMillSequenceText), std::string::npos)
          << plan->GetErrorMessage();
    }

    // F8 again, and the notice's Auto Correct is taken: the hole moves onto the part's centre.
    accept = true;
    notices.clear();
    {
      ModalSteps answers(answer);
      analyze->trigger();
    }
    EXPECT_NEAR(hole->PositionX, 60.0, 1e-9) << ::testing::PrintToString(notices);
    EXPECT_NEAR(hole->PositionY, 60.0, 1e-9);
    for (int i = 0; job.FLastErrors != nullptr && i < job.FLastErrors->GetCount(); ++i)
      EXPECT_NE(job.FLastErrors->GetItem(i)->FMessage, kNotCentred);
    // One step of Undo puts it back.
    MainForm->Editor().MakeUndo();
    EXPECT_NEAR(hole->PositionX, 60.05, 1e-9);
  });
}
