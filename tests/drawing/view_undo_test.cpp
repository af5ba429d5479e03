// Undo and redo of a view step by step: additions, deletions, modifications, group membership,
// moves, rotations, scalings, joined transactions, a failed operation, the modified state and
// the change timer.
#include <cmath>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/straight.h"

namespace {

class ViewUndoTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    view.UndoEnabled = true;
    view.OnChange = [this](CDrawingContainer*) { ++notifications; };
  }

  // Draws a straight as the editor does: new ident, recorded as added in its own step.
  CStraight* Draw(double x0, double y0, double x1, double y1) {
    CStraight* s = view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    view.UndoRecordObjAdded(s, true);
    return s;
  }
  CStraight* Find(std::int32_t ident) { return dynamic_cast<CStraight*>(view.FindObjByIdent(ident)); }
  void Select(CDrawingPrim* item) {
    view.ClearSelection();
    view.SelectItem(item);
  }

  CDrawingContainer view{nullptr};
  int notifications = 0;
};

}  // namespace

TEST_F(ViewUndoTest, AddDeleteAndModifyStepByStep) {
  CStraight* a = Draw(0, 0, 10, 0);
  const std::int32_t id = a->GetIdent();
  view.SetUnmodified();

  view.UndoBeginModify(nullptr, a);
  a->DeltaY = 5.0;
  view.UndoEndModify(false, true);
  EXPECT_TRUE(view.IsModified());

  view.DeleteItem(a);
  EXPECT_EQ(view.GetGraphObjCount(), 0);

  view.Undo();  // the deletion
  ASSERT_NE(Find(id), nullptr);
  EXPECT_EQ(Find(id)->DeltaY, 5.0);
  view.Undo();  // the change
  EXPECT_EQ(Find(id)->DeltaY, 0.0);
  EXPECT_FALSE(view.IsModified());
  view.Undo();  // the addition
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  view.Undo();  // nothing left: nothing happens
  EXPECT_EQ(view.UndoList->GetCount(), 0);

  view.Redo();
  ASSERT_NE(Find(id), nullptr);
  view.Redo();
  EXPECT_EQ(Find(id)->DeltaY, 5.0);
  view.Redo();
  EXPECT_EQ(Find(id), nullptr);
  EXPECT_EQ(view.RedoList->GetCount(), 0);
}

TEST_F(ViewUndoTest, BracketOverAnUnchangedItemRecordsNothing) {
  CStraight* a = Draw(0, 0, 10, 0);
  const int before = view.UndoList->GetCount();
  view.UndoBeginModify(nullptr, a);
  a->PositionX = 3.0;
  a->PositionX = 0.0;
  view.UndoEndModify(false, true);
  EXPECT_EQ(view.UndoList->GetCount(), before);
  view.UndoBeginModify(nullptr, a);
  view.UndoEndModify(true, true);
  EXPECT_EQ(view.UndoList->GetCount(), before + 2);
}

TEST_F(ViewUndoTest, GroupMembershipAndGroupDeletion) {
  CGroup* rect = view.AddRectangle(true, true, T2DPoint{5, 7}, T2DPoint{1, 2});
  const std::int32_t groupId = rect->GetIdent();
  const std::int32_t first = rect->GetObj(0)->GetIdent();
  EXPECT_DOUBLE_EQ(rect->GetObj(1)->PositionX, 5.0);
  EXPECT_DOUBLE_EQ(rect->GetObj(3)->PositionY, 7.0);
  view.UndoJoinTransactionsSince(0);

  // Ungrouping deletes the group; undo brings it back with its members.
  Select(rect);
  view.UnGroupPersistentGroup(false);
  EXPECT_EQ(view.FindGroupByIdent(groupId), nullptr);
  EXPECT_EQ(view.FindObjByIdent(first)->GetGroup(), view.ftmpGroup.get());
  view.Undo();
  CGroup* back = view.FindGroupByIdent(groupId);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetItemsCount(), 4);
  EXPECT_EQ(view.FindObjByIdent(first)->GetGroup(), back);

  // Undoing the drawing of the rectangle removes all of it in one step.
  view.ClearSelection();
  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  EXPECT_EQ(view.GetGroupObjCount(), 0);
  view.Redo();
  ASSERT_NE(view.FindGroupByIdent(groupId), nullptr);
  EXPECT_EQ(view.FindGroupByIdent(groupId)->GetItemsCount(), 4);
  EXPECT_EQ(view.FindObjByIdent(first)->GetGroup(), view.FindGroupByIdent(groupId));
}

TEST_F(ViewUndoTest, MoveRotateAndScaleOfTheSelection) {
  CStraight* a = Draw(1, 0, 3, 0);
  const std::int32_t id = a->GetIdent();
  Select(a);
  view.ftmpGroup->Move(2, 1);
  view.UndoRecordMove(true, 2, 1);
  view.ftmpGroup->Rotate(0, 0, M_PI / 2);
  view.UndoRecordRotate(true, M_PI / 2, 0, 0);
  view.ftmpGroup->Scale(0, 0, 0, 2.0);
  view.UndoRecordScale(0, true, 2.0, 0, 0);
  const double x = Find(id)->PositionX, y = Find(id)->PositionY;

  view.Undo();  // scale: by 1/2, and the entry now holds 1/2
  EXPECT_NEAR(Find(id)->PositionX, x / 2, 1e-9);
  UndoStuctType* inverse = view.RedoList->Last();
  ASSERT_EQ(inverse->EntryKind, ukScaled);
  inverse->EntrySnapshot->SetPosition(inverse->EntrySnapshot->GetSize() - 25);
  EXPECT_DOUBLE_EQ(inverse->EntrySnapshot->ReadValue<double>(), 0.5);
  view.Undo();  // rotation
  view.Undo();  // move
  EXPECT_NEAR(Find(id)->PositionX, 1.0, 1e-9);
  EXPECT_NEAR(Find(id)->PositionY, 0.0, 1e-9);
  EXPECT_NEAR(Find(id)->GetEndPoint().x, 3.0, 1e-9);
  view.Redo();
  view.Redo();
  view.Redo();
  EXPECT_NEAR(Find(id)->PositionX, x, 1e-9);
  EXPECT_NEAR(Find(id)->PositionY, y, 1e-9);

  // A move with nothing selected, or inside a bracket, is not recorded.
  view.ClearSelection();
  const int n = view.UndoList->GetCount();
  view.UndoRecordMove(true, 1, 1);
  EXPECT_EQ(view.UndoList->GetCount(), n);
}

