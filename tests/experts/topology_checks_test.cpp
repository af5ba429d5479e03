// The line topology checks of the common machine expert on drawn fixtures: the exact messages,
// the lines and points they name, the corrections they offer (one undo step each, on the main
// thread, nothing changed when declined), and lines the expert must never look at.
#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <thread>

#include "drawing/outline_font.h"
#include "drawing/text_objects.h"
#include "drawing/view_editor.h"
#include "foundation/adv_thread.h"
#include "regions/support/python_checker.h"
#include "support/common_expert_fixture.h"

namespace {

using TMethod = bool (CExpert::*)();

// The tests compare this whole string with the error's message, so every character counts,
// including the space before the first line break. It is checked once, on the open chain of three
// lines.
constexpr const char* kOpenLine =
    "Error: The indicated line is open.\nPlease remove or draw a line from the end to the beginning. \nTip: For the "
    "lines that don't meet, consider extending the lines till they cross; applying the intersect command; and "
    "deleting the extra line segments.";
// The same text serves twice: as the question put to the user and, when the user declines, as the
// message of the error the check leaves behind. The splitting test compares it in both places.
constexpr const char* kMultipleContours = "Selected primitives define multiple contours.\nCorrect automatically?";
// Compared with the recorded questions only, as is the mill settings text below; the tests put no
// demand on the error message that follows either question.
constexpr const char* kMultipleMachines =
    "Multiple machines applied to one line are not permitted.\nWould you like to automatically assign a single "
    "machine for the line?";
constexpr const char* kMillSettings =
    "Settings for selected lines are not all the same. Set all to match one of the lines? If not, choose Line | "
    "Machine and review or adjust settings manually.";

// Notes whether the view's editor was ever called from a thread other than the main one.
class ThreadNotingEditor : public CViewEditor {
public:
  // Every override that stands for work on the view goes through Note, so a single call from a
  // worker is enough to show in OffMainCalls. ViewDestroyed alone is left uncounted.
  void Invalidate() override { Note(); }
  void UpdateContainerTmpVar() override { Note(); }
  void BeginUpdate() override { Note(); }
  void EndUpdate() override { Note(); }
  CItemPainter* BeginGLWork() override {
    Note();
    return nullptr;
  }
  void EndGLWork() override { Note(); }
  void ViewDestroyed(CDrawingContainer*) override {}
  // Calls counts whatever the thread and OffMainCalls only the calls made elsewhere than on the
  // main thread. A test needs both: zero calls off the main thread proves something only when
  // Calls shows that the editor was reached at all.
  void Note() {
    ++Calls;
    if (!IsMainThread()) ++OffMainCalls;
  }
  int Calls = 0;
  int OffMainCalls = 0;
};

// A thread that runs one given function. Building it and starting it are separate steps: the base
// class is constructed before Body, so the function exists only once the constructor is through,
// and OnWorker calls Start after that.
class Worker : public TAdvThread {
public:
  explicit Worker(std::function<void()> body) : TAdvThread(true), Body(std::move(body)) {}
  // The wait has to happen here and not be left to the base class. Body is destroyed as soon as
  // this destructor ends, and Execute no longer dispatches to this class after it, so the thread
  // must have finished by then.
  ~Worker() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

class TopologyTest : public CommonExpertTest {
protected:
  // Runs the body on a validation worker while the main thread serves its calls.
  void OnWorker(std::function<void()> body) {
    // The worker lives on this stack frame and the method returns only after WaitFor, so a body
    // may capture the caller's locals by reference and the caller may read its results straight
    // afterwards.
    Worker worker(std::move(body));
    worker.Start();
    worker.WaitFor();
    // An exception that escapes the body ends up stored in the thread object. Throwing it again
    // here, on the calling thread, makes the test fail with it; otherwise the test would carry on
    // with results the body never delivered.
    if (worker.FatalException()) std::rethrow_exception(worker.FatalException());
  }
  // A group counts as one item whatever it holds. The group of two squares, eight lines in all,
  // gives 1 before the split and 2 after it.
  int TopLevelCount(int view = 0) { return View(view)->GetTopLevelItemCount(true); }
};

}  // namespace

// The rectangle goes on view 1 first, so the failure shows that only view 0 is asked. The error
// names no line, since there is none to point at.
TEST_F(TopologyTest, AnEmptyTopViewHasNoLineWhateverTheOtherViewsHold) {
  CheckedExpert& expert = Expert();
  Draw(1).Rectangle(0, 0, 10, 10);
  EXPECT_FALSE(expert.Run(&CExpert::CheckAtLeastOneLine));
  EXPECT_EQ(expert.Message(), "Error: Design must include at least one line.");
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 0);
  // A line of another machine counts.
  Draw(0).Rectangle(0, 0, 10, 10, mtComment);
  EXPECT_TRUE(expert.Run(&CExpert::CheckAtLeastOneLine));
}

