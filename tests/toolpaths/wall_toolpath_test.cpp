// Wall toolpaths (offset loops joined by slew moves, the air classification over the region's
// box or the blank's footprint, approach and retract) and the corner toolpaths stripped from them.
#include "toolpaths/wall_toolpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/kernel/tool_trajectory.h"
#include "toolpaths/corner_toolpath.h"
#include "toolpaths/toolpath_lines.h"
#include "regions/updated_region.h"
#include "millops/support/mill_view.h"

namespace {

constexpr TColorRef kWork = kToolpathWorkColor;
constexpr TColorRef kSlew = kToolpathSlewColor;

class WallToolpath : public MillViewTest {
protected:
  CDrawingPrim* Wall(CDrawingPrim* region, bool inside, double offset, double width, bool air = false,
                     bool approach = false) {
    return BuildWallToolpath(&view, region, nullptr, inside, offset, width, kWork, kSlew, approach, air, nullptr,
                             true, 0.0);
  }
  static T2DPoint Start(CGraphic* move) {
    T2DPoint p;
    GetToolpathPoint(move, 0, p.x, p.y);
    return p;
  }
  static T2DPoint End(CGraphic* move) {
    T2DPoint p;
    GetToolpathPoint(move, 1, p.x, p.y);
    return p;
  }
  // Consecutive moves join (a circle or an arc of the path may run either way).
  static void ExpectJoined(CDrawingPrim* toolpath) {
    const std::vector<CGraphic*> moves = Moves(toolpath);
    for (std::size_t i = 0; i + 1 < moves.size(); ++i) {
      T2DPoint a0 = Start(moves[i]), a1 = End(moves[i]), b0 = Start(moves[i + 1]), b1 = End(moves[i + 1]);
      const auto near = [](const T2DPoint& p, const T2DPoint& q) { return std::hypot(p.x - q.x, p.y - q.y) < 1e-6; };
      EXPECT_TRUE(near(a1, b0) || near(a0, b0) || near(a1, b1) || near(a0, b1)) << "moves " << i << " and " << i + 1;
    }
  }
};

TEST_F(WallToolpath, TooSmallAnOffsetOrWidthIsTakenAsAFifthOfAMillimetre) {
  Rect(0, 0, 100, 100, 10);
  CCircle* hole = Circle(50, 50, 5, 0);
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path = Wall(hole, true, 0.1, 0);
  const std::vector<CGraphic*> moves = Moves(path);
  ASSERT_EQ(moves.size(), 1u);
  auto* arc = dynamic_cast<CArc*>(moves[0]);
  ASSERT_NE(arc, nullptr) << "the offset circle becomes a full arc";
  EXPECT_NEAR(arc->Radius, 4.8, 1e-9);
  EXPECT_NEAR(arc->DeltaAngle, kTwoPi, 1e-12);
  EXPECT_DOUBLE_EQ(arc->DrawAttributes.Width, 0.2);
  EXPECT_EQ(arc->DrawAttributes.Colour, kWork);
  // It starts opposite the rest point (-25.4, -25.4): at pi plus the direction's angle.
  EXPECT_NEAR(arc->StartAngle, kPi + std::atan(75.4 / 75.4), 1e-12);
  EXPECT_TRUE(path->NotSelectable);
  EXPECT_EQ(StateApartFrom(path), before);
}

TEST_F(WallToolpath, AToolStandingOnTheCentreStartsTheArcAtPi) {
  // The first closed region (the largest) puts the rest point on the hole's centre.
  CGroup* first = Rect(75.4, 75.4, 200, 200, 10);
  CCircle* hole = Circle(75.4 - 25.4, 75.4 - 25.4, 10, 0);
  ASSERT_EQ(view.GetFirstClosedRegion(), first);
  const std::vector<CGraphic*> moves = Moves(Wall(hole, true, 1, 2));
  ASSERT_EQ(moves.size(), 1u);
  auto* arc = dynamic_cast<CArc*>(moves[0]);
  ASSERT_NE(arc, nullptr);
  EXPECT_DOUBLE_EQ(arc->StartAngle, kPi);
  EXPECT_TRUE(std::isfinite(arc->PositionX + arc->PositionY + arc->Radius + arc->DeltaAngle));
}

TEST_F(WallToolpath, TwoLoopsAreJoinedByOneSlewMove) {
  Rect(-50, -50, 150, 100, 10);
  // Two rooms joined by a passage narrower than the tool: the tool's centre makes two loops.
  CGroup* pocket = Polygon({{0, 0}, {40, 0}, {40, 19}, {60, 19}, {60, 0}, {100, 0}, {100, 40}, {60, 40}, {60, 21},
                            {40, 21}, {40, 40}, {0, 40}},
                           2);
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path = Wall(pocket, true, 3, 6);
  ASSERT_NE(path, nullptr);
  const std::vector<CGraphic*> moves = Moves(path);
  EXPECT_EQ(CountColour(path, kSlew), 1);
  std::size_t link = 0;
  while (link < moves.size() && moves[link]->DrawAttributes.Colour != kSlew) ++link;
  ASSERT_GT(link, 0u);
  ASSERT_LT(link + 1, moves.size());
  // From the first loop's exit to the second loop's start.
  EXPECT_POINT_NEAR(Start(moves[link]), End(moves[link - 1]));
  EXPECT_POINT_NEAR(End(moves[link]), Start(moves[link + 1]));
  // Each loop lies in its own room.
  EXPECT_LT(Start(moves[0]).x, 50) ;
  EXPECT_GT(Start(moves[link + 1]).x, 50);
  ExpectJoined(path);
  EXPECT_EQ(StateApartFrom(path), before);
}

TEST_F(WallToolpath, InTheAirTheSidesAndTheCornerTurnsSlewAndTheLongestRunIsLeftOut) {
  // A plate without a region around it, notched at the top right and at the bottom left.
  CGroup* plate = Polygon({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}, {100, 0}, {100, 50}, {80, 50}, {80, 40},
                           {70, 40}, {70, 50}, {0, 50}},
                          10);
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path = Wall(plate, false, 2, 4, true);
  ASSERT_NE(path, nullptr);
  const std::vector<CGraphic*> moves = Moves(path);
  // The notches' three sides cut; between them the shorter stretch round the plate is one slew
  // straight; the longer one is gone, so the path starts and ends at a notch.
  EXPECT_EQ(CountColour(path, kWork), 6);
  EXPECT_EQ(CountColour(path, kSlew), 1);
  ASSERT_EQ(moves.size(), 7u);
  EXPECT_EQ(moves[3]->DrawAttributes.Colour, kSlew);
  for (CGraphic* m : moves) {
    if (m->DrawAttributes.Colour != kWork) continue;
    double minX, minY, maxX, maxY;
    m->GetBounds(minX, minY, maxX, maxY);
    EXPECT_TRUE((minX > 11.9 && maxX < 18.1) || (minX > 71.9 && maxX < 78.1)) << minX << " " << maxX;
  }
  // The shorter stretch runs from the bottom notch round the left to the top notch:
  // 10 + 50 + 70 against 80 + 50 + 20.
  const T2DPoint a = Start(moves[3]), b = End(moves[3]);
  EXPECT_TRUE((a.x < 15 && b.x > 70) || (b.x < 15 && a.x > 70));
  EXPECT_EQ(StateApartFrom(path), before);

