// The press brake in the running program: the shop makes it with its expert, price calculator
// and panel; a laser-cut bracket of 1.5 mm aluminium with bend lines chosen explicitly for the
// press brake is analyzed by Job | Analyze (F8), where a bend line short of the edges is
// corrected onto the outline when the user agrees, and Job | Price (F9) prices the bending at the sample price file's press brakes, a
// time per bend, the part measured on its folded model. A U channel whose tall flanges stand on
// a narrow base is blocked by the press brake's punch at the fabricators that bend no
// matchbox-like parts, an L bracket is not; Tools | Statistics... shows the folded part's weight.
// Two laser plates get a straight each, made bend lines of 45 degrees through Line | Machine
// (F5) with the press brake's panel; they are drawn in the bender's green. Job | Settings lists
// the bender's specifications, where the customer takes a 3 mm inside radius and asks for the
// mating parts to be test-fitted; Tools | Dimension notes each bend with its angle and that
// radius; the radius, the request and the angles come back when the design is opened again. A
// 30/40/30 channel only the matchbox-capable press brake bends opens the Price window on its plan.
// A milled plate 6 mm high from 25.4 mm stock is bent across its width: with a cutout or a plain
// recess it is priced, bent as thick as it is milled, with a boss or a recess of sloped walls it
// is refused; a bend line short of its edges is told how far each end lies from them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "experts/expert_error.h"
#include "forming/bender.h"
#include "forming/bender_expert.h"
#include "forming/ui/bender_controls_form.h"
#include "foundation/angles.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/choose_machine_form.h"
#include "jobs/ui/statistics_form.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/main_window_jobs.h"
#include "mill/mill_params.h"
#include "program/support/form_fields.h"
#include "program/support/shop_mill.h"
#include "program/support/line_pixels.h"
#include "program/support/whole_design.h"
#include "program/support/ordered_part.h"
#include "program/support/dialog_walk.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// Line | Machine on the selected lines: "Bend" in the list, the angle typed into the bender's
// panel, OK. Answers what went wrong, "" when the chooser took the bend; the angle the panel's
// preview drew (radians) goes to preview.
std::string ChooseBend(const std::string& angle, double& preview) {
  return WalkMachineChooser([&](TChooseMachineToolForm& form) -> std::string {
    const QList<QListWidgetItem*> bend = form.AllMachinesLB->findItems("Bend", Qt::MatchExactly);
    if (bend.isEmpty()) return "Bend is not offered";
    form.AllMachinesLB->setCurrentItem(bend.front());
    auto* edit = form.findChild<QLineEdit*>("BendAngleEdit");
    if (edit == nullptr || !edit->isVisibleTo(&form)) return "the bender's panel is not in the chooser";
    edit->setText(QString::fromStdString(angle));
    auto* panel = dynamic_cast<TBenderControlsForm*>(Vellworks->MachineToolByMTT(mtBending)->GetControlsForm());
    preview = panel != nullptr ? panel->PreviewAngle : -1.0;
    return "";
  });
}

// The editor panel showing the whole design, its machine lines brought up to date.
const QColor kBendGreen(0, 128, 0);
const QColor kLaserRed(128, 0, 0);

// A channel's job: a laser plate of width x length with bend lines of 90 degrees across its
// length at each x, 1.5 mm aluminium; "" when ready to price, else what went wrong.
std::string ChannelJob(CMachineDrawingContainer& top, double width, double length,
                       std::initializer_list<double> bends) {
  MachineRectangle(top, {0, 0}, {width, length}, mtLaserCutter);
  for (double x : bends) {
    CGraphic* line = top.AddStraightForMachine(mtBending, true, x, 0, x, length);
    if (line == nullptr) return "no bend line at " + std::to_string(x);
    BenderParamsOf(line)->BendAngle = kPi / 2;
  }
  CJob& job = *Vellworks->GetJob();
  GiveJobCustomerAndMaterial(job, 1.5, 1);
  if (!MainForm->Works()->UpdateUsedMachines()) return "the part's machines were not taken";
  job.GetPart()->SetAllOutdated(true);
  return "";
}

