// The cutting order of a view's export lines: holes nearest first, the outer contour last,
// lines turned to the direction of travel.
#include "drawing/kernel/cut_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"

namespace {

constexpr std::uint8_t kExportLines = 15;

class CutOrderTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }

  std::vector<CGraphic*> Rectangle(double x0, double y0, double x1, double y1) {
    const double xy[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    std::vector<CGraphic*> lines;
    for (int i = 0; i < 4; ++i) {
      const int k = (i + 1) % 4;
      CStraight* s = view.AddStraight(true, T2DPoint{xy[2 * i], xy[2 * i + 1]}, T2DPoint{xy[2 * k], xy[2 * k + 1]});
      s->SetLineMachineTool(kExportLines);
      lines.push_back(s);
    }
    // A closed group is a region of the view.
    view.NewGroupFromItems(lines.data(), 4)->SetLineMachineTool(kExportLines);
    return lines;
  }
  // The view's last n primitives.
  std::vector<CGraphic*> Tail(int n) {
    std::vector<CGraphic*> out;
    for (int i = view.GetGraphObjCount() - n; i < view.GetGraphObjCount(); ++i) out.push_back(view.GetGraphObj(i));
    return out;
  }
  static bool Contains(const std::vector<CGraphic*>& v, CGraphic* p) {
    for (CGraphic* q : v)
      if (q == p) return true;
    return false;
  }

  CMachineDrawingContainer view{nullptr};
  ScopedThrowingAssertions assertions;
};

TEST_F(CutOrderTest, NearerHoleThenTheOtherThenTheOuterContour) {
  const auto outer = Rectangle(0, 0, 100, 60);
  const auto far = Rectangle(70, 20, 80, 30);
  const auto nearHole = Rectangle(10, 10, 20, 20);
  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, kExportLines);
  const auto order = Tail(12);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Contains(nearHole, order[static_cast<std::size_t>(i)])) << i;
  for (int i = 4; i < 8; ++i) EXPECT_TRUE(Contains(far, order[static_cast<std::size_t>(i)])) << i;
  for (int i = 8; i < 12; ++i) EXPECT_TRUE(Contains(outer, order[static_cast<std::size_t>(i)])) << i;
  // Each closed chain is walked end to end.
  for (int i = 0; i + 1 < 12; ++i) {
    if (i % 4 == 3) continue;
    const T2DPoint a = CGraphic::GetEndPoint(order[static_cast<std::size_t>(i)], 1);
    const T2DPoint b = CGraphic::GetEndPoint(order[static_cast<std::size_t>(i + 1)], 0);
    EXPECT_NEAR(a.x, b.x, 1e-9) << i;
    EXPECT_NEAR(a.y, b.y, 1e-9) << i;
  }
}

TEST_F(CutOrderTest, StraightEnteredAtItsSecondEndIsReversed) {
  CGraphic* s = view.AddStraight(true, T2DPoint{10, 0}, T2DPoint{0, 0});
  CStraight* straight = static_cast<CStraight*>(s);
  TListT<CGraphic> work(false, true);
  work.Add(s);
  CPrimsWithKeyPointsList entries;
  CGraphic* other = view.AddStraight(true, T2DPoint{10, 0}, T2DPoint{10, 5});
  work.Add(other);
  CCEMachineOptimizer optimizer;
  optimizer.OrderClosedChain(work, entries);
  ASSERT_EQ(entries.GetCount(), 2);
  EXPECT_EQ(entries[0]->Primitive, s);
  EXPECT_EQ(entries[0]->KeyPoint, 1);
  EXPECT_NEAR(straight->PositionX, 0.0, 1e-12);
  EXPECT_NEAR(straight->DeltaX, 10.0, 1e-12);
  EXPECT_EQ(entries[1]->KeyPoint, 0);
  EXPECT_NEAR(optimizer.CurrentX, 10.0, 1e-12);
  EXPECT_NEAR(optimizer.CurrentY, 5.0, 1e-12);
}

TEST_F(CutOrderTest, ViewWithoutLinesOfTheTypeIsLeftAlone) {
  CGraphic* a = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
  CGraphic* b = view.AddStraight(true, T2DPoint{5, 0}, T2DPoint{6, 0});
  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, kExportLines);
  EXPECT_EQ(view.GetGraphObj(0), a);
  EXPECT_EQ(view.GetGraphObj(1), b);
}

}  // namespace