  // A plain rectangle is all air: nothing is left to cut.
  CGroup* plain = Rect(200, 0, 300, 50, 10);
  EXPECT_EQ(Wall(plain, false, 2, 4, true), nullptr);
  // Without the classification every move cuts.
  CDrawingPrim* all = Wall(plain, false, 2, 4, false);
  EXPECT_EQ(CountColour(all, kSlew), 0);
  EXPECT_EQ(CountColour(all, kWork), 8);
}

// A plain outline on a blank larger than it: the tool cuts round it where the blank reaches
// beyond, turns cutting round its corners where the blank reaches round them, and runs in the air
// along a side the blank is flush with.
TEST_F(WallToolpath, OnABlankLargerThanTheOutlineTheToolCutsWhereverTheBlankReaches) {
  // Plates 100 x 50 side by side, each on its own blank (a toolpath left round one would stand
  // round it as a region).
  const auto wall = [&](double x, double growX, double growY, bool known) {
    CGroup* plate = Rect(x, 0, x + 100, 50, 10);
    TBlankInView blank;
    blank.DepthSize = known ? 0 : -1;
    blank.MinX = x - growX, blank.MinY = -growY, blank.MaxX = x + 100 + growX, blank.MaxY = 50 + growY;
    return BuildWallToolpath(&view, plate, nullptr, false, 2, 4, kWork, kSlew, false, true, nullptr, true, 0.0,
                             &blank);
  };
  CDrawingPrim* all = wall(0, 5, 5, true);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(CountColour(all, kWork), 8);
  EXPECT_EQ(CountColour(all, kSlew), 0);

  // Flush with the left and right sides: those are air, the longer of the two runs in the air is
  // left out; the turns round the plate's corners still take the blank beyond its long sides.
  CDrawingPrim* flush = wall(200, 0, 5, true);
  ASSERT_NE(flush, nullptr);
  EXPECT_EQ(CountColour(flush, kWork), 6);
  EXPECT_EQ(CountColour(flush, kSlew), 1);
  for (CGraphic* m : Moves(flush)) {
    double minX, minY, maxX, maxY;
    m->GetBounds(minX, minY, maxX, maxY);
    if (m->DrawAttributes.Colour == kSlew) EXPECT_TRUE(minX > 300 || maxX < 200) << minX << " " << maxX;
    else EXPECT_TRUE(minX > 197.9 && maxX < 302.1) << minX << " " << maxX;
  }
  ExpectJoined(flush);
  // An unknown blank stands for the outline's own box: nothing to cut.
  EXPECT_EQ(wall(400, 5, 5, false), nullptr);
}