// What Job | Price (F9) opened on, pictured into the test's log as `picture`: the windows in the
// order they showed ("Price" for the price window), the price panel and the plan chosen on
// opening, and each row's problem ("" for none).
struct TPriceOpening {
  std::vector<std::string> Windows;
  bool Opened = false;
  bool PriceShown = false;  // the price panel up, the total written in the picture
  bool SummaryShown = false;
  bool ChosenMakeable = false;
  std::vector<std::pair<CMachineTool*, std::int32_t>> ChosenMachines;  // each step's machine tool and machine
  std::vector<std::string> Problems;
};

TPriceOpening OpenThePriceWindow(const std::string& picture) {
  TPriceOpening seen;
  ModalSteps steps([&](QWidget* shown) {
    auto* window = qobject_cast<TAnalyzeAndPriceForm*>(shown);
    seen.Windows.push_back(window != nullptr ? "Price" : WindowTexts(shown));
    if (window != nullptr) {
      seen.Opened = true;
      QApplication::processEvents();
      const QImage shot = window->grab().toImage();
      if (const char* logs = std::getenv("TEST_LOG_DIR")) {
        std::filesystem::create_directories(logs);
        shot.save(QString::fromStdString(std::string(logs) + "/" + picture));
      }
      seen.PriceShown = window->PricingPanel->isVisible() && HoldsText(shot, window, window->FinalCostLabel);
      seen.SummaryShown = window->SummaryMemo->isVisible();
      const int row = window->PriceOptionsLV->indexOfTopLevelItem(window->PriceOptionsLV->currentItem());
      CManufacturingPlan* plan = window->PlanOfRow(row);
      seen.ChosenMakeable = plan != nullptr && !plan->HasErrors();
      for (std::int32_t k = 0; plan != nullptr && k < plan->GetSFRsCount(); ++k)
        seen.ChosenMachines.emplace_back(plan->GetSFR(k)->GetMachineTool(), plan->GetSFR(k)->GetMachineID());
      for (int i = 0; i < window->PriceOptionsLV->topLevelItemCount(); ++i) {
        const TExpertError* problem = window->PlanOfRow(i) != nullptr ? window->PlanOfRow(i)->GetExpertError() : nullptr;
        seen.Problems.push_back(problem != nullptr && problem->Error ? std::string(problem->FMessage) : std::string());
      }
    }
    CloseModal(shown);
  });
  MainForm->FindAction("AnalyzeMI")->trigger();
  (void)QTest::qWaitFor([&] { return seen.Opened; }, 60000);
  return seen;
}

}  // namespace

