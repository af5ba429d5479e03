#include "drawing/kernel/selection_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"

namespace {

class SelectionSplitTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    view = std::make_unique<CDrawingContainer>(nullptr);
  }
  CStraight* S(double x0, double y0, double x1, double y1) {
    return view->AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  std::unique_ptr<CDrawingContainer> view;
};

TEST_F(SelectionSplitTest, OneStraightAcrossThreeOthersBecomesFourPieces) {
  view->UndoEnabled = true;
  CStraight* cutter = S(0, 5, 40, 5);
  view->UndoRecordObjAdded(cutter, true);  // drawn by the user, so its history is kept
  for (double x : {10.0, 20.0, 30.0}) view->UndoRecordObjAdded(S(x, 0, x, 10), true);
  view->SelectItem(cutter);
  EXPECT_EQ(SplitSelectionAtIntersections(view.get(), true, false), 3);
  EXPECT_EQ(view->GetGraphObjCount(), 4);  // counting changes nothing

  EXPECT_EQ(SplitSelectionAtIntersections(view.get(), false, false), 3);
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
  EXPECT_EQ(SplitSelectionAtIntersections(view.get(), false, false), 1);
  EXPECT_EQ(view->GetGraphObjCount(), 5);  // two pieces each, and the loose third line
  EXPECT_EQ(view->GetGroupObjCount(), 0);
  EXPECT_EQ(other->GetGroup(), nullptr);
}

TEST_F(SelectionSplitTest, LinesThatOnlyTouchGiveNothing) {
  CStraight* a = S(0, 0, 10, 0);
  CStraight* b = S(10, 0, 10, 10);
  view->SelectItem(a);
  view->SelectItem(b);
  EXPECT_EQ(SplitSelectionAtIntersections(view.get(), false, false), 0);
  EXPECT_EQ(view->GetGraphObjCount(), 2);
  EXPECT_STREQ(kSelectedLinesDoNotIntersect, "Selected lines don't intersect.");
  view->ClearSelection();
  EXPECT_EQ(SplitSelectionAtIntersections(view.get(), false, false), 0);
}

TEST_F(SelectionSplitTest, ALargeSelectionStopsAtTheRecordLimit) {
  // 80 horizontals by 80 verticals: 6400 crossings, more than the record holds.
  for (int i = 0; i < 80; ++i) {
    view->SelectItem(S(-1, i, 81, i));
    view->SelectItem(S(i, -1, i, 81));
  }
  const int count = SplitSelectionAtIntersections(view.get(), true, true);
  EXPECT_GT(count, 4980);
  EXPECT_LE(count, kMaxIntersectPoints);
}

}  // namespace
