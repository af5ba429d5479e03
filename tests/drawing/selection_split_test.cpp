#include "drawing/kernel/selection_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "support/view_fixture.h"

namespace {

using SelectionSplitTest = DrawingViewTest;

TEST_F(SelectionSplitTest, OneStraightAcrossThreeOthersBecomesFourPieces) {
  view->UndoEnabled = true;
  CStraight* cutter = S(0, 5, 40, 5);
  view->UndoRecordObjAdded(cutter, true);  // drawn by the user, so its history is kept
  for (double x : {10.0, 20.0, 30.0}) view->UndoRecordObjAdded(S(x, 0, x, 10), true);
  view->SelectItem(cutter);
  EXPECT_EQ(view->SplitSelectionAtIntersections(true, false), 3);
  EXPECT_EQ(view->GetGraphObjCount(), 4);  // counting changes nothing

  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 3);
  int horizontal = 0, vertical = 0;
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    auto* s = dynamic_cast<CStraight*>(view->GetGraphObj(i));
    ASSERT_NE(s, nullptr);
    if (std::fabs(s->GetStartPoint().y - 5) < 1e-9 && std::fabs(s->GetEndPoint().y - 5) < 1e-9) ++horizontal;
    else ++vertical;
  }
  EXPECT_EQ(horizontal, 4);
  EXPECT_EQ(vertical, 3);  // the others are not cut
  ASSERT_EQ(view->ftmpGroup->GetObjCount(), 1);
  EXPECT_NEAR(view->ftmpGroup->GetObj(0)->PositionX, 0, 1e-9);

  view->Undo();
  EXPECT_EQ(view->GetGraphObjCount(), 4);
}

TEST_F(SelectionSplitTest, AnXCutsBothAndAGroupedStraightLeavesItsGroup) {
  CStraight* a = S(0, 0, 10, 10);
  CStraight* b = S(0, 10, 10, 0);
  CStraight* other = S(20, 0, 30, 0);
  CGraphic* members[] = {a, other};
  view->NewGroupFromItems(members, 2);
  view->SelectItem(a->GetGroup());
  view->SelectItem(b);
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 1);
  EXPECT_EQ(view->GetGraphObjCount(), 5);  // two pieces each, and the loose third line
  EXPECT_EQ(view->GetGroupObjCount(), 0);
  EXPECT_EQ(other->GetGroup(), nullptr);
}

TEST_F(SelectionSplitTest, LinesThatOnlyTouchGiveNothing) {
  CStraight* a = S(0, 0, 10, 0);
  CStraight* b = S(10, 0, 10, 10);
  view->SelectItem(a);
  view->SelectItem(b);
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 0);
  EXPECT_EQ(view->GetGraphObjCount(), 2);
  EXPECT_STREQ(kSelectedLinesDoNotIntersect, "Selected lines don't intersect.");
  view->ClearSelection();
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 0);
}

TEST_F(SelectionSplitTest, ALargeSelectionStopsAtTheRecordLimit) {
  // 80 horizontals by 80 verticals: 6400 crossings, more than the record holds.
  for (int i = 0; i < 80; ++i) {
    view->SelectItem(S(-1, i, 81, i));
    view->SelectItem(S(i, -1, i, 81));
  }
  const int count = view->SplitSelectionAtIntersections(true, true);
  EXPECT_GT(count, 4980);
  EXPECT_LE(count, kMaxIntersectPoints);
}

TEST_F(SelectionSplitTest, ASplineIsCutAtItsOwnCrossing) {
  // A loop crossing itself once; alone in the view and then beside a straight that is also selected.
  const T2DPoint loop[4] = {{0, 0}, {20, 10}, {-10, 10}, {10, 0}};
  CSpline* spline = view->AddSpline(true, loop);
  view->SelectItem(spline);
  EXPECT_EQ(view->SplitSelectionAtIntersections(true, false), 2);  // one record per stretch
  EXPECT_EQ(view->GetGraphObjCount(), 1);
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 2);
  ASSERT_EQ(CountOf(typeid(CSpline)), 3);
  // The pieces run on from one another and the middle one is the closed loop.
  int loops = 0;
  for (int i = 0; i < view->GetGraphObjCount(); ++i) {
    auto* piece = static_cast<CSpline*>(view->GetGraphObj(i));
    const T2DPoint a = CGraphic::GetEndPoint(piece, 0), b = CGraphic::GetEndPoint(piece, 1);
    if (std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3) ++loops;
  }
  EXPECT_EQ(loops, 1);

  view = std::make_unique<CDrawingContainer>(nullptr);
  spline = view->AddSpline(true, loop);
  CStraight* far = S(100, 0, 110, 0);
  view->SelectItem(spline);
  view->SelectItem(far);
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 2);
  EXPECT_EQ(CountOf(typeid(CSpline)), 3);
  EXPECT_EQ(CountOf(typeid(CStraight)), 1);
}