TEST_F(WallToolpath, TheApproachComesFromTheRestPointOrTheGivenPoint) {
  Rect(0, 0, 100, 100, 10);
  CGroup* pocket = Rect(20, 20, 60, 50, 4);
  CDrawingPrim* path = Wall(pocket, true, 3, 6, false, true);
  std::vector<CGraphic*> moves = Moves(path);
  ASSERT_GE(moves.size(), 3u);
  EXPECT_POINT_NEAR(Start(moves.front()), (T2DPoint{-25.4, -25.4}));
  EXPECT_POINT_NEAR(End(moves.back()), (T2DPoint{-25.4, -25.4}));
  EXPECT_EQ(moves.front()->DrawAttributes.Colour, kSlew);
  EXPECT_EQ(moves.back()->DrawAttributes.Colour, kSlew);
  // The loop starts at the corner nearest the rest point.
  EXPECT_POINT_NEAR(End(moves.front()), (T2DPoint{23, 23}));
  const T2DPoint from{100, 100};
  path = BuildWallToolpath(&view, pocket, nullptr, true, 3, 6, kWork, kSlew, true, false, &from, false, 0);
  moves = Moves(path);
  EXPECT_EQ(Start(moves.front()), from);
  EXPECT_EQ(moves.back()->DrawAttributes.Colour, kWork) << "no retract asked";
}

TEST_F(WallToolpath, AStepThatSharesItsWallsWithTheOutlineCutsItsFreeSideOnly) {
  SetUpdatedRegionBuilder(BuildUpdatedRegionOutline);
  Rect(0, 0, 100, 100, 10);
  CGroup* step = Rect(0, 0, 50, 100, 6);  // open to the outside on three sides
  const TViewState before = StateApartFrom(nullptr);
  // Around the step alone the tool would run along all four sides.
  CDrawingPrim* plain = Wall(step, true, 2, 4);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(CountColour(plain, kWork), 4);
  // Widened by the outline around it, the loop runs past the shared sides, in the air, where the
  // longest stretch is left out: what is left to cut is the free side at x = 50, from beyond the
  // bottom to beyond the top.
  CDrawingPrim* bounded = BuildWallToolpath(&view, step, step, true, 2, 4, kWork, kSlew, false, false, nullptr, false, 2);
  ASSERT_NE(bounded, nullptr);
  double low = 1e9, high = -1e9;
  for (CGraphic* m : Moves(bounded)) {
    if (m->DrawAttributes.Colour != kWork) continue;
    double minX, minY, maxX, maxY;
    m->GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, 48, 1e-6);
    EXPECT_NEAR(maxX, 48, 1e-6);
    low = std::min(low, minY);
    high = std::max(high, maxY);
  }
  EXPECT_LT(low, 0);
  EXPECT_GT(high, 100);
  EXPECT_EQ(StateApartFrom(nullptr).Groups, before.Groups + 2) << "the widened region went again";
  SetUpdatedRegionBuilder(nullptr);
}

TEST_F(WallToolpath, NothingFitsNothingIsLeft) {
  Rect(0, 0, 100, 100, 10);
  CCircle* small = Circle(50, 50, 1, 0);
  const TViewState before = StateApartFrom(nullptr);
  EXPECT_EQ(Wall(small, true, 2, 4), nullptr);
  EXPECT_EQ(StateApartFrom(nullptr), before);
  EXPECT_EQ(Wall(nullptr, true, 2, 4), nullptr);
}

TEST_F(WallToolpath, TheUsersSelectionAndUndoHistoryStayAsTheyWere) {
  CGroup* outline = Rect(0, 0, 100, 100, 10);
  CGroup* pocket = Rect(20, 20, 60, 50, 4);
  view.UndoSuspended = false;
  view.SelectItem(outline);
  const TViewState before = StateApartFrom(nullptr);
  ASSERT_EQ(before.Selection.size(), 4u);
  CDrawingPrim* path = Wall(pocket, true, 3, 6, true, true);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(StateApartFrom(path), before);
  EXPECT_FALSE(view.UndoSuspended);
}

