// The mill simulator in the running program, tried as a new member of the maker's staff would:
// the sample milled design, Price, Coor | Info..., the mill's "Run simulator" link. The viewer
// shows the part's manufacturing copy with the green tool disc over the toolpath in the middle
// of a cutting move, the depth gauge its hatched part band and red marker, the section views the
// tool's grey silhouette; the last pass runs with Go All at 16x to "Job simulation completed.";
// closing the window leaves none of the simulation's lines in the copy.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui/line_parameters_dock.h"
#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/preview_panel.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/ui/pricing_info_form.h"
#include "jobs/vellworks.h"
#include "pricing/ui/info_widgets.h"
#include "program/support/mill_simulator_link.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/sample_milled_job.h"
#include "program/support/shop_mill.h"
#include "mill/ui/mill_nc_code_view.h"
#include "foundation/registry_manager.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/treatment_zone.h"
#include "millops/ui/mill_operations_panel_form.h"
#include "toolpaths/mill_simulator.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/toolpath_segment.h"
#include "toolpaths/ui/mill_simulator_form.h"

using namespace program_test;

namespace {

// Pixels whose colour is mostly the channel given (0 red, 1 green, 2 blue).
int Tinted(const QImage& image, int channel, int margin = 40) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
      n += c[channel] > c[(channel + 1) % 3] + margin && c[channel] > c[(channel + 2) % 3] + margin ? 1 : 0;
    }
  return n;
}

int DisplayLines(CCollectionDrawingContainer* design) {
  int n = 0;
  for (int f = 0; design != nullptr && f < design->GetCount(); ++f)
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(f)))
      for (int i = 0; i < view->GetGraphObjCount(); ++i) n += view->GetGraphObj(i)->Auxiliary ? 1 : 0;
  return n;
}

int AllLines(CCollectionDrawingContainer* design) {
  int n = 0;
  for (int f = 0; design != nullptr && f < design->GetCount(); ++f)
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(f))) n += view->GetGraphObjCount();
  return n;
}

}  // namespace

