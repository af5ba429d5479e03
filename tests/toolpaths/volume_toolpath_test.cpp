// Volume removal toolpaths (rings, circles, the leftover, split rings, islands, the boundary's
// fall-back) and the trimming of clearing toolpaths at islands and boundaries.
#include "toolpaths/volume_toolpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "drawing/kernel/outline_closing.h"
#include "toolpaths/toolpath_build_scope.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_trimming.h"
#include "millops/support/mill_view.h"

namespace {

constexpr TColorRef kWork = kToolpathWorkColor;
constexpr TColorRef kSlew = kToolpathSlewColor;

class VolumeToolpath : public MillViewTest {
protected:
  CDrawingPrim* Volume(CDrawingPrim* region, CDrawingPrim* enclosing, double s, double d, double bottom = 0,
                       bool approach = false) {
    return BuildVolumeToolpath(&view, region, enclosing, s, d, bottom, kWork, kSlew, approach, nullptr, true);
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
  // The tool moves on without a jump: each move starts where the one before it ends.
  static void ExpectContinuous(CDrawingPrim* toolpath) {
    const std::vector<CGraphic*> moves = Moves(toolpath);
    for (std::size_t i = 0; i + 1 < moves.size(); ++i) {
      const T2DPoint a = End(moves[i]), b = Start(moves[i + 1]);
      EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 1e-6) << "between moves " << i << " and " << i + 1 << ": " << a
                                                        << " and " << b;
    }
  }
  static void Box(CGraphic* m, double& x0, double& y0, double& x1, double& y1) { m->GetBounds(x0, y0, x1, y1); }
  // The point k n-ths of the way along a move: along its arc, or its straight.
  static T2DPoint PointAlong(CGraphic* move, int k, int n) {
    if (auto* arc = dynamic_cast<CArc*>(move)) {
      const double t = arc->StartAngle + arc->DeltaAngle * k / n;
      return {arc->PositionX + arc->Radius * std::cos(t), arc->PositionY + arc->Radius * std::sin(t)};
    }
    const T2DPoint a = Start(move), b = End(move);
    return {a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n};
  }
  // Each cutting move of the toolpath at n + 1 points along it, its ends too, given to at; the
  // number of cutting moves.
  static int ForPointsOfCuts(CDrawingPrim* toolpath, int n, const std::function<void(const T2DPoint&)>& at) {
    int cuts = 0;
    for (CGraphic* m : Moves(toolpath)) {
      if (m->DrawAttributes.Colour != kWork) continue;
      ++cuts;
      for (int k = 0; k <= n; ++k) at(PointAlong(m, k, n));
    }
    return cuts;
  }
};

TEST_F(VolumeToolpath, ARoundPocketGetsCirclesOf15And7And2Point5ThenAStraightToItsCentre) {
  CGroup* outer = Rect(-100, -100, 100, 100, 10);
  CCircle* pocket = Circle(0, 0, 20, 4);
  view.SetUnmodified();
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path = Volume(pocket, outer, 0, 10, 4, true);
  EXPECT_FALSE(view.IsModified()) << "a toolpath is no edit of the design";
  ASSERT_NE(path, nullptr);
  const std::vector<CGraphic*> moves = Moves(path);
  // Two half circles a ring, a radial cut in to the next, and last the straight to the centre:
  // no approach or retract on a clearing toolpath.
  ASSERT_EQ(moves.size(), 9u);
  const double radii[] = {15, 15, 0, 7, 7, 0, 2.5, 2.5};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(moves[i]->DrawAttributes.Colour, kWork) << i;
    EXPECT_DOUBLE_EQ(moves[i]->DrawAttributes.Width, 10) << i;
    if (radii[i] == 0) {
      EXPECT_NE(dynamic_cast<CStraight*>(moves[i]), nullptr) << i;
      continue;
    }
    auto* arc = dynamic_cast<CArc*>(moves[i]);
    ASSERT_NE(arc, nullptr) << i;
    EXPECT_NEAR(arc->Radius, radii[i], 1e-9) << i;
    EXPECT_NEAR(arc->DeltaAngle, kPi, 1e-12) << i;
  }
  EXPECT_NE(dynamic_cast<CStraight*>(moves[8]), nullptr);
  EXPECT_POINT_NEAR(End(moves[8]), (T2DPoint{0, 0}));
  // The rest point lies left of and below the centre: the circles start on its side, at 5 pi / 4.
  EXPECT_POINT_NEAR(Start(moves[0]), (T2DPoint{-15 / std::sqrt(2.0), -15 / std::sqrt(2.0)}));
  ExpectContinuous(path);
  EXPECT_TRUE(path->NotSelectable);
  EXPECT_EQ(StateApartFrom(path), before);
}