TEST(BenderInTheProgram, ABracketsShortBendLineIsCorrectedOnAnalyzeAndThePartPricedPerBend) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr) << "the start-up registers the press brake";
    EXPECT_EQ(bender->GetMTI(), 10);
    EXPECT_NE(bender->GetExpert(), nullptr);
    EXPECT_NE(bender->GetControlsForm(), nullptr) << "its panel is registered";

    // A 120 x 160 mm laser bracket with a bend across it and one short of both edges; each line's
    // machine is given explicitly, as Line | Machine gives it. Its 30 mm flanges (bent 90
    // degrees, the bender's default) stand far enough apart for the punch to pass between them.
    MachineRectangle(*top, {0, 0}, {120, 160}, mtLaserCutter);
    CGraphic* across = top->AddStraightForMachine(mtBending, true, 0, 30, 120, 30);
    CGraphic* shortBend = top->AddStraightForMachine(mtBending, true, 20, 130, 100, 130);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(shortBend, nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtBending));

    // Job | Analyze (F8): the short line's question, answered Yes.
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);
    std::vector<std::string> questions;
    {
      ModalSteps answers(AnswerQuestions(questions));
      analyze->trigger();
    }
    EXPECT_EQ(questions, std::vector<std::string>{"Error: Bend line ends do not end at edges. Correct automatically?"});
    auto* corrected = dynamic_cast<CStraight*>(shortBend);
    ASSERT_NE(corrected, nullptr);
    EXPECT_NEAR(std::min(corrected->GetStartPoint().x, corrected->GetEndPoint().x), 0, 1e-6) << "on the outline";
    EXPECT_NEAR(std::max(corrected->GetStartPoint().x, corrected->GetEndPoint().x), 120, 1e-6);
    EXPECT_NEAR(corrected->GetStartPoint().y, 130, 1e-9);
    const CExpertErrorsManager* errors = job.FLastErrors;
    ASSERT_NE(errors, nullptr);
    std::string all;
    int notice = 0;
    for (int i = 0; i < errors->GetCount(); ++i) {
      const TExpertError* error = errors->GetItem(i);
      all += error->FMessage + "\n";
      EXPECT_EQ(error->FMessage.find("could not be checked"), std::string::npos) << error->FMessage;
      EXPECT_EQ(error->FMessage.find("Bend line ends do not end at edges"), std::string::npos) << error->FMessage;
      if (error->FMessage ==
          "It is recommended to use the Job | Model Bends command to check your design from a side view.")
        ++notice;
    }
    EXPECT_GE(notice, 1) << all;
    // The screenshot: the bend's green now reaches the outline where the line was short of it.
    CEditorPanel& panel = ShowWholeDesign();
    int x0 = 0, y = 0, x1 = 0, unused = 0;
    MainForm->Editor().WorldToClientPixel(2, 130, x0, y);
    MainForm->Editor().WorldToClientPixel(18, 130, x1, unused);
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shot = panel.grabFramebuffer();
          return CountLinePixels(shot.copy(x0, y - 2, x1 - x0, 5), 0, 128, 0) >= (x1 - x0) / 2;
        },
        10000))
        << "the corrected line is drawn out to the edge";
    if (const char* logs = std::getenv("TEST_LOG_DIR")) shot.save(QString::fromStdString(std::string(logs) + "/bender-corrected-line.png"));

    // Job | Price (F9) lists plans with the bending priced.
    MainForm->Editor().ClearSelection();
    MainForm->Works()->UpdateUsedMachines();
    job.GetPart()->SetAllOutdated(true);
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    const TPricedPlans priced = PriceThePart(price, 60000);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    const std::set<std::int32_t> presses{13, 92, 47};
    int bentPlans = 0;
    for (std::size_t i = 0; i < priced.Rows.size(); ++i) {
      EXPECT_EQ(priced.Rows[i][3], "") << ::testing::PrintToString(priced.Rows[i]);
      CManufacturingPlan* plan = priced.Plans[i];
      ASSERT_NE(plan, nullptr);
      for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k) {
        CSingleFabRecord* record = plan->GetSFR(k);
        if (record->GetMachineTool() != bender) continue;
        ++bentPlans;
        EXPECT_EQ(presses.count(record->GetMachineID()), 1u) << record->GetMachineID();
        EXPECT_GT(record->PriceComponentsManager.GetTotal(), 0.0);
      }
    }
    EXPECT_EQ(bentPlans, static_cast<int>(priced.Rows.size())) << "every plan bends the bracket";
  });
}

// The messages Job | Analyze (F8) gives the design; a picture of the first window it shows is
// saved beside the test's log under the name given.
std::vector<std::string> AnalyzeMessages(CJob& job, const std::string& picture) {
  QAction* analyze = MainForm->FindAction("Analyze1");
  EXPECT_NE(analyze, nullptr);
  if (analyze == nullptr) return {};
  {
    bool saved = false;
    ModalSteps answers([&](QWidget* shown) {
      const char* logs = std::getenv("TEST_LOG_DIR");
      if (!saved && logs != nullptr) {
        std::filesystem::create_directories(logs);
        shown->grab().toImage().save(QString::fromStdString(std::string(logs) + "/" + picture));
        saved = true;
      }
      CloseModal(shown);
    });
    analyze->trigger();
  }
  std::vector<std::string> messages;
  if (const CExpertErrorsManager* errors = job.FLastErrors)
    for (int i = 0; i < errors->GetCount(); ++i) messages.push_back(errors->GetItem(i)->FMessage);
  return messages;
}

