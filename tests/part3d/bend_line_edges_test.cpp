// Bend lines against the outlines they must run across: the edge-to-edge test the bender's check
// asks for inner outlines, and the correction that moves a line's ends onto the edges or splits
// it into the stretches that lie in material, as one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "part3d/bend_line_edges.h"
#include "part3d/support/bend_plate.h"

namespace {

class BendLineEdges : public ::testing::Test, public bend_plate::TBendPlate {
protected:
  static void ExpectSpans(const std::vector<TSpan>& got, std::initializer_list<TSpan> want, double angle) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (const TSpan& w : want) {
      const TSpan& g = got[i++];
      EXPECT_NEAR(g.X0, w.X0, 1e-6) << i;
      EXPECT_NEAR(g.Y0, w.Y0, 1e-6) << i;
      EXPECT_NEAR(g.X1, w.X1, 1e-6) << i;
      EXPECT_NEAR(g.Y1, w.Y1, 1e-6) << i;
      EXPECT_DOUBLE_EQ(g.Angle, angle) << "the pieces keep the line's bend settings";
    }
  }

};

TEST_F(BendLineEdges, ALineShortOfBothEdgesEndsOnTheOutlineAsOneUndoStep) {
  Rect(0, 0, 100, 50);
  CStraight* line = BendLine(10, 25, 90, 25);
  EXPECT_TRUE(AdjustBendLineToRegionEdges(line));
  ExpectSpans(BendSpans(), {{0, 25, 100, 25, 0}}, 1.2);
  // A vertical one, drawn downwards.
  CStraight* across = BendLine(50, 45, 50, 5, -0.5);
  EXPECT_TRUE(AdjustBendLineToRegionEdges(across));
  EXPECT_NEAR(across->GetStartPoint().y, 50, 1e-9);
  EXPECT_NEAR(across->GetEndPoint().y, 0, 1e-9);
  Top->Undo();
  EXPECT_NEAR(across->GetStartPoint().y, 45, 1e-9);
  EXPECT_NEAR(across->GetEndPoint().y, 5, 1e-9);
}

TEST_F(BendLineEdges, ALineAcrossACutOutBecomesThePiecesInMaterial) {
  Rect(0, 0, 100, 50);
  Rect(40, 10, 60, 40);
  CStraight* line = BendLine(5, 25, 95, 25);
  const int undoBefore = Top->UndoList->GetCount();
  EXPECT_TRUE(AdjustBendLineToRegionEdges(line));
  ExpectSpans(BendSpans(), {{0, 25, 40, 25, 0}, {60, 25, 100, 25, 0}}, 1.2);
  // One step takes it all back.
  Top->Undo();
  EXPECT_EQ(Top->UndoList->GetCount(), undoBefore);
  ExpectSpans(BendSpans(), {{5, 25, 95, 25, 0}}, 1.2);
}

TEST_F(BendLineEdges, ALineInAHolesBoxThatCrossesMaterialIsTakenBackAndPutOnTheOutline) {
  Rect(0, 0, 100, 100);
  // An L-shaped hole: the line lies in its box, but in the material of the L's notch.
  Outline({{20, 20}, {80, 20}, {80, 40}, {40, 40}, {40, 80}, {20, 80}});
  CStraight* line = BendLine(50, 60, 70, 60);
  EXPECT_TRUE(AdjustBendLineToRegionEdges(line));
  ExpectSpans(BendSpans(), {{0, 60, 20, 60, 0}, {40, 60, 100, 60, 0}}, 1.2);
  Top->Undo();
  ExpectSpans(BendSpans(), {{50, 60, 70, 60, 0}}, 1.2);
}

TEST_F(BendLineEdges, NothingToAdjustToLeavesTheViewAsItWas) {
  // No region at all; and a line in a view that is not a machine view.
  CStraight* line = BendLine(10, 10, 20, 10);
  EXPECT_FALSE(AdjustBendLineToRegionEdges(line));
  ExpectSpans(BendSpans(), {{10, 10, 20, 10, 0}}, 1.2);
  EXPECT_EQ(Top->UndoList->GetCount(), 0);
  CStraight loose(nullptr, -1);
  EXPECT_FALSE(AdjustBendLineToRegionEdges(&loose));
  EXPECT_FALSE(AdjustBendLineToRegionEdges(nullptr));
}

TEST_F(BendLineEdges, TheEdgeToEdgeTestOfAnInnerOutline) {
  CGroup* hole = Rect(40, 10, 60, 40);
  // A U-shaped inner outline: a line can cross its two arms through the material between them.
  CGroup* u = Outline({{10, 60}, {90, 60}, {90, 90}, {80, 90}, {80, 70}, {20, 70}, {20, 90}, {10, 90}});
  struct TCase {
    const char* Name;
    CGroup* Region;
    T2DPoint A, B;
    bool Expected;
  };
  const TCase cases[] = {
      {"through the hole, midpoint inside", hole, {30, 25}, {70, 25}, false},
      {"touching the hole's edge once", hole, {50, 5}, {50, 10}, false},
      {"past the hole", hole, {30, 45}, {70, 45}, false},
      {"one end inside", hole, {50, 25}, {70, 25}, false},
      {"across both arms through the material", u, {0, 80}, {100, 80}, false},
      {"between the arms only", u, {25, 80}, {75, 80}, false},
      {"across one arm from the gap", u, {15, 80}, {50, 80}, false},
      {"from arm to arm in the gap", u, {20, 80}, {80, 80}, true},
      {"three crossings", u, {15, 80}, {95, 80}, false},
  };
  for (const TCase& c : cases) {
    CStraight* line = Top->AddStraightForMachine(mtBending, true, c.A.x, c.A.y, c.B.x, c.B.y);
    EXPECT_EQ(LineCrossesRegionEdgeToEdge(line, c.Region), c.Expected) << c.Name;
  }
}

}  // namespace