TEST_F(VolumeToolpath, ARectangularPocketsRingsStepInwardAndItsLeftoverGetsACentreLine) {
  CGroup* outer = Rect(-50, -50, 100, 100, 10);
  CGroup* pocket = Rect(0, 0, 40, 30, 4);
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path = Volume(pocket, outer, 0.5, 6, 4);
  ASSERT_NE(path, nullptr);
  // The cutting moves lie on the rings 3.5, 8 and 12.5 from the box's sides (or on the links
  // between their corners), the last ring's leftover, 15 x 5, on its centre line y = 15.
  std::vector<double> ringsSeen;
  bool centreLine = false;
  for (CGraphic* m : Moves(path)) {
    EXPECT_EQ(m->DrawAttributes.Colour, kWork);
    double x0, y0, x1, y1;
    Box(m, x0, y0, x1, y1);
    if (std::fabs(y0 - 15) < 1e-6 && std::fabs(y1 - 15) < 1e-6 && std::fabs(x0 - 12.5) < 1e-6 &&
        std::fabs(x1 - 27.5) < 1e-6)
      centreLine = true;
    if (std::fabs(x0 - x1) < 1e-6) ringsSeen.push_back(std::min(x0, 40 - x0));
  }
  EXPECT_TRUE(centreLine);
  std::sort(ringsSeen.begin(), ringsSeen.end());
  ringsSeen.erase(std::unique(ringsSeen.begin(), ringsSeen.end(),
                              [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
                  ringsSeen.end());
  ASSERT_EQ(ringsSeen.size(), 3u);
  EXPECT_NEAR(ringsSeen[0], 3.5, 1e-6);
  EXPECT_NEAR(ringsSeen[1], 8, 1e-6);
  EXPECT_NEAR(ringsSeen[2], 12.5, 1e-6);
  ExpectContinuous(path);
  EXPECT_EQ(StateApartFrom(path), before);

  // A leftover no wider than 0.8 D gets no centre line: 40 x 29 leaves 15 x 4 inside the third ring.
  CGroup* lower = Rect(0, 40, 40, 69, 4);
  for (CGraphic* m : Moves(Volume(lower, outer, 0.5, 6, 4))) {
    double x0, y0, x1, y1;
    Box(m, x0, y0, x1, y1);
    EXPECT_FALSE(std::fabs(y0 - y1) < 1e-9 && std::fabs(y0 - 54.5) < 1e-9 && x1 - x0 > 14) << "centre line";
  }
}

TEST_F(VolumeToolpath, ARingSplitInTwoClearsTheFirstLoopCompletelyBeforeTheSecondAndSlewsAcross) {
  Rect(-50, -50, 150, 100, 10);
  CGroup* outer = view.GetFirstClosedRegion() != nullptr ? static_cast<CGroup*>(view.GetFirstClosedRegion()) : nullptr;
  // Two rooms joined by a passage narrower than the tool: the first ring is two loops.
  CGroup* rooms = Polygon({{0, 0}, {40, 0}, {40, 19}, {60, 19}, {60, 0}, {100, 0}, {100, 40}, {60, 40}, {60, 21},
                           {40, 21}, {40, 40}, {0, 40}},
                          2);
  CDrawingPrim* path = Volume(rooms, outer, 0, 6, 2);
  ASSERT_NE(path, nullptr);
  const std::vector<CGraphic*> moves = Moves(path);
  // The path stays in one room until it crosses once, by a slew (longer than 2 D), to the other.
  int crossings = 0;
  bool firstRoomLeft = Start(moves.front()).x < 50;
  for (CGraphic* m : moves) {
    const bool fromLeft = Start(m).x < 50, toLeft = End(m).x < 50;
    if (fromLeft == toLeft) continue;
    ++crossings;
    EXPECT_EQ(fromLeft, firstRoomLeft);
    EXPECT_EQ(m->DrawAttributes.Colour, kSlew);
    EXPECT_GT(m->GetLength(), 12);
  }
  EXPECT_EQ(crossings, 1);
  // Short links between rings cut.
  int cuttingLinks = 0;
  for (CGraphic* m : moves) {
    auto* s = dynamic_cast<CStraight*>(m);
    if (s == nullptr || m->DrawAttributes.Colour != kWork) continue;
    const T2DPoint a = Start(m), b = End(m);
    if (std::fabs(a.x - b.x) > 1e-9 && std::fabs(a.y - b.y) > 1e-9) ++cuttingLinks;  // diagonal: corner to corner
  }
  EXPECT_GT(cuttingLinks, 0);
  ExpectContinuous(path);
}

TEST_F(VolumeToolpath, RingsLiftOverAnIslandWhichGetsOnePassLinkedByASlew) {
  CGroup* outer = Rect(-50, -50, 150, 100, 10);
  CGroup* pocket = Rect(0, 0, 60, 40, 2);
  Circle(30, 20, 5, 6);  // stands above the bottom
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* path = Volume(pocket, outer, 0, 6, 2);
  ASSERT_NE(path, nullptr);
  const std::vector<CGraphic*> moves = Moves(path);
  ASSERT_GE(moves.size(), 4u);
  // Last: the slew to the island, then its pass round it at 5 + 3 in two half circles.
  EXPECT_EQ(moves[moves.size() - 3]->DrawAttributes.Colour, kSlew);
  for (std::size_t i = moves.size() - 2; i < moves.size(); ++i) {
    auto* arc = dynamic_cast<CArc*>(moves[i]);
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->Radius, 8, 1e-9);
    EXPECT_EQ(arc->DrawAttributes.Colour, kWork);
  }
  // No cutting move comes nearer the island's centre than its contour.
  int slews = 0;
  for (std::size_t i = 0; i + 3 < moves.size(); ++i) {
    CGraphic* m = moves[i];
    if (m->DrawAttributes.Colour == kSlew) {
      ++slews;
      continue;
    }
    for (int k = 0; k <= 20; ++k) {
      const T2DPoint a = Start(m), b = End(m);
      if (dynamic_cast<CStraight*>(m) == nullptr) break;
      const T2DPoint p{a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20};
      EXPECT_GE(std::hypot(p.x - 30, p.y - 20), 8 - 1e-6) << "move " << i;
    }
  }
  EXPECT_GT(slews, 0);
  ExpectContinuous(path);
  EXPECT_EQ(StateApartFrom(path), before);
}

// A round pocket round a boss, round or square: every ring runs about the pocket's centre without
// a jump, from the rest point's side, and no cutting move comes nearer the boss than the tool's
// radius plus the allowance.
TEST_F(VolumeToolpath, ARoundPocketRoundABossIsClearedInContinuousRingsOffTheBoss) {
  for (const bool square : {false, true}) {
    SCOPED_TRACE(square ? "square boss" : "round boss");
    // Side by side, the square boss's pocket 200 mm to the right.
    const double cx = square ? 250 : 50, cy = 50;
    CGroup* outer = Rect(cx - 50, 0, cx + 50, 100, 20);
    CCircle* pocket = Circle(cx, cy, 30, 10);
    if (square) Rect(cx - 7, cy - 7, cx + 7, cy + 7, 20);
    else Circle(cx, cy, 7, 20);
    const double d = 12.7, s = 0.13;
    CDrawingPrim* path = Volume(pocket, outer, s, d, 10);
    ASSERT_NE(path, nullptr);
    ExpectContinuous(path);
    const std::vector<CGraphic*> moves = Moves(path);
    auto* first = dynamic_cast<CArc*>(moves.front());
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->PositionX, cx, 1e-9);
    EXPECT_NEAR(first->PositionY, cy, 1e-9);
    // The ring starts on the rest point's side, below and left of the centre.
    EXPECT_LT(Start(moves.front()).x, cx);
    EXPECT_LT(Start(moves.front()).y, cy);
    // The boss's outline within reach: its corners or its circle.
    const double reach = d / 2 + s - 1e-6;
    ForPointsOfCuts(path, 40, [&](const T2DPoint& p) {
      const double dx = std::max(std::fabs(p.x - cx) - 7, 0.0), dy = std::max(std::fabs(p.y - cy) - 7, 0.0);
      const double gap = square ? std::hypot(dx, dy) : std::hypot(p.x - cx, p.y - cy) - 7;
      EXPECT_GE(gap, reach) << "a cutting move at " << p;
    });
  }
}

// A pocket drawn as one arc of a whole turn is cleared in rings down to a last circle that takes
// what its ring's tool left in the middle: the circle lies within the tool's radius of the centre,
// so that no core is left standing (farther out, at 1.6 times the leftover's radius, it left one).
TEST_F(VolumeToolpath, ARingsLastCircleLeavesNoCoreInTheMiddle) {
  CGroup* outer = Rect(0, 0, 100, 100, 20);
  CArc* pocket = view.AddArcForMachine(kMill, true, 50, 50, 28, 0.7, 2 * kPi);
  pocket->SetHeight(1, 10);
  const double d = 12.7;
  CDrawingPrim* path = Volume(pocket, outer, 0.13, d, 10);
  ASSERT_NE(path, nullptr);
  std::vector<T2DPoint> reached;
  ForPointsOfCuts(path, 400, [&](const T2DPoint& p) { reached.push_back(p); });
  // Every spot within the first ring's reach lies under the tool somewhere.
  for (double x = 50 - 21; x <= 50 + 21; x += 0.5)
    for (double y = 50 - 21; y <= 50 + 21; y += 0.5) {
      if (std::hypot(x - 50, y - 50) > 21) continue;
      double nearest = DBL_MAX;
      for (const T2DPoint& p : reached) nearest = std::min(nearest, std::hypot(p.x - x, p.y - y));
      EXPECT_LE(nearest, d / 2) << "left standing at " << T2DPoint{x, y};
    }
}