TEST_F(ViewUndoTest, JoinedTransactionsReplayAsOneStepBothWays) {
  CStraight* a = Draw(0, 0, 1, 0);
  CStraight* b = Draw(0, 1, 1, 1);
  view.UndoJoinWithPrevious();
  CStraight* c = Draw(0, 2, 1, 2);
  const std::int32_t ids[3] = {a->GetIdent(), b->GetIdent(), c->GetIdent()};
  view.Undo();  // b and c together
  EXPECT_NE(Find(ids[0]), nullptr);
  EXPECT_EQ(Find(ids[1]), nullptr);
  EXPECT_EQ(Find(ids[2]), nullptr);
  view.Redo();
  EXPECT_NE(Find(ids[1]), nullptr);
  EXPECT_NE(Find(ids[2]), nullptr);
  view.Undo();
  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 0);
}

TEST_F(ViewUndoTest, AFailedOperationIsUndoneWhole) {
  CStraight* a = Draw(0, 0, 10, 0);
  CStraight* b = Draw(0, 5, 10, 5);
  const std::int32_t ia = a->GetIdent(), ib = b->GetIdent();
  // An operation brackets the view, changes one line, deletes the other and then fails.
  try {
    view.UndoBeginModify(nullptr, nullptr);
    a->DeltaX = 20.0;
    view.DeleteItem(b);
    throw Exception("operation failed");
  } catch (const Exception&) {
    view.UndoEndModify(false, true);
  }
  EXPECT_EQ(view.PendingList->GetCount(), 0);
  EXPECT_TRUE(view.NotifyAllowed);
  view.Undo();
  EXPECT_EQ(Find(ia)->DeltaX, 10.0);
  ASSERT_NE(Find(ib), nullptr);
  EXPECT_EQ(Find(ib)->PositionY, 5.0);
}

TEST_F(ViewUndoTest, UndoingOneMoveAndMakingAnotherLeavesTheViewModified) {
  CStraight* a = Draw(0, 0, 1, 0);
  Select(a);
  view.ftmpGroup->Move(1, 0);
  view.UndoRecordMove(true, 1, 0);
  view.SetUnmodified();
  view.Undo();
  EXPECT_TRUE(view.IsModified());
  Select(view.GetGraphObj(0));
  view.ftmpGroup->Move(0, 7);
  view.UndoRecordMove(true, 0, 7);
  // Same list lengths as when saved, yet a different drawing.
  EXPECT_EQ(view.UndoList->GetCount(), view.SavedUndoCount);
  EXPECT_TRUE(view.IsModified());
  // Undoing the new move gives the drawing before the saved move, still not the saved one.
  view.Undo();
  EXPECT_TRUE(view.IsModified());
}

TEST_F(ViewUndoTest, UndoBackToTheSavedStateIsUnmodified) {
  Draw(0, 0, 1, 0);
  view.SetUnmodified();
  Draw(0, 1, 1, 1);
  EXPECT_TRUE(view.IsModified());
  view.Undo();
  EXPECT_FALSE(view.IsModified());
  view.Undo();
  view.Redo();
  EXPECT_FALSE(view.IsModified());
}

TEST_F(ViewUndoTest, ABurstOfRecordsGivesOneNotificationWhenTheTimerFires) {
  ASSERT_EQ(view.ChangeTimer->GetInterval(), 50u);
  Draw(0, 0, 1, 0);
  Draw(0, 1, 1, 1);
  Draw(0, 2, 1, 2);
  EXPECT_EQ(notifications, 0);
  EXPECT_TRUE(view.ChangeTimer->GetEnabled());
  view.ChangeTimer->Fire();
  view.ChangeTimer->Fire();
  EXPECT_EQ(notifications, 1);
  // A bracket notifies once when it closes, not from the timer.
  view.UndoBeginModify(nullptr, nullptr);
  view.GetGraphObj(0)->PositionX = 4;
  view.ChangeTimer->Fire();
  EXPECT_EQ(notifications, 1);
  view.UndoEndModify(false, true);
  EXPECT_EQ(notifications, 2);
}

TEST_F(ViewUndoTest, RenumberingKeepsSavedSelections) {
  view.NextObjIdent = kRenumberThreshold + 10;
  CStraight* a = Draw(0, 0, 1, 0);
  CStraight* b = Draw(0, 1, 1, 1);
  Select(b);
  auto saved = view.SaveSelectObjects();
  TMemoryStream out;
  view.SaveViewToStream(&out, true);
  EXPECT_EQ(a->GetIdent(), 1);
  EXPECT_EQ(b->GetIdent(), 2);
  EXPECT_EQ(view.NextObjIdent, 3);
  EXPECT_EQ(view.UndoList->GetCount(), 0);
  view.ClearSelection();
  view.RestoreSelectObjects(saved.get());
  ASSERT_EQ(view.ftmpGroup->GetItemsCount(), 1);
  EXPECT_EQ(view.ftmpGroup->GetItem(0), b);
}
