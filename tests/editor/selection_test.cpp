// Picking at a pixel and the selections: what a pick returns, the rubber bands (inside and
// crossing), selection by program and the chain of joined lines.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "drawing/circular.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/assertion.h"
#include "support/command_fixture.h"

namespace {

class Picking : public CommandTest {
protected:
  int Pick(double x, double y, int size) { return editor->DoSelect(PixelX(x), PixelY(y), size); }
  bool Selected(CGraphic* item) { return CGraphic::GetRootGroupOf(item) == &Selection(); }
};

// ---------------------------------------------------------------- picking

TEST_F(Picking, HandlesWinOverPrimitivesAndTheFrameAloneIsNothing) {
  CStraight* line = Line(0, 0, 40, 20);
  // A line drawn later runs through the bottom-right handle (the box grows by 10 pixels).
  CStraight* later = Line(40, -10, 60, -10);
  editor->SelectObjects(line, zeNone, false);
  EXPECT_EQ(Pick(50, -10, 4), kFirstHandleName + 7);
  EXPECT_EQ(Pick(20, 30, 4), kFirstHandleName + 0) << "top middle";
  EXPECT_EQ(Pick(-10, 5, 4), kFirstHandleName + 2) << "left middle";
  // The dashed frame between two handles: nothing, at either pick size.
  EXPECT_EQ(Pick(5, 30, 4), -1);
  EXPECT_EQ(Pick(5, 30, 8), -1);
  // The primitive itself, and the later line where no handle is.
  EXPECT_EQ(Pick(20, 10, 4), line->GetIdent());
  EXPECT_EQ(editor->GetPickedObject(), line);
  EXPECT_EQ(Pick(58, -10, 4), later->GetIdent());
}

TEST_F(Picking, TheWiderSquareReachesWhatTheNarrowOneMisses) {
  CStraight* line = Line(-50, 3, 50, 3);
  EXPECT_EQ(Pick(0, 0, 4), -1);
  EXPECT_EQ(Pick(0, 0, 8), line->GetIdent());
  // A click tries both.
  Click(0, 0);
  EXPECT_TRUE(Selected(line));
}

TEST_F(Picking, MarkerItemsAreNotPicked) {
  CStraight* marker = Line(-50, 0, 50, 0);
  marker->NotSelectable = true;
  EXPECT_EQ(Pick(0, 0, 4), -1);
  CStraight* below = Line(0, -50, 0, 50);
  // The marker was drawn first; the walk passes over it either way.
  EXPECT_EQ(Pick(0, 0, 4), below->GetIdent());
  View().RestackItem(below, false);
  EXPECT_EQ(Pick(0, 0, 4), below->GetIdent());
}

TEST_F(Picking, EveryKeyPointOfAnArcIsPickedWhileNodeEditing) {
  // From 17 to 332 degrees: the ends, the centre and the quadrant points at 90, 180 and 270.
  CArc* arc = View().AddArc(true, T2DPoint{0, 0}, 50.0, 0.3, 5.5);
  editor->SetEnableMovingNode(true);
  editor->DrawState().InnerHandles = true;
  editor->SelectObjects(arc, zeNone, false);
  for (int k = 0; k < 7; ++k) {
    double x = 0, y = 0;
    if (!arc->GetKeyPoint(k, x, y)) continue;
    EXPECT_EQ(Pick(std::round(x), std::round(y), 4), kFirstKeyPointPickName + k) << "key point " << k;
  }
  double x = 0, y = 0;
  ASSERT_TRUE(arc->GetKeyPoint(6, x, y)) << "the seventh key point exists";
}

TEST_F(Picking, APickHoldsTheRenderLockAndGivesWayToAnotherThread) {
  CStraight* line = Line(-50, 0, 50, 0);
  // While the pick draws, no other thread gets the lock.
  std::atomic<int> taken{-1};
  surface.painter->OnPick = [&] {
    std::thread other([&] {
      taken = editor->RenderLock().try_lock() ? 1 : 0;
      if (taken == 1) editor->RenderLock().unlock();
    });
    other.join();
  };
  EXPECT_EQ(Pick(0, 0, 4), line->GetIdent());
  EXPECT_EQ(taken, 0);
  surface.painter->OnPick = nullptr;
  // Another thread holding it: no pick, no wait.
  std::atomic<bool> hold{true}, holding{false};
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> lock(editor->RenderLock());
    holding = true;
    while (hold) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  const int picks = surface.painter->Picks;
  EXPECT_EQ(Pick(0, 0, 4), -1);
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(false), -1);
  EXPECT_EQ(surface.painter->Picks, picks);
  hold = false;
  holder.join();
}

