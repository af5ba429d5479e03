// The cut-order dialog's steps over a view of export lines: where Next, Prev, First and Last
// put the current position and the marker, the moves of whole contours, Swap ends and Auto Seq
// with their undo steps, and an order that empties or loses its current line meanwhile.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/kernel/contour_geometry.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "machines/cut_order_steps.h"
#include "machines/export_machine.h"
#include "support/plain_shop.h"

namespace {

using Order = std::vector<std::int32_t>;

struct TPoint {
  double X, Y;
};

class RecordingMarker : public ISequenceMarker {
public:
  void ShowSequenceMarker(double x, double y) override {
    Shown = true;
    Points.push_back({x, y});
  }
  void HideSequenceMarker() override { Shown = false; }
  bool Shown = false;
  std::vector<TPoint> Points;
};

class CutOrderStepsTest : public MachinesTest {
protected:
  CutOrderStepsTest() {
    RegisterDrawingClasses();
    for (int v = 0; v < 6; ++v) design.AddContainer();
    top = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
    top->UndoEnabled = true;
    owner.Design = &design;
    machine = NewMachine<CExportMachine>(owner, -1);
    previous_ = SetSequenceMarker(&marker);
  }
  ~CutOrderStepsTest() override {
    steps_.reset();
    SetSequenceMarker(previous_);
  }

  CStraight* Straight(double x0, double y0, double x1, double y1) {
    return top->AddStraightForMachine(mtExport, true, x0, y0, x1, y1);
  }
  // A closed rectangle drawn head to tail from (x, y).
  std::vector<CStraight*> Rectangle(double x, double y, double w = 10.0, double h = 10.0) {
    return {Straight(x, y, x + w, y), Straight(x + w, y, x + w, y + h), Straight(x + w, y + h, x, y + h),
            Straight(x, y + h, x, y)};
  }
  CCutOrderSteps& Steps() {
    if (!steps_) {
      steps_ = std::make_unique<CCutOrderSteps>(*machine, *top);
      steps_->Start();
    }
    return *steps_;
  }
  Order Idents(const std::vector<CStraight*>& lines) {
    Order idents;
    for (CStraight* line : lines) idents.push_back(line->GetIdent());
    return idents;
  }
  ::testing::AssertionResult MarkerAt(double x, double y) {
    if (!marker.Shown || marker.Points.empty()) return ::testing::AssertionFailure() << "no marker";
    const TPoint p = marker.Points.back();
    if (std::fabs(p.X - x) > 1e-9 || std::fabs(p.Y - y) > 1e-9)
      return ::testing::AssertionFailure() << "marker at " << p.X << ", " << p.Y;
    return ::testing::AssertionSuccess();
  }

