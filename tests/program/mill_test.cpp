// The mill in the running program, registered by start-up with its expert and price calculator.
// Line | Machine offers it, and its lines are drawn blue. A milled plate with the customer's mill
// settings is saved, opened again with its settings, and Job | Analyze (F8) runs the milling
// checks on it. A round part with a hole a little off its centre gets the milling expert's warning
// on F8 and on Job | Price (F9), whose mill plans are error plans that say why while no sequencer
// orders the operations; the Expert Notice's Auto Correct moves the hole onto the centre, as one
// step that Undo takes back. With a plain sequence standing in for the sequencer, F9 prices the
// plate at the fabricators' mills from that sequence. Tools | Statistics... shows the volume and
// weight of the milled part's solid.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QTest>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "foundation/ui/error_form.h"
#include "mill/milling_expert.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "jobs/ui/choose_mfg_plan_form.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/ui/statistics_form.h"
#include "foundation/unit_text.h"
#include "part3d/part_solid_builder.h"
#include "pricing/info_collection.h"
#include "program/support/line_pixels.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "jobs/manufacturing_plan.h"
#include "mill/mill_kinds.h"
#include "mill/mill_params.h"
#include "jobs/single_fab_record.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/manufacturing_processes.h"
#include "mill/mill_price_calc.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

using namespace program_test;


TEST(MillInTheProgram, AMilledPlateKeepsItsMillSettingsThroughSaveAndOpenAndAnalyzes) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::PlainStart();
  const std::string folder = ScratchFolder("mill", "plate");
  const std::string path = folder + "/plate.zov";
  {
    RunProgram([&] {
      CMachineDrawingContainer* top = TopView();
      ASSERT_NE(top, nullptr);
      // Line | Machine on a plain line offers the mill.
      CStraight* line = top->AddStraight(0, 100, 50, 100);
      const std::vector<std::string> offered = MachinesOffered(line);
      EXPECT_NE(std::find(offered.begin(), offered.end(), "Mill 3-Axis CNC"), offered.end())
          << ::testing::PrintToString(offered);
      MainForm->Editor().ClearSelection();
      top->DeleteItem(line);

      CGroup* plate = top->AddRectangle(true, false, {0, 0}, {120, 80});
      plate->SetLineMachineTool(mtMill);
      top->AddCircleForMachine(mtMill, true, 60, 40, 10);
      program_test::GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 12.7, 1);
      ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
      // The mill's lines are drawn blue.
      MainForm->RefreshMachineOverlays();
      MainForm->Editor().ZoomToFitScreen();
      MainForm->Editor().ForcedInvalidate();
      CEditorPanel* panel = MainForm->EditorPanel();
      ASSERT_NE(panel, nullptr);
      const int blue = WaitForLineColours(*panel, {QColor(0, 0, 255)}, 100, "mill-plate.png").front();
      EXPECT_GT(blue, 100) << "pixels of the mill's blue";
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
          EXPECT_NE(dynamic_cast<CMillingExpert*>(shopMill->GetExpert()), nullptr) << "the milling checks ran";
        },
        {path});
  }

  std::filesystem::remove_all(folder);
}

TEST(MillInTheProgram, TheMillingExpertWarnsOfAnOffCentreHoleAndItsNoticeCentresIt) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A round part of 80 mm, 25.4 mm high, milled from the sample's 31.75 mm aluminium (the mill
    // takes off warpage and surface marks), with a 10 mm hole 0.05 mm off its centre.
    CCircle* part = top->AddCircleForMachine(mtMill, true, 60, 60, 40);
    part->SetHeight(1, 25.4);
    CCircle* hole = top->AddCircleForMachine(mtMill, true, 60.05, 60, 5);
    hole->SetHeight(1, 6.0);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* shopMill = ShopMill();
    ASSERT_NE(shopMill, nullptr);
    ASSERT_NE(dynamic_cast<CMillingExpert*>(shopMill->GetExpert()), nullptr) << "start-up gives the mill its expert";
    TakeOfferedTolerances(*shopMill);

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
    // Drawn on the mill, the lines carry the mill's own parameters: the round part is turned and
    // its off-centre hole milled, which only a machine listed both as a mill and as a lathe takes
    // (the sample's mill-turn centre 41 at Pune, on its mill row).
    EXPECT_NE(dynamic_cast<CMillParams*>(hole->GetMachineParams()), nullptr);
    EXPECT_TRUE(shopMill->IsTurned());
    EXPECT_TRUE(shopMill->IsMilled());
    {
      std::vector<CSingleFabRecord*> offered;
      job.GetMultipleFabsManager()->GetSFRsForProcess(
          job.GetPart()->GetProcesses().FindProcessByMachineType(1), true, offered, true);
      std::vector<std::string> machines;
      for (CSingleFabRecord* record : offered)
        machines.push_back(std::to_string(record->MachineProperties->GetMachID()) +
                           (record->MachineProperties->IsLathe() ? " lathe" : ""));
      EXPECT_EQ(machines, std::vector<std::string>{"41"});
    }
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

