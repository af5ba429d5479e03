// Unique line and region counts of a machine and the size of its inner regions.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/angles.h"

namespace {

// Counts the lines and closed regions of one machine, in total and with equal shapes merged, and
// measures the box around the regions inside its outline. The fixture gives each test a fresh
// container; shapes are drawn into it under kLaser or kPunch and queried by that number. The size
// query takes an angle, or without one follows the outline's own direction, and must leave drawing
// and selection unchanged.
constexpr std::uint8_t kLaser = 3;
constexpr std::uint8_t kPunch = 4;

class MachineViewCounts : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }
  CGroup* Rect(double x0, double y0, double x1, double y1, std::uint8_t mtt = kLaser) {
    // The group consists of four straights, which is why a selected rectangle later counts as 4
    // items.
    CGroup* g = view.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(mtt);
    return g;
  }
  CMachineDrawingContainer view{nullptr};
};

}  // namespace

TEST_F(MachineViewCounts, UniqueLinesCountShapeClassesHoldingTheMachine) {
  for (double x : {0.0, 10.0, 20.0}) view.AddCircleForMachine(kLaser, true, x, 0, 2.0);
  view.AddCircleForMachine(kLaser, true, 40, 0, 3.0);
  view.AddCircleForMachine(kPunch, true, 60, 0, 2.0);  // same shape as the laser's small ones
  view.AddCircleForMachine(kPunch, true, 80, 0, 5.0);
  EXPECT_EQ(view.CountLinesOfMachine(kLaser, false), 4);
  // Three circles of radius 2 form one class and the radius 3 circle another, so four lines give
  // 2. The radius 2 class also holds a punch circle and counts for both machines.
  EXPECT_EQ(view.CountUniqueLinesOfMachine(kLaser, false), 2);
  EXPECT_EQ(view.CountUniqueLinesOfMachine(kPunch, false), 2);
  EXPECT_EQ(view.CountUniqueLinesOfMachine(7, false), 0);
}

TEST_F(MachineViewCounts, UniqueRegionsCountMatchingOutlines) {
  Rect(0, 0, 10, 10);
  Rect(20, 0, 30, 10);
  Rect(40, 0, 60, 6);
  Rect(70, 0, 80, 10, kPunch);
  EXPECT_EQ(view.CountRegionsOfMachine(kLaser, false), 3);
  // Two 10 x 10 squares match and the 20 x 6 rectangle stands apart, so three regions give 2. The
  // punch square has the same outline but is counted only under its own machine.
  EXPECT_EQ(view.CountUniqueRegionsOfMachine(kLaser, false), 2);
  EXPECT_EQ(view.CountUniqueRegionsOfMachine(kPunch, false), 1);
  EXPECT_EQ(view.CountUniqueRegionsOfMachine(7, false), 0);
}

TEST_F(MachineViewCounts, InnerRegionsSizeAtAGivenAngle) {
  Rect(0, 0, 100, 50);
  CGroup* a = Rect(10, 10, 20, 20);
  Rect(30, 10, 60, 30);
  view.SelectItem(a);  // the caller's selection survives the query
  double w = 0, h = 0;
  view.GetInnerRegionsSize(kLaser, w, h, 0.0);
  // The two inner rectangles together span x 10 to 60 and y 10 to 30; the 100 x 50 outline is left
  // out.
  EXPECT_NEAR(w, 50.0, 1e-9);
  EXPECT_NEAR(h, 20.0, 1e-9);
  view.GetInnerRegionsSize(kLaser, w, h, kPi / 2);
  EXPECT_NEAR(w, 20.0, 1e-9);
  EXPECT_NEAR(h, 50.0, 1e-9);
  // The design itself did not turn, and the selection is as it was.
  double x0, y0, x1, y1;
  a->GetBounds(x0, y0, x1, y1);
  EXPECT_NEAR(x0, 10.0, 1e-9);
  EXPECT_NEAR(y1, 20.0, 1e-9);
  EXPECT_EQ(view.ftmpGroup->GetItemsCount(), 4);
  EXPECT_EQ(view.ftmpGroup->GetSubGroup(0), a);
}

TEST_F(MachineViewCounts, InnerRegionsSizeLaidAlongATurnedOutline) {
  Rect(0, 0, 100, 50);
  Rect(10, 10, 20, 20);
  Rect(30, 10, 60, 30);
  view.SelectAllObjects();
  // Turns everything by 30 degrees about the outline's centre, so outline and inner regions keep
  // their relative positions. Rotation works on the selection, so all is selected first and
  // cleared before the query.
  view.ftmpGroup->Rotate(50, 25, 30 * kPi / 180);
  view.ClearSelection();
  double w = 0, h = 0;
  view.GetInnerRegionsSize(kLaser, w, h);
  // The outline's smallest box lies along one of its sides; either way round.
  const double longer = std::max(w, h), shorter = std::min(w, h);
  EXPECT_NEAR(longer, 50.0, 1e-3);
  EXPECT_NEAR(shorter, 20.0, 1e-3);
}

TEST_F(MachineViewCounts, InnerRegionsSizeWithoutAnOutlineIsTheMachineExtent) {
  view.AddStraightForMachine(kLaser, true, 0, 0, 30, 0);
  view.AddStraightForMachine(kLaser, true, 0, 5, 30, 12);
  double w = -1, h = -1;
  view.GetInnerRegionsSize(kLaser, w, h, 0.0);
  // With no closed region all the machine's lines are measured: x 0 to 30, y 0 to 12.
  EXPECT_NEAR(w, 30.0, 1e-9);
  EXPECT_NEAR(h, 12.0, 1e-9);
  // An outline with nothing inside it.
  CMachineDrawingContainer other{nullptr};
  CGroup* g = other.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{10, 10});
  g->SetLineMachineTool(kLaser);
  // w and h still hold 30 and 12 from the query above, so the zeros show that the call writes both
  // even when it finds nothing inside.
  other.GetInnerRegionsSize(kLaser, w, h, 0.0);
  EXPECT_EQ(w, 0.0);
  EXPECT_EQ(h, 0.0);
}