// A ring round a boss wider than the tool with both allowances is cleared, every cut keeping the
// tool and the allowance off the boss and the wall. Narrower, nothing cuts it, and the view stays
// as it was: the passes along the wall and round the boss that remain would cut into each other's
// side (the planner gives such a zone a smaller tool, or refuses its line). Nor does anything cut
// a pocket narrower than the tool.
TEST_F(VolumeToolpath, ARingRoundABossNarrowerThanTheToolAndItsAllowancesGetsNothing) {
  CGroup* outer = Rect(-100, -100, 100, 100, 12);
  struct TCase {
    const char* What;
    double X, Pocket, Boss, D, S;
    bool Cleared;
  };
  const TCase cases[] = {
      {"a ring as wide as the tool and both allowances and a hair", -75, 19.625, 6.67, 12.7, 0.125, true},
      {"a ring as wide as the tool and a hair", -25, 19.375, 6.67, 12.7, 0.125, false},
      {"a ring of 2 round a boss, a tool of 6", 25, 10, 8, 6, 0, false},
      {"a ring of 2 round a boss, a tool of 6 and an allowance", 75, 10, 8, 6, 0.2, false},
      {"a pocket narrower than the tool", 50, 2, 0, 6, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    CCircle* pocket = Circle(c.X, 0, c.Pocket, 4);
    if (c.Boss > 0) Circle(c.X, 0, c.Boss, 8);
    const TViewState before = StateApartFrom(nullptr);
    CDrawingPrim* path = Volume(pocket, outer, c.S, c.D, 4, true);
    if (!c.Cleared) {
      EXPECT_EQ(path, nullptr);
      EXPECT_EQ(StateApartFrom(nullptr), before);
      continue;
    }
    ASSERT_NE(path, nullptr);
    const int cuts = ForPointsOfCuts(path, 40, [&](const T2DPoint& p) {
      const double r = std::hypot(p.x - c.X, p.y);
      EXPECT_GE(r - c.Boss, c.D / 2 + c.S - 1e-6) << "into the boss at " << p;
      EXPECT_GE(c.Pocket - r, c.D / 2 + c.S - 1e-6) << "into the wall at " << p;
    });
    EXPECT_GT(cuts, 0);
    EXPECT_EQ(StateApartFrom(path), before);
    EXPECT_FALSE(view.UndoSuspended);
  }
}

// The rings of an L pocket and the links between them stay off its walls, the inside corner's
// too: a short link from one ring to the next must not cut across the corner of metal.
TEST_F(VolumeToolpath, AnLPocketsRingsAndLinksKeepOffItsInsideCorner) {
  CGroup* outer = Rect(-200, -200, 200, 200, 20);
  struct TCase {
    double W, H, A, B, D, S;
  };
  const TCase cases[] = {
      {15, 20, 7, 7, 3.175, 0.1}, {40, 30, 12, 16, 6.35, 0.125}, {60, 60, 20, 25, 12.7, 0.125},
      {35, 50, 9.5, 14, 4, 0},    {80, 45, 30, 18, 10, 0.25},
  };
  double x = -180;
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "L " << c.W << " x " << c.H << ", arms " << c.A << " and " << c.B
                                      << ", tool " << c.D);
    const std::vector<T2DPoint> corners = {{x, 0},         {x + c.W, 0},     {x + c.W, c.A},
                                           {x + c.B, c.A}, {x + c.B, c.H},   {x, c.H}};
    CGroup* pocket = Polygon({corners[0], corners[1], corners[2], corners[3], corners[4], corners[5]}, 8);
    x += c.W + 10;
    CDrawingPrim* path = Volume(pocket, outer, c.S, c.D, 8);
    ASSERT_NE(path, nullptr);
    const int cuts = ForPointsOfCuts(path, 40, [&](const T2DPoint& p) {
      double nearest = DBL_MAX;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const T2DPoint a = corners[i], b = corners[(i + 1) % corners.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey));
      }
      EXPECT_GE(nearest, c.D / 2 + c.S - 1e-6) << "a cutting move at " << p;
    });
    EXPECT_GT(cuts, 0);
  }
}

// Within a pass, moved copies of a pocket get the first copy's clearing moved, once a second
// copy built matched it: checked against their own builds. A copy that the rest point sees from
// another side starts its rings elsewhere and is built.
TEST_F(VolumeToolpath, MovedCopiesOfAPocketInAPassAreClearedAsTheirOwnBuildsWouldClearThem) {
  Rect(0, 0, 600, 600, 10);  // the plate: the tool rests beyond its lower left corner
  const T2DPoint places[] = {{100, 100}, {300, 100}, {100, 400}, {400, 350}};
  std::vector<CDrawingPrim*> pockets;
  for (const T2DPoint& p : places) pockets.push_back(Rect(p.x, p.y, p.x + 70, p.y + 45, 4));
  // Left of and above the rest point: its nearest ring corner is another one.
  CDrawingPrim* aside = Rect(-300, 100, -230, 145, 4);

  // The moves of every clearing, as ends, in the order built.
  using TEnds = std::vector<std::vector<T2DPoint>>;
  const auto clear = [this, &pockets, aside](std::optional<CMovedClearingCheck::TMode> mode, int* compared) {
    std::optional<CMovedClearingCheck> check;
    if (mode) check.emplace(*mode);
    CToolpathBuildPass pass(&view);
    TEnds ends;
    std::vector<CDrawingPrim*> outlines = pockets;
    outlines.push_back(aside);
    for (CDrawingPrim* outline : outlines) {
      CDrawingPrim* path = ClearPocket(&view, outline, {}, 10, kWork, kSlew, 0.5);
      EXPECT_NE(path, nullptr);
      if (path == nullptr) continue;
      ends.emplace_back();
      for (CGraphic* move : Moves(path)) {
        ends.back().push_back(Start(move));
        ends.back().push_back(End(move));
      }
      view.DeleteItem(path);
    }
    if (check && compared != nullptr) {
      *compared = check->Compared;
      for (const std::string& difference : check->Differences) ADD_FAILURE() << difference;
    }
    return ends;
  };
  int compared = 0;
  clear(CMovedClearingCheck::kCompare, &compared);
  EXPECT_EQ(compared, 2) << "the third and fourth copies, not the side one";
  const TEnds built = clear(CMovedClearingCheck::kFresh, nullptr);
  const TEnds reused = clear(std::nullopt, nullptr);
  ASSERT_EQ(reused.size(), built.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    ASSERT_EQ(reused[i].size(), built[i].size()) << "clearing " << i;
    for (std::size_t k = 0; k < built[i].size(); ++k) {
      EXPECT_NEAR(reused[i][k].x, built[i][k].x, 1e-9) << "clearing " << i << ", end " << k;
      EXPECT_NEAR(reused[i][k].y, built[i][k].y, 1e-9) << "clearing " << i << ", end " << k;
    }
  }
  // Each clearing starts at its own pocket's ring corner nearest the rest point: the side one
  // at another corner than the others.
  ASSERT_EQ(built.size(), 5u);
  EXPECT_NEAR(built[3].front().x - 400, built[0].front().x - 100, 1e-9);
  EXPECT_GT((built[4].front().x + 300) - (built[0].front().x - 100), 50.0);
}