// Four rectangles form two separate nests, each an outline with a hole. The check reports the
// outline that starts the second nest, neither the first outline nor any hole, so the list must
// hold exactly one line.
TEST_F(TopologyTest, OutlinesWithoutACommonOuterLineNameTheSecondRoot) {
  // The reference is used again after Fresh, here and in several tests below, so these tests rely
  // on Fresh replacing the drawing while leaving the expert alive.
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  CGroup* first = d.Rectangle(0, 0, 100, 100);
  d.Rectangle(10, 10, 20, 20);  // a hole of the first
  CGroup* second = d.Rectangle(200, 0, 300, 100);
  d.Rectangle(210, 10, 220, 20);  // a hole of the second: its root is the second outline
  EXPECT_FALSE(expert.Run(&CExpert::CheckOuterLineEnclosesAll));
  EXPECT_EQ(expert.Message(), "Error: Design must include an outer line that encloses all other lines.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{second}));

  // One outline around everything passes.
  Fresh();
  Draw().Rectangle(0, 0, 100, 100);
  Draw().Rectangle(10, 10, 20, 20);
  EXPECT_TRUE(expert.Run(&CExpert::CheckOuterLineEnclosesAll)) << expert.Message();
  (void)first;
}

TEST_F(TopologyTest, TheSingleOuterLineCheckNamesEveryInnerLineAndNeverFailsOnDisjointOutlines) {
  // The options are set before the expert is asked for, because they decide which checks it
  // registers: the FindCheck expectation below finds no enclosing check under these settings.
  machine->MachineOptions.Expert = {true, false, false, false, false};  // no enclosing check, one outer line
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  d.Rectangle(0, 0, 100, 100);
  CGroup* hole1 = d.Rectangle(10, 10, 20, 20);
  CGroup* hole2 = d.Rectangle(30, 30, 40, 40);
  EXPECT_FALSE(expert.Run(&CExpert::CheckSingleOuterLine));
  EXPECT_EQ(expert.Message(), "Error: Inner lines are not allowed for the chosen machine.\nPlease revise the design.");
  // Unlike the nesting rules, which name a single line, this check lists every inner line, here in
  // the order they were drawn.
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{hole1, hole2}));
  EXPECT_TRUE(expert.FindCheck(&CExpert::CheckOuterLineEnclosesAll) == nullptr);

  // Two outlines side by side have no outermost line: that is the outer-line error, not an
  // internal one.
  Fresh();
  Draw().Rectangle(0, 0, 100, 100);
  CGroup* beside = Draw().Rectangle(200, 0, 300, 100);
  EXPECT_FALSE(expert.Run(&CExpert::CheckSingleOuterLine));
  EXPECT_EQ(expert.Message(), "Error: Design must include an outer line that encloses all other lines.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{beside}));
}

