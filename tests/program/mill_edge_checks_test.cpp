// The milling checks of walls, edges, grooves and heights in the running program: on a milled
// plate whose lines carry the mill's own parameters, Job | Analyze (F8) reports each fixture's
// error (a pocket's wall leaning too far, a chamfer longer than the catalogue's chamfer mills, a
// groove reaching through to the plate's side, pockets as high as the plate). A rounded far edge
// on a through hole asks whether to remove it: Yes takes the rounding off the user's line as one
// step, and Ctrl+Z brings it back. (Regions inside regions inside the plate are refused by the
// common check of lines inside inner lines until the mill's own version of it replaces it; the
// grooves on both sides of a wall and the recess walls inside a boss are the unit tests'.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "foundation/ui/error_form.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "mill/milling_expert.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

using namespace program_test;

namespace {

void Lines(CDrawingPrim* item, std::vector<CDrawingPrim*>& lines) {
  if (auto* group = dynamic_cast<CGroup*>(item)) {
    for (int i = 0; i < group->GetObjCount(); ++i) lines.push_back(group->GetObj(i));
    for (int i = 0; i < group->GetGroupCount(); ++i) Lines(group->GetSubGroup(i), lines);
  } else {
    lines.push_back(item);
  }
}

// The item's lines get the mill's own parameters shaped by the change, and the height.
void MillLine(CDrawingPrim* item, double height, const std::function<void(TMillEdgeParams&)>& change = {}) {
  std::vector<CDrawingPrim*> lines;
  Lines(item, lines);
  for (CDrawingPrim* line : lines) {
    auto* params = new CMillParams();
    if (change) change(params->FNearSide);
    line->ReplaceMachineParams(params, true);
  }
  item->SetHeight(1, height);
}

TMillEdgeParams& EdgeOf(CDrawingPrim* item) {
  std::vector<CDrawingPrim*> lines;
  Lines(item, lines);
  return dynamic_cast<CMillParams*>(lines.front()->GetMachineParams())->FNearSide;
}

CGroup* Pocket(CMachineDrawingContainer& top, T2DPoint a, T2DPoint b, double height,
               const std::function<void(TMillEdgeParams&)>& change = {}) {
  CGroup* group = MachineRectangle(top, a, b, mtMill);
  MillLine(group, height, change);
  return group;
}

// The messages of the job's last analysis.
std::vector<std::string> LastErrors() {
  std::vector<std::string> texts;
  const CExpertErrorsManager* errors = Vellworks->GetJob()->FLastErrors;
  for (int i = 0; errors != nullptr && i < errors->GetCount(); ++i) texts.push_back(errors->GetItem(i)->FMessage);
  return texts;
}

bool HasErrorStarting(const std::vector<std::string>& texts, const std::string& start) {
  for (const std::string& text : texts)
    if (text.rfind(start, 0) == 0) return true;
  return false;
}

}  // namespace

TEST(MillEdgeChecksInTheProgram, F8ReportsEachFixturesWallEdgeGrooveAndHeightError) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A plate 25.4 mm high, milled from the sample's 31.75 mm aluminium.
    CGroup* plate = Pocket(*top, {0, 0}, {120, 80}, 25.4);
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    ASSERT_NE(dynamic_cast<CMillingExpert*>(mill->GetExpert()), nullptr);
    TakeOfferedTolerances(*mill);
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);
    auto analyzeDesign = [&] {
      // Lines drawn through the view's own calls: the design is told it changed, as the editor
      // tells it.
      top->DrawingChanged();
      Vellworks->MarkDesignModified();
      ModalSteps answers(CloseModal);
      analyze->trigger();
    };
    analyzeDesign();
    const std::vector<std::string> plain = LastErrors();
    EXPECT_FALSE(HasErrorStarting(plain, "Error: Side edge angle")) << ::testing::PrintToString(plain);

    struct Fixture {
      const char* Name;
      std::function<std::vector<CDrawingPrim*>()> Draw;
      const char* Error;
    } const fixtures[] = {
        {"pocket 10 wide and 5 deep leaning at 45 degrees",
         [&] {
           return std::vector<CDrawingPrim*>{Pocket(*top, {20, 20}, {30, 50}, 20.4, [](TMillEdgeParams& e) {
             e.SideWallAngle = M_PI / 4;
           })};
         },
         "Error: Side edge angle is too small ("},
        {"chamfer longer than the 45 degree chamfer mill",
         [&] {
           return std::vector<CDrawingPrim*>{Pocket(*top, {20, 20}, {60, 60}, 15.4, [](TMillEdgeParams& e) {
             e.NearEdgeShape = kNearEdgeChamfer;
             e.NearEdgeSize = 8.0;
             e.ChamferAngle = M_PI / 4;
           })};
         },
         "Error: Chamfer distance ("},
        {"groove reaching through to the plate's side",
         [&] {
           return std::vector<CDrawingPrim*>{Pocket(*top, {2, 20}, {40, 60}, 15.4, [](TMillEdgeParams& e) {
             e.Grooves = {{{1, 1, 3}}};
           })};
         },
         "Error: Horizontal depth of groove for selected line is too large."},
        {"pockets as high as the plate",
         [&] {
           return std::vector<CDrawingPrim*>{Pocket(*top, {20, 20}, {40, 40}, 25.4),
                                             Pocket(*top, {60, 20}, {80, 40}, 25.4)};
         },
         "Error: Selected line cannot be machined because it has the same height as the next outer line."},
    };
    for (const Fixture& fixture : fixtures) {
      SCOPED_TRACE(fixture.Name);
      const std::vector<CDrawingPrim*> drawn = fixture.Draw();
      analyzeDesign();
      const std::vector<std::string> errors = LastErrors();
      EXPECT_TRUE(HasErrorStarting(errors, fixture.Error)) << ::testing::PrintToString(errors);
      MainForm->Editor().ClearSelection();
      for (CDrawingPrim* item : drawn) top->DeleteRegionGroup(item);
    }
    // The pockets as high as the plate are each reported.
    Pocket(*top, {20, 20}, {40, 40}, 25.4);
    Pocket(*top, {60, 20}, {80, 40}, 25.4);
    analyzeDesign();
    int sameHeight = 0;
    for (const std::string& text : LastErrors())
      sameHeight += text.rfind("Error: Selected line cannot be machined because it has the same height", 0) == 0;
    EXPECT_EQ(sameHeight, 2);
    (void)plate;
  });
}