TEST_F(VolumeToolpath, TheOutermostRegionIsClearedInsideItsOutlineGrownByTheTool) {
  // A boss standing alone: its boundary runs outside it at D/2 + S, and the rings fill that.
  CGroup* boss = Rect(0, 0, 30, 20, 10);
  CDrawingPrim* path = Volume(boss, nullptr, 1, 4, 0);
  ASSERT_NE(path, nullptr);
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (CGraphic* m : Moves(path)) {
    double a, b, c, e;
    Box(m, a, b, c, e);
    x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c), y1 = std::max(y1, e);
  }
  // The first ring lies D/2 + S inside the boundary: on the boss's own outline.
  EXPECT_NEAR(x0, 0, 1e-6);
  EXPECT_NEAR(y0, 0, 1e-6);
  EXPECT_NEAR(x1, 30, 1e-6);
  EXPECT_NEAR(y1, 20, 1e-6);
  ExpectContinuous(path);
}

class ToolpathTrimming : public VolumeToolpath {
protected:
  CGroup* Path(std::initializer_list<T2DPoint> points) {
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
      lines.push_back(SetToolpathLineStyle(view.AddStraight(true, p[i], p[i + 1]), 2, kWork));
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
  struct TExpectedMove {
    T2DPoint From, To;
    TColorRef Colour;
  };
  void ExpectMoves(CDrawingPrim* path, const std::vector<TExpectedMove>& expected, const char* name) {
    const std::vector<CGraphic*> moves = Moves(path);
    ASSERT_EQ(moves.size(), expected.size()) << name;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      EXPECT_POINT_NEAR(Start(moves[i]), expected[i].From);
      EXPECT_POINT_NEAR(End(moves[i]), expected[i].To);
      EXPECT_EQ(moves[i]->DrawAttributes.Colour, expected[i].Colour) << name << " move " << i;
    }
  }
};

TEST_F(ToolpathTrimming, MovesOverAnIslandLiftAndTheirSlewPiecesJoin) {
  CCircle* island = Circle(0, 0, 5, 0);
  struct Case {
    const char* Name;
    std::vector<T2DPoint> Points;
    std::vector<TExpectedMove> Expected;
  } cases[] = {
      {"a straight across splits in three, the middle lifting",
       {{-20, 0}, {20, 0}},
       {{{-20, 0}, {-5, 0}, kWork}, {{-5, 0}, {5, 0}, kSlew}, {{5, 0}, {20, 0}, kWork}}},
      {"run backwards, the pieces come in travel order",
       {{20, 0}, {-20, 0}},
       {{{20, 0}, {5, 0}, kWork}, {{5, 0}, {-5, 0}, kSlew}, {{-5, 0}, {-20, 0}, kWork}}},
      {"the slew ends of two moves become one straight",
       {{-20, 0}, {0, 0}, {0, 20}},
       {{{-20, 0}, {-5, 0}, kWork}, {{-5, 0}, {0, 5}, kSlew}, {{0, 5}, {0, 20}, kWork}}},
      {"touching the island is no crossing",
       {{-20, 5}, {20, 5}},
       {{{-20, 5}, {20, 5}, kWork}}},
      {"a move whose box lies off the island stays",
       {{-20, 30}, {20, 30}, {20, 40}},
       {{{-20, 30}, {20, 30}, kWork}, {{20, 30}, {20, 40}, kWork}}},
      {"within the tool's reach of the island's box, off it: no crossing",
       {{-20, 5.5}, {20, 5.5}},
       {{{-20, 5.5}, {20, 5.5}, kWork}}},
      {"starting on the island's edge and running into it: lifts",
       {{20, 0}, {5, 0}, {2, 0}, {2, -20}},
       {{{20, 0}, {5, 0}, kWork}, {{5, 0}, {2, -4.5825757}, kSlew}, {{2, -4.5825757}, {2, -20}, kWork}}},
      {"a move wholly over the island between two that cross it lifts with their pieces",
       {{-20, 0}, {-3, 0}, {3, 0}, {20, 0}},
       {{{-20, 0}, {-5, 0}, kWork}, {{-5, 0}, {5, 0}, kSlew}, {{5, 0}, {20, 0}, kWork}}},
      {"into the island: the slew at the end goes",
       {{-20, 0}, {-2, 0}, {2, 0}},
       {{{-20, 0}, {-5, 0}, kWork}}},
      // Moves whose boxes meet the island's, near its circle on either side.
      {"beside the island within its box: no crossing",
       {{4.5, 4.5}, {8, 4.5}},
       {{{4.5, 4.5}, {8, 4.5}, kWork}}},
      {"inside the island along its edge: the slew at the end goes",
       {{-20, 0}, {-4.9, 0}, {-4.9, 0.9}},
       {{{-20, 0}, {-5, 0}, kWork}}},
      {"ending a hair outside the island: no crossing",
       {{20, 0}, {5.0005, 0}},
       {{{20, 0}, {5.0005, 0}, kWork}}},
      {"ending a hair inside the island: cut where it enters",
       {{20, 0}, {4.9995, 0}, {4.9995, -20}},
       {{{20, 0}, {5, 0}, kWork}, {{5, 0}, {4.9995, -0.0707089}, kSlew}, {{4.9995, -0.0707089}, {4.9995, -20}, kWork}}},
  };
  for (const Case& c : cases) {
    CGroup* path = view.NewGroupFromItems(nullptr, 0);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i + 1 < c.Points.size(); ++i)
      lines.push_back(SetToolpathLineStyle(view.AddStraight(true, c.Points[i], c.Points[i + 1]), 2, kWork));
    view.DeleteItem(path);
    path = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    const TViewState before = StateApartFrom(path);
    CDrawingPrim* trimmed = TrimToolpathByIsland(&view, path, island, 2, kWork, kSlew);
    ExpectMoves(trimmed, c.Expected, c.Name);
    EXPECT_EQ(StateApartFrom(trimmed), before) << c.Name;
  }
  // Wholly over the island: nothing is left, nothing stays behind.
  CGroup* over = Path({{-2, 0}, {2, 0}, {2, 2}});
  const TViewState before = StateApartFrom(over);
  EXPECT_EQ(TrimToolpathByIslands(&view, over, {island}, 2, kWork, kSlew), nullptr);
  EXPECT_EQ(StateApartFrom(nullptr), before);
}

