// The outline collector of a part's solid: which outlines become definitions, with which
// heights, start heights and keys; the approximation step; the orderings of the definitions.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "part3d/machine_primitive.h"
#include "support/machined_design.h"

namespace {

using namespace machined_design;

// Outside the flat build the stored values move by 0.1. With a start height the outline grows at
// both ends, so 5 and 2 become 5.1 and 1.9. Without one only the height shrinks, 5 to 4.9, and a
// height of 0 stays 0. A start of 2e16 takes the path without a start, hence 4.9 again.
TEST(OutlineCollector, HeightsAndStartHeightsOutsideTheFlatBuild) {
  struct Case {
    const char* Name;
    double Height, Start;
    bool Flat;
    double StoredHeight, StoredStart;
  };
  const Case cases[] = {
      {"height 5, start 2", 5.0, 2.0, false, 5.1, 1.9},
      {"height 5, no start", 5.0, DBL_MAX, false, 4.9, DBL_MAX},
      {"height 0, no start", 0.0, DBL_MAX, false, 0.0, DBL_MAX},
      {"a start past 1e16 counts as none", 5.0, 2e16, false, 4.9, DBL_MAX},
      {"flat build: 0.001 is stored as -0.001", 0.001, DBL_MAX, true, -0.001, DBL_MAX},
      {"flat build keeps the heights", 5.0, 2.0, true, 5.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Design d;
    CGroup* g = d.Rect(Top, 0, 0, 10, 10, c.Height);
    g->SetHeightLimit(c.Start);
    CMachine3DPrimitive s;
    s.FlatBuild = c.Flat;
    TPrimitiveDefList list(true, true);
    s.CollectOutlines(d.View(Top), list, true, false, false);
    // This has to be an ASSERT, because the checks below read list[0].
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NEAR(list[0]->Height, c.StoredHeight, 1e-12);
    // Both sides must agree on whether there is a start at all; the value is compared only when
    // one is expected.
    EXPECT_EQ(list[0]->StartHeight == DBL_MAX, c.StoredStart == DBL_MAX);
    if (c.StoredStart != DBL_MAX) {
      EXPECT_NEAR(list[0]->StartHeight, c.StoredStart, 1e-12);
    }
    EXPECT_EQ(list[0]->Source, g);
    EXPECT_FLOAT_EQ(list[0]->BoxMax[0], 10.0f);
  }
}

TEST(OutlineCollector, OutlinesWithoutAHeightOrNotClosedGiveNoDefinition) {
  Design d;
  // Each outline fails on one condition alone: this one is closed but has no height, while the
  // line below has a height but is open.
  d.Rect(Top, 0, 0, 10, 10, UndefinedHeight);
  CGraphic* open = d.View(Top).AddStraight(true, T2DPoint{0, 20}, T2DPoint{30, 20});
  open->SetHeight(1, 4);
  CMachine3DPrimitive s;
  TPrimitiveDefList list(true, true);
  s.CollectOutlines(d.View(Top), list, true, false, false);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(OutlineCollector, KeysPutEnclosingOutlinesFirst) {
  Design d;
  // Equal max x: the larger outline sorts first. An area of 0.5 gives the key max x - 1.
  d.Rect(Top, 9, 0, 10, 0.5, 3);
  // The key is 1 - 1/area + max x. This outline gives 1 - 1/100 + 10 = 10.99, the small one 1 -
  // 1/0.5 + 10 = 9.
  d.Rect(Top, 0, 0, 10, 10, 3);
  CMachine3DPrimitive s;
  TPrimitiveDefList list(true, true);
  s.CollectOutlines(d.View(Top), list, true, false, false);
  ASSERT_EQ(list.GetCount(), 2);
  // Collecting keeps the drawing order, so the small outline is still first here. The sort then
  // puts the larger key in front.
  EXPECT_NEAR(list[0]->Key, 10.0f - 1.0f, 1e-5);
  SortDefinitionsByKey(list);
  EXPECT_NEAR(list[0]->Key, 1.0f - 0.01f + 10.0f, 1e-5);
  // Keyed by y the max y counts.
  TPrimitiveDefList byY(true, true);
  Design e;
  e.Rect(Left, 0, 0, 10, 4, 3);
  // With the last two flags set, the key takes max y, 4, in place of max x, 10, and the definition
  // is marked as opposite. The area of 40 gives 1 - 0.025 + 4 = 4.975.
  s.CollectOutlines(e.View(Left), byY, true, true, true);
  ASSERT_EQ(byY.GetCount(), 1);
  EXPECT_NEAR(byY[0]->Key, 1.0f - 1.0f / 40.0f + 4.0f, 1e-5);
  EXPECT_TRUE(byY[0]->Opposite);
}

TEST(OutlineCollector, TheSelectionGroupIsReadAsItsMembers) {
  Design d;
  CGroup* inner = d.Rect(Top, 0, 0, 10, 10, 3);
  CCircle* circle = d.Circle(Top, 30, 5, 2, 2);
  CMachineDrawingContainer& view = d.View(Top);
  view.SelectItem(inner);
  view.SelectItem(circle);
  CMachine3DPrimitive s;
  TPrimitiveDefList list(true, true);
  s.CollectOutlines(view, list, true, false, false);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list[0]->Source, inner);  // a group in the selection is read as a group
  EXPECT_EQ(list[1]->Source, circle);  // then the selection's own members as single items
  // Collecting leaves the selection group empty, so code that runs afterwards can't read the
  // selection from it.
  EXPECT_EQ(view.ftmpGroup->GetItemsCount(), 0);
}

TEST(OutlineCollector, FloorEdgesOfOutlinesWithAHeightAreSwitchedOff) {
  Design d;
  CGroup* outer = d.Rect(Top, 0, 0, 100, 40, 10);
  CGroup* pocket = d.Rect(Top, 10, 10, 30, 30, 6);
  CGroup* through = d.Rect(Top, 50, 10, 60, 30, 0);
  // All three start out round, so a changed edge can only come from the collector, which writes to
  // the parameters of the drawing's own items.
  for (CGroup* g : {outer, pocket, through}) Design::Params(g)->FFarSide.NearEdgeShape = kNearEdgeRound;
  CMachine3DPrimitive s;
  // The outer item must be set before collecting. It has a height of 10 and would otherwise lose
  // its round edge as the pocket does; the third outline keeps its edge because its height is 0.
  s.CurrentOuterItem = outer;
  TPrimitiveDefList list(true, true);
  s.CollectOutlines(d.View(Top), list, true, false, false);
  EXPECT_EQ(Design::Params(outer)->FFarSide.NearEdgeShape, kNearEdgeRound);
  EXPECT_EQ(Design::Params(pocket)->FFarSide.NearEdgeShape, kNearEdgeStraight);
  EXPECT_EQ(Design::Params(through)->FFarSide.NearEdgeShape, kNearEdgeRound);
}

TEST(OutlineCollector, AMilledCircleWithADrilledFloorIsADrillPoint) {
  Design d;
  CCircle* drilled = d.Circle(Top, 10, 10, 3, 4);
  // Apart from their x position the circles differ only in this flag, so it alone decides the
  // drill point.
  Design::Params(drilled)->FNearSide.WallFlag = 0;
  CCircle* flat = d.Circle(Top, 30, 10, 3, 4);
  CMachine3DPrimitive s;
  TPrimitiveDefList list(true, true);
  s.CollectOutlines(d.View(Top), list, true, false, false);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list[0]->DrillPoint);
  EXPECT_FALSE(list[1]->DrillPoint);
  EXPECT_EQ(list[1]->Source, flat);
}

TEST(ApproximationStep, OnePercentOfTheSizeAtLeastTheBaseStepAndOne) {
  struct Case {
    double Base, Size, Step;
  };
  // The largest of the base step, size / 100 and 1 wins. Size 100 gives 1, so the base 2.5 stays;
  // size 80 gives 0.8, raised to 1; size 400 gives 4.
  for (const Case& c : {Case{2.5, 100, 2.5}, Case{0.5, 80, 1.0}, Case{0.5, 400, 4.0}, Case{0.1, 0, 1.0}}) {
    CMachine3DPrimitive s;
    s.BaseStep = c.Base;
    EXPECT_DOUBLE_EQ(s.GetStepForSize(c.Size), c.Step) << c.Base << " " << c.Size;
  }
}

TEST(DefinitionOrder, ThreadedAndOppositeLinkedOutlinesMoveToTheEndInOrder) {
  Design d;
  CGroup* a = d.Rect(Top, 0, 0, 10, 10, 3);
  CCircle* threaded1 = d.Circle(Top, 20, 5, 2, 3);
  CGroup* b = d.Rect(Top, 30, 0, 40, 10, 3);
  CCircle* threaded2 = d.Circle(Top, 50, 5, 2, 3);
  Design::Params(threaded1)->FNearSide.Threaded = true;
  Design::Params(threaded2)->FNearSide.Threaded = true;
  b->CopySourceIdent = 77;  // a copy of an outline of the opposite view
  TPrimitiveDefList list(true, true);
  for (CDrawingPrim* item : std::vector<CDrawingPrim*>{threaded1, a, threaded2, b}) {
    auto def = std::make_unique<TPrimitiveDefStruct>();
    def->Source = item;
    // The list takes a raw pointer, so the unique_ptr must let go of it, or the definition would
    // be deleted at the end of this pass.
    list.Add(def.release());
  }
  // The order of the two calls matters. The threaded move comes last, so threaded outlines end up
  // behind the linked b; swapped, the result would be a, threaded1, threaded2, b.
  MoveOppositeLinkedDefinitionsToEnd(list);
  MoveThreadedDefinitionsToEnd(list);
  std::vector<CDrawingPrim*> order;
  for (TPrimitiveDefStruct* def : list) order.push_back(def->Source);
  EXPECT_EQ(order, (std::vector<CDrawingPrim*>{a, b, threaded1, threaded2}));
  // The part's main outline has its copy in the opposite view (and the mill marks it threaded
  // when it holds regions): it stays first, as the base.
  a->CopySourceIdent = 78;
  Design::Params(a)->FNearSide.Threaded = true;
  // Passing a exempts it from both moves. Without that it would go to the end twice, giving b,
  // threaded1, threaded2, a.
  MoveOppositeLinkedDefinitionsToEnd(list, a);
  MoveThreadedDefinitionsToEnd(list, a);
  order.clear();
  for (TPrimitiveDefStruct* def : list) order.push_back(def->Source);
  EXPECT_EQ(order, (std::vector<CDrawingPrim*>{a, b, threaded1, threaded2}));
  ClearDefinitions(list);
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