TEST(MillEdgeChecksInTheProgram, YesToTheFarEdgeQuestionRemovesTheRoundingAsOneStepThatCtrlZTakesBack) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    Pocket(*top, {0, 0}, {120, 80}, 25.4);
    // A through hole whose far edge is rounded: there is no floor for the rounding.
    CCircle* hole = top->AddCircleForMachine(mtMill, true, 60, 40, 5);
    MillLine(hole, 0.0, [](TMillEdgeParams& e) {
      e.FarEdgeShape = kFarEdgeRound;
      e.FarEdgeRadius = 1.0;
    });
    CJob& job = *Vellworks->GetJob();
    program_test::GiveJobCustomerAndMaterial(job, 31.75, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMill* mill = ShopMill();
    ASSERT_NE(mill, nullptr);
    TakeOfferedTolerances(*mill);
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);

    // The error is shown on the drawing (its line selected) while the question is asked.
    std::vector<std::string> notices, questions;
    bool holeSelected = false;
    QMessageBox::StandardButton answer = QMessageBox::No;
    auto step = [&](QWidget* shown) {
      if (auto* box = qobject_cast<QMessageBox*>(shown)) {
        questions.push_back(box->text().toStdString());
        if (CGroup* selection = MainForm->Editor().GetSelectionGroup())
          for (int i = 0; i < selection->GetObjCount(); ++i) holeSelected = holeSelected || selection->GetObj(i) == hole;
        if (QAbstractButton* button = box->button(answer)) {
          button->click();
          return;
        }
      }
      if (auto* form = qobject_cast<TErrorForm*>(shown)) notices.push_back(form->SummaryMemo->toPlainText().toStdString());
      CloseModal(shown);
    };
    const std::string question = "Error: Rounded far edge is not permitted for selected line.\nRemove automatically?";

    // No: the rounding stays and the error is the analysis's.
    {
      ModalSteps answers(step);
      analyze->trigger();
    }
    EXPECT_EQ(questions, std::vector<std::string>{question});
    EXPECT_TRUE(holeSelected) << "the hole is shown selected while the question is asked";
    EXPECT_EQ(EdgeOf(hole).FarEdgeShape, kFarEdgeRound);
    EXPECT_TRUE(HasErrorStarting(LastErrors(), "Error: Rounded far edge is not permitted")) << ::testing::PrintToString(LastErrors());

    // Yes: the user's line loses its rounding, the design validates again and is not asked again.
    answer = QMessageBox::Yes;
    questions.clear();
    {
      ModalSteps answers(step);
      analyze->trigger();
    }
    EXPECT_EQ(questions, std::vector<std::string>{question}) << "asked once: the user's line itself changed";
    EXPECT_EQ(EdgeOf(hole).FarEdgeShape, kFarEdgeStraight);
    EXPECT_FALSE(HasErrorStarting(LastErrors(), "Error: Rounded far edge is not permitted"))
        << ::testing::PrintToString(LastErrors());

    // Ctrl+Z in the editor takes the one step back.
    CEditorPanel* panel = MainForm->EditorPanel();
    ASSERT_NE(panel, nullptr);
    MainForm->activateWindow();
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return EdgeOf(hole).FarEdgeShape == kFarEdgeRound; }, 10000))
        << "Ctrl+Z brings the rounding back";
  });
}