// Moves given their ways, rotated, and given them again only where they can change get the ways
// OrientMoves gives them after the rotation, at every rotation: a square drawn with every other
// side backwards, one with an arc, and polylines of random points drawn either way at random,
// whose turns then follow one another.
TEST_F(ToolpathTrimming, RotatedMovesGetTheWaysOrientMovesGivesThem) {
  struct TCase {
    const char* Name;
    std::vector<T2DPoint> Points;
    std::vector<bool> Backwards;
    bool ArcFirst;  // the first move a quarter arc about the origin from (10, 0) to (0, 10)
  };
  std::vector<TCase> cases = {
      {"a square, every other side backwards", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {false, true, false, true}, false},
      {"an arc, then straights round", {{0, 10}, {-3, 4}, {0, 0}, {10, 0}}, {true, false, true}, true},
      {"two moves", {{0, 0}, {10, 0}, {0, 1}}, {true, true}, false}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> along(0.0, 20.0);
  for (const char* name : {"random points, 1", "random points, 2", "random points, 3", "random points, 4"}) {
    TCase c{name, {}, {}, false};
    for (int k = 0; k < 9; ++k) c.Points.push_back({along(random), along(random)});
    for (int k = 0; k < 8; ++k) c.Backwards.push_back(random() % 2 == 0);
    cases.push_back(c);
  }
  for (const TCase& c : cases) {
    const std::size_t n = c.Backwards.size() + (c.ArcFirst ? 1 : 0);
    for (std::size_t r = 0; r < n; ++r) {
      // The same moves twice: each side rotated by r places after OrientMoves.
      std::vector<CGraphic*> sides[2];
      for (std::vector<CGraphic*>& moves : sides) {
        if (c.ArcFirst) moves.push_back(view.AddArc(true, T2DPoint{0, 0}, 10, 0, kPi / 2));
        for (std::size_t k = 0; k + 1 < c.Points.size(); ++k)
          moves.push_back(c.Backwards[k] ? view.AddStraight(true, c.Points[k + 1], c.Points[k])
                                         : view.AddStraight(true, c.Points[k], c.Points[k + 1]));
        OrientMoves(moves);
        std::rotate(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(r), moves.end());
      }
      OrientMoves(sides[0]);
      OrientRotatedMoves(sides[1], (n - r) % n);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(Start(sides[1][i]), Start(sides[0][i])) << c.Name << ", rotated by " << r << ", move " << i;
        EXPECT_EQ(End(sides[1][i]), End(sides[0][i])) << c.Name << ", rotated by " << r << ", move " << i;
      }
    }
  }
}

// A ring drawn as two half circles meets itself at both ends: trimmed, its first half keeps its
// way instead of being turned to run backwards into the second (which then ran back over it and
// left the tool across the pocket from where the next move begins), whichever way round the
// halves are drawn and however the island lies.
TEST_F(ToolpathTrimming, ARingOfTwoHalfCirclesKeepsItsWayWhenTrimmed) {
  CCircle* island = Circle(0, 0, 4, 0);
  for (const double a : {0.0, kPi / 4, 3 * kPi / 4, kPi}) {
    SCOPED_TRACE(a);
    // Entered at pi + a, then a radial cut inwards that crosses the island.
    std::vector<CGraphic*> lines = {
        SetToolpathLineStyle(view.AddArc(true, T2DPoint{0, 0}, 20, kPi + a, kPi), 2, kWork),
        SetToolpathLineStyle(view.AddArc(true, T2DPoint{0, 0}, 20, 2 * kPi + a, kPi), 2, kWork),
        SetToolpathLineStyle(view.AddStraight(true, T2DPoint{20 * std::cos(kPi + a), 20 * std::sin(kPi + a)},
                                              T2DPoint{-2 * std::cos(kPi + a), -2 * std::sin(kPi + a)}),
                             2, kWork)};
    CGroup* path = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    CDrawingPrim* trimmed = TrimToolpathByIslands(&view, path, {island}, 2, kWork, kSlew);
    const std::vector<CGraphic*> moves = Moves(trimmed);
    ASSERT_GE(moves.size(), 3u);
    const T2DPoint entry{20 * std::cos(kPi + a), 20 * std::sin(kPi + a)};
    EXPECT_POINT_NEAR(Start(moves[0]), entry);
    EXPECT_POINT_NEAR(End(moves[0]), (T2DPoint{-entry.x, -entry.y}));
    EXPECT_POINT_NEAR(End(moves[1]), entry);
    for (int k = 0; k < 2; ++k) {
      auto* arc = dynamic_cast<CArc*>(moves[static_cast<std::size_t>(k)]);
      ASSERT_NE(arc, nullptr);
      EXPECT_FALSE(arc->Reversed) << "half " << k << " runs the way it was drawn";
    }
    // Then in from where the ring began, lifting over the island.
    EXPECT_POINT_NEAR(Start(moves[2]), entry);
    EXPECT_EQ(moves[2]->DrawAttributes.Colour, kWork);
    ExpectContinuous(trimmed);
  }
}

TEST_F(ToolpathTrimming, AnOpenIslandTrimsNothingAndAMoveIsSplitAtEveryCrossingHoweverMany) {
  // Two sides of a square: no island.
  CGroup* open = view.NewGroupFromItems(nullptr, 0);
  view.DeleteItem(open);
  std::vector<CGraphic*> sides{view.AddStraight(true, T2DPoint{-5, -5}, T2DPoint{5, -5}),
                               view.AddStraight(true, T2DPoint{5, -5}, T2DPoint{5, 5})};
  open = Region(sides, 0);
  CGroup* path = Path({{-20, 0}, {20, 0}});
  ExpectMoves(TrimToolpathByIsland(&view, path, open, 2, kWork, kSlew), {{{-20, 0}, {20, 0}, kWork}}, "open");

  // A comb of 400 teeth that a straight crosses 800 times.
  std::vector<T2DPoint> outline;
  const int teeth = 400;
  for (int i = 0; i < teeth; ++i) {
    outline.push_back({i * 1.0, -5});
    outline.push_back({i * 1.0 + 0.5, 5});
  }
  outline.push_back({teeth * 1.0, -5});
  outline.push_back({teeth * 1.0, -10});
  outline.push_back({0, -10});
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < outline.size(); ++i)
    lines.push_back(view.AddStraight(true, outline[i], outline[(i + 1) % outline.size()]));
  CGroup* comb = Region(lines, 0);
  CGroup* across = Path({{-1, 0}, {teeth + 1.0, 0}});
  CDrawingPrim* trimmed = TrimToolpathByIsland(&view, across, comb, 0.1, kWork, kSlew);
  const std::vector<CGraphic*> moves = Moves(trimmed);
  ASSERT_EQ(moves.size(), static_cast<std::size_t>(2 * teeth + 1));
  for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i]->DrawAttributes.Colour, i % 2 == 0 ? kWork : kSlew);
  ExpectContinuous(trimmed);
}