TEST(BenderInTheProgram, TheStatisticsWeighTheFoldedPartAndOnlyTheTallChannelIsBlockedByThePunch) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  const double up = kPi / 2;
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CJob& job = *Vellworks->GetJob();
    auto bend = [&](double x0, double y0, double x1, double y1) {
      CGraphic* line = top->AddStraightForMachine(mtBending, true, x0, y0, x1, y1);
      CBenderParams* params = line != nullptr ? BenderParamsOf(line) : nullptr;
      if (params != nullptr) params->BendAngle = up;
      return params != nullptr;
    };

    // An L bracket of 1.5 mm: a 100 x 60 plate with a 40 mm flange bent up along x = 60.
    MachineRectangle(*top, {0, 0}, {100, 60}, mtLaserCutter);
    ASSERT_TRUE(bend(60, 0, 60, 60));
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtBending));
    const std::vector<std::string> bracket = AnalyzeMessages(job, "bender-bracket.png");
    EXPECT_EQ(std::count(bracket.begin(), bracket.end(), std::string(kMatchboxBending)), 0)
        << ::testing::PrintToString(bracket);

    // Its facts are the folded model's: the flange stands 40 mm and the sheet's thickness high.
    CPart& part = *job.GetPart();
    part.SetAllOutdated(true);
    TPartProperties facts;
    part.ComputeProperties(nullptr, facts, false, false);
    EXPECT_NEAR(facts.ModelExtent[2], 40 + 1.5, 0.01);
    EXPECT_NEAR(facts.ModelExtent[0], 60 + 1.5, 0.01);
    EXPECT_GT(facts.Weight, 0.0);
    QAction* statistics = MainForm->FindAction("Statistics1");
    ASSERT_NE(statistics, nullptr);
    std::string weight;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* form = qobject_cast<TStatisticsForm*>(shown)) weight = form->WeightValueLabel->text().toStdString();
        CloseModal(shown);
      });
      statistics->trigger();
    }
    EXPECT_EQ(weight, "~" + FormatWeight(facts.Weight));

    // A U channel 80 long whose 100 mm flanges stand on a 20 mm base: bending the second flange,
    // the punch meets the first whichever is bent first.
    MainForm->Editor().ClearSelection();
    while (top->GetGroupObjCount() > 0) top->DeleteItem(top->GetGroupObj(0));
    while (top->GetGraphObjCount() > 0) top->DeleteItem(top->GetGraphObj(0));
    MachineRectangle(*top, {0, 0}, {220, 80}, mtLaserCutter);
    ASSERT_TRUE(bend(100, 0, 100, 80));
    ASSERT_TRUE(bend(120, 0, 120, 80));
    MainForm->Works()->UpdateUsedMachines();
    part.SetAllOutdated(true);
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr);
    EXPECT_TRUE(bender->CheckToolCollision()) << "the punch meets a flange";
    // The sample's Amada press brake bends matchbox-like parts (its value 49 is 1): one
    // fabricator can make the channel, so the analysis does not stop it; the message belongs to
    // the other press brakes, whose plans Job | Price (F9) lists as error plans with it.
    const std::vector<std::string> analyzed = AnalyzeMessages(job, "bender-channel-analyzed.png");
    EXPECT_EQ(std::count(analyzed.begin(), analyzed.end(), std::string(kMatchboxBending)), 0)
        << ::testing::PrintToString(analyzed);
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    std::vector<std::string> problems;
    std::vector<CManufacturingPlan*> plans;
    {
      ModalSteps answers([&](QWidget* shown) {
        if (auto* window = qobject_cast<TAnalyzeAndPriceForm*>(shown)) {
          if (const char* logs = std::getenv("TEST_LOG_DIR")) {
            std::filesystem::create_directories(logs);
            shown->grab().toImage().save(QString::fromStdString(std::string(logs) + "/bender-blocked-channel.png"));
          }
          for (int i = 0; i < window->PriceOptionsLV->topLevelItemCount(); ++i) {
            CManufacturingPlan* plan = window->PlanOfRow(i);
            const TExpertError* problem = plan != nullptr ? plan->GetExpertError() : nullptr;
            plans.push_back(plan);
            problems.push_back(problem != nullptr && problem->Error ? std::string(problem->FMessage) : std::string());
          }
        } else {
          problems.push_back("window " + WindowTexts(shown));
        }
        CloseModal(shown);
      });
      price->trigger();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !problems.empty(); }, 60000)) << "the plans are listed";
    }
    const auto blocked = std::count(problems.begin(), problems.end(), std::string(kMatchboxBending));
    EXPECT_GE(blocked, 1) << ::testing::PrintToString(problems);
    int amada = 0;
    for (CManufacturingPlan* plan : plans)
      for (std::int32_t k = 0; plan != nullptr && k < plan->GetSFRsCount(); ++k)
        if (plan->GetSFR(k)->GetMachineTool() == bender && plan->GetSFR(k)->GetMachineID() == 13) ++amada;
    EXPECT_GE(amada, 1) << "the press brake that bends matchbox-like parts still bends the channel";
  });
}