TEST(MillSimulatorInTheProgram, RunSimulatorShowsTheToolMidMoveAndGoAllEndsTheJob) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    ASSERT_EQ(PriceSampleMilledJob(), "");

    std::vector<std::string> messages;
    bool done = false;
    int viewerTool = 0, viewerToolpath = 0, gaugeRed = 0, gaugeBlue = 0, sectionGrey = 0, picturesShown = 0;
    std::string status, link;
    int allBefore = -1, allAfter = -2;
    int linesBefore = -1, linesDuring = 0, linesAfter = -1;
    const auto FindCopy = [] { return Vellworks->GetJob()->GetPart()->GetManufacturingDrawing(); };
    CCollectionDrawingContainer* copy = nullptr;
    ModalSteps steps(OnPricingInfo(messages, [&](TPricingInfoForm* form) {
      // The mill's entry under "Simulators" and its link.
      CInfoShortCutLabel* run = nullptr;
      const std::string missing = FindRunSimulatorLink(*form, run);
      if (run == nullptr) {
        link = missing;
        done = true;
        CloseModal(form);
        return;
      }
      copy = FindCopy();
      linesBefore = DisplayLines(copy);
      allBefore = AllLines(copy);
      TMillSimulatorFrom* panel = nullptr;
      CMillSimulator* simulator = nullptr;
      const std::string unshown = RunMillSimulator(*form, *run, panel, simulator);
      if (!unshown.empty()) {
        link = unshown;
        done = true;
        CloseModal(form);
        return;
      }
      if (simulator->GetCollection() != copy) link = "the simulator is not bound to the manufacturing copy";
      // Show toolpath, then on to a cutting move of the first pass, the tool half way along it.
      panel->ShowToolpathCheck->click();
      while (simulator->GetCurrentSegment() != nullptr &&
             (simulator->GetCurrentSegment()->Kind != kSegmentXY || simulator->GetCurrentSegment()->Rapid ||
              simulator->GetCurrentSegment()->Primitive == nullptr))
        if (!simulator->NextSegment()) break;
      simulator->SetAnimating(true);
      simulator->RefreshPass();
      simulator->AnimateSegment(0.5);
      status = panel->MachineStatus->text().toStdString();
      // The tool's picture, and only its.
      for (QLabel* picture : {panel->imEndMill, panel->imFaceMill, panel->imGroovingMill, panel->imRoundingMillC,
                              panel->imRoundingMillX, panel->imAngularMillL90, panel->imAngularMillG90, panel->imDrill,
                              panel->imReamer, panel->imTap})
        picturesShown += picture->isVisibleTo(panel) ? 1 : 0;
      // Close to the tool, as the user would zoom.
      if (CGraphic* tool = simulator->GetToolCircle())
        form->SimulationViewer()->Editor().ShowZoomRegion(tool->PositionX - 40, tool->PositionY - 30,
                                                          tool->PositionX + 40, tool->PositionY + 30);
      QTest::qWait(50);
      const QImage viewer = form->SimulationViewer()->grabFramebuffer();
      if (const char* logs = std::getenv("TEST_LOG_DIR")) {
        viewer.save(QString(logs) + "/mill_simulator_viewer.png");
        panel->MillSimulatorPanel->grab().save(QString(logs) + "/mill_simulator_panel.png");
      }
      viewerTool = Tinted(viewer, 1);
      // The toolpath's bands: the cuts' dark blue and the links' yellow at alpha 0.2 over the
      // white background (the lines the tool has left show again when the pass is built anew).
      for (int y = 0; y < viewer.height(); ++y)
        for (int x = 0; x < viewer.width(); ++x) {
          const QRgb p = viewer.pixel(x, y);
          const bool cut = qBlue(p) > qRed(p) + 12 && std::abs(qRed(p) - qGreen(p)) < 12 && qRed(p) > 150;
          const bool link = qBlue(p) + 25 < qRed(p) && std::abs(qRed(p) - qGreen(p)) < 12 && qRed(p) > 200;
          viewerToolpath += cut || link ? 1 : 0;
        }
      const QImage gauge = panel->ZDepthPanel->grab().toImage();
      gaugeRed = Tinted(gauge, 0);
      gaugeBlue = Tinted(gauge, 2);
      const QImage aa = panel->AAViewEditor->grab().toImage(), bb = panel->BBViewEditor->grab().toImage();
      for (const QImage& section : {aa, bb})
        for (int y = 0; y < section.height(); ++y)
          for (int x = 0; x < section.width(); ++x) {
            const QRgb p = section.pixel(x, y);
            sectionGrey += std::abs(qRed(p) - qGreen(p)) < 8 && std::abs(qGreen(p) - qBlue(p)) < 8 && qRed(p) > 110 &&
                                   qRed(p) < 215
                               ? 1
                               : 0;
          }
      linesDuring = DisplayLines(copy);

      // The end of the last pass, played at 16x.
      while (panel->NextLineBtn->isEnabled()) panel->NextLineBtn->click();
      COperationPass* last = simulator->GetCurrentPass();
      while (last != nullptr && simulator->GetSegmentIndex() < last->GetSegmentCount() - 12) simulator->NextSegment();
      panel->RunSimulationBtn->click();
      panel->AccelerationButtons->button(5)->click();
      (void)QTest::qWaitFor([&] { return !messages.empty(); }, 240000);
      CloseModal(form);
      (void)QTest::qWaitFor([&] { return !form->isVisible(); }, 10000);
      linesAfter = DisplayLines(copy);
      allAfter = AllLines(copy);
      done = true;
    }));
    QAction* info = MainForm->FindAction("PricingInfoItem");
    ASSERT_NE(info, nullptr);
    info->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 600000)) << ::testing::PrintToString(steps.Titles);
    ASSERT_EQ(link, "");
    EXPECT_EQ(status, "X-Y CUTTING");
    EXPECT_EQ(picturesShown, 1) << "the tool's picture";
    EXPECT_GT(viewerTool, 20) << "the tool disc";
    EXPECT_GT(viewerToolpath, 20) << "the toolpath";
    EXPECT_GT(gaugeRed, 20) << "the Z marker";
    EXPECT_GT(gaugeBlue, 20) << "the part band";
    EXPECT_GT(sectionGrey, 20) << "the tool's silhouettes";
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find("Job simulation completed."), std::string::npos) << messages.front();
    EXPECT_GT(linesDuring, linesBefore);
    EXPECT_EQ(linesAfter, linesBefore) << "no tool, trace or marker stays";
    EXPECT_EQ(allAfter, allBefore) << "no toolpath stays";

  });
}

// Every plan of the sample is milled on fabricator 101's machine 11, beside which the mill lists
// fabricator 301's machine 61. The pricing information explains the plan chosen: the simulator
// it runs names the plan's machine, and the NC code view its NC button opens has that machine
// chosen (the others still offered) and heads the program with it. Save to file on the Front
// view, which has no program, says so instead of writing an empty file.
TEST(MillSimulatorInTheProgram, TheSimulatorAndItsNCViewShowThePlansMachine) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  RunProgram([&] {
    ASSERT_EQ(PriceSampleMilledJob(), "");
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    std::int32_t plansMachine = -1;
    std::string link = "not run", label, chosen, program;
    std::vector<std::string> offered, others;
    bool done = false;
    auto info = OnPricingInfo(others, [&](TPricingInfoForm* form) {
      if (CManufacturingPlan* plan = Vellworks->GetJob()->GetSelectedMfgPlan())
        for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i)
          if (plan->GetSFR(i)->GetMachineTool() == mill) plansMachine = plan->GetSFR(i)->GetMachineID();
      CInfoShortCutLabel* run = nullptr;
      TMillSimulatorFrom* panel = nullptr;
      CMillSimulator* simulator = nullptr;
      link = FindRunSimulatorLink(*form, run);
      if (run != nullptr) link = RunMillSimulator(*form, *run, panel, simulator);
      if (panel != nullptr) {
        label = panel->MachineIDLabel->text().toStdString();
        panel->GenerateNTBtn->click();
      }
      done = true;
      CloseModal(form);
    });
    ModalSteps steps([&](QWidget* shown) {
      auto* view = qobject_cast<TMillNCCodeViewForm*>(shown);
      if (view == nullptr) return info(shown);
      chosen = view->MachineIDCombo->currentText().toStdString();
      for (int i = 0; i < view->MachineIDCombo->count(); ++i) offered.push_back(view->MachineIDCombo->itemText(i).toStdString());
      view->GenerateBtn->click();
      program = view->NCCodeMemo->toPlainText().toStdString();
      view->ViewCombo->setCurrentText("Front");
      view->GenerateBtn->click();
      view->SaveToFileBtn->click();
      view->OKBtn->click();
    });
    MainForm->FindAction("PricingInfoItem")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && QApplication::activeModalWidget() == nullptr; }, 240000));
    ASSERT_EQ(link, "");
    ASSERT_GT(plansMachine, 0);
    const std::string machine = std::to_string(plansMachine);
    EXPECT_EQ(label, "Machine ID: " + machine);
    EXPECT_EQ(chosen, machine);
    EXPECT_GE(offered.size(), 2u) << "the mill's other machines are still offered";
    EXPECT_NE(program.find("(Fabricator ID = " + machine + ")"), std::string::npos) << program.substr(0, 300);
    const std::string nothing = "There is no NC code to save: machine " + machine + " has no program for the Front view";
    EXPECT_TRUE(std::any_of(others.begin(), others.end(),
                            [&](const std::string& text) { return text.find(nothing) != std::string::npos; }))
        << ::testing::PrintToString(others);
  });
}