TEST_F(ToolpathTrimming, AtABoundaryThePiecesOutsideLiftAndThoseInsideCut) {
  CGroup* boundary = Rect(0, 0, 20, 20, 0);
  struct Case {
    const char* Name;
    std::vector<T2DPoint> Points;
    std::vector<TExpectedMove> Expected;
  } cases[] = {
      {"crossing once: the piece inside cuts, the one outside lifts",
       {{10, 10}, {30, 10}},
       {{{10, 10}, {20, 10}, kWork}, {{20, 10}, {30, 10}, kSlew}}},
      {"out and back in: the stretch outside lifts",
       {{10, 10}, {30, 10}, {30, 15}, {10, 15}},
       {{{10, 10}, {20, 10}, kWork}, {{20, 10}, {20, 15}, kSlew}, {{20, 15}, {10, 15}, kWork}}},
      {"wholly outside: a lone slew is nothing",
       {{30, 10}, {40, 10}},
       {}},
      {"along the edge cuts",
       {{0, 0}, {20, 0}},
       {{{0, 0}, {20, 0}, kWork}}},
  };
  for (const Case& c : cases) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i + 1 < c.Points.size(); ++i)
      lines.push_back(SetToolpathLineStyle(view.AddStraight(true, c.Points[i], c.Points[i + 1]), 2, kWork));
    CGroup* path = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    CDrawingPrim* trimmed = TrimToolpathToBoundary(&view, path, {boundary}, 2, kWork, kSlew);
    if (c.Expected.empty()) {
      EXPECT_EQ(trimmed, nullptr) << c.Name;
      continue;
    }
    ExpectMoves(trimmed, c.Expected, c.Name);
  }
  // One move split by itself: the piece that crosses out lifts, and says so.
  CStraight* move = static_cast<CStraight*>(SetToolpathLineStyle(view.AddStraight(true, T2DPoint{30, 5}, T2DPoint{10, 5}), 2, kWork));
  bool lastIsSlew = true;
  const std::vector<CGraphic*> pieces = SplitMoveAtBoundary(&view, move, boundary, 2, kWork, kSlew, lastIsSlew);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->DrawAttributes.Colour, kSlew);
  EXPECT_POINT_NEAR(End(pieces[0]), (T2DPoint{20, 5}));
  EXPECT_EQ(pieces[1]->DrawAttributes.Colour, kWork);
  EXPECT_FALSE(lastIsSlew);
}

TEST_F(ToolpathTrimming, AtABoundaryBowedInwardThePieceBeyondTheBowLifts) {
  // The boundary's right side is an arc bowed into it (as a ring bends round a corner of the
  // wall): its polygon's chords cut across the arc, so the points where a move crosses the arc
  // lay inside the polygon, and the piece between them, beyond the arc, cut as one ending inside.
  const double r = std::sqrt(200.0), y = std::sqrt(31.0);
  std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{20, 0}),
                               view.AddArc(true, T2DPoint{30, 10}, r, 0.75 * kPi, 0.5 * kPi),
                               view.AddStraight(true, T2DPoint{20, 20}, T2DPoint{0, 20}),
                               view.AddStraight(true, T2DPoint{0, 20}, T2DPoint{0, 0})};
  CGroup* boundary = Region(lines, 0);
  CGroup* across = Path({{17, 2}, {17, 18}});
  ExpectMoves(TrimToolpathToBoundary(&view, across, {boundary}, 2, kWork, kSlew),
              {{{17, 2}, {17, 10 - y}, kWork}, {{17, 10 - y}, {17, 10 + y}, kSlew}, {{17, 10 + y}, {17, 18}, kWork}},
              "across the bow");
}

TEST_F(ToolpathTrimming, WithinARingThatDoesNotCloseNothingIsKept) {
  // A pocket's ring whose loop came out open encloses nothing: a line across its box that is to
  // stay within it has no stretch known to lie inside, and was once kept whole, cutting through
  // the wall beside a thin ring. The same ring closed keeps the stretch inside.
  const auto ring = [&](bool closed) {
    std::vector<CGraphic*> lines{view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{20, 0}),
                                 view.AddStraight(true, T2DPoint{20, 0}, T2DPoint{20, 2}),
                                 view.AddStraight(true, T2DPoint{20, 2}, T2DPoint{2, 2}),
                                 view.AddStraight(true, T2DPoint{2, 2}, T2DPoint{2, 20}),
                                 view.AddStraight(true, T2DPoint{2, 20}, T2DPoint{0, 20}),
                                 view.AddStraight(true, T2DPoint{0, 20}, T2DPoint{0, closed ? 0 : 0.05})};
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  };
  EXPECT_EQ(TrimToolpathToBoundaryRing(&view, Path({{1, 10}, {20, 10}}), ring(false), 2, kWork, kSlew), nullptr);
  ExpectMoves(TrimToolpathToBoundaryRing(&view, Path({{1, 10}, {20, 10}}), ring(true), 2, kWork, kSlew),
              {{{1, 10}, {2, 10}, kWork}, {{2, 10}, {20, 10}, kSlew}}, "within the closed ring");
}

TEST_F(VolumeToolpath, APocketOfFineLinesWithTwoTinyOnesIsClearedAsTheSameSquareOfFourSides) {
  // A 21 x 21 square pocket drawn with 0.05 long straights, two of them (0.02 and 0.035) short
  // enough for the clean-up to remove, leaving a gap a little wider than the straights about
  // it: every ring still goes round, and the pocket is cleared as the same square drawn with
  // four straights is.
  constexpr double kSide = 21.0, kD = 6.0;
  CGroup* outer = Rect(-100, -100, 100, 100, 10);
  // The points along the square's outline, counter-clockwise from (0.5, 0).
  std::vector<double> steps{0.02, 0.035};
  const double perimeter = 4 * kSide;
  double along = 0.5 + steps[0] + steps[1];
  while (along + 0.05 < perimeter + 0.5 - 1e-9) {
    steps.push_back(0.05);
    along += 0.05;
  }
  auto at = [&](double s) {
    s = std::fmod(s, perimeter);
    if (s < kSide) return T2DPoint{s, 0};
    if (s < 2 * kSide) return T2DPoint{kSide, s - kSide};
    if (s < 3 * kSide) return T2DPoint{3 * kSide - s, kSide};
    return T2DPoint{0, 4 * kSide - s};
  };
  // The sides' corners are points of the outline too.
  std::vector<T2DPoint> points;
  double s = 0.5;
  for (double step : steps) {
    points.push_back(at(s));
    const double next = s + step;
    for (int corner = 1; corner <= 4; ++corner)
      if (s < corner * kSide - 1e-9 && next > corner * kSide + 1e-9) points.push_back(at(corner * kSide));
    s = next;
  }
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < points.size(); ++i) lines.push_back(view.AddStraight(true, points[i], points[(i + 1) % points.size()]));
  CDrawingPrim* fine = Volume(Region(lines, 4), outer, 0, kD, 4);
  CDrawingPrim* plain = Volume(Rect(0, 0, kSide, kSide, 4), outer, 0, kD, 4);
  ASSERT_NE(fine, nullptr);
  ASSERT_NE(plain, nullptr);
  // The grid points of the pocket farther than the tool's reach from every cutting move.
  auto uncut = [&](CDrawingPrim* path) {
    std::vector<T2DPoint> cut;  // points along the cutting moves, 0.05 or less apart
    for (CGraphic* m : Moves(path)) {
      if (m->DrawAttributes.Colour != kWork) continue;
      int n = 0;
      if (auto* arc = dynamic_cast<CArc*>(m)) {
        n = 1 + static_cast<int>(std::fabs(arc->DeltaAngle) * arc->Radius / 0.05);
      } else {
        const T2DPoint p = Start(m), q = End(m);
        n = 1 + static_cast<int>(std::hypot(q.x - p.x, q.y - p.y) / 0.05);
      }
      for (int k = 0; k <= n; ++k) cut.push_back(PointAlong(m, k, n));
    }
    int count = 0;
    for (double x = 0.25; x < kSide; x += 0.5) {
      for (double y = 0.25; y < kSide; y += 0.5) {
        double nearest = 1e9;
        for (const T2DPoint& c : cut) nearest = std::min(nearest, std::hypot(c.x - x, c.y - y));
        count += nearest > kD / 2 + 0.03 ? 1 : 0;
      }
    }
    return count;
  };
  const int plainUncut = uncut(plain);
  EXPECT_LT(plainUncut, 40) << "the square's corners only, about 8 points each";
  EXPECT_LE(uncut(fine), plainUncut);
  ExpectContinuous(fine);
}