// The three rectangles sit one inside the other: 0 to 100, 10 to 50 and 20 to 30. Both rules look
// at this same drawing and answer differently, which is what separates them.
TEST_F(TopologyTest, NestingRulesNameTheOutermostOrTheInnermostLine) {
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  CGroup* outer = d.Rectangle(0, 0, 100, 100);
  d.Rectangle(10, 10, 50, 50);
  CGroup* innermost = d.Rectangle(20, 20, 30, 30);
  // One inner line holding another is fine for the nesting depth...
  EXPECT_TRUE(expert.Run(&CExpert::CheckNestingDepth)) << expert.Message();
  // ...but not for the lines-inside-inner-lines rule, which names the line inside.
  EXPECT_FALSE(expert.Run(&CExpert::CheckLinesInsideInnerLines));
  EXPECT_EQ(expert.Message(), "Error: Line found inside inner line.\nPlease revise the design.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{innermost}));

  // The nest gets no deeper with this rectangle. What changes is that the outer line now holds two
  // inner lines, one of which holds a line itself, and that is enough for the depth check to fail
  // and name the outermost line.
  d.Rectangle(60, 60, 70, 70);  // a second inner line: now lines inside lines inside lines
  EXPECT_FALSE(expert.Run(&CExpert::CheckNestingDepth));
  EXPECT_EQ(expert.Message(),
            "Error: Lines inside lines inside lines are not allowed.\nThe outermost line defines the shape of your part.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{outer}));
}

// Each fixture fails one per-view check with its exact message at its point.
TEST_F(TopologyTest, DrawnFaultsGiveTheirMessagesAtTheirPoints) {
  struct Case {
    const char* Name;
    TMethod Check;
    std::function<CDrawingPrim*(Drawer&)> Draw;  // the line the error must name
    const char* Message;
    T2DPoint Point;
    // Applies to x only; y is always held to 0.001. In the first case the last line runs from (0,
    // 0) to (5, 0) over the bottom edge, so any point with x from 0 to 5 is right, written as 2.5
    // with a tolerance of 2.5.
    double Tolerance;  // of the point: some faults are found anywhere along a stretch
  } cases[] = {
      {"two members on top of each other", &CExpert::CheckOverlappingMembers,
       [](Drawer& d) { return d.From(0, 0).Line(10, 0).Line(10, 10).Line(0, 10).Line(0, 0).Line(5, 0).Group(); },
       "Error: Selected line includes two lines on top of each other.\nPlease revise the design.", {2.5, 0}, 2.5},
      {"three ends at a point", &CExpert::CheckThreeLinesAtPoint,
       [](Drawer& d) {
         // The third line starts 0.00005 off the corner in each direction, so the check has to
         // treat nearly equal ends as one point, and the error point may be any of them within the
         // tolerance of 0.001.
         return d.GroupOf({d.Straight(0, 0, 10, 0), d.Straight(0, 0, 0, 10), d.Straight(0.00005, -0.00005, -10, -10)});
       },
       "Error: Selected group has three or more lines meeting at one point.\nPlease revise the design by making only "
       "closed line groups that do not intersect. Construct shapes that intersect by having some of the line segments "
       "of the two line groups overlap (but not intersect).",
       {0, 0}, 1e-3},
      {"a T", &CExpert::CheckTIntersections,
       [](Drawer& d) { return d.GroupOf({d.Straight(0, 0, 10, 0), d.Straight(5, 0, 5, 5), d.Straight(10, 0, 10, 5)}); },
       "Error: Lines in the form of a T intersection are not permitted.\nPlease revise the design.", {5, 0}, 1e-3},
      {"a group crossing itself", &CExpert::CheckSelfCrossing,
       [](Drawer& d) { return d.Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}); },
       "Error: Selected line crosses itself.\nConsider fixing by ungrouping it and using the Tools | Intersect command.",
       {5, 5}, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Drawer d = Draw();
    CDrawingPrim* named = c.Draw(d);
    CheckedExpert& expert = Expert();
    EXPECT_FALSE(expert.Run(c.Check));
    EXPECT_EQ(expert.Message(), c.Message);
    EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{named}));
    // Stops the test when the count differs, since the lines below read point 0 and it must exist.
    ASSERT_EQ(expert.GetExpertError()->GetErrorPointsCount(), 1);
    EXPECT_NEAR(expert.GetExpertError()->GetErrorPoint(0).x, c.Point.x, c.Tolerance);
    EXPECT_NEAR(expert.GetExpertError()->GetErrorPoint(0).y, c.Point.y, 1e-3);
    // The error names the view it was found in.
    EXPECT_TRUE(expert.GetExpertError()->FHasView);
    EXPECT_EQ(expert.GetExpertError()->FView, 0);
  }
}

TEST_F(TopologyTest, ThreeEndsCountWithinATenThousandthNotBeyond) {
  struct Case {
    // The gap is added to both x and y. A gap of 0.00009 therefore puts the end about 0.000127
    // away in a straight line and must still count as meeting, so the limit of 0.0001 holds for
    // each coordinate and not for the distance.
    double Gap;
    bool Fails;
  } cases[] = {{0.0, true}, {0.00009, true}, {0.0002, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Gap);
    Fresh();
    Drawer d = Draw();
    d.GroupOf({d.Straight(0, 0, 10, 0), d.Straight(0, 0, 0, 10), d.Straight(c.Gap, c.Gap, -10, -10)});
    EXPECT_EQ(Expert().Run(&CExpert::CheckThreeLinesAtPoint), !c.Fails);
  }
}