// A user who works in millimetres reads the mill's feeds in millimetres per minute, as the
// positions beside them: the simulator's rate at a cutting move, and the tool's feed where View |
// Line Parameters shows a line's operations.
TEST(MillSimulatorInTheProgram, AMillimetreUserReadsTheFeedsInMillimetresPerMinute) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  CRegistryManager(kAppSettingsKey, true).WriteInteger("Metric Length System", 0);
  RunProgram([&] {
    ASSERT_EQ(PriceSampleMilledJob(), "");
    std::vector<std::string> others;
    std::string link = "not run";
    QString shownFeed, shownX;
    double feed = -1.0;
    bool done = false;
    ModalSteps steps(OnPricingInfo(others, [&](TPricingInfoForm* form) {
      CInfoShortCutLabel* run = nullptr;
      TMillSimulatorFrom* panel = nullptr;
      CMillSimulator* simulator = nullptr;
      link = FindRunSimulatorLink(*form, run);
      if (run != nullptr) link = RunMillSimulator(*form, *run, panel, simulator);
      if (simulator != nullptr) {
        panel->ShowToolpathCheck->click();
        while (simulator->GetCurrentSegment() != nullptr &&
               (simulator->GetCurrentSegment()->Kind != kSegmentXY || simulator->GetCurrentSegment()->Rapid))
          if (!simulator->NextSegment()) break;
        if (CToolpathSegment* segment = simulator->GetCurrentSegment()) feed = segment->GetFeed();
        QApplication::processEvents();
        shownFeed = panel->ToolFeed->text();
        shownX = panel->PositionX->text();
      }
      done = true;
      CloseModal(form);
    }));
    MainForm->FindAction("PricingInfoItem")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && QApplication::activeModalWidget() == nullptr; }, 240000));
    ASSERT_EQ(link, "");
    ASSERT_GT(feed, 0.0);
    EXPECT_EQ(shownFeed, QString::asprintf("%.0f mm/min", feed * 25.4));
    EXPECT_TRUE(shownX.endsWith(" mm")) << shownX.toStdString() << ": the positions in millimetres too";

    // View | Line Parameters on a line the mill planned with a tool.
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CDrawingPrim* line = nullptr;
    CBaseTreatmentZone* zone = nullptr;
    for (int i = 0; i < top->GetRegionCount(mtMill) && zone == nullptr; ++i) {
      CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(top->GetRegion(mtMill, i));
      if (ops != nullptr && ops->GetZoneCount() > 0 && ops->GetZoneAt(0)->HasTool()) {
        line = top->GetRegion(mtMill, i);
        zone = ops->GetZoneAt(0);
      }
    }
    ASSERT_NE(zone, nullptr) << "a planned line";
    MainForm->FindAction("LineParametersMI")->trigger();
    TLineParametersDock* dock = MainForm->LineParameters();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->isVisible(); }, 5000));
    MainForm->Editor().ClearSelection();
    MainForm->Editor().SelectObjects(line, zeNone, false);
    MainForm->RefreshLineParameters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->OperationsPanel() != nullptr; }, 5000));
    TMillOperationsPanelForm* operations = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
      if (operations == nullptr) operations = qobject_cast<TMillOperationsPanelForm*>(widget);
    ASSERT_NE(operations, nullptr);
    double toolFeed = 0.0, speed = 0.0;
    zone->GetSpeedAndFeed(toolFeed, speed);
    EXPECT_EQ(operations->ToolFeedLabel->text(), QString::number(toolFeed * 25.4, 'f', 1) + " mm/min");
  });
  CRegistryManager(kAppSettingsKey, true).DeleteValue("Metric Length System");
}