TEST_F(Picking, APickLeavesTheViewAsItWas) {
  Line(-50, 0, 50, 0);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  editor->GetVisibleRect(x0, y0, x1, y1);
  const int clears = surface.painter->Clears;
  Pick(0, 0, 4);
  double a = 0, b = 0, c = 0, d = 0;
  editor->GetVisibleRect(a, b, c, d);
  EXPECT_DOUBLE_EQ(a, x0);
  EXPECT_DOUBLE_EQ(d, y1);
  EXPECT_EQ(surface.painter->Clears, clears) << "the picture on screen is not cleared";
}

TEST_F(Picking, TheVisibleCountHasRoomForFourWordsPerHit) {
  for (int i = 0; i < 400; ++i) Line(-300 + i, -100, -300 + i, 100);
  Line(1000, 1000, 1010, 1000);  // out of sight
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(false), 400);
  editor->SelectRegionFull(-350, -150, 150, 150, true);
  // The frame's outline and eight handles are marks of the editor.
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(false), 409);
  EXPECT_EQ(editor->GetCountVisibleObjectOnTheWindow(true), 400);
}

// ---------------------------------------------------------------- rubber bands

TEST_F(Picking, AFullBandTakesAGroupOnlyWhenAllOfItIsInside) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(10, 0, 10, 50);
  CStraight* loose = Line(0, 10, 5, 10);
  CGraphic* members[2] = {a, b};
  CGroup* group = View().NewGroupFromItems(members, 2);
  editor->SelectRegionFull(-1, -1, 11, 20, true);
  EXPECT_FALSE(Selected(a));
  EXPECT_TRUE(Selected(loose));
  // Corners in any order; the edges count as inside.
  editor->SelectRegionFull(10, 50, 0, -1, true);
  EXPECT_TRUE(Selected(a));
  EXPECT_TRUE(Selected(b));
  EXPECT_EQ(Selection().GetGroupCount(), 1);
  EXPECT_EQ(Selection().GetSubGroup(0), group);
}

TEST_F(Picking, ACrossingBandTakesWhatItsBorderCuts) {
  CStraight* vertical = Line(20, -50, 20, 50);
  CStraight* horizontal = Line(-50, 0, 50, 0);
  CStraight* inside = Line(100, 10, 105, 10);
  CStraight* grouped = Line(200, -5, 200, 5);
  CStraight* far = Line(500, 500, 600, 600);
  CGraphic* members[2] = {grouped, far};
  View().NewGroupFromItems(members, 2);
  CCircle* around = View().AddCircle(true, T2DPoint{-200, 0}, 80.0);
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    std::vector<CGraphic*> taken;
  } cases[] = {
      {"a band of no width over a vertical line", 20, 20, 20, 30, {vertical}},
      {"a band of no width across a line", 0, -10, 0, 10, {horizontal}},
      {"a band of no height over a horizontal line", -10, 0, 10, 0, {horizontal}},
      {"a line wholly inside", 95, 5, 110, 15, {inside}},
      {"a grouped line cut: its whole group", 195, -1, 205, 1, {grouped, far}},
      {"a circle around the band is not cut", -210, -10, -190, 10, {}},
      {"the circle's edge", -290, -10, -270, 10, {around}},
  };
  for (const Case& c : cases) {
    editor->SelectRegionCrossing(c.x1, c.y1, c.x2, c.y2, true, false);
    std::vector<CGraphic*> got;
    for (int i = 0; i < View().GetGraphObjCount(); ++i)
      if (Selected(View().GetGraphObj(i))) got.push_back(View().GetGraphObj(i));
    EXPECT_EQ(got, c.taken) << c.name;
  }
}

TEST_F(Picking, ATextIsCrossedOnlyAtItsFrame) {
  CText* text = View().AddText(false, false, T2DPoint{0, 0}, 40.0, "WIDE TEXT", &RomanStrokeFont, true);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  text->GetBounds(x0, y0, x1, y1);
  ASSERT_GT(x1 - x0, 100);
  // A band inside the frame touches no glyph edge of the frame: nothing.
  editor->SelectRegionCrossing(x0 + 20, y0 + 5, x0 + 40, y0 + 15, true, false);
  EXPECT_FALSE(Selected(text));
  // One across its left edge.
  editor->SelectRegionCrossing(x0 - 5, y0 + 5, x0 + 5, y0 + 15, true, false);
  EXPECT_TRUE(Selected(text));
}