TEST(OutlineClosing, AGapIsBridgedAnOutlineThatCannotCloseIsLeftAsItWas) {
  RegisterDrawingClasses();
  CMachineDrawingContainer view(nullptr);
  // Three sides of a square: one straight closes it.
  std::vector<CGraphic*> sides{view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0}),
                               view.AddStraight(true, T2DPoint{10, 0}, T2DPoint{10, 10}),
                               view.AddStraight(true, T2DPoint{10, 10}, T2DPoint{0, 10})};
  CGroup* square = view.NewGroupFromItems(sides.data(), 3);
  ASSERT_FALSE(square->IsClosedWP());
  const TCloseResult closed = CloseOpenOutline(square);
  EXPECT_TRUE(closed.Closed());
  EXPECT_EQ(closed.AddedLines, 1);
  EXPECT_EQ(square->GetItemsCount(), 4);
  EXPECT_TRUE(square->IsClosedWP());
  EXPECT_FALSE(CloseOpenOutline(square).Closed()) << "closed already";
  // Two straights crossing like an X: bridging their ends makes a bow tie, which bounds nothing.
  std::vector<CGraphic*> cross{view.AddStraight(true, T2DPoint{20, 0}, T2DPoint{30, 10}),
                               view.AddStraight(true, T2DPoint{20, 10}, T2DPoint{30, 0})};
  CGroup* x = view.NewGroupFromItems(cross.data(), 2);
  const int lines = view.GetGraphObjCount();
  EXPECT_FALSE(CloseOpenOutline(x).Closed());
  EXPECT_EQ(x->GetItemsCount(), 2);
  EXPECT_EQ(view.GetGraphObjCount(), lines);
}

}  // namespace