TEST_F(TopologyTest, GroupsOfOneItemAndCoveringLinesAreRefused) {
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  CGroup* lonely = d.GroupOf({d.Straight(0, 0, 10, 0)});
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_EQ(expert.Message(), "Error: The selected group contains only one item.\nPlease ungroup.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{lonely}));

  Fresh();
  // The drawer obtained before Fresh belongs to the earlier drawing, so a new one is taken each
  // time the design is replaced.
  d = Draw();
  const char* covers = "Error: The selected line directly covers another line.\nPlease revise the design.";
  // The two lines share their end points but run in opposite directions, so the comparison must
  // not depend on the direction in which a line was drawn.
  CGroup* pair = d.GroupOf({d.Straight(0, 0, 10, 0), d.Straight(10, 0, 0, 0)});
  EXPECT_FALSE(expert.Run(&CExpert::CheckCoveringPair));
  EXPECT_EQ(expert.Message(), covers);
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{pair}));

  Fresh();
  d = Draw();

  CGroup* first = d.Rectangle(0, 0, 10, 10);
  // One outline alone passes, which ties the failure after the next line to the second outline.
  // The error then names the line drawn first, not the one added on top of it.
  EXPECT_TRUE(expert.Run(&CExpert::CheckCoveringLines));
  d.Polygon({{10, 10}, {0, 10}, {0, 0}, {10, 0}});  // the same outline drawn the other way
  EXPECT_FALSE(expert.Run(&CExpert::CheckCoveringLines));
  EXPECT_EQ(expert.Message(), covers);
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{first}));
}

TEST_F(TopologyTest, IntersectingLinesNameBothWithTheWordingOfTheirKind) {
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  CGroup* a = d.Rectangle(0, 0, 10, 10);
  CGroup* b = d.Rectangle(5, 5, 15, 15);
  EXPECT_FALSE(expert.Run(&CExpert::CheckIntersectingLines));
  EXPECT_EQ(expert.Message(),
            "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease revise the "
            "design, or select both lines and choose Tools | Intersect to divide them where they cross.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{a, b}));
  ASSERT_EQ(expert.GetExpertError()->GetErrorPointsCount(), 1);
  const T2DPoint p = expert.GetExpertError()->GetErrorPoint(0);
  // The squares cross at (10, 5) and at (5, 10). The check reports one point only and either is
  // correct, so the test does not depend on the order in which edges are compared.
  EXPECT_TRUE((std::fabs(p.x - 10) < 1e-6 && std::fabs(p.y - 5) < 1e-6) ||
              (std::fabs(p.x - 5) < 1e-6 && std::fabs(p.y - 10) < 1e-6))
      << p.x << " " << p.y;

  Fresh();
  d = Draw();
  a = d.Rectangle(0, 0, 10, 10);
  // A loose line that enters the square through its left edge at (0, 5) and ends inside. With one
  // partner not being a group, the advice changes to intersecting and deleting the leftover
  // segments.
  CStraight* single = d.Straight(-5, 5, 5, 5);
  EXPECT_FALSE(expert.Run(&CExpert::CheckIntersectingLines));
  EXPECT_EQ(expert.Message(),
            "Error: Selected lines intersect. If the problem is not visible, zoom in for a close view.\nPlease choose Tools "
            "| Intersect and delete redundant lines segments.");
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{a, single}));
}

TEST_F(TopologyTest, AnOpenChainOfThreeLinesMarksThemAndBothEndsAndZoomsToItsStart) {
  CheckedExpert& expert = Expert();
  Drawer d = Draw();
  Drawer::Outline chain = d.From(0, 0);
  chain.Line(10, 0).Line(10, 10).Line(0, 10);
  CGroup* group = chain.Group();
  EXPECT_FALSE(expert.Run(&CExpert::CheckOpenLines));
  const TExpertError& error = *expert.GetExpertError();
  EXPECT_EQ(error.FMessage, kOpenLine);
  // The outermost selectable item of each line: the group, once per line.
  EXPECT_EQ(Lines(error), (std::vector<CDrawingPrim*>{group, group, group}));
  ASSERT_EQ(error.GetErrorPointsCount(), 2);
  const T2DPoint start = error.GetErrorPoint(0), end = error.GetErrorPoint(1);
  // The chain may be followed from either end, (0, 0) or (0, 10). Whichever is reported as the
  // start, the second point must be the opposite end and the zoom must go to the start.
  const bool forward = std::fabs(start.x) < 1e-9 && std::fabs(start.y) < 1e-9;
  EXPECT_TRUE(forward || (std::fabs(start.x) < 1e-9 && std::fabs(start.y - 10) < 1e-9));
  EXPECT_NEAR(end.x, 0, 1e-9);
  EXPECT_NEAR(end.y, forward ? 10 : 0, 1e-9);
  EXPECT_EQ(error.FZoom.Kind, zeMaxToPoint);
  EXPECT_EQ(error.FZoom.Point.x, start.x);
  EXPECT_EQ(error.FZoom.Point.y, start.y);

  // A single loose straight is open too.
  Fresh();
  CStraight* loose = Draw().Straight(0, 0, 5, 5);
  EXPECT_FALSE(expert.Run(&CExpert::CheckOpenLines));
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{loose}));
}