TEST(BenderInTheProgram, BendLinesTakeTheirAngleAreDrawnGreenNotedAndKeepTheBendSettings) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, true);
  const std::string folder = ScratchFolder("bender", "brackets");
  const std::string path = folder + "/brackets.zov";
  const double angle = 45.0 * kPi / 180.0;
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr);
    // Two laser-cut plates, a straight across each: two bent parts, so the mating parts matter.
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    MachineRectangle(*top, {150, 0}, {270, 80}, mtLaserCutter);
    CStraight* first = top->AddStraight(0, 40, 120, 40);
    CStraight* second = top->AddStraight(150, 40, 270, 40);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->GetLineMachineTool(), mtBending) << "a new line is not a bend line";
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    // Drawn once the laser's plates are: nothing in the bender's green yet.
    ASSERT_NE(MainForm->EditorPanel(), nullptr);
    ASSERT_GT(WaitForLineColours(ShowWholeDesign(), {kLaserRed}, 200, "bender-before.png")[0], 200) << "the plates are drawn";
    EXPECT_LT(CountLinePixels(MainForm->EditorPanel()->grabFramebuffer(), 0, 128, 0), 40);

    // Line | Machine (F5) on both straights: Bend, 45 degrees.
    TListT<CDrawingPrim> both;
    both.Add(first);
    both.Add(second);
    MainForm->Editor().SelectObjects(&both, zeNone, false);
    double preview = 0.0;
    ASSERT_EQ(ChooseBend("45", preview), "");
    EXPECT_NEAR(preview, angle, 1e-9) << "the panel previews the typed angle";
    for (CStraight* line : {first, second}) {
      EXPECT_EQ(line->GetLineMachineTool(), mtBending);
      const CBenderParams* params = BenderParamsOf(line);
      ASSERT_NE(params, nullptr);
      EXPECT_NEAR(params->BendAngle, angle, 1e-9);
    }
    MainForm->Works()->UpdateUsedMachines();
    EXPECT_TRUE(job.GetPart()->UsesMachineType(mtBending));
    MainForm->Editor().ClearSelection();
    const int green = WaitForLineColours(ShowWholeDesign(), {kBendGreen}, 200, "bender-bends.png")[0];
    EXPECT_GT(green, 200) << green << " pixels of the bender's green";

    // Job | Settings: "Specifications: Bend" is listed; its page takes 3 mm and the fit test.
    std::vector<std::string> nodes;
    const std::string failure = WalkJobSettings([&](TJobSettingsDlg& dialog) -> std::string {
      nodes = JobSettingsNodes(dialog);
      const bool selected = SelectSpecificationsPage(dialog, mtBending);
      auto* radius = dialog.findChild<QComboBox*>("RadiusCombo");
      auto* matingBox = dialog.findChild<QGroupBox*>("MatingPartsGB");
      auto* mating = dialog.findChild<QCheckBox*>("MatingPartsCB");
      const int at3 = radius != nullptr ? radius->findText(QString::fromStdString(FormatLengthDefault(3.0))) : -1;
      if (!selected || radius == nullptr || mating == nullptr || matingBox == nullptr ||
          !radius->isVisibleTo(&dialog) || at3 < 0)
        return "the bender's specifications page is missing";
      if (radius->currentText() != QString::fromStdString(FormatLengthDefault(kDefaultBendRadius)) ||
          mating->isChecked() || !matingBox->isVisibleTo(&dialog))
        return "the page opened with " + radius->currentText().toStdString() +
               (mating->isChecked() ? ", mating checked" : "") +
               (matingBox->isVisibleTo(&dialog) ? "" : ", mating hidden");
      radius->setCurrentIndex(at3);
      emit radius->activated(at3);
      mating->click();
      return "";
    });
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "Specifications: Bend"), nodes.end())
        << ::testing::PrintToString(nodes);
    ASSERT_EQ(failure, "");
    EXPECT_DOUBLE_EQ(bender->FBendRadius, 3.0);
    EXPECT_TRUE(bender->FMatingPartsTest);

    // Tools | Dimension, besides the lengths, notes each bend line with its angle and the part's
    // inside radius (in the display unit); the notes stay as comments.
    QAction* dimension = MainForm->FindAction("AddDimesionMenuItem");
    ASSERT_NE(dimension, nullptr);
    EXPECT_TRUE(dimension->isVisible());
    {
      ModalSteps answers([&](QWidget* shown) {
        ADD_FAILURE() << "unexpected window " << WindowTexts(shown);
        CloseModal(shown);
      });
      dimension->trigger();
    }
    const std::string note = "Bend " + FormatSignedAngle(angle, CurrentAngleUnit, true) +
                             "; Inside radius: " + FormatLengthInCurrentUnits(3.0, true);
    std::vector<std::string> bendNotes, texts;
    for (int i = 0; i < top->GetGraphObjCount(); ++i)
      if (auto* text = dynamic_cast<CText*>(top->GetGraphObj(i))) {
        texts.push_back(text->GetText());
        if (text->GetText().rfind("Bend ", 0) != 0) continue;
        bendNotes.push_back(text->GetText());
        EXPECT_EQ(text->GetLineMachineTool(), mtComment);
      }
    EXPECT_EQ(bendNotes, std::vector<std::string>(2, note)) << "a note per bend line among "
                                                            << ::testing::PrintToString(texts);
    ASSERT_TRUE(MainForm->SaveDesignTo(false, path));
  });

  // Opened again: the radius, the request and the bend lines' angles are the design's.
  RunProgram(
      [&] {
        ASSERT_EQ(MainForm->DesignFileName(), path);
        auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
        ASSERT_NE(bender, nullptr);
        EXPECT_DOUBLE_EQ(bender->FBendRadius, 3.0);
        EXPECT_TRUE(bender->FMatingPartsTest);
        std::vector<CDrawingPrim*> lines;
        ASSERT_EQ(bender->GetBendLines(lines), 2);
        for (CDrawingPrim* line : lines) {
          const CBenderParams* params = BenderParamsOf(line);
          ASSERT_NE(params, nullptr);
          EXPECT_NEAR(params->BendAngle, angle, 1e-9);
        }
        ASSERT_NE(MainForm->EditorPanel(), nullptr);
        EXPECT_GT(WaitForLineColours(ShowWholeDesign(), {kBendGreen}, 200, "bender-reopened.png")[0], 200)
            << "the bend lines are drawn green";
      },
      {path});
  CRegistryManager(kAppSettingsKey, true).WriteBool(kDimensioningVisibleSetting, false);
  std::filesystem::remove_all(folder);
}

