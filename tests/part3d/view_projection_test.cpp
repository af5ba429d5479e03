// The walls of the neighbouring views' regions drawn into a view: which views are read, the
// depths, the drilled cone, the turns and mirrors, and what the view keeps of its state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/profile_regions.h"
#include "foundation/streams.h"
#include "part3d/profile_regions.h"
#include "part3d/view_projection.h"
#include "support/milled_design.h"

namespace {

class ViewProjection : public MilledDesign {
protected:
  void SetUp() override {
    MilledDesign::SetUp();
    InstallViewProfileBuilder();
  }
  void TearDown() override {
    RemoveViewProfileBuilder();
    MilledDesign::TearDown();
  }
  // The block: 100 x 60, 10 thick.
  CGroup* Block(double thickness = 10) { return Rect(vTop, 0, 0, 100, 60, thickness); }
  // The generated group linked to the item of the source view, or null.
  CGroup* ProjectionOf(int shown, CDrawingPrim* item, std::uint8_t sourceView) {
    for (CGroup* g : Generated(shown))
      if (g->LinkIdent == item->GetIdent() && g->LinkView == sourceView) return g;
    return nullptr;
  }
};

TEST_F(ViewProjection, EachViewReadsItsFourNeighboursInOrder) {
  Block();
  // One pocket per view, apart from each other in every view that sees them.
  Rect(vTop, 80, 40, 90, 50, 6);
  Rect(vBottom, 60, 40, 70, 50, 6);
  Rect(vLeft, 10, 2, 20, 8, 3);
  Rect(vRight, 30, 2, 40, 8, 3);
  Rect(vFront, 50, 2, 60, 8, 3);
  Rect(vBack, 70, 2, 80, 8, 3);
  struct Case {
    std::uint8_t shown;
    std::vector<std::uint8_t> order;
  };
  const Case cases[] = {{vTop, {vBack, vFront, vLeft, vRight}}, {vBack, {vTop, vBottom, vRight, vLeft}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.shown));
    ProjectOtherViewsIntoView(&design, c.shown);
    // The groups in the order they were made, one source view after the other.
    std::vector<std::uint8_t> order;
    for (CGroup* g : Generated(c.shown))
      if (order.empty() || order.back() != g->LinkView) order.push_back(g->LinkView);
    EXPECT_EQ(order, c.order);
    RemoveGeneratedViewLines(&design);
  }
}

// Every region is drawn as its wall section, each group turned and mirrored as its source and the
// shown view ask: the 3 high regions of the side views are pockets from their face to 3 short of
// the opposite one.
TEST_F(ViewProjection, SourcesAreTurnedAndMirroredIntoTheShownView) {
  Block();
  CGroup* pocket = Rect(vTop, 20, 20, 40, 30, 6);
  CGroup* below = Rect(vBottom, 20, 20, 40, 30, 6);
  CGroup* left = Rect(vLeft, 10, 2, 20, 8, 3);
  CGroup* right = Rect(vRight, 30, 2, 40, 8, 3);
  CGroup* front = Rect(vFront, 50, 2, 60, 8, 3);
  CGroup* back = Rect(vBack, 70, 2, 80, 8, 3);
  struct Case {
    const char* name;
    std::uint8_t shown;
    CDrawingPrim* item;
    std::uint8_t source;
    double box[4];
  };
  const Case cases[] = {
      {"Top pocket in Front", vFront, pocket, vTop, {20, 6, 40, 10}},
      {"Top pocket in Left", vLeft, pocket, vTop, {20, 6, 30, 10}},
      {"Bottom pocket in Front, mirrored", vFront, below, vBottom, {20, 0, 40, 4}},
      {"Left pocket in Top, turned", vTop, left, vLeft, {0, 10, 97, 20}},
      {"Right pocket in Top, mirrored and turned", vTop, right, vRight, {3, 30, 100, 40}},
      {"Left pocket in Front, turned", vFront, left, vLeft, {0, 2, 97, 8}},
      {"Front pocket in Top, mirrored", vTop, front, vFront, {50, 0, 60, 57}},
      {"Back pocket in Top", vTop, back, vBack, {70, 3, 80, 60}},
      {"Front pocket in Left, turned", vLeft, front, vFront, {0, 2, 57, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectOtherViewsIntoView(&design, c.shown);
    CGroup* g = ProjectionOf(c.shown, c.item, c.source);
    ASSERT_NE(g, nullptr);
    double b[4];
    Box(g, b);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], c.box[i], 1e-3) << i;
    EXPECT_EQ(g->GetRegionRole(), 3);
    EXPECT_EQ(g->GetLineMachineTool(), mttMill);
    RemoveGeneratedViewLines(&design);
  }
}