TEST_F(TopologyTest, CopiesFromOtherViewsAndLinesOfOtherMachinesAreNeverChecked) {
  struct Case {
    const char* Name;
    std::function<void(CDrawingPrim*)> Mark;
  } cases[] = {
      {"an outline brought in from another view", [](CDrawingPrim* item) { item->Linked = item->Auxiliary = true; }},
      {"a linked copy", [](CDrawingPrim* item) { item->CopySourceIdent = 17; }},
      {"a line of another machine", [](CDrawingPrim* item) { item->SetLineMachineTool(mtWaterJet); }},
  };
  const TMethod checks[] = {&CExpert::CheckOpenLines, &CExpert::CheckSelfCrossing, &CExpert::CheckIntersectingLines,
                            &CExpert::CheckCoveringLines, &CExpert::CheckOverlappingMembers,
                            &CExpert::CheckOuterLineEnclosesAll};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Drawer d = Draw();
    // This outline is left unmarked and is the one line the checks may judge. It is closed and
    // stands alone, so each check passes only if it ignores both marked lines.
    d.Rectangle(0, 0, 100, 100);
    // Faulty lines: open, crossing itself, crossing and covering the outline.
    CGroup* bowtie = d.Polygon({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    // Runs from x = -10 to 110 at half height, so it is open and cuts the outline at both sides.
    // Left unmarked, it alone would fail several of the checks.
    CStraight* open = d.Straight(-10, 50, 110, 50);
    c.Mark(bowtie);
    c.Mark(open);
    CheckedExpert& expert = Expert();
    for (TMethod check : checks) EXPECT_TRUE(expert.Run(check)) << expert.Message();
  }
}

TEST_F(TopologyTest, AGroupOfTwoContoursIsSplitOnRequestAsOneUndoStep) {
  View(0)->UndoEnabled = true;
  Drawer d = Draw();
  Drawer::Outline first = d.From(0, 0);
  first.Line(10, 0).Line(10, 10).Line(0, 10).Line(0, 0);
  Drawer::Outline second = d.From(20, 0);
  second.Line(30, 0).Line(30, 10).Line(20, 10).Line(20, 0);
  std::vector<CGraphic*> lines = first.Lines();
  // The two iterators come from separate calls of Lines, so this works only while Lines returns a
  // reference to one and the same container.
  lines.insert(lines.end(), second.Lines().begin(), second.Lines().end());
  CGroup* both = d.GroupOf(lines);
  CheckedExpert& expert = Expert();

  dialogs.Yes = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{kMultipleContours}));
  EXPECT_EQ(expert.Message(), kMultipleContours);
  EXPECT_FALSE(expert.GetExpertError()->FCorrected);
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{both}));
  EXPECT_EQ(TopLevelCount(), 1);  // declined: the design is as it was
  // The undo list is still empty, so neither drawing the fixture nor asking the declined question
  // recorded a step. The single Undo further down therefore takes back the split and nothing else.
  EXPECT_EQ(View(0)->UndoList->GetCount(), 0);

  dialogs.Yes = true;
  // A corrected check still returns false: the fault was there when it looked. FCorrected tells
  // the two outcomes apart, and only a further run, after the Redo below, passes.
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_TRUE(expert.GetExpertError()->FCorrected);
  ASSERT_EQ(TopLevelCount(), 2);
  for (int i = 0; i < 2; ++i) {
    CDrawingPrim* item = View(0)->GetTopLevelItem(i);
    EXPECT_EQ(item->GetItemsCount(), 4);
    EXPECT_TRUE(item->IsClosedWP());
  }
  View(0)->Undo();
  EXPECT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(View(0)->GetTopLevelItem(0)->GetItemsCount(), 8);
  // Corrected, the design passes.
  View(0)->Redo();
  EXPECT_TRUE(expert.Run(&CExpert::CheckGroupConsistency)) << expert.Message();
}