// A U channel of 1.5 mm aluminium with 30/40/30 mm legs: the sample's straight punch meets the
// first flange while the second is bent, so the press brakes that bend no matchbox-like parts
// cannot make it, while the Amada (its value 49 is 1) can. Job | Price (F9) opens on a plan the
// Amada bends, its price shown, not on another press brake's problem (which read as if no plan
// could be made); the error plans still say why.
TEST(BenderInTheProgram, AChannelOnlyOnePressBrakeBendsOpensThePriceWindowOnItsPlan) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    ASSERT_EQ(ChannelJob(*top, 100, 80, {30.0, 70.0}), "");

    const TPriceOpening seen = OpenThePriceWindow("bender-channel-price.png");
    EXPECT_TRUE(seen.Opened) << ::testing::PrintToString(seen.Windows);
    const std::vector<std::string>& windows = seen.Windows;  // in the order they showed
    const std::pair<CMachineTool*, std::int32_t> amada(Vellworks->MachineToolByMTT(mtBending), 13);
    const bool amadaBends =
        std::find(seen.ChosenMachines.begin(), seen.ChosenMachines.end(), amada) != seen.ChosenMachines.end();
    const auto blockedRows = std::count(seen.Problems.begin(), seen.Problems.end(), std::string(kMatchboxBending));
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front(), "Price") << "no problem shown before the plans: " << ::testing::PrintToString(windows);
    EXPECT_TRUE(seen.ChosenMakeable) << "the window opens on a plan that can be made";
    EXPECT_TRUE(amadaBends) << "the cheapest plan bends at the Amada";
    EXPECT_TRUE(seen.PriceShown && !seen.SummaryShown) << "the picture shows the plan's price";
    EXPECT_EQ(blockedRows, 2) << "the other two press brakes' plans say why";
  });
}