class SelectionSplitTextTest : public SelectionSplitTest {
protected:
  void SetUp() override {
    SelectionSplitTest::SetUp();
    InitOutlineFonts();
    view->UndoEnabled = true;
    text = view->AddTTFText(false, false, T2DPoint{0, 0}, 10.0, 0.0, "I", "DejaVu Sans", true);
    ASSERT_NE(text, nullptr);
    view->UndoRecordObjAdded(text, true);
    text->GetBounds(minX, minY, maxX, maxY);
    ASSERT_LT(minX, maxX);
  }
  COutLineTTFText* text = nullptr;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

TEST_F(SelectionSplitTextTest, ACrossedTextIsReplacedByItsCutOutline) {
  const double midY = (minY + maxY) / 2;
  CStraight* across = S(minX - 5, midY, maxX + 5, midY);
  view->UndoRecordObjAdded(across, true);
  view->ClearSelection();
  view->SelectItem(text);
  const int count = view->SplitSelectionAtIntersections(false, false);
  EXPECT_EQ(count, 2);  // the two sides of the stem
  EXPECT_EQ(CountOf(typeid(COutLineTTFText)), 0);
  EXPECT_GT(view->GetGraphObjCount(), 6);  // the outline's lines, two of them cut, and the straight
  EXPECT_EQ(view->ftmpGroup->GetObjCount(), 1);
  // The straight crossing the text is not cut.
  int straightsAcross = 0;
  for (int i = 0; i < view->GetGraphObjCount(); ++i)
    if (auto* s = dynamic_cast<CStraight*>(view->GetGraphObj(i)))
      if (std::fabs(s->GetStartPoint().y - midY) < 1e-9 && std::fabs(s->GetEndPoint().y - midY) < 1e-9) ++straightsAcross;
  EXPECT_EQ(straightsAcross, 1);

  view->Undo();
  EXPECT_EQ(CountOf(typeid(COutLineTTFText)), 1);
  EXPECT_EQ(view->GetGraphObjCount(), 2);
  EXPECT_EQ(view->GetGroupObjCount(), 0);
}

TEST_F(SelectionSplitTextTest, AnUncrossedTextComesBackUnchanged) {
  // Alone: nothing to cut, and the text is selected again.
  view->ClearSelection();
  view->SelectItem(text);
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 0);
  EXPECT_EQ(view->GetGraphObjCount(), 1);
  EXPECT_EQ(view->GetGroupObjCount(), 0);
  ASSERT_EQ(view->ftmpGroup->GetObjCount(), 1);
  EXPECT_EQ(view->ftmpGroup->GetObj(0), text);

  // Beside two selected straights that cross: they are cut, the text stays as it was, and
  // one undo step brings back exactly the drawing before.
  CStraight* a = S(20, 0, 30, 10);
  CStraight* b = S(20, 10, 30, 0);
  view->UndoRecordObjAdded(a, true);
  view->UndoRecordObjAdded(b, true);
  view->SelectItem(a);
  view->SelectItem(b);
  EXPECT_EQ(view->SplitSelectionAtIntersections(false, false), 1);
  EXPECT_EQ(CountOf(typeid(COutLineTTFText)), 1);
  EXPECT_EQ(CountOf(typeid(CStraight)), 4);
  EXPECT_EQ(view->GetGraphObjCount(), 5);
  EXPECT_EQ(view->GetGroupObjCount(), 0);
  EXPECT_FALSE(view->ftmpGroup->ContainsGraphic(text));

  view->Undo();
  EXPECT_EQ(view->GetGraphObjCount(), 3);
  EXPECT_EQ(CountOf(typeid(COutLineTTFText)), 1);
  EXPECT_EQ(CountOf(typeid(CStraight)), 2);
  EXPECT_EQ(view->GetGroupObjCount(), 0);
}

}  // namespace