TEST_F(TopologyTest, OneMachinePerGroupThenMatchingMillSettingsEachAnUndoStep) {
  View(0)->UndoEnabled = true;
  Drawer d = Draw();
  CGroup* mixed = d.GroupOf({d.Straight(0, 0, 10, 0, kLaserLine), d.Straight(10, 0, 10, 10, kMillLine)});
  CheckedExpert& expert = Expert();

  dialogs.Yes = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{kMultipleMachines}));
  EXPECT_EQ(mixed->GetItem(1)->GetLineMachineTool(), kMillLine);
  EXPECT_FALSE(expert.GetExpertError()->FCorrected);

  dialogs.Yes = true;
  // The recorded questions add up over runs, so the list is emptied to show that the second run
  // asks exactly one question.
  dialogs.Questions.clear();
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{kMultipleMachines}));
  EXPECT_TRUE(expert.GetExpertError()->FCorrected);
  // The first member's machine is the one assigned to the group: item 0 keeps its laser line and
  // item 1 changes from mill to match.
  EXPECT_EQ(mixed->GetItem(0)->GetLineMachineTool(), kLaserLine);
  EXPECT_EQ(mixed->GetItem(1)->GetLineMachineTool(), kLaserLine);
  View(0)->Undo();
  // The item is looked up again through the view instead of through the earlier pointer, so the
  // expectation holds even if Undo puts other objects in place.
  EXPECT_EQ(View(0)->GetTopLevelItem(0)->GetItem(1)->GetLineMachineTool(), kMillLine);
}

TEST_F(TopologyTest, MillLinesOfAGroupMustAgreeInHeightAndEdge) {
  machine->SetCode(mtMill);
  View(0)->UndoEnabled = true;
  Drawer d = Draw();
  CGroup* group = d.GroupOf({d.Straight(0, 0, 10, 0, kMillLine), d.Straight(10, 0, 10, 10, kMillLine),
                             d.Straight(10, 10, 0, 0, kMillLine)});
  group->GetItem(0)->SetHeight(1, 5.0);
  // Differs from its neighbours by 0.00005, below the limit of 0.0001, so the group counts as
  // agreeing and no question is asked. The 6.0 set later is far outside it.
  group->GetItem(1)->SetHeight(1, 5.00005);  // within a ten-thousandth
  group->GetItem(2)->SetHeight(1, 5.0);
  CheckedExpert& expert = Expert();
  EXPECT_TRUE(expert.Run(&CExpert::CheckGroupConsistency)) << expert.Message();

  group->GetItem(2)->SetHeight(1, 6.0);
  dialogs.Yes = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_EQ(dialogs.Questions, (std::vector<AnsiString>{kMillSettings}));
  EXPECT_EQ(group->GetItem(2)->GetHeightValue(), 6.0);

  dialogs.Yes = true;
  EXPECT_FALSE(expert.Run(&CExpert::CheckGroupConsistency));
  EXPECT_TRUE(expert.GetExpertError()->FCorrected);
  // An exact comparison: the height taken over is 5.0 and not the 5.00005 of the middle line.
  EXPECT_EQ(group->GetItem(2)->GetHeightValue(), 5.0);
  View(0)->Undo();
  EXPECT_EQ(dynamic_cast<CGroup*>(View(0)->GetTopLevelItem(0))->GetItem(2)->GetHeightValue(), 6.0);
}