// The test that lets a ring skip the leftover search must say "search" whenever a point of the
// ring lies too far from its next loop or the loop is not convex: a wrong "nothing" leaves a
// spot uncut.
TEST_F(VolumeToolpath, ARingLeavesNothingOnlyCloseRoundAConvexNextLoop) {
  constexpr double kD = 4;
  const auto loop = [&](std::vector<T2DPoint> points) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i)
      lines.push_back(view.AddStraight(true, points[i], points[(i + 1) % points.size()]));
    return Region(lines, 0);
  };
  // A regular polygon of 32 corners round the origin, one corner moved out to `spike`.
  const auto round = [](double radius, double spike = 0) {
    std::vector<T2DPoint> points;
    for (int k = 0; k < 32; ++k) {
      const double r = k == 0 && spike > 0 ? spike : radius;
      points.push_back({r * std::cos(k * M_PI / 16), r * std::sin(k * M_PI / 16)});
    }
    return points;
  };
  struct Case {
    const char* what;
    std::vector<T2DPoint> ring, next;
    bool nothing;
  };
  const std::vector<Case> cases{
      {"the next loop a step of 0.75 D inside", round(20), round(17), true},
      {"the next loop farther in than the tool's disc covers", round(20), round(16), false},
      {"a spike of the ring beyond the next loop's reach", round(20, 25), round(17), false},
      {"a notch in the next loop", round(20), [&] {
         std::vector<T2DPoint> p = round(17);
         p[8] = {0, 12};
         return p;
       }(), false},
      {"a square ring, whose corners lie 1.06 D from the next square's", {{0, 0}, {20, 0}, {20, 20}, {0, 20}},
       {{3, 3}, {17, 3}, {17, 17}, {3, 17}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(RingLeavesNothing(loop(c.ring), loop(c.next), kD), c.nothing) << c.what;
}

// The proof that lets any ring skip the leftover search (its next loops convex or not, one or
// several) must say "search" wherever a spot of the band lies more than D/2 from the ring and
// from every next loop, and whenever the lines cannot be read as closed loops; and it must say
// "nothing" on the usual bands, or the search runs for nothing.
TEST_F(VolumeToolpath, ABandLeavesNothingOnlyWhereTheToolsReachEverySpotOfIt) {
  constexpr double kD = 4;
  // How a loop's lines are drawn: round it in order, with its last line left out (no closed
  // loop), or in order but for two lines swapped (not running round it).
  enum TDrawn { kClosed, kOpen, kSwapped };
  const auto loop = [&](std::vector<T2DPoint> points, TDrawn drawn = kClosed) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i)
      lines.push_back(view.AddStraight(true, points[i], points[(i + 1) % points.size()]));
    if (drawn == kOpen) view.DeleteItem(lines.back()), lines.pop_back();
    if (drawn == kSwapped) std::swap(lines[3], lines[9]);
    return static_cast<CDrawingPrim*>(Region(lines, 0));
  };
  // A loop of 64 corners round the origin, its radius waving `wave` up and down `teeth` times
  // round (a gear's ring); given a notch, the corner at the top moves there and its two
  // neighbours go.
  const auto round = [](double radius, double wave = 0, int teeth = 0, std::optional<T2DPoint> notch = {}) {
    std::vector<T2DPoint> points;
    for (int k = 0; k < 64; ++k) {
      const double a = k * M_PI / 32, r = radius + wave * std::sin(teeth * a);
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    if (notch) {
      points[16] = *notch;
      points.erase(points.begin() + 17);
      points.erase(points.begin() + 15);
    }
    return points;
  };
  const auto box = [](double x0, double y0, double x1, double y1) {
    return std::vector<T2DPoint>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  struct Case {
    const char* what;
    std::vector<T2DPoint> ring;
    std::vector<std::vector<T2DPoint>> next;
    bool nothing;
    TDrawn drawn = kClosed;  // the next loops'
  };
  const std::vector<Case> cases{
      {"a convex next loop a step of 0.75 D inside", round(20), {round(17)}, true},
      {"a gear's next loop, not convex, a step of 0.75 D inside", round(20, 1.5, 12), {round(17, 1.5, 12)}, true},
      {"a square ring about the next square 0.75 D inside, their corners 1.06 D apart", box(0, 0, 20, 20),
       {box(3, 3, 17, 17)}, true},
      {"a next loop a tool's width inside: the middle of the band lies D/2 from both", round(20), {round(16)},
       false},
      {"a notch of the next loop leaves a narrow wedge beyond both tools", round(20), {round(17, 0, 0, T2DPoint{0, 8})},
       false},
      {"a ring split in two loops close to it and to each other", box(0, 0, 40, 12),
       {box(2.5, 2.5, 19, 9.5), box(21, 2.5, 37.5, 9.5)}, true},
      {"a ring split in two loops with a spot between them beyond both", box(0, 0, 40, 12),
       {box(2.5, 2.5, 16.5, 9.5), box(23.5, 2.5, 37.5, 9.5)}, false},
      {"a next loop with a line missing", round(20), {round(17)}, false, kOpen},
      {"a next loop whose lines do not run round it", round(20), {round(17)}, false, kSwapped},
  };
  for (const Case& c : cases) {
    std::vector<CDrawingPrim*> next;
    for (const std::vector<T2DPoint>& points : c.next) next.push_back(loop(points, c.drawn));
    EXPECT_EQ(BandLeavesNothing(loop(c.ring), next, kD), c.nothing) << c.what;
  }

  // Arcs and circles are measured as the curves they are: a ring of four quarter arcs about a
  // circle 0.75 D inside it leaves nothing; about one D inside, the middle of the band is missed.
  const auto arcs = [&](double r) {
    std::vector<CGraphic*> quarters;
    for (int k = 0; k < 4; ++k) quarters.push_back(view.AddArc(true, T2DPoint{100, 0}, r, k * M_PI / 2, M_PI / 2));
    return static_cast<CDrawingPrim*>(Region(quarters, 0));
  };
  EXPECT_TRUE(BandLeavesNothing(arcs(20), {Circle(100, 0, 17, 0)}, kD));
  EXPECT_FALSE(BandLeavesNothing(arcs(20), {Circle(100, 0, 16, 0)}, kD));
  EXPECT_FALSE(BandLeavesNothing(arcs(20), {}, kD));
}

// A pocket's roughing tool reaches its floor but the band along the walls that the wall's own
// tool takes, or it does not: an L whose arm is narrower than the tool off a wider part (its
// inner corner rounded, or sharp with the arm's far wall near it), and the tip of a triangle,
// where the rings keeping the allowance stop short of what the wall's tool takes, keep metal in
// the middle; a smaller tool reaches it all.
TEST_F(VolumeToolpath, ARoughingToolReachesThePocketsFloorButTheWallsBandOrDoesNot) {
  const double deg = kPi / 180;
  struct TCase {
    const char* What;
    std::function<CDrawingPrim*()> Draw;
    double D;
    bool Reaches;
  };
  const auto roundedL = [&] {
    return Region({view.AddStraight(true, T2DPoint{65.57, 6.46}, T2DPoint{73.07, 6.46}),
                   view.AddArc(73.07, 8.46, 2, -90 * deg, 90 * deg),
                   view.AddStraight(true, T2DPoint{75.07, 8.46}, T2DPoint{75.07, 28.21}),
                   view.AddArc(73.07, 28.21, 2, 0, 90 * deg),
                   view.AddStraight(true, T2DPoint{73.07, 30.21}, T2DPoint{58.89, 30.21}),
                   view.AddArc(58.89, 28.21, 2, 90 * deg, 90 * deg),
                   view.AddStraight(true, T2DPoint{56.89, 28.21}, T2DPoint{56.89, 17.19}),
                   view.AddArc(58.89, 17.19, 2, 180 * deg, 90 * deg),
                   view.AddStraight(true, T2DPoint{58.89, 15.19}, T2DPoint{59.57, 15.19}),
                   view.AddArc(59.57, 11.19, 4, 0, 90 * deg),
                   view.AddStraight(true, T2DPoint{63.57, 11.19}, T2DPoint{63.57, 8.46}),
                   view.AddArc(65.57, 8.46, 2, 180 * deg, 90 * deg)},
                  14.05);
  };
  const auto sharpL = [&] {
    return Region({view.AddStraight(true, T2DPoint{30.82, 14.31}, T2DPoint{43.67, 14.31}),
                   view.AddArc(43.67, 16.31, 2, -90 * deg, 90 * deg),
                   view.AddStraight(true, T2DPoint{45.67, 16.31}, T2DPoint{45.67, 23.45}),
                   view.AddArc(43.67, 23.45, 2, 0, 90 * deg),
                   view.AddStraight(true, T2DPoint{43.67, 25.45}, T2DPoint{40.45, 25.45}),
                   view.AddStraight(true, T2DPoint{40.45, 25.45}, T2DPoint{40.45, 28.46}),
                   view.AddArc(38.45, 28.46, 2, 0, 90 * deg),
                   view.AddStraight(true, T2DPoint{38.45, 30.46}, T2DPoint{30.82, 30.46}),
                   view.AddArc(30.82, 28.46, 2, 90 * deg, 90 * deg),
                   view.AddStraight(true, T2DPoint{28.82, 28.46}, T2DPoint{28.82, 16.31}),
                   view.AddArc(30.82, 16.31, 2, 180 * deg, 90 * deg)},
                  20);
  };
  // An equilateral triangle in a circle of 16.73 about (87.24, 100.86), its corners rounded by 1.61.
  const auto triangle = [&] {
    std::vector<T2DPoint> corner;
    for (int k = 0; k < 3; ++k)
      corner.push_back({87.24 + 16.73 * std::cos((349 + 120 * k) * deg), 100.86 + 16.73 * std::sin((349 + 120 * k) * deg)});
    std::vector<CGraphic*> lines;
    const double r = 1.61, along = r / std::tan(30 * deg), centre = r / std::sin(30 * deg);
    for (int k = 0; k < 3; ++k) {
      const T2DPoint v = corner[k], next = corner[(k + 1) % 3], before = corner[(k + 2) % 3];
      const double side = std::hypot(next.x - v.x, next.y - v.y);
      // Along the sides to the next corner and from the one before, and half-way between.
      const T2DPoint u{(next.x - v.x) / side, (next.y - v.y) / side}, w{(before.x - v.x) / side, (before.y - v.y) / side};
      const double half = std::hypot(u.x + w.x, u.y + w.y);
      const T2DPoint bisector{(u.x + w.x) / half, (u.y + w.y) / half};
      const T2DPoint c{v.x + bisector.x * centre, v.y + bisector.y * centre};
      const T2DPoint in{v.x + w.x * along, v.y + w.y * along}, out{v.x + u.x * along, v.y + u.y * along};
      const double a0 = std::atan2(in.y - c.y, in.x - c.x), a1 = std::atan2(out.y - c.y, out.x - c.x);
      lines.push_back(view.AddArc(c.x, c.y, r, a0, std::remainder(a1 - a0 - kPi, 2 * kPi) + kPi));
      lines.push_back(view.AddStraight(true, out, T2DPoint{next.x - u.x * along, next.y - u.y * along}));
    }
    return Region(lines, 2.5);
  };
  const TCase cases[] = {
      {"an arm 11.5 wide off the L's rounded inner corner, a 1/2 in mill", roundedL, 12.7, false},
      {"the same L, a 3/8 in mill", roundedL, 9.525, true},
      {"an L part 11.14 wide below its sharp inner corner, a 1/2 in mill", sharpL, 12.7, false},
      {"the same L, a 1/4 in mill", sharpL, 6.35, true},
      {"a triangle's tips, a 1/2 in mill", triangle, 12.7, false},
      {"a triangle's tips, a 1/4 in mill", triangle, 6.35, true},
      {"a rectangle", [&] { return Rect(0, 0, 40, 30, 5); }, 12.7, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    CDrawingPrim* pocket = c.Draw();
    view.SetUnmodified();
    const TViewState before = StateApartFrom(nullptr);
    EXPECT_EQ(VolumeToolReachesFloor(&view, pocket, c.D, 0.127, 3.175), c.Reaches);
    EXPECT_EQ(StateApartFrom(nullptr), before) << "the view is left as it was";
  }
}
