// The milling checks of boundary lines, holes and the relation between views in the running
// program, on a milled plate of six views whose light color boundary and dashed lines the
// program's own profile builder projects: Job | Analyze (F8) reports each fixture's error, the
// error of a line outside the boundary line of the opposite view shows that view, and the
// question about a hole deeper than the part, answered Yes, cuts it to the through height as one
// step that Ctrl+Z takes back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "editor/ui/editor_panel.h"
#include "experts/expert_error.h"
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

// Thickness of the finished plate, and so the vertical extent of its side views. It lies below the
// 31.75 mm stock, which leaves 6.35 mm in which the fixtures can draw bosses above the plate.
constexpr double kThickness = 25.4;

// Flattens nested groups by recursion and appends to the caller's vector without clearing it.
// Groups themselves are not added, just the plain items in them; an item that is no group yields
// itself.
void Lines(CDrawingPrim* item, std::vector<CDrawingPrim*>& lines) {
  if (auto* group = dynamic_cast<CGroup*>(item)) {
    for (int i = 0; i < group->GetObjCount(); ++i) lines.push_back(group->GetObj(i));
    for (int i = 0; i < group->GetGroupCount(); ++i) Lines(group->GetSubGroup(i), lines);
  } else {
    lines.push_back(item);
  }
}

// The item's lines get the mill's own parameters and the height.
template <class T>
T* MillLine(T* item, double height) {
  // One path serves a lone circle and a nested group alike. Every line is given its own newly
  // allocated CMillParams, so no two share one, and the height is set after the replacement, on
  // the new parameters. Mode 1 is the one the second test reads back as absolute.
  std::vector<CDrawingPrim*> lines;
  Lines(item, lines);
  for (CDrawingPrim* line : lines) line->ReplaceMachineParams(new CMillParams(), true);
  item->SetHeight(1, height);
  return item;
}

// Looks the container up in the current design on every call. The cast to a reference throws
// std::bad_cast if the container is of another type, rather than giving a null to test.
CMachineDrawingContainer& View(int v) {
  return dynamic_cast<CMachineDrawingContainer&>(*MainForm->Editor().GetDesign()->GetContainer(v));
}

CGroup* Rect(int view, T2DPoint a, T2DPoint b, double height) {
  return MillLine(MachineRectangle(View(view), a, b, mtMill), height);
}

// Draws a closed outline from its corner points, so the first point must not be repeated at the
// end: the modulo joins the last corner to the first, and with four points the line from index 3
// ends at index 0. The boundary flag is set last, after MillLine has replaced the lines'
// parameters.
CGroup* Polygon(int view, const std::vector<T2DPoint>& points, double height, bool boundary) {
  CMachineDrawingContainer& v = View(view);
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const T2DPoint& a = points[i];
    const T2DPoint& b = points[(i + 1) % points.size()];
    lines.push_back(v.AddStraightForMachine(mtMill, true, a.x, a.y, b.x, b.y));
  }
  CGroup* group = v.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  group->SetLineMachineTool(mtMill);
  MillLine(group, height);
  group->SetBoundary(boundary);
  return group;
}

// A boundary line touching each side of the Left view's light color boundary (the plate's 80 mm
// across, its thickness up).
CGroup* Diamond(int view) {
  // The corners are the midpoints of the four sides: (40, 0), (80, 12.7), (40, 25.4) and (0,
  // 12.7). The height of 120 is the plate's length.
  return Polygon(view, {{40, 0}, {80, kThickness / 2}, {40, kThickness}, {0, kThickness / 2}}, 120.0, true);
}

// Copies the messages of the last check, mainly for failure output. A job without an error list
// gives an empty vector.
std::vector<std::string> LastErrors() {
  std::vector<std::string> texts;
  const CExpertErrorsManager* errors = Vellworks->GetJob()->FLastErrors;
  for (int i = 0; errors != nullptr && i < errors->GetCount(); ++i) texts.push_back(errors->GetItem(i)->FMessage);
  return texts;
}