  CMachineCollectionDrawingContainer design;
  CMachineDrawingContainer* top = nullptr;
  std::unique_ptr<CExportMachine> machine;
  RecordingMarker marker;

private:
  std::unique_ptr<CCutOrderSteps> steps_;
  ISequenceMarker* previous_ = nullptr;
};

TEST_F(CutOrderStepsTest, NextStopsAtTheExitOfAContourBeforeEnteringTheNext) {
  Rectangle(0, 0);                                  // positions 0..3
  std::vector<CStraight*> second = Rectangle(20, 0);  // positions 4..7
  CCutOrderSteps& steps = Steps();
  ASSERT_EQ(steps.Current(), 0);
  EXPECT_TRUE(MarkerAt(0, 0));

  steps.Next();  // over the run of straights to the rectangle's exit
  EXPECT_EQ(steps.Current(), 3);
  EXPECT_TRUE(steps.ShowingExit());
  EXPECT_TRUE(MarkerAt(0, 0));  // the cut end of the last side, (0,10) -> (0,0)

  steps.Next();
  EXPECT_EQ(steps.Current(), 4);
  EXPECT_FALSE(steps.ShowingExit());
  EXPECT_TRUE(MarkerAt(20, 0));

  // A reversed line is entered at its other end.
  second[0]->Reverse();
  steps.First();
  steps.Next();
  steps.Next();
  EXPECT_EQ(steps.Current(), 4);
  EXPECT_TRUE(MarkerAt(30, 0)) << "a straight reversed in place starts at its new first end";
}

TEST_F(CutOrderStepsTest, CirclesHaveNoExitStepAndNextWrapsFromLastToFirst) {
  top->AddCircleForMachine(mtExport, true, 50, 50, 5);  // 0
  top->AddCircleForMachine(mtExport, true, 80, 50, 5);  // 1
  Straight(0, 0, 10, 0);                                // 2, a contour of its own
  CCutOrderSteps& steps = Steps();

  steps.Next();
  EXPECT_EQ(steps.Current(), 1);
  EXPECT_FALSE(steps.ShowingExit());
  EXPECT_TRUE(MarkerAt(85, 50)) << "a circle starts and ends at angle 0";
  steps.Next();
  EXPECT_EQ(steps.Current(), 2);
  EXPECT_TRUE(MarkerAt(0, 0));

  // From the last line, in another contour than the first: its exit, then the first line.
  steps.Next();
  EXPECT_EQ(steps.Current(), 2);
  EXPECT_TRUE(steps.ShowingExit());
  EXPECT_TRUE(MarkerAt(10, 0));
  steps.Next();
  EXPECT_EQ(steps.Current(), 0);
  EXPECT_FALSE(steps.ShowingExit());

  steps.Prev();  // from the first back to the last
  EXPECT_EQ(steps.Current(), 2);
  EXPECT_TRUE(MarkerAt(0, 0));
  steps.Last();
  EXPECT_TRUE(MarkerAt(10, 0));
}

TEST_F(CutOrderStepsTest, OneClosedContourNeverShowsAnExit) {
  Rectangle(0, 0);
  CCutOrderSteps& steps = Steps();
  for (int i = 0; i < 4; ++i) {
    steps.Next();
    EXPECT_FALSE(steps.ShowingExit()) << "step " << i;
    EXPECT_EQ(steps.Current(), 0) << "the run of straights wraps to the first line";
  }
}

TEST_F(CutOrderStepsTest, MovesOfWholeContours) {
  struct Case {
    const char* Name;
    int Start;  // the current position before the move
    void (CCutOrderSteps::*Move)();
    std::vector<int> Expected;  // indexes into the lines as drawn
    int Current;                // the current line afterwards, as drawn
  };
  // Three contours: a rectangle (0..3), a straight (4), a two-line corner (5, 6).
  const Case cases[] = {
      {"Do first on the first contour changes nothing", 2, &CCutOrderSteps::DoFirst, {0, 1, 2, 3, 4, 5, 6}, 2},
      {"Do earlier on the first contour changes nothing", 0, &CCutOrderSteps::DoEarlier, {0, 1, 2, 3, 4, 5, 6}, 0},
      {"Do later on the last contour changes nothing", 6, &CCutOrderSteps::DoLater, {0, 1, 2, 3, 4, 5, 6}, 6},
      {"Do last on the last contour changes nothing", 5, &CCutOrderSteps::DoLast, {0, 1, 2, 3, 4, 5, 6}, 5},
      {"Do first moves the whole corner", 6, &CCutOrderSteps::DoFirst, {5, 6, 0, 1, 2, 3, 4}, 6},
      {"Do last moves the whole rectangle", 1, &CCutOrderSteps::DoLast, {4, 5, 6, 0, 1, 2, 3}, 1},
      {"Do earlier exchanges with the contour before", 4, &CCutOrderSteps::DoEarlier, {4, 0, 1, 2, 3, 5, 6}, 4},
      {"Do later exchanges with the contour after", 4, &CCutOrderSteps::DoLater, {0, 1, 2, 3, 5, 6, 4}, 4},
      {"Do later moves a contour past the next", 3, &CCutOrderSteps::DoLater, {4, 0, 1, 2, 3, 5, 6}, 3},
  };
  std::vector<CStraight*> lines = Rectangle(0, 0);
  lines.push_back(Straight(30, 0, 40, 0));
  lines.push_back(Straight(50, 0, 60, 0));
  lines.push_back(Straight(60, 0, 60, 10));
  const Order drawn = Idents(lines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    machine->SetOrder(drawn);
    CCutOrderSteps steps(*machine, *top);
    steps.Start();
    steps.GoTo(c.Start);
    ASSERT_EQ(steps.Current(), c.Start);
    (steps.*c.Move)();
    Order expected;
    for (int i : c.Expected) expected.push_back(drawn[static_cast<std::size_t>(i)]);
    EXPECT_EQ(machine->GetOrder(), expected);
    EXPECT_EQ(steps.CurrentLine(), lines[static_cast<std::size_t>(c.Current)]);
  }
}

TEST_F(CutOrderStepsTest, SwapEndsReversesTheContourInOneUndoStep) {
  std::vector<CStraight*> chain = {Straight(0, 0, 10, 0), Straight(10, 0, 10, 10), Straight(10, 10, 20, 10)};
  Straight(50, 0, 60, 0);
  CCutOrderSteps& steps = Steps();
  const Order drawn = machine->GetOrder();
  steps.Next();  // onto the chain's exit, the marker stays where it is after the swap
  const TPoint markerBefore = marker.Points.back();
  const int undoBefore = top->UndoList->GetCount();

  steps.SwapEnds();
  EXPECT_EQ(machine->GetOrder(), (Order{drawn[2], drawn[1], drawn[0], drawn[3]}));
  EXPECT_DOUBLE_EQ(chain[0]->GetStartPoint().x, 10.0);
  EXPECT_DOUBLE_EQ(chain[0]->GetEndPoint().x, 0.0);
  EXPECT_DOUBLE_EQ(chain[2]->GetStartPoint().x, 20.0);
  EXPECT_DOUBLE_EQ(chain[2]->GetEndPoint().x, 10.0);
  EXPECT_EQ(owner.ModifiedMarks, 1);
  EXPECT_DOUBLE_EQ(marker.Points.back().X, markerBefore.X);
  EXPECT_GT(top->UndoList->GetCount(), undoBefore);

  top->Undo();
  EXPECT_EQ(top->UndoList->GetCount(), undoBefore) << "the swap is one undo step";
  auto* first = dynamic_cast<CStraight*>(top->FindLineByIdent(drawn[0]));
  ASSERT_NE(first, nullptr);
  EXPECT_DOUBLE_EQ(first->GetStartPoint().x, 0.0);
  EXPECT_DOUBLE_EQ(first->GetEndPoint().x, 10.0);
}

TEST_F(CutOrderStepsTest, AutoSeqLeavesEveryContourHeadToTailInOneUndoStep) {
  // A rectangle with two sides drawn against the direction, a triangle, and a manual order
  // that scatters them.
  std::vector<CStraight*> lines = {Straight(0, 0, 10, 0), Straight(10, 10, 10, 0), Straight(10, 10, 0, 10),
                                   Straight(0, 10, 0, 0), Straight(30, 0, 40, 0), Straight(35, 8, 40, 0),
                                   Straight(35, 8, 30, 0)};
  Order scattered = Idents(lines);
  std::swap(scattered[0], scattered[5]);
  std::swap(scattered[2], scattered[6]);
  machine->SetOrder(scattered);
  CCutOrderSteps& steps = Steps();
  const int undoBefore = top->UndoList->GetCount();

  steps.AutoSeq();
  EXPECT_EQ(steps.Current(), 0);
  EXPECT_EQ(owner.ModifiedMarks, 1);
  ASSERT_EQ(machine->GetOrder().size(), lines.size());
  EXPECT_NE(machine->GetOrder(), scattered);
  // Each contour is consecutive in the order and cut head to tail, closing on itself.
  const Order& order = machine->GetOrder();
  auto cut = [&](std::size_t i, int end, double& x, double& y) {
    CGraphic* line = top->FindLineByIdent(order[i]);
    GetPrimEndPointForSequence(line, line->DirectionReversed ? 1 - end : end, x, y);
  };
  int joins = 0;
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    double ex, ey, sx, sy;
    cut(i, 1, ex, ey);
    cut(i + 1, 0, sx, sy);
    if (std::fabs(ex - sx) <= 1e-4 && std::fabs(ey - sy) <= 1e-4) ++joins;
  }
  EXPECT_EQ(joins, 5) << "three joins in the rectangle, two in the triangle";

