// The cutting order of a view's export lines: holes nearest first, the outer contour last,
// lines turned to the direction of travel.
#include "drawing/kernel/cut_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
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
  CStraight* Line(double x0, double y0, double x1, double y1) {
    CStraight* s = view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    s->SetLineMachineTool(kExportLines);
    return s;
  }
  int IndexOf(CGraphic* line) {
    for (int i = 0; i < view.GetGraphObjCount(); ++i)
      if (view.GetGraphObj(i) == line) return i;
    return -1;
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

// The outer contour is cut last whatever it is made of, and a line touching it (a lead-in at
// its corner) neither opens it up nor drags it in front of the holes.
TEST_F(CutOrderTest, OuterContourIsCutLastWhateverTouchesItOrMakesItUp) {
  for (const bool roundOutline : {true, false}) {
    SCOPED_TRACE(roundOutline ? "circle with two holes" : "rectangle with a lead-in at its corner");
    view.ClearAll();
    std::vector<CGraphic*> outer;
    CStraight* leadIn = nullptr;
    if (roundOutline) {
      CCircle* circle = view.AddCircle(true, T2DPoint{50, 50}, 50);
      circle->SetLineMachineTool(kExportLines);
      outer.push_back(circle);
    } else {
      outer = Rectangle(0, 0, 100, 100);
      leadIn = Line(-5, -5, 0, 0);
    }
    const auto nearHole = Rectangle(20, 20, 30, 30);
    const auto farHole = Rectangle(60, 60, 70, 70);
    CCEMachineOptimizer optimizer;
    optimizer.Optimize(&view, kExportLines);
    const std::size_t n = outer.size();
    const auto order = Tail(static_cast<int>(8 + n));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(Contains(nearHole, order[i])) << i;
    for (std::size_t i = 4; i < 8; ++i) EXPECT_TRUE(Contains(farHole, order[i])) << i;
    for (std::size_t i = 8; i < 8 + n; ++i) EXPECT_TRUE(Contains(outer, order[i])) << i;
    if (leadIn != nullptr) {
      EXPECT_LT(IndexOf(leadIn), IndexOf(order[0]));
    }
    // The outline is still cut end to end.
    for (std::size_t i = 8; i + 1 < 8 + n; ++i) {
      const T2DPoint a = CGraphic::GetEndPoint(order[i], 1);
      const T2DPoint b = CGraphic::GetEndPoint(order[i + 1], 0);
      EXPECT_NEAR(a.x, b.x, 1e-9) << i;
      EXPECT_NEAR(a.y, b.y, 1e-9) << i;
    }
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

TEST_F(CutOrderTest, ArcEnteredAtItsSecondEndKeepsItsGeometryAndIsFlagged) {
  struct Case {
    const char* what;
    bool flaggedBefore;
    T2DPoint from;
    std::int32_t key;
    bool flaggedAfter;
  };
  // The flag is cleared before the arc is entered, so an old flag never carries over.
  const Case cases[] = {{"second end", false, {0, 10}, 1, true},
                        {"second end, flagged before", true, {0, 10}, 1, true},
                        {"first end, flagged before", true, {10, 0}, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMachineDrawingContainer fresh(nullptr);
    CArc* arc = fresh.AddArc(true, T2DPoint{0, 0}, 10.0, 0.0, kPi / 2);
    arc->DirectionReversed = c.flaggedBefore;
    CGraphic* far = fresh.AddStraight(true, T2DPoint{30, 30}, T2DPoint{40, 30});
    TListT<CGraphic> work(false, true);
    work.Add(arc);
    work.Add(far);
    CPrimsWithKeyPointsList entries;
    CCEMachineOptimizer optimizer;
    optimizer.CurrentX = c.from.x;
    optimizer.CurrentY = c.from.y;
    optimizer.OrderClosedChain(work, entries);
    ASSERT_EQ(entries.GetCount(), 2);
    EXPECT_EQ(entries[0]->Primitive, arc);
    EXPECT_EQ(entries[0]->KeyPoint, c.key);
    EXPECT_EQ(arc->DirectionReversed, c.flaggedAfter);
    EXPECT_NEAR(arc->PositionX, 0.0, 1e-12);
    EXPECT_NEAR(arc->Radius, 10.0, 1e-12);
    EXPECT_NEAR(arc->GetStartAngle(), 0.0, 1e-12);
    EXPECT_NEAR(arc->GetDeltaAngle(), kPi / 2, 1e-12);
  }
}

TEST_F(CutOrderTest, ViewWithoutLinesOfTheTypeIsLeftAlone) {
  CGraphic* a = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
  CGraphic* b = view.AddStraight(true, T2DPoint{5, 0}, T2DPoint{6, 0});
  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, kExportLines);
  EXPECT_EQ(view.GetGraphObj(0), a);
  EXPECT_EQ(view.GetGraphObj(1), b);
}

TEST_F(CutOrderTest, OpenChainWinsATieAgainstAClosedChain) {
  const auto outer = Rectangle(-50, -50, 50, 50);
  const auto hole = Rectangle(0, 5, 10, 15);     // nearest corner (0, 5): 5 from the origin
  CStraight* open = Line(5, 0, 15, 0);           // nearest free end (5, 0): also 5
  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, kExportLines);
  const auto order = Tail(9);
  EXPECT_EQ(order[0], open);
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(Contains(hole, order[static_cast<std::size_t>(i)])) << i;
  for (int i = 5; i < 9; ++i) EXPECT_TRUE(Contains(outer, order[static_cast<std::size_t>(i)])) << i;
  // The hole is entered at its corner nearest the open line's far end (15, 0).
  const T2DPoint entry = CGraphic::GetEndPoint(order[1], 0);
  EXPECT_NEAR(entry.x, 10.0, 1e-9);
  EXPECT_NEAR(entry.y, 5.0, 1e-9);
}

TEST_F(CutOrderTest, LoneCircleIsTakenFromTheSearchButNotMoved) {
  const auto hole = Rectangle(20, 20, 30, 30);
  CCircle* circle = view.AddCircle(true, T2DPoint{60, 60}, 3.0);
  circle->SetLineMachineTool(kExportLines);
  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, kExportLines);
  // The circle keeps its place ahead of every moved line.
  const int at = IndexOf(circle);
  for (CGraphic* line : hole) EXPECT_LT(at, IndexOf(line));
  // The walk did not go to the circle: the hole is entered at its corner nearest the origin.
  const auto order = Tail(4);
  const T2DPoint entry = CGraphic::GetEndPoint(order[0], 0);
  EXPECT_NEAR(entry.x, 20.0, 1e-9);
  EXPECT_NEAR(entry.y, 20.0, 1e-9);
  EXPECT_NEAR(optimizer.CurrentX, 20.0, 1e-9);
  EXPECT_NEAR(optimizer.CurrentY, 20.0, 1e-9);
  // A circle in a closed chain of its own is entered at its centre, which is its exit too.
  TListT<CGraphic> work(false, true);
  work.Add(circle);
  work.Add(Line(0, 0, 1, 0));
  T2DPoint point{59, 60};
  std::int32_t key = -1;
  int index = -1;
  optimizer.FindNearestEntry(work, point, key, index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(key, 0);
  EXPECT_NEAR(point.x, 60.0, 1e-12);
  EXPECT_NEAR(point.y, 60.0, 1e-12);
}

TEST_F(CutOrderTest, OpenChainEnteredAtItsLastEndIsEmittedLastLineFirst) {
  CStraight* a = Line(40, 40, 30, 40);
  CStraight* b = Line(30, 40, 30, 30);
  CStraight* c = Line(30, 30, 20, 30);
  COpenedLine chain;
  chain.Add(a);
  chain.Add(b);
  chain.Add(c);
  chain.UpdateEnds();
  CCEMachineOptimizer optimizer;
  optimizer.View = &view;
  view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});  // something that stays behind
  optimizer.EmitOpenChain(&chain, 2);
  const auto order = Tail(3);
  EXPECT_EQ(order[0], c);
  EXPECT_EQ(order[1], b);
  EXPECT_EQ(order[2], a);
  // The lines keep their own directions; the tool ends at the chain's first free end.
  EXPECT_NEAR(c->PositionX, 30.0, 1e-12);
  EXPECT_NEAR(c->DeltaX, -10.0, 1e-12);
  EXPECT_NEAR(optimizer.CurrentX, 40.0, 1e-12);
  EXPECT_NEAR(optimizer.CurrentY, 40.0, 1e-12);
}

TEST_F(CutOrderTest, OptimizeEntersAnOpenChainAtItsNearerFreeEnd) {
  // Whichever end the chaining calls first, the line at the free end nearer the origin is cut
  // first and no line is turned round.
  CStraight* a = Line(40, 40, 30, 40);
  CStraight* b = Line(30, 40, 30, 30);
  CStraight* c = Line(30, 30, 20, 30);
  CCEMachineOptimizer optimizer;
  optimizer.Optimize(&view, kExportLines);
  const auto order = Tail(3);
  EXPECT_EQ(order[0], c);
  EXPECT_EQ(order[1], b);
  EXPECT_EQ(order[2], a);
  EXPECT_NEAR(a->PositionX, 40.0, 1e-12);
  EXPECT_NEAR(c->DeltaX, -10.0, 1e-12);
  EXPECT_NEAR(optimizer.CurrentX, 40.0, 1e-12);
  EXPECT_NEAR(optimizer.CurrentY, 40.0, 1e-12);
}

}  // namespace