TEST_F(Picking, AnAskedCrossingListLeavesTheSelectionAlone) {
  CStraight* a = Line(-50, 0, 50, 0);
  CStraight* b = Line(0, -50, 0, 50);
  CStraight* kept = Line(300, 0, 310, 0);
  editor->SelectObjects(kept, zeNone, false);
  std::unique_ptr<TListT<CGraphic>> list = editor->SelectRegionCrossing(-5, -5, 5, 5, true, true);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ((*list)[0], a);
  EXPECT_EQ((*list)[1], b);
  EXPECT_TRUE(Selected(kept));
  EXPECT_FALSE(Selected(a));
  EXPECT_EQ(editor->SelectRegionCrossing(-5, -5, 5, 5, false, false), nullptr);
  EXPECT_TRUE(Selected(a) && Selected(kept));
}

// ---------------------------------------------------------------- selection by program

TEST_F(Picking, SelectingByProgramChecksWhatItIsGiven) {
  ScopedThrowingAssertions assertions;
  CStraight* line = Line(0, 0, 10, 10);
  EXPECT_THROW(editor->SelectObjects(static_cast<CDrawingPrim*>(nullptr), zeNone, false), EAssertionFailed);
  EXPECT_THROW(editor->AddToSelection(nullptr), EAssertionFailed);
  CDrawingContainer* other = editor->GetDesign()->GetContainer(1);
  CStraight* elsewhere = other->AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
  EXPECT_THROW(editor->SelectObjects(elsewhere, zeNone, false), EAssertionFailed);
  EXPECT_THROW(editor->AddToSelection(elsewhere), EAssertionFailed);
  TListT<CDrawingPrim> list(false, true);
  list.Add(elsewhere);
  EXPECT_THROW(editor->SelectObjects(&list, zeMaxToPoint, true), EAssertionFailed);
  // With the view switched first, another view's items are taken.
  editor->SelectObjects(&list, zeNone, true);
  EXPECT_EQ(editor->GetCurrDrawingContainer(), other);
  EXPECT_EQ(editor->GetSelectionGroup()->GetObj(0), elsewhere);
  EXPECT_FALSE(CGraphic::GetRootGroupOf(line) == editor->GetSelectionGroup());
}

TEST_F(Picking, EventsOfSelectionByProgram) {
  CStraight* a = Line(0, 0, 10, 0);
  CStraight* b = Line(0, 0, 0, 10);
  CGraphic* members[1] = {b};
  CGroup* group = View().NewGroupFromItems(members, 1);
  std::vector<CDrawingPrim*> told;
  editor->OnObjectSelect = [&](C2DEditor*, CDrawingPrim* item) { told.push_back(item); };
  editor->SelectObjects(a, zeNone, false);
  editor->SelectObjects(group, zeNone, false);
  editor->AddToSelection(a);
  editor->SelectAll();
  editor->BeginUpdate();
  editor->ClearSelection();
  editor->AddToSelection(a);
  editor->EndUpdate();
  EXPECT_EQ(told, (std::vector<CDrawingPrim*>{a, nullptr, a, nullptr})) << "nothing inside an update bracket";
  editor->ClearSelection();
  EXPECT_EQ(told.back(), nullptr);
  EXPECT_TRUE(Selection().IsEmpty());
}

TEST_F(Picking, TheChainOfJoinedLines) {
  // A closed outline of four loose sides, a tail from one corner and a line elsewhere.
  CStraight* s0 = Line(0, 0, 40, 0);
  CStraight* s1 = Line(40, 0, 40, 30);
  CStraight* s2 = Line(0, 30, 40, 30);  // drawn the other way round
  CStraight* s3 = Line(0, 30, 0, 0);
  CStraight* tail = Line(40, 30, 60, 50);
  CStraight* apart = Line(100, 100, 120, 100);
  editor->SelectJoinedObjects(s0);
  // The walk goes round from (0, 0) and closes at s0 again; at (40, 30), where the tail also
  // starts, the side comes first in the list.
  for (CGraphic* side : {s1, s2, s3}) EXPECT_TRUE(Selected(side));
  EXPECT_FALSE(Selected(tail));
  EXPECT_FALSE(Selected(apart));
  EXPECT_FALSE(Selected(s0)) << "the start line is the caller's";

  // An open chain is walked in both directions.
  editor->ClearSelection();
  editor->SelectJoinedObjects(tail);
  for (CGraphic* side : {s0, s1, s2, s3}) EXPECT_TRUE(Selected(side));

  // The sides of a drawn rectangle are one group: selecting one brings all four.
  editor->ClearSelection();
  CGroup* rectangle = editor->AddRect(200, 0, 240, 30, false);
  ASSERT_NE(rectangle, nullptr);
  editor->SelectJoinedObjects(rectangle->GetObj(0));
  EXPECT_EQ(Selection().GetGroupCount(), 1);
  EXPECT_EQ(Selection().GetItemsCount(), 4);
}

}  // namespace