  top->Undo();
  EXPECT_EQ(top->UndoList->GetCount(), undoBefore) << "Auto Seq is one undo step";
}

TEST_F(CutOrderStepsTest, AnEmptyOrderOrADeletedCurrentLineIsNoFault) {
  std::vector<CStraight*> lines = Rectangle(0, 0);
  CCutOrderSteps& steps = Steps();
  steps.GoTo(3);
  ASSERT_EQ(steps.Current(), 3);

  // The current line goes while the dialog is open: the order follows the view again.
  top->DeleteItem(lines[3]);
  EXPECT_TRUE(steps.HasOrder());
  EXPECT_EQ(machine->GetOrder().size(), 3u);
  EXPECT_LE(steps.Current(), 2);
  steps.Next();
  steps.DoLater();
  steps.SwapEnds();

  // Every export line goes: nothing to step through, and no step fails.
  for (int i = 0; i < 3; ++i) top->DeleteItem(lines[static_cast<std::size_t>(i)]);
  EXPECT_FALSE(steps.HasOrder());
  for (auto step : {&CCutOrderSteps::First, &CCutOrderSteps::Last, &CCutOrderSteps::Next, &CCutOrderSteps::Prev,
                    &CCutOrderSteps::DoFirst, &CCutOrderSteps::DoLast, &CCutOrderSteps::DoEarlier,
                    &CCutOrderSteps::DoLater, &CCutOrderSteps::SwapEnds, &CCutOrderSteps::AutoSeq})
    (steps.*step)();
  EXPECT_TRUE(machine->GetOrder().empty());
}

TEST_F(CutOrderStepsTest, TheMarkerGoesWithTheSteps) {
  Straight(0, 0, 10, 0);
  {
    CCutOrderSteps steps(*machine, *top);
    steps.Start();
    EXPECT_TRUE(marker.Shown);
  }
  EXPECT_FALSE(marker.Shown) << "the marker goes with the dialog";
}

}  // namespace