// A U channel of 1.5 mm aluminium, 100 x 150 with bends 20 mm from each long edge: its flanges
// stand 21.5 mm, which every sample press brake takes (a press brake bends flanges of a few
// times the sheet's thickness). Job | Analyze (F8) shows no notice, and Job | Price (F9) opens on
// a plan with its price; no plan is refused as too small.
TEST(BenderInTheProgram, AUChannelWithTwentyMillimetreFlangesIsPlannedAndPriced) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    ASSERT_EQ(ChannelJob(*top, 100, 150, {20.0, 80.0}), "");

    const std::vector<std::string> notices = AnalyzeNotices();
    EXPECT_TRUE(notices.empty()) << ::testing::PrintToString(notices);

    const TPriceOpening seen = OpenThePriceWindow("bender-u-channel-price.png");
    EXPECT_TRUE(seen.Opened) << ::testing::PrintToString(seen.Windows);
    std::vector<std::string> refusals;
    for (const std::string& problem : seen.Problems)
      if (problem.find("is too small") != std::string::npos) refusals.push_back(problem);
    ASSERT_FALSE(seen.Windows.empty());
    EXPECT_EQ(seen.Windows.front(), "Price") << ::testing::PrintToString(seen.Windows);
    EXPECT_TRUE(seen.ChosenMakeable) << "the window opens on a plan that can be made";
    EXPECT_TRUE(seen.PriceShown) << "the picture shows the plan's price";
    EXPECT_TRUE(refusals.empty()) << ::testing::PrintToString(refusals);
  });
}

namespace {

// The plate: 120 x 60 milled 6 high from 25.4 mm aluminium, a 30 x 20 region with 3 mm
// corners at (15, 20), as the table gives its height and wall, and a +90 bend from `from` to `to`.
struct TBentPlate {
  double RegionHeight;  // 0: a cutout
  double WallDegrees = 90;
  T2DPoint From{60, 0}, To{60, 60};
};

CGraphic* DrawBentPlate(CMachineDrawingContainer& top, const TBentPlate& plate) {
  CGroup* outline = MachineRectangle(top, {0, 0}, {120, 60}, mtMill);
  outline->SetHeight(1, 6);
  const double r = 3, x = 15, y = 20, w = 30, h = 20, half = kPi / 2;
  std::vector<CGraphic*> lines = {
      top.AddStraightForMachine(mtMill, true, x + r, y, x + w - r, y),
      top.AddArcForMachine(mtMill, true, x + w - r, y + r, r, -half, half),
      top.AddStraightForMachine(mtMill, true, x + w, y + r, x + w, y + h - r),
      top.AddArcForMachine(mtMill, true, x + w - r, y + h - r, r, 0, half),
      top.AddStraightForMachine(mtMill, true, x + w - r, y + h, x + r, y + h),
      top.AddArcForMachine(mtMill, true, x + r, y + h - r, r, half, half),
      top.AddStraightForMachine(mtMill, true, x, y + h - r, x, y + r),
      top.AddArcForMachine(mtMill, true, x + r, y + r, r, 2 * half, half),
  };
  CGroup* region = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  region->SetLineMachineTool(mtMill);
  for (int i = 0; i < region->GetItemsCount(); ++i) {
    auto* params = new CMillParams();
    params->FNearSide.SideWallAngle = plate.WallDegrees * kPi / 180;
    region->GetItem(i)->ReplaceMachineParams(params, true);
  }
  region->SetHeight(1, plate.RegionHeight);
  CGraphic* bend = top.AddStraightForMachine(mtBending, true, plate.From.x, plate.From.y, plate.To.x, plate.To.y);
  BenderParamsOf(bend)->BendAngle = kPi / 2;
  MillTheDrawnPart(*Vellworks->GetJob(), 25.4);
  return bend;
}

// Job | Analyze (F8): every notice and question in order, questions answered Yes.
std::vector<std::string> AnalyzeAnswering() {
  std::vector<std::string> texts;
  {
    ModalSteps steps([&](QWidget* shown) {
      if (auto* form = qobject_cast<TErrorForm*>(shown)) texts.push_back(form->SummaryMemo->toPlainText().toStdString());
      if (auto* box = qobject_cast<QMessageBox*>(shown)) {
        texts.push_back(box->text().toStdString());
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
          QTimer::singleShot(0, yes, [yes] { yes->click(); });
          return;
        }
      }
      CloseModal(shown);
    });
    MainForm->FindAction("Analyze1")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 60000));
  }
  return texts;
}

}  // namespace