TEST_F(TopologyTest, CorrectionsAskedOnAWorkerEditTheDesignOnTheMainThread) {
  InitOutlineFonts();
  struct Case {
    const char* Name;
    TMethod Check;
    std::function<void(Drawer&)> Draw;
    // Looks at the view after the run to see whether the drawing itself changed, independently of
    // what the error object claims.
    std::function<bool()> Corrected;
  } cases[] = {
      {"two contours split", &CExpert::CheckGroupConsistency,
       [](Drawer& d) {
         Drawer::Outline first = d.From(0, 0);
         first.Line(10, 0).Line(10, 10).Line(0, 10).Line(0, 0);
         Drawer::Outline second = d.From(20, 0);
         second.Line(30, 0).Line(30, 10).Line(20, 10).Line(20, 0);
         std::vector<CGraphic*> lines = first.Lines();
         lines.insert(lines.end(), second.Lines().begin(), second.Lines().end());
         d.GroupOf(lines);
       },
       [this] { return TopLevelCount() == 2; }},
      {"one machine per group", &CExpert::CheckGroupConsistency,
       [](Drawer& d) { d.GroupOf({d.Straight(0, 0, 10, 0), d.Straight(10, 0, 10, 10, kMillLine)}); },
       [this] { return View(0)->GetTopLevelItem(0)->GetItem(1)->GetLineMachineTool() == kLaserLine; }},
      {"texts to lines", &CExpert::CheckTrueTypeText,
       [this](Drawer&) {
         // One text object is drawn here, so an object count above 1 afterwards can only mean that
         // it was turned into lines.
         Drawn(View(0)->AddTTFText(false, false, T2DPoint{0, 0}, 20, 0, "O", "DejaVu Sans", true))
             ->SetLineMachineTool(kLaserLine);
       },
       [this] { return View(0)->GetGraphObjCount() > 1; }},
      {"splines to arcs", &CExpert::CheckSplines,
       [](Drawer& d) { d.From(0, 0).Line(10, 0).Line(10, 10).Spline(7, 14, 3, 14, 0, 10).Line(0, 0).Group(); },
       [this] {
         for (CGraphic* item : *View(0)->GraphObjList)
           if (dynamic_cast<CSpline*>(item) != nullptr) return false;
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    ThreadNotingEditor editor;
    View(0)->Editor = &editor;
    View(0)->UndoEnabled = true;
    Drawer d = Draw();
    c.Draw(d);
    CheckedExpert& expert = Expert();
    dialogs.QuestionsOnMainThread.clear();
    // Reset after drawing, as the drawing itself may reach the editor. What is counted from here
    // on comes from the check and its correction.
    editor.Calls = 0;
    bool ok = true;
    // The check runs on the worker while this thread waits inside OnWorker, serving the calls that
    // bring the question and the edit back to it. The result in ok is read only after the worker
    // has ended.
    OnWorker([&] { ok = expert.Run(c.Check); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(expert.GetExpertError()->FCorrected);
    EXPECT_TRUE(c.Corrected());
    EXPECT_GT(editor.Calls, 0);
    EXPECT_EQ(editor.OffMainCalls, 0);
    EXPECT_EQ(dialogs.QuestionsOnMainThread, (std::vector<bool>{true}));
    // The editor is a local of this loop pass, so the view must let go of it before the pass ends
    // or it would keep a pointer to a destroyed object.
    View(0)->Editor = nullptr;
  }
}

// python3-shapely judges the fixtures the checks judged: self-crossing, crossing with the point,
// containment, covering and the distance of line ends.
TEST_F(TopologyTest, ShapelyJudgesTheSameFixturesAlike) {
  std::ostringstream records;
  // Seventeen significant digits carry a double through text unchanged, so the script judges
  // exactly the coordinates that the expert saw.
  records << std::setprecision(17);
  // Counts the records that ask for a judgement. The L records only define shapes and are not
  // counted, so this is the number of result lines expected back.
  int verdicts = 0;
  auto closed = [](std::vector<T2DPoint> points) {
    points.push_back(points.front());
    return points;
  };
  auto line = [&](const char* id, const std::vector<T2DPoint>& points) {
    records << "L " << id << " " << points.size();
    for (const T2DPoint& p : points) records << " " << p.x << " " << p.y;
    records << "\n";
  };
  auto rectangle = [](double x0, double y0, double x1, double y1) {
    return std::vector<T2DPoint>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  // Gives the first error point with a leading space, ready to follow a verdict, or nothing when
  // the error has no point. It is called only after a failed check.
  auto firstPoint = [](CheckedExpert& expert) {
    std::ostringstream text;
    text << std::setprecision(17);
    if (expert.GetExpertError()->GetErrorPointsCount() > 0)
      text << " " << expert.GetExpertError()->GetErrorPoint(0).x << " " << expert.GetExpertError()->GetErrorPoint(0).y;
    return text.str();
  };

  // Crossing itself, or not.
  struct Outline {
    const char* Id;
    std::vector<T2DPoint> Points;
  } outlines[] = {{"bowtie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
                  {"square", rectangle(0, 0, 10, 10)},
                  {"arrow", {{0, 0}, {10, 5}, {0, 10}, {5, 5}}}};
  for (const Outline& o : outlines) {
    Fresh();
    Draw().Polygon(o.Points);
    CheckedExpert& expert = Expert();
    const bool crosses = !expert.Run(&CExpert::CheckSelfCrossing);
    line(o.Id, closed(o.Points));
    records << "SIMPLE s-" << o.Id << " " << o.Id << " " << crosses << (crosses ? firstPoint(expert) : "") << "\n";
    ++verdicts;
  }

  // Two outlines crossing, touching from outside, or apart.
  struct Pair {
    const char* Id;
    std::vector<T2DPoint> A, B;
  } pairs[] = {{"overlapping", rectangle(0, 0, 10, 10), rectangle(5, 5, 15, 15)},
               {"apart", rectangle(0, 0, 10, 10), rectangle(20, 0, 30, 10)},
               {"diamond", rectangle(0, 0, 10, 10), {{5, -3}, {13, 5}, {5, 13}, {-3, 5}}}};
  // Each pair is drawn twice over: once to ask whether the outlines cross, then in fresh designs
  // to ask about covering, first A on A and then A on B. The diamond cuts every side of the
  // square, for example at (8, 0) and (10, 2).
  for (const Pair& p : pairs) {
    Fresh();
    Draw().Polygon(p.A);
    Draw().Polygon(p.B);
    CheckedExpert& expert = Expert();
    const bool cross = !expert.Run(&CExpert::CheckIntersectingLines);
    const std::string a = std::string(p.Id) + "-a", b = std::string(p.Id) + "-b";
    line(a.c_str(), closed(p.A));
    line(b.c_str(), closed(p.B));
    records << "CROSS c-" << p.Id << " " << a << " " << b << " " << cross << (cross ? firstPoint(expert) : "") << "\n";
    ++verdicts;
    // The same outline twice covers itself; these never do.
    Fresh();
    Draw().Polygon(p.A);
    Draw().Polygon(p.A);
    const bool covers = !Expert().Run(&CExpert::CheckCoveringLines);
    Fresh();
    Draw().Polygon(p.A);
    Draw().Polygon(p.B);
    const bool coversOther = !Expert().Run(&CExpert::CheckCoveringLines);
    records << "EQUALS e-" << p.Id << " " << a << " " << a << " " << covers << "\n";
    records << "EQUALS f-" << p.Id << " " << a << " " << b << " " << coversOther << "\n";
    verdicts += 2;
  }

  // A line inside an inner line: the innermost is named, and shapely finds it contained.
  Fresh();
  const std::vector<T2DPoint> outer = rectangle(0, 0, 100, 100), inner = rectangle(10, 10, 50, 50),
                              innermost = rectangle(20, 20, 30, 30);
  Draw().Polygon(outer);
  Draw().Polygon(inner);
  CGroup* named = Draw().Polygon(innermost);
  CheckedExpert& nesting = Expert();
  // The verdict is true only if the check fails and also names the innermost square alone. The
  // error is read only after a failure.
  const bool nested = !nesting.Run(&CExpert::CheckLinesInsideInnerLines) &&
                      Lines(*nesting.GetExpertError()) == std::vector<CDrawingPrim*>{named};
  line("outer", closed(outer));
  line("inner", closed(inner));
  line("innermost", closed(innermost));
  // The first verdict comes from the expert; the second is a plain fact of the fixture, written as
  // 1, and confirms that the middle square lies inside the outer one.
  records << "CONTAINS n-1 inner innermost " << nested << "\n"
          << "CONTAINS n-2 outer inner 1\n";
  verdicts += 2;

  // Three ends at one point, within a ten-thousandth or not.
  for (double gap : {0.00005, 0.0002}) {
    Fresh();
    Drawer d = Draw();
    d.GroupOf({d.Straight(0, 0, 10, 0), d.Straight(0, 0, 0, 10), d.Straight(gap, gap, -10, -10)});
    const bool three = !Expert().Run(&CExpert::CheckThreeLinesAtPoint);
    // The script gets the limit of 0.0001 with the point. Both gaps are chosen clear of it:
    // 0.00005 on each axis is about 0.00007 away and 0.0002 is about 0.00028, so measuring by
    // distance or by coordinate gives the same verdict.
    records << "NEAR t-" << gap << " 0 0 " << gap << " " << gap << " 0.0001 " << three << "\n";
    ++verdicts;
  }

  const std::vector<std::string> results = RunPythonChecker("topology_shapely_check.py", records.str(), "experts");
  // Checked before the results are read, because a script that stopped early would return fewer
  // lines, all of them possibly good, and the loop below would pass.
  ASSERT_EQ(static_cast<int>(results.size()), verdicts) << records.str();
  for (const std::string& result : results) EXPECT_EQ(result.substr(0, 3), "OK ") << result;
}
