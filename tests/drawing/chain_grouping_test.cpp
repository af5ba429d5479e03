/*
 * Tests how CConnectionExpert finds chains of joined lines in a view, turns closed ones into
 * groups and splits a group of several outlines into one group each. The tests draw 5 x 5 squares
 * through the fixture, run the expert on the view or on a group, then count the view's groups and
 * their items. A counting editor checks that updates are opened and closed in pairs, and the last
 * test takes a split through undo and redo.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "drawing/kernel/connection_expert.h"
#include "foundation/assertion.h"
#include "support/view_fixture.h"

namespace {

// Depth returns to 0 only if every BeginUpdate had its EndUpdate; Begins counts how many updates
// were opened.
class CountingEditor : public CChainGroupingEditor {
public:
  void BeginUpdate() override { ++Depth; ++Begins; }
  void EndUpdate() override { --Depth; }
  int Depth = 0;
  int Begins = 0;
};

class ChainGroupingTest : public DrawingViewTest {
protected:
  std::vector<CGraphic*> Square(double x, double y) {
    // Each side starts where the previous one ended and the last returns to (x, y), so the four
    // form one closed chain.
    return {S(x, y, x + 5, y), S(x + 5, y, x + 5, y + 5), S(x + 5, y + 5, x, y + 5), S(x, y + 5, x, y)};
  }
};

TEST_F(ChainGroupingTest, ViewAnalysisFindsClosedAndOpenChains) {
  Square(0, 0);
  Square(10, 0);
  // Starts 5 units right of the second square, which ends at x = 15, so it touches nothing and
  // stays an open chain.
  S(20, 0, 25, 0);
  CConnectionExpert expert;
  expert.AnalyzeContainer(view.get());
  EXPECT_EQ(expert.GetClosedLines()->GetCount(), 2);
  EXPECT_EQ(expert.GetOpenedLines()->GetCount(), 1);

  CDrawingContainer empty(nullptr);
  CConnectionExpert none;
  none.AnalyzeContainer(&empty);
  EXPECT_EQ(none.GetClosedLines()->GetCount(), 0);
}

TEST_F(ChainGroupingTest, ContourGroupingRepeatsUntilNoChainIsLeft) {
  Square(0, 0);
  Square(10, 0);
  S(20, 0, 25, 0);
  CountingEditor editor;
  int grouped = 0;
  // Two passes should group a square each and the third should break; the limit of 10 makes an
  // expert that keeps finding chains fail on the count instead of looping forever.
  for (int guard = 0; guard < 10; ++guard) {
    // A new expert each pass, since the grouping before it changed the view.
    CConnectionExpert expert;
    if (!expert.FindClosedChains(view.get())) break;
    if (!expert.GroupFirstClosedChain(view.get(), &editor)) break;
    ++grouped;
  }
  EXPECT_EQ(grouped, 2);
  EXPECT_EQ(editor.Depth, 0);
  ASSERT_EQ(view->GetGroupObjCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(view->GetGroupObj(i)->GetItemsCount(), 4);
    EXPECT_TRUE(view->GetGroupObj(i)->IsClosedWP());
  }
}

TEST_F(ChainGroupingTest, SplitIntoContoursMakesAGroupPerOutline) {
  std::vector<CGraphic*> lines = Square(0, 0);
  // The squares share no corner: one ends at (5, 5), the other starts at (10, 10).
  for (CGraphic* l : Square(10, 10)) lines.push_back(l);
  CGroup* both = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  CConnectionExpert expert;
  ASSERT_TRUE(expert.HasMultipleContours(both));
  CountingEditor editor;
  EXPECT_TRUE(expert.SplitIntoContours(both, &editor));
  EXPECT_EQ(editor.Begins, 1);
  EXPECT_EQ(editor.Depth, 0);
  ASSERT_EQ(view->GetGroupObjCount(), 2);
  EXPECT_EQ(view->GetGroupObj(0)->GetItemsCount(), 4);
  EXPECT_EQ(view->GetGroupObj(1)->GetItemsCount(), 4);

  // Asking to split a single outline is a broken rule of use.
  CGroup* one = view->GetGroupObj(0);
  // Makes a failed assertion throw EAssertionFailed, from here to the end of the test, so that
  // EXPECT_THROW can catch it.
  ScopedThrowingAssertions throwing;
  CConnectionExpert single;
  EXPECT_THROW(single.SplitIntoContours(one, nullptr), EAssertionFailed);
}

TEST_F(ChainGroupingTest, ASplitIsUndoneInOneStepWithTheGroupWhole) {
  view->UndoEnabled = true;
  std::vector<CGraphic*> lines = Square(0, 0);
  for (CGraphic* l : Square(10, 10)) lines.push_back(l);
  CGroup* both = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  // Undo is checked through the identifier, not the old pointer, because the split replaces the
  // group.
  const std::int32_t ident = both->GetIdent();
  CConnectionExpert expert;
  ASSERT_TRUE(expert.HasMultipleContours(both));
  ASSERT_TRUE(expert.SplitIntoContours(both, nullptr));
  ASSERT_EQ(view->GetGroupObjCount(), 2);
  view->Undo();
  ASSERT_EQ(view->GetGroupObjCount(), 1);
  CGroup* back = view->FindGroupByIdent(ident);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetItemsCount(), 8);
  for (CGraphic* line : lines) EXPECT_EQ(view->FindObjByIdent(line->GetIdent())->GetGroup(), back);
  // An empty list after one Undo shows that the split was a single step and that building the
  // group had recorded none.
  EXPECT_EQ(view->UndoList->GetCount(), 0);
  view->Redo();
  EXPECT_EQ(view->GetGroupObjCount(), 2);
}

}  // namespace