// Finds the first error whose message begins with the given text; rfind from position 0 can match
// nowhere else. The result points into the job's own list, so read it before analyzing again. Null
// means no such error, or no list.
TExpertError* LastErrorStarting(const std::string& start) {
  CExpertErrorsManager* errors = Vellworks->GetJob()->FLastErrors;
  for (int i = 0; errors != nullptr && i < errors->GetCount(); ++i)
    if (errors->GetItem(i)->FMessage.rfind(start, 0) == 0) return errors->GetItem(i);
  return nullptr;
}

// The plate of 120 x 80 in Top, milled from the sample's 31.75 mm aluminium, and the shop's mill
// ready to check it.
void StartPlate() {
  // The ASSERT macros below leave only this helper, not the test that called it, so a failed start
  // is recorded while the caller goes on.
  Rect(vTop, {0, 0}, {120, 80}, kThickness);
  program_test::GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 31.75, 1);
  ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
  CMill* mill = ShopMill();
  ASSERT_NE(mill, nullptr);
  ASSERT_NE(dynamic_cast<CMillingExpert*>(mill->GetExpert()), nullptr);
  TakeOfferedTolerances(*mill);
}

// Runs the menu action on what is drawn now. The tests draw straight into the containers, so the
// six views and the design are marked as changed first. ModalSteps must exist before the trigger,
// because a modal dialog opened by the action would hold up the call until it is answered.
void Analyze(const std::function<void(QWidget*)>& step = CloseModal) {
  for (int v = 0; v < 6; ++v) View(v).DrawingChanged();
  Vellworks->MarkDesignModified();
  QAction* analyze = MainForm->FindAction("Analyze1");
  ASSERT_NE(analyze, nullptr);
  ModalSteps answers(step);
  analyze->trigger();
}

}  // namespace