class CornerToolpath : public WallToolpath {};

TEST_F(CornerToolpath, ARoundedPocketKeepsItsFourCornerArcsJoinedBySlews) {
  Rect(-20, -20, 80, 80, 10);
  // A 40 x 40 pocket with corners rounded to 5: a tool of radius 1 turns round them on arcs of 4.
  const double r = 5;
  std::vector<CGraphic*> lines{
      view.AddStraight(true, T2DPoint{r, 0}, T2DPoint{40 - r, 0}),
      view.AddArc(true, T2DPoint{40 - r, r}, r, -kPi / 2, kPi / 2),
      view.AddStraight(true, T2DPoint{40, r}, T2DPoint{40, 40 - r}),
      view.AddArc(true, T2DPoint{40 - r, 40 - r}, r, 0, kPi / 2),
      view.AddStraight(true, T2DPoint{40 - r, 40}, T2DPoint{r, 40}),
      view.AddArc(true, T2DPoint{r, 40 - r}, r, kPi / 2, kPi / 2),
      view.AddStraight(true, T2DPoint{0, 40 - r}, T2DPoint{0, r}),
      view.AddArc(true, T2DPoint{r, r}, r, kPi, kPi / 2),
  };
  CGroup* pocket = Region(lines, 2);
  struct Case {
    double referenceDiameter;
    int arcs;
  } cases[] = {{10, 4}, {8 + 1e-10, 0}, {8.1, 4}};
  for (const Case& c : cases) {
    CDrawingPrim* wall = Wall(pocket, true, 1, 2);
    ASSERT_NE(wall, nullptr);
    const TViewState before = StateApartFrom(wall);
    CDrawingPrim* corners = BuildCornerToolpath(&view, wall, pocket, c.referenceDiameter, true, 2, kWork, kSlew);
    if (c.arcs == 0) {
      EXPECT_EQ(corners, nullptr) << c.referenceDiameter;
      EXPECT_EQ(StateApartFrom(nullptr), before);
      continue;
    }
    ASSERT_NE(corners, nullptr);
    const std::vector<CGraphic*> moves = Moves(corners);
    ASSERT_EQ(moves.size(), 7u) << c.referenceDiameter;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      if (i % 2 == 0) {
        auto* arc = dynamic_cast<CArc*>(moves[i]);
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR(arc->Radius, 4, 1e-9);
        EXPECT_EQ(arc->DrawAttributes.Colour, kWork);
      } else {
        EXPECT_EQ(moves[i]->DrawAttributes.Colour, kSlew);
        // A slew from where the arc before it ends to where the next begins, as travelled.
        EXPECT_POINT_NEAR(Start(moves[i]), End(moves[i - 1]));
        EXPECT_POINT_NEAR(End(moves[i]), Start(moves[i + 1]));
      }
    }
    // The wall toolpath and its dropped moves are gone.
    EXPECT_EQ(StateApartFrom(corners), before);
    EXPECT_TRUE(corners->NotSelectable);
  }
  EXPECT_EQ(BuildCornerToolpath(&view, nullptr, pocket, 10, true, 2, kWork, kSlew), nullptr);
}

TEST_F(CornerToolpath, OuterCornersAreTheTurnsRoundTheOutlinesCornersNotItsRoundings) {
  // A plate with three sharp corners and one rounded to 3.
  std::vector<CGraphic*> lines{
      view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{50, 0}),
      view.AddStraight(true, T2DPoint{50, 0}, T2DPoint{50, 27}),
      view.AddArc(true, T2DPoint{47, 27}, 3, 0, kPi / 2),
      view.AddStraight(true, T2DPoint{47, 30}, T2DPoint{0, 30}),
      view.AddStraight(true, T2DPoint{0, 30}, T2DPoint{0, 0}),
  };
  CGroup* plate = Region(lines, 10);
  CDrawingPrim* wall = Wall(plate, false, 1, 2);
  ASSERT_NE(wall, nullptr);
  CDrawingPrim* corners = BuildCornerToolpath(&view, wall, plate, 20, false, 2, kWork, kSlew);
  ASSERT_NE(corners, nullptr);
  int arcs = 0;
  for (CGraphic* m : Moves(corners)) {
    auto* arc = dynamic_cast<CArc*>(m);
    if (arc == nullptr) continue;
    ++arcs;
    EXPECT_NEAR(arc->Radius, 1, 1e-9) << "the rounding's arc of 4 is no corner turn";
  }
  EXPECT_EQ(arcs, 3);
  ExpectJoined(corners);
}

}  // namespace