// Bending asks a milled plate for a flat surface: simple cutouts and recesses (upright walls,
// square edges) are allowed, a boss or a recess of sloped walls is not. The bend line lies
// exactly on both edges and is taken as it is; the press brake bends the 6 mm the plate is
// milled to, not the 25.4 mm stock.
TEST(BenderInTheProgram, AMilledPlateWithACutoutOrAPlainRecessIsBentAndPriced) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string refusal =
      "Error: Bending is allowed for flat milled surface (only simple cutouts or recesses).\nConsider removing "
      "protrusions and special line settings.";
  struct Case {
    const char* Name;
    TBentPlate Plate;
    bool Priced;
  } cases[] = {
      {"a cutout", {0.0}, true},
      {"a plain recess 2 deep", {4.0}, true},
      {"a boss 2 high", {8.0}, false},
      {"a recess of sloped walls", {4.0, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RunOnTopView([&](CMachineDrawingContainer* top) {
      auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
      ASSERT_NE(bender, nullptr);
      DrawBentPlate(*top, c.Plate);
      ASSERT_TRUE(Vellworks->GetJob()->GetPart()->UsesMachineType(mtBending));
      if (c.Priced) {
        EXPECT_NEAR(bender->GetMaterialThickness(), 6.0, 1e-9) << "the plate as milled";
      }
      const std::vector<std::string> analyzed = AnalyzeAnswering();
      for (const std::string& text : analyzed)
        EXPECT_EQ(text.find("Bend line ends do not end at edges"), std::string::npos) << text;
      const bool refused = std::find(analyzed.begin(), analyzed.end(), refusal) != analyzed.end();
      EXPECT_EQ(refused, !c.Priced) << ::testing::PrintToString(analyzed);
      Vellworks->GetJob()->GetPart()->SetAllOutdated(true);
      const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 120000);
      int bent = 0;
      for (std::size_t i = 0; i < priced.Rows.size(); ++i) {
        CManufacturingPlan* plan = priced.Plans[i];
        if (plan == nullptr || !priced.Rows[i][3].empty()) continue;
        for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k)
          if (plan->GetSFR(k)->GetMachineTool() == bender && plan->GetSFR(k)->PriceComponentsManager.GetTotal() > 0)
            ++bent;
      }
      EXPECT_EQ(bent > 0, c.Priced) << ::testing::PrintToString(priced.Rows) << ::testing::PrintToString(priced.Others);
      MainForm->Works()->SetModified(false);
    });
  }
}

// A bend line 5 mm short of both edges of the milled plate: the notice says how far each end
// lies from the edge, Yes moves the ends onto the edges, and the question is not asked again.
TEST(BenderInTheProgram, AMilledPlatesShortBendLineIsToldWhatWasMeasuredAndCorrectedOnce) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    auto* line = dynamic_cast<CStraight*>(DrawBentPlate(*top, {0.0, 90, {60, 5}, {60, 55}}));
    ASSERT_NE(line, nullptr);
    const std::string five = FormatLengthInDisplayUnitsDefault(5.0);
    const std::string question = "Error: Bend line ends do not end at edges. Correct automatically?";
    const std::vector<std::string> analyzed = AnalyzeAnswering();
    ASSERT_GE(analyzed.size(), 2u);
    EXPECT_EQ(analyzed[0], "Error: Bend line ends do not end at edges: its start lies " + five + " and its end " + five +
                               " from the nearest edge of the part.\nPlease correct the design.");
    EXPECT_EQ(std::count(analyzed.begin(), analyzed.end(), question), 1) << ::testing::PrintToString(analyzed);
    EXPECT_NEAR(std::min(line->GetStartPoint().y, line->GetEndPoint().y), 0, 1e-6);
    EXPECT_NEAR(std::max(line->GetStartPoint().y, line->GetEndPoint().y), 60, 1e-6);
    MainForm->Works()->SetModified(false);
  });
}
