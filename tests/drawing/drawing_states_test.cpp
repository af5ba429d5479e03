// Whether a design changed since a result was computed, and the design title.
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_states.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"

namespace {

class DrawingStatesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    for (int v = 0; v < 6; ++v) design.AddContainer();
    design.SetUndoEnabled(true);
    top = design.GetContainer(0);
    line = top->AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
    top->UndoRecordObjAdded(line, true);
  }
  void Move(double dx) {
    top->ClearSelection();
    top->SelectItem(line);
    top->ftmpGroup->Move(dx, 0);
    top->UndoRecordMove(true, dx, 0);
  }

  CCollectionDrawingContainer design;
  CDrawingContainer* top = nullptr;
  CStraight* line = nullptr;
};

}  // namespace

TEST_F(DrawingStatesTest, SlotsFollowEditsUndoAndRedo) {
  CDrawingStatesManager states(&design);
  for (int s = 0; s < kDrawingStateSlots; ++s) EXPECT_TRUE(states.IsChanged(static_cast<std::int8_t>(s)));
  states.SetChanged(4, false);
  EXPECT_FALSE(states.IsChanged(4));
  Move(1);
  EXPECT_TRUE(states.IsChanged(4));
  top->Undo();
  // The redo list now holds the move: not the state of the snapshot.
  EXPECT_TRUE(states.IsChanged(4));
  top->Redo();
  states.SetChanged(4, false);
  top->Undo();
  EXPECT_TRUE(states.IsChanged(4));
  top->Redo();  // an undo followed by its redo is no change
  EXPECT_FALSE(states.IsChanged(4));
  // Undo one move and make another: the same list lengths, another drawing.
  top->Undo();
  Move(2);
  EXPECT_TRUE(states.IsChanged(4));
  states.SetAllChanged(true);
  EXPECT_TRUE(states.IsChanged(4));
  states.SaveState(1);
  EXPECT_FALSE(states.IsChanged(1));
}

TEST_F(DrawingStatesTest, BadSlotsFailTheAssertion) {
  ScopedThrowingAssertions assertions;
  CDrawingStatesManager states(&design);
  EXPECT_THROW(states.GetState(11), EAssertionFailed);
  EXPECT_THROW(states.GetState(static_cast<std::int8_t>(200)), EAssertionFailed);
}

TEST(DrawingManager, HoldsTheUntitledTitle) {
  CreateDrawingManager();
  ASSERT_NE(DrawingManager, nullptr);
  EXPECT_EQ(DrawingManager->Title, "Untitled");
  DestroyDrawingManager();
  EXPECT_EQ(DrawingManager, nullptr);
}

TEST_F(DrawingStatesTest, AnEditInAnyViewCountsAndSavingDoesNot) {
  CDrawingStatesManager states(&design);
  for (int v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    states.SetChanged(4, false);
    TMemoryStream saved;
    design.SaveToStream(&saved, true);  // idents are low: nothing to renumber
    EXPECT_FALSE(states.IsChanged(4));
    CDrawingContainer* view = design.GetContainer(v);
    CStraight* s = view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{2, 0});
    view->UndoRecordObjAdded(s, true);
    EXPECT_TRUE(states.IsChanged(4));
    EXPECT_TRUE(design.IsModified());
    // Other slots keep their own snapshots.
    states.SetChanged(5, false);
    EXPECT_FALSE(states.IsChanged(5));
    EXPECT_TRUE(states.IsChanged(4));
  }
}