// A blind pocket with a drilled bottom ends in a cone of half-angle 60 degrees; a flat one, or one
// cut through, in a straight floor.
TEST_F(ViewProjection, ABlindDrilledPocketEndsInAConeAndAFlatOrThroughOneInALine) {
  const double apex = 6 - std::tan(std::numbers::pi / 6) * 10;
  struct Case {
    const char* name;
    std::uint8_t bottom;
    double height;
    int lines;
    double lowest;
  };
  const Case cases[] = {
      {"drilled", kHoleBottomDrillShape, 6, 5, apex},
      {"flat", kHoleBottomFlat, 6, 4, 6},
      {"drilled through", kHoleBottomDrillShape, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design.Clear();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    Block();
    CGroup* pocket = Rect(vTop, 20, 20, 40, 30, c.height);
    Params(pocket)->SetHoleBottom(c.bottom);
    ProjectOtherViewsIntoView(&design, vFront);
    CGroup* g = ProjectionOf(vFront, pocket, vTop);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetItemsCount(), c.lines);
    double b[4];
    Box(g, b);
    EXPECT_NEAR(b[1], c.lowest, 1e-4);
    EXPECT_NEAR(b[3], 10, 1e-4);
  }
}

// Raised regions: the block's outline stands as high as it is thick; a raised region of height 0
// is no wall at all; an outline whose height is exactly 0 would stand 10 high.
TEST_F(ViewProjection, RaisedRegionsStandTheirHeightAndOneOfHeightZeroIsSkipped) {
  CGroup* block = Block(12);
  CGroup* boss = Rect(vTop, 20, 20, 40, 30, 15);
  ProjectOtherViewsIntoView(&design, vFront);
  CGroup* outline = ProjectionOf(vFront, block, vTop);
  ASSERT_NE(outline, nullptr);
  double b[4];
  Box(outline, b);
  EXPECT_NEAR(b[1], 0, 1e-4);
  EXPECT_NEAR(b[3], 12, 1e-4);
  EXPECT_EQ(outline->GetRegionRole(), 2);
  CGroup* standing = ProjectionOf(vFront, boss, vTop);
  ASSERT_NE(standing, nullptr);
  Box(standing, b);
  EXPECT_NEAR(b[1], 12, 1e-4);
  EXPECT_NEAR(b[3], 15, 1e-4);
  RemoveGeneratedViewLines(&design);

  block->SetHeight(1, 0);
  boss->SetHeight(1, UndefinedHeight);
  ProjectOtherViewsIntoView(&design, vFront);
  EXPECT_EQ(ProjectionOf(vFront, block, vTop), nullptr);
  CRegionProjection projection(block, true, 100);
  EXPECT_DOUBLE_EQ(projection.GetDepth(), 10.0);
  ASSERT_TRUE(projection.IsBuilt());
  EXPECT_EQ(projection.GetWall()->GetSegmentCount(), 1u);
}

// A pocket of no depth has a wall of no segments: it draws nothing rather than lines between
// points that were never set. Without the Top outline, or its height, nothing is projected.
TEST_F(ViewProjection, NothingIsDrawnWithoutADepthOrWithoutTheOutline) {
  CGroup* block = Block();
  CGroup* flush = Rect(vTop, 20, 20, 40, 30, 10);
  CRegionProjection projection(flush, false, 20);
  ASSERT_TRUE(projection.IsBuilt());
  EXPECT_EQ(projection.GetWall()->GetSegmentCount(), 0u);
  const int lines = View(vFront).GetGraphObjCount();
  EXPECT_EQ(projection.Draw(&View(vFront), 0, 1, 0, 0), nullptr);
  EXPECT_EQ(View(vFront).GetGraphObjCount(), lines);

  block->SetHeight(1, UndefinedHeight);
  ProjectOtherViewsIntoView(&design, vFront);
  EXPECT_TRUE(Generated(vFront).empty());
  ProjectOtherViewsIntoView(nullptr, vFront);
  ProjectOtherViewsIntoView(&design, 6);
}

// The projection is a picture of the other views: the shown view records nothing to undo, keeps
// its modified state, and the design file does not change.
TEST_F(ViewProjection, TheShownViewKeepsItsUndoListModifiedStateAndFile) {
  Block();
  Rect(vTop, 20, 20, 40, 30, 6);
  for (int i = 0; i < 6; ++i) View(i).UndoEnabled = true;
  design.SetUnmodified();
  TMemoryStream before;
  design.SaveToStream(&before, false);
  CMachineDrawingContainer& front = View(vFront);
  const int undo = front.UndoList->GetCount();
  ProjectOtherViewsIntoView(&design, vFront);
  EXPECT_FALSE(Generated(vFront).empty());
  EXPECT_EQ(front.UndoList->GetCount(), undo);
  EXPECT_FALSE(front.UndoSuspended);
  EXPECT_FALSE(design.IsModified());
  TMemoryStream after;
  design.SaveToStream(&after, false);
  EXPECT_EQ(after.Bytes(), before.Bytes());
}

}  // namespace
