// Tool-centre trajectories built in a view: the offset circle of a lone circle, the radius
// range, the square inside and outside, and what a refused or failed build leaves behind.
#include "drawing/kernel/tool_trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

namespace {

class TrajectoryTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }

  CStraight* Line(double x0, double y0, double x1, double y1) {
    return view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  CGroup* Polyline(std::initializer_list<double> xy) {
    std::vector<double> v(xy);
    std::vector<CGraphic*> lines;
    const std::size_t n = v.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = (i + 1) % n;
      lines.push_back(Line(v[2 * i], v[2 * i + 1], v[2 * k], v[2 * k + 1]));
    }
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
  CGroup* Square() { return Polyline({0, 0, 10, 0, 10, 10, 0, 10}); }

  CMachineDrawingContainer view{nullptr};
  ScopedThrowingAssertions assertions;
};

TEST_F(TrajectoryTest, LoneCircleGivesAConcentricCircle) {
  struct Case {
    double circleRadius, toolRadius;
    bool side;
    double expected;  // 0: nothing
  };
  const Case cases[] = {{5, 1, true, 4}, {5, 1, false, 6}, {1.0005, 1, true, 0}};
  for (const Case& c : cases) {
    CCircle* circle = view.AddCircle(true, T2DPoint{3, 4}, c.circleRadius);
    CInstrumentTrajectoryBuilder builder(circle, c.toolRadius, c.side, kRegionLineSettings, false);
    ASSERT_NE(builder.FTrajectories, nullptr);
    if (c.expected == 0) {
      EXPECT_EQ(builder.FTrajectories->GetCount(), 0);
      EXPECT_EQ(builder.FLastTrajectory, nullptr);
      continue;
    }
    ASSERT_EQ(builder.FTrajectories->GetCount(), 1);
    auto* result = dynamic_cast<CCircle*>((*builder.FTrajectories)[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(builder.FLastTrajectory, result);
    EXPECT_NEAR(result->Radius, c.expected, 1e-12);
    EXPECT_NEAR(result->PositionX, 3, 1e-12);
    EXPECT_NEAR(result->PositionY, 4, 1e-12);
  }
}

TEST_F(TrajectoryTest, FullTurnArcIsFollowedLikeACircle) {
  CArc* arc = view.AddArc(true, T2DPoint{3, 4}, 5.0, 1.0, kTwoPi);
  for (const bool side : {true, false}) {
    CInstrumentTrajectoryBuilder builder(arc, 1.0, side, kRegionLineSettings, false);
    ASSERT_NE(builder.FTrajectories, nullptr);
    ASSERT_EQ(builder.FTrajectories->GetCount(), 1);
    auto* result = dynamic_cast<CCircle*>((*builder.FTrajectories)[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_NEAR(result->Radius, side ? 4.0 : 6.0, 1e-12);
    EXPECT_NEAR(result->PositionX, 3, 1e-12);
    EXPECT_NEAR(result->PositionY, 4, 1e-12);
  }
}

TEST_F(TrajectoryTest, RegionWithMembersThatAreNotLinesBuildsNothing) {
  // A closed square that also holds a circle, then one that also holds a text.
  for (int kind = 0; kind < 2; ++kind) {
    CMachineDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> members;
    const double xy[] = {0, 0, 10, 0, 10, 10, 0, 10};
    for (int i = 0; i < 4; ++i) {
      const int k = (i + 1) % 4;
      members.push_back(fresh.AddStraight(true, T2DPoint{xy[2 * i], xy[2 * i + 1]}, T2DPoint{xy[2 * k], xy[2 * k + 1]}));
    }
    if (kind == 0) members.push_back(fresh.AddCircle(true, T2DPoint{5, 5}, 1.0));
    else members.push_back(fresh.AddText(false, false, T2DPoint{2, 2}, 1.0, "A", nullptr, true));
    ASSERT_NE(members.back(), nullptr);
    CGroup* region = fresh.NewGroupFromItems(members.data(), static_cast<int>(members.size()));
    const int prims = fresh.GetGraphObjCount(), groups = fresh.GetGroupObjCount();
    {
      CInstrumentTrajectoryBuilder builder(region, 1.0, true, kRegionLineSettings, false);
      EXPECT_TRUE(builder.FTrajectories == nullptr || builder.FTrajectories->GetCount() == 0) << kind;
      EXPECT_EQ(builder.FFirstTrajectory, nullptr) << kind;
      EXPECT_EQ(builder.FLastTrajectory, nullptr) << kind;
    }
    EXPECT_EQ(fresh.GetGraphObjCount(), prims) << kind;
    EXPECT_EQ(fresh.GetGroupObjCount(), groups) << kind;
  }
}

TEST_F(TrajectoryTest, RadiusOutsideTheRangeBuildsNothing) {
  CCircle* circle = view.AddCircle(true, T2DPoint{0, 0}, 5000);
  const double refused[] = {0.00009, 1000.0001, -1.0};
  for (double r : refused) {
    const int before = view.GetGraphObjCount();
    CInstrumentTrajectoryBuilder builder(circle, r, false, kRegionLineSettings, false);
    EXPECT_EQ(builder.FTrajectories, nullptr) << r;
    EXPECT_EQ(view.GetGraphObjCount(), before) << r;
  }
  const double accepted[] = {0.0001, 1000.0};
  for (double r : accepted) {
    CInstrumentTrajectoryBuilder builder(circle, r, false, kRegionLineSettings, false);
    ASSERT_NE(builder.FTrajectories, nullptr) << r;
    EXPECT_EQ(builder.FTrajectories->GetCount(), 1) << r;
  }
}

TEST_F(TrajectoryTest, SquareInsideAndOutside) {
  CGroup* square = Square();
  {
    CInstrumentTrajectoryBuilder builder(square, 1.0, true, kRegionLineSettings, true);
    ASSERT_NE(builder.FTrajectories, nullptr);
    ASSERT_EQ(builder.FTrajectories->GetCount(), 1);
    auto* group = dynamic_cast<CGroup*>((*builder.FTrajectories)[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(builder.FFirstTrajectory, group);
    ASSERT_EQ(group->GetItemsCount(), 4);
    for (int i = 0; i < 4; ++i) {
      auto* s = dynamic_cast<CStraight*>(group->GetItem(i));
      ASSERT_NE(s, nullptr);
      double x0, y0, x1, y1;
      GetPrimEndPoints(s, x0, y0, x1, y1);
      for (double v : {x0, y0, x1, y1}) EXPECT_TRUE(std::fabs(v - 1) < 1e-6 || std::fabs(v - 9) < 1e-6) << v;
    }
    // Every trajectory piece names the side of the square it follows.
    ASSERT_EQ(builder.FSourcePieces->GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(square->ContainsGraphic((*builder.FSourcePieces)[i]));
    EXPECT_NEAR(group->GetArea(), 64.0, 1e-6);
  }
  {
    CInstrumentTrajectoryBuilder builder(square, 1.0, false, kRegionLineSettings, false);
    ASSERT_EQ(builder.FTrajectories->GetCount(), 1);
    auto* group = dynamic_cast<CGroup*>((*builder.FTrajectories)[0]);
    int straights = 0, arcs = 0;
    for (int i = 0; i < group->GetItemsCount(); ++i) {
      if (dynamic_cast<CArc*>(group->GetItem(i)) != nullptr) ++arcs;
      else ++straights;
    }
    EXPECT_EQ(straights, 4);
    EXPECT_EQ(arcs, 4);
    // The outline's chords cut the corner arcs a little.
    EXPECT_NEAR(group->GetArea(), 100 + 40 + kPi, 0.05);
    // Corner arcs follow no side of the square.
    EXPECT_EQ(builder.FSourcePieces->GetCount(), 4);
  }
}

TEST_F(TrajectoryTest, HalfDiscSourcesNameTheRegionsOwnMembersInWalkingOrder) {
  // The arc is the longer piece and is walked in two halves; both halves report the arc itself.
  for (const bool useRegion : {true, false}) {
    for (const bool side : {true, false}) {
      CMachineDrawingContainer fresh(nullptr);
      CStraight* chord = fresh.AddStraight(true, T2DPoint{-5, 0}, T2DPoint{5, 0});
      CArc* arc = fresh.AddArc(true, T2DPoint{0, 0}, 5.0, 0.0, kPi);
      CGraphic* members[] = {chord, arc};
      CGroup* region = fresh.NewGroupFromItems(members, 2);
      CInstrumentTrajectoryBuilder builder(region, 1.0, side, kRegionLineSettings, useRegion);
      const std::string what = std::string(side ? "inside" : "outside") + (useRegion ? ", region" : ", duplicate");
      ASSERT_NE(builder.FTrajectories, nullptr) << what;
      ASSERT_EQ(builder.FTrajectories->GetCount(), 1) << what;
      ASSERT_EQ(builder.FSourcePieces->GetCount(), builder.FTrajectoryPieces->GetCount()) << what;
      std::string order;
      for (CGraphic* source : *builder.FSourcePieces) {
        EXPECT_TRUE(source == chord || source == arc) << what;
        order += source == chord ? 'S' : (source == arc ? 'A' : '?');
      }
      // The walk starts on the chord, the longest piece after halving, and goes round once.
      EXPECT_EQ(order, "SAA") << what;
      for (int i = 0; i < builder.FTrajectoryPieces->GetCount(); ++i) {
        auto* piece = (*builder.FTrajectoryPieces)[i];
        auto* pieceArc = dynamic_cast<CArc*>(piece);
        if ((*builder.FSourcePieces)[i] == arc) {
          ASSERT_NE(pieceArc, nullptr) << what;
          EXPECT_NEAR(pieceArc->Radius, side ? 4.0 : 6.0, 1e-9) << what;
          EXPECT_NEAR(pieceArc->PositionX, 0.0, 1e-9) << what;
          EXPECT_NEAR(pieceArc->PositionY, 0.0, 1e-9) << what;
        } else {
          EXPECT_EQ(pieceArc, nullptr) << what;
        }
      }
    }
  }
}

TEST_F(TrajectoryTest, RefusedBuildsLeaveTheViewAndSelectionAsTheyWere) {
  CStraight* selected = Line(50, 50, 60, 50);
  view.SelectItem(selected);
  const int selectedBefore = view.ftmpGroup->GetItemsCount();
  CGroup* open = Polyline({0, 0, 10, 0, 10, 10});
  open->GetItem(2)->GetItem(0);  // keep it a real chain of three
  dynamic_cast<CStraight*>(open->GetItem(2))->SetEndPoint(0, 9);  // the contour no longer closes
  CGroup* small = Polyline({20, 0, 21.5, 0, 21.5, 2, 20, 2});     // area 3 < pi
  struct Case {
    const char* what;
    CGroup* region;
    double r;
    bool side;
  };
  const Case cases[] = {{"open contour", open, 1.0, true},
                        {"tool does not fit", small, 1.0, true},
                        {"open contour outside", open, 1.0, false}};
  for (const Case& c : cases) {
    const int prims = view.GetGraphObjCount(), groups = view.GetGroupObjCount();
    {
      CInstrumentTrajectoryBuilder builder(c.region, c.r, c.side, kRegionLineSettings, false);
      EXPECT_TRUE(builder.FTrajectories == nullptr || builder.FTrajectories->GetCount() == 0) << c.what;
    }
    EXPECT_EQ(view.GetGraphObjCount(), prims) << c.what;
    EXPECT_EQ(view.GetGroupObjCount(), groups) << c.what;
    EXPECT_EQ(view.ftmpGroup->GetItemsCount(), selectedBefore) << c.what;
  }
}

}  // namespace