TEST(MillBoundaryChecksInTheProgram, F8ReportsEachSixViewFixturesError) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    StartPlate();
    Analyze();
    // The bare plate must raise none of these messages. Otherwise a fixture could pass on an error
    // the plate itself causes.
    const std::vector<std::string> plain = LastErrors();
    for (const char* start :
         {"Error: Multiple user boundary", "Error: User boundary line", "Error: Only one user boundary",
          "Error: Selected line is outside", "Error: Holes or cutouts", "Error: Lines are found inside",
          "Error: The indicated line creates", "Error: Intersection with lines", "Error: Selected line creates",
          "Error: Part cannot be milled", "Error: Selected line is tangent", "Error: Selected hole or cutout"})
      EXPECT_FALSE(LastErrorStarting(start)) << start << ": " << ::testing::PrintToString(plain);

    // Draw is a function so that a fixture's lines enter the design only when its turn comes; it
    // returns them for deletion afterwards. For example, the round hole is centred at (5, 40) with
    // radius 5 and so reaches the side at x = 0, and the Left line of height 125 stands 5 mm out
    // of the 120 mm long plate.
    struct Fixture {
      const char* Name;
      std::function<std::vector<CDrawingPrim*>()> Draw;
      std::string Error;
    } const fixtures[] = {
        {"two boundary lines in Left",
         [] {
           return std::vector<CDrawingPrim*>{Diamond(vLeft), Polygon(vLeft, {{35, 10}, {45, 10}, {45, 15}, {35, 15}},
                                                                      120.0, true)};
         },
         "Error: Multiple user boundary lines are not permitted.\nPlease delete one of the user boundary lines or "
         "uncheck Line | Machine | Mill 3-Axis CNC | Boundary."},
        {"a boundary line touching three sides",
         [] {
           // The Left view's diamond with its left corner moved from x = 0 to x = 10, so that side
           // is no longer touched.
           return std::vector<CDrawingPrim*>{
               Polygon(vLeft, {{40, 0}, {80, kThickness / 2}, {40, kThickness}, {10, kThickness / 2}}, 120.0, true)};
         },
         "Error: User boundary line must be tangent to each of the four sides of the light color boundary "
         "line.\nPlease change design so the boundary line touches the light color boundary line at each side."},
        {"a round hole touching the plate's side",
         [] { return std::vector<CDrawingPrim*>{MillLine(View(vTop).AddCircleForMachine(mtMill, true, 5, 40, 5), 0.0)}; },
         "Error: Holes or cutouts tangent to the edge are not permitted.\nPlease move the selected line away from the "
         "edge. Or, if the  selected line is not a hole, change it's height to a positive number in Line | Machine | "
         "Mill 3-Axis CNC | Height | Absolute."},
        {"a boss in a Top pocket whose floor meets a Bottom pocket",
         [] {
           // The Top pocket's floor is at 25.4 - 5 = 20.4 and the boss rises to 22.4. The Bottom
           // pocket's height of 5 counts from the top face, which puts its floor in the same plane
           // at 20.4, so there is air under the boss.
           return std::vector<CDrawingPrim*>{Rect(vTop, {40, 20}, {80, 60}, kThickness - 5),
                                             Rect(vTop, {55, 35}, {65, 45}, kThickness - 3),
                                             Rect(vBottom, {30, 10}, {90, 70}, 5)};
         },
         "Error: The indicated line creates a region that intersects empty air space from another view.\nPlease move "
         "the line outside the empty air space. Or, if the line should be there, change the design of another view."},
        {"a Left line over the dashed lines of two Top bosses",
         [] {
           // Within the stock's 31.75 mm: the material level passes.
           return std::vector<CDrawingPrim*>{Rect(vTop, {10, 10}, {30, 30}, kThickness + 3),
                                             Rect(vTop, {10, 50}, {30, 70}, kThickness + 3),
                                             Rect(vLeft, {20, kThickness + 1}, {60, kThickness + 5}, 115)};
         },
         "Error: Intersection with lines from other views are not permitted.\nPlease move selected line inside one "
         "of the dashed lines."},
        {"a Left line standing out of the left face",
         [] { return std::vector<CDrawingPrim*>{Rect(vLeft, {30, 5}, {50, 15}, 125)}; },
         "Error: Part cannot be milled due to the selected protrusion.\nTo make such a protrusion include it in the "
         "bounding region of the appropriate view and draw a separate milling line in the current view."},
    };
    for (const Fixture& fixture : fixtures) {
      SCOPED_TRACE(fixture.Name);
      const std::vector<CDrawingPrim*> drawn = fixture.Draw();
      Analyze();
      EXPECT_NE(LastErrorStarting(fixture.Error), nullptr) << ::testing::PrintToString(LastErrors());
      // The selection is dropped before the items go, so it cannot refer to deleted lines. Each
      // item is deleted through its own parent because one fixture may draw in several views; the
      // next one then starts from the bare plate.
      MainForm->Editor().ClearSelection();
      for (CDrawingPrim* item : drawn) dynamic_cast<CMachineDrawingContainer*>(item->GetParent())->DeleteRegionGroup(item);
    }

    // Top: a Front line reaching 10 past the plate's left end stands out of the outline the
    // start-up's profile builder projects into Top, and is named where it is drawn; the same line
    // within the plate's width, or a pocket milled from the front, is no protrusion.
    {
      const char* protrusion =
          "Error: Part cannot be milled due to the selected protrusion.\nTo make such a protrusion include it in the "
          "bounding region of the appropriate view and draw a separate milling line in the current view.";
      CGroup* jutting = Rect(vFront, {-10, 0}, {10, 12}, 20);
      Analyze();
      TExpertError* error = LastErrorStarting(protrusion);
      ASSERT_NE(error, nullptr) << ::testing::PrintToString(LastErrors());
      // The check works on Top's projection, yet the error must name the line drawn in Front, not
      // its projected copy.
      EXPECT_EQ(error->GetErrorPrim(0), jutting);
      EXPECT_EQ(error->FView, vFront);
      // What the check looked at: Top's projection holds lines generated from the other views.
      std::vector<bool> switches;
      auto* expert = dynamic_cast<CMillingExpert*>(ShopMill()->GetExpert());
      // The build call fills switches, and the same vector goes back with the projection in the
      // release call below, before the line is deleted.
      std::unique_ptr<CMachineDrawingContainer> projected =
          expert->BuildViewWithProjections(MainForm->Editor().GetDesign(), vTop, switches);
      ASSERT_NE(projected, nullptr);
      int dashed = 0;
      for (int i = 0; i < projected->GetGroupObjCount(); ++i) {
        const CGroup* g = projected->GetGroupObj(i);
        // The conditional binds more loosely than &&, so a group counts as 1 only when the three
        // conditions hold together.
        dashed += g->CopySourceIdent == -1 && g->Linked && g->Auxiliary ? 1 : 0;
      }
      EXPECT_GT(dashed, 0);
      expert->ReleaseViewWithProjections(MainForm->Editor().GetDesign(), projected, false, switches);
      View(vFront).DeleteRegionGroup(jutting);
      for (const std::vector<T2DPoint>& inside : {std::vector<T2DPoint>{{10, 0}, {30, 12}},
                                                  std::vector<T2DPoint>{{40, 5}, {60, 15}}}) {
        // The rectangle starting at y = 0 is the earlier 20 x 12 line moved to begin at x = 10,
        // with the same height of 20. The other one is the pocket, with height 5.
        CGroup* line = Rect(vFront, inside[0], inside[1], inside[0].y == 0 ? 20.0 : 5.0);
        Analyze();
        EXPECT_EQ(LastErrorStarting(protrusion), nullptr) << ::testing::PrintToString(LastErrors());
        View(vFront).DeleteRegionGroup(line);
      }
    }

    // A Right line outside the Left view's boundary line: its error brings the Right view up.
    Diamond(vLeft);
    // This lies in a corner the diamond leaves free: at x = 6 the diamond's lower edge is at about
    // 10.8, well above the line's top at 4. The diamond is symmetric, so the result is the same if
    // the opposite view is mirrored.
    Rect(vRight, {2, 1}, {6, 4}, 10);
    Analyze();
    TExpertError* opposite = LastErrorStarting(
        "Error: Selected line is outside the user boundary line of the opposite-side view.\nPlease move the line "
        "inside the red dashed boundary.");
    ASSERT_NE(opposite, nullptr) << ::testing::PrintToString(LastErrors());
    {
      // The block keeps the dialog handler alive just for the ShowError call.
      ModalSteps answers(CloseModal);
      Vellworks->GetJob()->FLastErrors->ShowError(opposite, false);
    }
    // The view may change after ShowError returns, so this processes events for up to 10 seconds
    // until it does.
    EXPECT_TRUE(QTest::qWaitFor([] { return MainForm->Editor().GetCurrDrawingContainer() == &View(vRight); }, 10000))
        << "the opposite view is shown";
  });
}