TEST(MillInTheProgram, APlainSequencePricesThePlateAtTheFabricatorsMills) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CMill* shopMill = ShopMill();
    ASSERT_NE(shopMill, nullptr);
    TMillSequenceFactory sequences = SetMillSequenceFactory(
        [](CCollectionDrawingContainer&, CMill&) -> std::unique_ptr<IMillOperationSequence> {
          return std::make_unique<PlateSequence>(std::vector<AnsiString>{"Recommended workholding fixtures:"});
        });
    TOperationAssignerFactory assigners =
        SetMillOperationAssignerFactory([](CMachineTool& mill) -> std::unique_ptr<IOperationAssigner> {
          return std::make_unique<SequencingAssigner>(dynamic_cast<CMill&>(mill));
        });
    // A 120 x 80 mm plate, 25.4 mm high, from the sample's 31.75 mm aluminium, with a centred 20 mm
    // pocket 6 mm deep.
    MillPlate(*top, 25.4);
    CCircle* pocket = top->AddCircleForMachine(mtMill, true, 60, 40, 10);
    pocket->SetHeight(1, 6.0);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    TakeOfferedTolerances(*shopMill);
    job.GetPart()->SetAllOutdated(true);

    // Job | Price (F9): plans at the mills, none of them an error.
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    const TPricedPlans priced = PriceThePart(price, 60000);
    std::string notices;
    for (const std::string& other : priced.Others) notices += other + "\n";
    ASSERT_FALSE(priced.Rows.empty()) << notices;
    for (const auto& row : priced.Rows) EXPECT_EQ(row[3], "") << row[0];
    for (CManufacturingPlan* plan : priced.Plans) {
      ASSERT_NE(plan, nullptr);
      EXPECT_FALSE(plan->HasErrors()) << plan->GetErrorMessage();
    }
    // The mill's calculator took the sequence's 9 minutes per part and its two tools on the top.
    auto* calculator = dynamic_cast<CMillPriceCalculator*>(shopMill->GetPriceCalculator());
    ASSERT_NE(calculator, nullptr);
    EXPECT_NEAR(calculator->GetToolChangeTime(), 10.0 / 3600, 1e-12);
    EXPECT_GE(calculator->GetRunTime(), 540.0 / 3600 - 1e-12);
    EXPECT_EQ(calculator->GetToolMoves(), 40);
    EXPECT_EQ(calculator->GetMachinedFaces(), std::vector<std::uint8_t>{0});
    EXPECT_EQ(calculator->CountTools().Tools, 2);

    // The coordinator's pricing information explains the mill's own items.
    bool infoShown = false;
    const std::vector<std::string> captions = PricingInfoCaptions(job, infoShown);
    EXPECT_TRUE(infoShown);
    SetMillOperationAssignerFactory(std::move(assigners));
    SetMillSequenceFactory(std::move(sequences));
    // (A row with a hint ends in "*": the machining row's is the mill's note on test pieces and
    // tool wear.)
    for (const char* caption : {"Consider tool usage", "Prepare part drawing", "Simulate cutting on computer",
                                "SETUP: Create fixture: Hold side walls with mill vise*",
                                "SETUP: Install tools into tool holder", "SETUP: Workholding fixture setup",
                                "Machining (10 sec tool change time per part)*", "Inspect dimensions"})
      EXPECT_NE(std::find(captions.begin(), captions.end(), caption), captions.end())
          << caption << " in " << ::testing::PrintToString(captions);
  });
}

TEST(MillInTheProgram, StatisticsShowTheVolumeAndWeightOfTheMilledSolid) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A 120 x 80 mm plate, 25.4 mm high, from the sample's 31.75 mm aluminium, with a 20 mm
    // pocket whose floor stands 6 mm high, and a through hole of 10 mm.
    MillPlate(*top, 25.4);
    CCircle* pocket = top->AddCircleForMachine(mtMill, true, 40, 40, 10);
    pocket->SetHeight(1, 6.0);
    CCircle* hole = top->AddCircleForMachine(mtMill, true, 90, 40, 5);
    hole->SetHeight(1, 0.0);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CPart& part = *job.GetPart();
    part.SetAllOutdated(true);
    ASSERT_NE(dynamic_cast<CPartSolidBuilder*>(GetPartSolidBuilder()), nullptr);

    // The part's facts are the drawing's: the plate less the pocket and the hole, far from the
    // stock's block; its extents the solid's (which stands 0.09 below the drawn height).
    TPartProperties facts;
    part.ComputeProperties(nullptr, facts, false, false);
    const double drawn = 120 * 80 * 25.4 - M_PI * 100 * (25.4 - 6.0) - M_PI * 25 * 25.4;
    EXPECT_NEAR(facts.Volume, drawn, 1e-4 * drawn);
    EXPECT_NEAR(facts.ModelExtent[0], 120.0f, 1e-3f);
    EXPECT_NEAR(facts.ModelExtent[1], 80.0f, 1e-3f);
    EXPECT_NEAR(facts.ModelExtent[2], 25.31f, 1e-3f);
    EXPECT_NEAR(facts.CenterOfMass[2], 25.31f / 2, 1.0f);
    EXPECT_GT(facts.Weight, 0.0);

    // Tools | Statistics... shows them.
    QAction* statistics = MainForm->FindAction("Statistics1");
    ASSERT_NE(statistics, nullptr);
    std::string volume, weight, title;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TStatisticsForm*>(shown)) {
          title = form->windowTitle().toStdString();
          volume = form->VolumeValueLabel->text().toStdString();
          weight = form->WeightValueLabel->text().toStdString();
        }
        CloseModal(shown);
      });
      statistics->trigger();
    }
    EXPECT_EQ(title, "Statistics");
    EXPECT_EQ(volume, "~" + std::string(Vellworks->VolumeToText(facts.Volume)));
    EXPECT_EQ(weight, "~" + FormatWeight(facts.Weight));
    EXPECT_NE(volume, "~" + std::string(Vellworks->VolumeToText(120 * 80 * 25.4)));
  });
}