TEST(MillBoundaryChecksInTheProgram, YesToTheDepthQuestionCutsTheHoleToTheThroughHeightAsOneStep) {
  if (program_test::OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  program_test::ToBuildFolder();
  program_test::PlainStart();
  RunProgram([&] {
    StartPlate();
    // A through hole drawn 2 mm below the plate's bottom face.
    CCircle* hole = MillLine(View(vTop).AddCircleForMachine(mtMill, true, 60, 40, 5), -2.0);
    // The expected height is asked of the hole before the check changes it, so the test needs no
    // fixed number.
    double through = 0.0;
    ASSERT_TRUE(hole->GetThroughHeight(through));
    std::vector<std::string> questions;
    const auto step = AnswerQuestions(questions);
    Analyze(step);
    // Exactly one question means that the hole, once cut to the new height, is not asked about
    // again.
    ASSERT_EQ(questions.size(), 1u) << ::testing::PrintToString(questions);
    EXPECT_EQ(questions[0].rfind("Error: Selected hole or cutout depth is too large (", 0), 0u) << questions[0];
    EXPECT_NE(questions[0].find("Reduce automatically?"), std::string::npos);
    std::uint8_t mode = 0;
    double value = 0.0;
    hole->GetHeight(mode, value);
    EXPECT_EQ(mode, 1) << "absolute";
    EXPECT_NEAR(value, through, 1e-9);
    EXPECT_EQ(LastErrorStarting("Error: Selected hole or cutout depth is too large"), nullptr)
        << "validated again: " << ::testing::PrintToString(LastErrors());

    CEditorPanel* panel = MainForm->EditorPanel();
    ASSERT_NE(panel, nullptr);
    MainForm->activateWindow();
    // Qt matches shortcuts by active window and focus, so both are set before the key is sent.
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
    // A single Ctrl+Z must restore the drawn height of -2, which is below the -1 limit. The same
    // hole pointer is read again, so the test relies on undo changing the circle in place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hole->GetLineHeight() < -1.0; }, 10000)) << "Ctrl+Z brings the depth back";
  });
}
