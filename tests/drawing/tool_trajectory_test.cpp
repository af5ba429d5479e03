// Tool-centre trajectories built in a view: the offset circle of a lone circle, the radius
// range, the square inside and outside, and what a refused or failed build leaves behind.
#include "drawing/kernel/tool_trajectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/spline.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"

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
  // The square with its third line's start shifted off the second line's end.
  CGroup* Square(double shift) {
    std::vector<CGraphic*> lines{Line(0, 0, 10, 0), Line(10, 0, 10, 10), Line(10 + shift, 10, 0, 10), Line(0, 10, 0, 0)};
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }

  // The point a share t of the way along a line (an arc's along its sweep).
  static T2DPoint PointAlong(CGraphic* line, double t) {
    if (auto* a = dynamic_cast<CArc*>(line)) {
      const double angle = a->StartAngle + a->DeltaAngle * t;
      return {a->PositionX + a->Radius * std::cos(angle), a->PositionY + a->Radius * std::sin(angle)};
    }
    const T2DPoint a0 = CGraphic::GetEndPoint(line, 0), a1 = CGraphic::GetEndPoint(line, 1);
    return {a0.x + (a1.x - a0.x) * t, a0.y + (a1.y - a0.y) * t};
  }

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

namespace {

// Every line of the view by its end points, sorted, so that two states compare by geometry.
std::vector<std::array<double, 4>> Drawing(CDrawingContainer& view) {
  std::vector<std::array<double, 4>> out;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    std::array<double, 4> e{};
    GetPrimEndPoints(view.GetGraphObj(i), e[0], e[1], e[2], e[3]);
    out.push_back(e);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A successful build is one undo step that takes the whole build away and nothing else (the
// working copy of the region, its clean-up and the pieces of a spline never come back); a
// refused build records nothing and changes nothing.
TEST_F(TrajectoryTest, ABuildIsOneUndoStepAndARefusalRecordsNothing) {
  const std::vector<double> square{0, 0, 10, 0, 10, 10, 0, 10};
  // A side 0.02 long, which the clean-up of the contour removes.
  const std::vector<double> needle{0, 0, 10, 0, 10, 10, 5, 10, 4.98, 10, 0, 10};
  struct Case {
    const char* what;
    std::vector<double> xy;
    bool side, useRegion, spline, open, built;
  } cases[] = {
      {"inside, on a copy", square, true, false, false, false, true},
      {"outside, on a copy", square, false, false, false, false, true},
      {"inside, on the region", square, true, true, false, false, true},
      {"short side, on a copy", needle, true, false, false, false, true},
      {"short side, on the region", needle, true, true, false, false, true},
      {"spline side, on a copy", square, true, false, true, false, true},
      {"tool does not fit", {0, 0, 1.5, 0, 1.5, 2, 0, 2}, true, false, false, false, false},
      {"tool does not fit, short side, on the region", {0, 0, 1.5, 0, 1.5, 2, 1, 2, 0.98, 2, 0, 2}, true, true, false, false, false},
      {"open contour", square, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    // The user draws the region: one undo step.
    fresh.StartUndoTransaction();
    std::vector<CGraphic*> lines;
    const std::size_t n = c.xy.size() / 2;
    for (std::size_t i = 0; i < (c.open ? n - 1 : n); ++i) {
      const std::size_t k = (i + 1) % n;
      const T2DPoint a{c.xy[2 * i], c.xy[2 * i + 1]}, b{c.xy[2 * k], c.xy[2 * k + 1]};
      CGraphic* line = nullptr;
      if (c.spline && i + 1 == n) {
        const T2DPoint points[4] = {a, {a.x - 3, a.y - 3}, {b.x - 3, b.y + 3}, b};
        line = fresh.AddSpline(true, points);
      } else {
        line = fresh.AddStraight(true, a, b);
      }
      fresh.UndoRecordObjAdded(line, false);
      lines.push_back(line);
    }
    CGroup* region = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    fresh.UndoRecordGroupAdded(region, false);
    const auto drawn = Drawing(fresh);
    const int groups = fresh.GetGroupObjCount();
    const int entries = fresh.UndoList->GetCount();
    {
      CInstrumentTrajectoryBuilder builder(region, 1.0, c.side, kRegionLineSettings, c.useRegion);
      const int made = builder.FTrajectories ? builder.FTrajectories->GetCount() : 0;
      EXPECT_EQ(made > 0, c.built);
    }
    if (!c.built) {
      EXPECT_EQ(fresh.UndoList->GetCount(), entries);
      EXPECT_EQ(Drawing(fresh), drawn);
      EXPECT_EQ(fresh.GetGroupObjCount(), groups);
      continue;
    }
    EXPECT_GT(fresh.GetGraphObjCount(), static_cast<int>(drawn.size()));
    fresh.Undo();
    EXPECT_EQ(Drawing(fresh), drawn);
    EXPECT_EQ(fresh.GetGroupObjCount(), groups);
    // The user's own drawing is the step before.
    fresh.Undo();
    EXPECT_EQ(fresh.GetGraphObjCount(), 0);
    EXPECT_EQ(fresh.GetGroupObjCount(), 0);
  }
}

// Built on the region itself, the clean-up works in place: a side too short goes, and its
// list of removed lines says so. Built again on the region, now clean, it removes nothing and
// its list says that too: none of the first build's entries (lines long gone) stays in it.
TEST_F(TrajectoryTest, InPlaceBuildsListOnlyTheLinesTheyRemoved) {
  CGroup* region = Polyline({0, 0, 10, 0, 10, 10, 5, 10, 4.98, 10, 0, 10});
  const int members = region->GetItemsCount();
  {
    CInstrumentTrajectoryBuilder builder(region, 1.0, true, kRegionLineSettings, true);
    ASSERT_NE(builder.FTrajectories, nullptr);
    ASSERT_EQ(builder.FTrajectories->GetCount(), 1);
  }
  EXPECT_EQ(region->GetItemsCount(), members - 1);
  EXPECT_EQ(region->RemovedLines.GetCount(), 1);
  std::vector<std::array<double, 4>> lines;
  for (int i = 0; i < region->GetItemsCount(); ++i) {
    std::array<double, 4> e{};
    GetPrimEndPoints(static_cast<CGraphic*>(region->GetItem(i)), e[0], e[1], e[2], e[3]);
    lines.push_back(e);
  }
  for (const bool side : {true, false}) {
    CInstrumentTrajectoryBuilder builder(region, 1.0, side, kRegionLineSettings, true);
    ASSERT_NE(builder.FTrajectories, nullptr) << side;
    EXPECT_EQ(builder.FTrajectories->GetCount(), 1) << side;
    EXPECT_EQ(region->RemovedLines.GetCount(), 0) << side;
    ASSERT_EQ(region->GetItemsCount(), static_cast<int>(lines.size())) << side;
    for (int i = 0; i < region->GetItemsCount(); ++i) {
      std::array<double, 4> e{};
      GetPrimEndPoints(static_cast<CGraphic*>(region->GetItem(i)), e[0], e[1], e[2], e[3]);
      EXPECT_EQ(e, lines[static_cast<std::size_t>(i)]) << side << " " << i;
    }
  }
}

// A jagged contour whose trajectory comes out with a piece shorter than the clean-up keeps: the
// walk joins its run's pieces end to end, so the run's outline closes, the clean-up is not run
// and keeps the piece (it deleted it once, leaving the run's ends to be snapped together); no
// trajectory piece names a deleted line.
TEST_F(TrajectoryTest, NoTrajectoryPieceNamesALineTheCleanUpDeleted) {
  const double xy[] = {8.2016,  0,       8.6686,  2.5453,  5.8345,   3.7496,  6.0373,  6.9674,  5.8338,  12.7743,
                       1.3214,  9.1903,  -1.0779, 7.4969,  -3.8464,  8.4224,  -6.5506, 7.5598,  -7.5714, 4.8658,
                       -5.6611, 1.6623,  -9.2014, 0,       -11.3068, -3.32,   -7.786,  -5.0038, -9.0624, -10.4586,
                       -3.8352, -8.3979, -0.8577, -5.9653, 1.3188,   -9.1721, 3.8878,  -8.5131, 5.992,   -6.9152,
                       4.3917,  -2.8224, 8.8498,  -2.5985};
  std::vector<double> v(std::begin(xy), std::end(xy));
  std::vector<CGraphic*> lines;
  const std::size_t n = v.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = (i + 1) % n;
    lines.push_back(Line(v[2 * i], v[2 * i + 1], v[2 * k], v[2 * k + 1]));
  }
  CGroup* region = view.NewGroupFromItems(lines.data(), static_cast<int>(n));
  CInstrumentTrajectoryBuilder builder(region, 2.7376, true, kRegionLineSettings, false);
  ASSERT_NE(builder.FTrajectories, nullptr);
  ASSERT_GT(builder.FTrajectories->GetCount(), 0);
  ASSERT_EQ(builder.FSourcePieces->GetCount(), builder.FTrajectoryPieces->GetCount());
  for (int i = 0; i < builder.FTrajectoryPieces->GetCount(); ++i) {
    CGraphic* piece = (*builder.FTrajectoryPieces)[i];
    bool member = false;
    for (CDrawingPrim* t : *builder.FTrajectories)
      if (auto* g = dynamic_cast<CGroup*>(t)) member = member || g->ContainsGraphic(piece);
    EXPECT_TRUE(member) << i;
    EXPECT_TRUE(region->ContainsGraphic((*builder.FSourcePieces)[i])) << i;
  }
  // The trajectory group lists what a clean-up deleted: nothing.
  int removed = 0;
  bool shortPiece = false;
  for (CDrawingPrim* t : *builder.FTrajectories)
    if (auto* g = dynamic_cast<CGroup*>(t)) {
      removed += g->RemovedLines.GetCount();
      for (int i = 0; i < g->GetObjCount(); ++i)
        if (auto* line = dynamic_cast<CLine*>(g->GetObj(i))) shortPiece = shortPiece || line->GetLineLength() < 0.04;
    }
  EXPECT_EQ(removed, 0);
  EXPECT_TRUE(shortPiece);
}

// The contours a trajectory build made, as numbers (each loop's line count, then its lines'
// end points): -1 for a refusal, -2 for a throw.
std::vector<double> TracedContours(CDrawingPrim* region, double offset, bool inside, bool inPlace) {
  std::vector<double> values;
  try {
    CInstrumentTrajectoryBuilder builder(region, offset, inside, kRegionLineSettings, inPlace);
    if (builder.FTrajectories == nullptr) return std::vector<double>{-1};
    for (CDrawingPrim* loop : *builder.FTrajectories) {
      values.push_back(loop->GetItemsCount());
      for (int i = 0; i < loop->GetItemsCount(); ++i) {
        auto* line = dynamic_cast<CGraphic*>(loop->GetItem(i));
        if (line == nullptr) continue;
        double x0, y0, x1, y1;
        GetPrimEndPoints(line, x0, y0, x1, y1);
        values.insert(values.end(), {x0, y0, x1, y1});
      }
    }
  } catch (...) {
    return std::vector<double>{-2};
  }
  return values;
}

// An outward build on a copy of the region's plain lines may ask the region's own polygon
// whether the contour can be walked (a contour that crosses itself cannot): that answer must be
// the region as it stands, not as it stood when its polygon was last asked. Each case builds
// round an outline whose polygon was made before its lines moved, and round a fresh outline of
// the same lines in place (where the build asks the lines it works on): the two builds give the
// same contours, line for line.
TEST_F(TrajectoryTest, OutwardBuildFollowsTheRegionAsItStandsNow) {
  using TLines = std::array<double, 16>;  // four straights, x0 y0 x1 y1 each
  const TLines square{0, 0, 10, 0, 10, 0, 10, 10, 10, 10, 0, 10, 0, 10, 0, 0};
  const TLines bowTie{0, 0, 10, 0, 10, 0, 0, 10, 0, 10, 10, 10, 10, 10, 0, 0};
  struct Case {
    const char* name;
    TLines before;  // when the polygon is asked
    TLines after;
  };
  const Case cases[] = {
      {"a square pulled across itself", square, bowTie},
      {"a crossed outline pulled straight", bowTie, square},
      {"a gap too wide to close", square, {0, 0, 10, 0, 10, 0, 10, 8, 10, 10, 0, 10, 0, 10, 0, 0}},
      {"a gap the clean-up closes", square, {0, 0, 10, 0, 10, 0, 10.2, 10, 10, 10, 0, 10, 0, 10, 0, 0}},
      {"a corner pulled out", square, {0, 0, 10, 0, 10, 0, 13, 13, 13, 13, 0, 10, 0, 10, 0, 0}},
      {"ends that do not remake exactly", square, {0.1, 0.2, 10.3, 0.7, 10.3, 0.7, 10.1, 9.9, 10.1, 9.9, 0.3, 10.7,
                                                   0.3, 10.7, 0.1, 0.2}},
  };
  auto outline = [&](const TLines& v) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < 16; i += 4) lines.push_back(Line(v[i], v[i + 1], v[i + 2], v[i + 3]));
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  };
  auto traced = [](CDrawingPrim* region, bool inPlace) { return TracedContours(region, 1.0, false, inPlace); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGroup* asked = outline(c.before);
    asked->GetPolygon();
    for (int i = 0; i < 4; ++i) {
      auto* s = static_cast<CStraight*>(asked->GetItem(i));
      const double* v = &c.after[static_cast<std::size_t>(4 * i)];
      s->PositionX = v[0];
      s->PositionY = v[1];
      s->DeltaX = v[2] - v[0];
      s->DeltaY = v[3] - v[1];
    }
    const std::vector<double> fromAsked = traced(asked, false);
    EXPECT_EQ(fromAsked, traced(outline(c.after), true));
  }
}

// A build asks the region's outline whether the contour can be walked and, inside, whether the
// tool's area fits in it, whether or not that outline was made before; when it was not, the
// build need not make it. Round a region whose outline is made and round a twin whose outline
// is not, the builds agree, on both sides of the tool's area (a square of 1.77 holds less than
// a tool of radius 1, one of 1.78 more, and so for half discs, whose outlines' chords count),
// on an outline that crosses itself, on an arc-sided one and on one with a side the clean-up
// removes; and the outline the twin gives afterwards is the one its lines make.
TEST_F(TrajectoryTest, BuildsAgreeWhetherTheRegionsOutlineWasMadeOrNot) {
  struct Case {
    const char* name;
    std::vector<double> xy;
    bool inside;
    double bulge;  // the first side as an arc of this sweep (0: a straight)
  };
  auto square = [](double side) { return std::vector<double>{0, 0, side, 0, side, side, 0, side}; };
  const Case cases[] = {
      {"square inside", square(10), true, 0},
      {"square outside", square(10), false, 0},
      {"too small for the tool", square(1.77), true, 0},
      {"just large enough", square(1.78), true, 0},
      {"crossed, inside", {0, 0, 10, 10, 10, 0, 0, 10}, true, 0},
      {"crossed, outside", {0, 0, 10, 10, 10, 0, 0, 10}, false, 0},
      {"arc side, inside", square(10), true, 1.0},
      {"arc side, outside", square(10), false, 1.0},
      // Half discs whose outlines (chords of an eighth of a turn) hold a little more and a
      // little less than the tool's area.
      {"half disc, large enough", {-1.44, 0, 1.44, 0}, true, kPi},
      {"half disc, too small", {-1.43, 0, 1.43, 0}, true, kPi},
      // A side the clean-up removes: the build works on a copy of the lines.
      {"short side, inside", {0, 0, 10, 0, 10, 10, 5, 10, 4.98, 10, 0, 10}, true, 0},
      {"short side, outside", {0, 0, 10, 0, 10, 10, 5, 10, 4.98, 10, 0, 10}, false, 0},
      {"crossed, short side, inside", {0, 0, 10, 10, 10, 0, 0, 10, 0, 0.02}, true, 0},
      {"short side, too small for the tool", {0, 0, 1.77, 0, 1.77, 1.77, 0.9, 1.77, 0.88, 1.77, 0, 1.77}, true, 0},
      {"short side, just large enough", {0, 0, 1.78, 0, 1.78, 1.78, 0.9, 1.78, 0.88, 1.78, 0, 1.78}, true, 0},
  };
  auto outline = [](CDrawingContainer& in, const Case& c) {
    std::vector<CGraphic*> lines;
    const std::size_t n = c.xy.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = (i + 1) % n;
      const T2DPoint a{c.xy[2 * i], c.xy[2 * i + 1]}, b{c.xy[2 * k], c.xy[2 * k + 1]};
      if (i == 0 && c.bulge > 0) {
        // Below the side from a to b, bulging out of the square.
        const double half = std::hypot(b.x - a.x, b.y - a.y) / 2, radius = half / std::sin(c.bulge / 2);
        const T2DPoint centre{(a.x + b.x) / 2, (a.y + b.y) / 2 + radius * std::cos(c.bulge / 2)};
        lines.push_back(in.AddArc(true, centre, radius, 1.5 * kPi - c.bulge / 2, c.bulge));
      } else {
        lines.push_back(in.AddStraight(true, a, b));
      }
    }
    return in.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  };
  auto points = [](CDrawingPrim* region) {
    CPolygon* polygon = region->GetPolygon();
    std::vector<float> values{region->FictPolygon ? 1.0f : 0.0f};
    for (std::int32_t i = 0; i < polygon->PointCount; ++i) values.insert(values.end(), {polygon->Points[i].x, polygon->Points[i].y});
    return values;
  };
  for (const Case& c : cases) {
    for (bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", on a copy"));
      CMachineDrawingContainer madeView(nullptr), freshView(nullptr);
      CGroup* made = outline(madeView, c);
      made->GetPolygon();
      CGroup* fresh = outline(freshView, c);
      const std::vector<double> built = TracedContours(fresh, 1.0, c.inside, inPlace);
      EXPECT_EQ(TracedContours(made, 1.0, c.inside, inPlace), built);
      EXPECT_EQ(points(made), points(fresh));
    }
  }
}

// An inward build on a copy of lines that the clean-up changes may take whether the contour can
// be walked, and the area it encloses, from the region's own polygon: that must be the region as
// it stands, not as it stood when its polygon was last asked. Each region's polygon is made,
// then its lines move (grown or shrunk about the origin); the build gives what a build round
// a fresh region of the moved lines gives, down to nothing where the tool no longer fits.
TEST_F(TrajectoryTest, InwardBuildOnACopyFollowsTheRegionAsItStandsNow) {
  // A square with a stub in its top side that the clean-up removes.
  const std::vector<double> xy{0, 0, 10, 0, 10, 10, 5, 10, 4.98, 10, 0, 10};
  for (double scale : {2.0, 0.5, 0.17}) {
    SCOPED_TRACE(scale);
    auto region = [&](double by) {
      std::vector<CGraphic*> lines;
      const std::size_t n = xy.size() / 2;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = (i + 1) % n;
        lines.push_back(Line(by * xy[2 * i], by * xy[2 * i + 1], by * xy[2 * k], by * xy[2 * k + 1]));
      }
      return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    };
    CGroup* asked = region(1.0);
    asked->GetPolygon();
    for (int i = 0; i < asked->GetItemsCount(); ++i) {
      auto* s = static_cast<CStraight*>(asked->GetItem(i));
      s->PositionX *= scale;
      s->PositionY *= scale;
      s->DeltaX *= scale;
      s->DeltaY *= scale;
    }
    CGroup* fresh = region(scale);
    const std::vector<double> built = TracedContours(fresh, 1.0, true, false);
    EXPECT_EQ(TracedContours(asked, 1.0, true, false), built);
    if (scale < 0.2) {
      EXPECT_EQ(built, std::vector<double>{-1});
    }
  }
}

// The pieces of a contour are walked end to end whatever order its lines are stored in (the
// first line stays the first, and fixes the way round): a ring of chords stored in order, some
// turned, and the same chords stored shuffled give the same trajectories, inside and outside.
TEST_F(TrajectoryTest, LinesStoredInAnyOrderAreWalkedEndToEnd) {
  const int n = 24;
  std::vector<T2DPoint> corners;
  for (int i = 0; i < n; ++i) {
    const double r = i % 2 == 0 ? 20.0 : 17.0, a = 2 * kPi * i / n;
    corners.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // Chord i, from corner i to the next, or turned.
  auto chord = [&](int i, bool turned) {
    const T2DPoint a = corners[static_cast<std::size_t>(i)], b = corners[static_cast<std::size_t>((i + 1) % n)];
    return turned ? Line(b.x, b.y, a.x, a.y) : Line(a.x, a.y, b.x, b.y);
  };
  std::vector<int> shuffled(n);
  for (int i = 0; i < n; ++i) shuffled[static_cast<std::size_t>(i)] = i == 0 ? 0 : 1 + (i * 7) % (n - 1);
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "inside" : "outside");
    std::vector<CGraphic*> ordered, mixed;
    for (int i = 0; i < n; ++i) ordered.push_back(chord(i, i % 5 == 2));
    for (int i : shuffled) mixed.push_back(chord(i, i % 5 == 2));
    CGroup* inOrder = view.NewGroupFromItems(ordered.data(), n);
    CGroup* outOfOrder = view.NewGroupFromItems(mixed.data(), n);
    const std::vector<double> built = TracedContours(inOrder, 1.0, inside, false);
    ASSERT_GT(built.size(), 1u);
    EXPECT_EQ(TracedContours(outOfOrder, 1.0, inside, false), built);
  }
}

// A build on a copy may read the region's own lines instead, when the copy's clean-up would
// leave them as they are: whatever path it takes, it must build what the clean-up of the lines
// in place and a walk round them build, number for number, inside and outside. The cases sit on
// either side of what the clean-up changes: ends shared exactly or a hair apart, lines stored
// turned, a line it deletes, a gap it bridges, ends of other lines within its snap of the first
// line's ends or of a middle line's (which it leaves), arcs and a needle-thin arc it replaces.
TEST_F(TrajectoryTest, BuildOnACopyMatchesTheCleanUpInPlace) {
  struct Piece {
    bool arc;
    double a, b, c, d, e;  // straight: x0 y0 x1 y1; arc: cx cy r start sweep
    bool turned;           // a straight stored from its far end
  };
  using TPieces = std::vector<Piece>;
  auto polygon = [](std::vector<std::array<double, 2>> points, int start) {
    TPieces pieces;
    const std::size_t n = points.size();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(start)) % n, j = (i + 1) % n;
      pieces.push_back({false, points[i][0], points[i][1], points[j][0], points[j][1], 0, false});
    }
    return pieces;
  };
  const std::vector<std::array<double, 2>> keyhole{{10, 4.98}, {3, 4.98}, {3, 4}, {2, 4},   {2, 6},   {3, 6},
                                                   {3, 5.01},  {10, 5.01}, {10, 10}, {0, 10}, {0, 0}, {10, 0}};
  TPieces turned = polygon({{0, 0}, {10, 0}, {12, 6}, {5, 11}, {-2, 6}}, 0);
  for (std::size_t i = 0; i < turned.size(); i += 2) {
    std::swap(turned[i].a, turned[i].c);
    std::swap(turned[i].b, turned[i].d);
  }
  TPieces hair = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
  hair[2].a += 1e-9;
  TPieces gap = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
  gap[2].a += 0.0005;
  // Hairs at the first line's two ends, which its scan pulls onto the second line and the last.
  TPieces firstHair = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
  firstHair[0].a -= 1e-9;
  firstHair[0].d += 3e-9;
  TPieces halfMicron = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
  halfMicron[2].a += 5e-7;
  TPieces twoMicrons = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
  twoMicrons[2].b -= 2e-6;
  // Corners apart along both axes, about the widths the build tells apart: a joint of 1e-10 or
  // less is left as it is, a wider one is pulled together, one wider than a micron is no joint.
  auto corner = [&](double dx, double dy) {
    TPieces pieces = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0);
    pieces[2].a += dx;
    pieces[2].b += dy;
    return pieces;
  };
  TPieces turnedHair = turned;
  turnedHair[0].a += 1e-9;
  turnedHair[1].b -= 2e-9;
  turnedHair[3].c += 4e-9;
  // A square with its corners rounded by quarter arcs of radius 2.
  TPieces rounded;
  for (int k = 0; k < 4; ++k) {
    const double cx[] = {8, 8, 2, 2}, cy[] = {2, 8, 8, 2};
    const double a = k * kPi / 2 - kPi / 2;
    rounded.push_back({true, cx[k], cy[k], 2, NormalizeAngle(a), kPi / 2, false});
    const double x0 = cx[k] + 2 * std::cos(a + kPi / 2), y0 = cy[k] + 2 * std::sin(a + kPi / 2);
    const double x1 = cx[(k + 1) % 4] + 2 * std::cos(a + kPi / 2), y1 = cy[(k + 1) % 4] + 2 * std::sin(a + kPi / 2);
    rounded.push_back({false, x0, y0, x1, y1, 0, false});
  }
  // The same with hairs between the arcs and the straights, at either end of a straight: the
  // arc ends or the straight's end are pulled.
  TPieces roundedHair = rounded;
  for (std::size_t i = 1; i < roundedHair.size(); i += 2) {
    roundedHair[i].a += i == 3 ? 0.0 : 1e-9;
    roundedHair[i].d -= i == 5 ? 0.0 : 2e-9;
  }
  // A triangle whose long side bulges by a needle-thin arc of radius 1000.
  const double sweep = 0.01, start = kPi / 2 - sweep / 2;
  const double ax0 = 1000 * std::cos(start), ay0 = 1000 * std::sin(start) - 990;
  const double ax1 = 1000 * std::cos(start + sweep), ay1 = 1000 * std::sin(start + sweep) - 990;
  const TPieces needle{{true, 0, -990, 1000, start, sweep, false},
                       {false, ax1, ay1, 0, 0, 0, false},
                       {false, 0, 0, ax0, ay0, 0, false}};
  struct Case {
    const char* name;
    TPieces pieces;
    // Whether a trajectory comes out (ends of lines other than neighbours within the snap
    // may leave no polygon to tell the contour by).
    bool builds = true;
  };
  const Case cases[] = {
      {"a square", polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0)},
      {"a pentagon with lines stored turned", turned},
      {"a corner a hair apart", hair},
      {"the first line's ends a hair off its neighbours'", firstHair},
      {"a corner half a micron apart", halfMicron},
      {"a corner two microns apart", twoMicrons},
      {"a corner 6e-11 apart along both axes", corner(6e-11, -6e-11)},
      {"a corner 1.1e-10 apart, 8e-11 along both axes", corner(8e-11, 8e-11)},
      {"a corner 1.03e-10 apart, 9e-11 and 5e-11 along the axes", corner(-9e-11, 5e-11)},
      {"a corner 0.85 micron apart, 6e-7 along both axes", corner(6e-7, 6e-7)},
      {"a corner 1.13 micron apart, 8e-7 along both axes", corner(8e-7, -8e-7)},
      {"corners a hair apart, lines stored turned", turnedHair},
      {"ends 0.0005 apart the clean-up snaps", gap},
      {"a line shorter than the snap", polygon({{0, 0}, {10, 0}, {10, 10}, {0.03, 10}, {0, 10}}, 0)},
      {"a spike whose sides end within the snap", polygon({{0, 0}, {10, 0}, {10, 5}, {14, 5.015}, {10, 5.03}, {10, 10}, {0, 10}}, 0),
       false},
      {"a slot closing within the snap at the first line", polygon(keyhole, 0), false},
      {"a slot closing within the snap at the first line's far end", polygon(keyhole, 11), false},
      {"a slot closing within the snap between middle lines", polygon(keyhole, 3)},
      {"a square with rounded corners", rounded},
      {"a square with rounded corners, arcs and straights a hair apart", roundedHair},
      {"a needle-thin arc", needle},
  };
  auto outline = [&](const TPieces& pieces) {
    std::vector<CGraphic*> lines;
    for (const Piece& p : pieces) {
      if (p.arc) lines.push_back(view.AddArc(true, T2DPoint{p.a, p.b}, p.c, p.d, p.e));
      else lines.push_back(Line(p.a, p.b, p.c, p.d));
    }
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  };
  auto traced = [](CDrawingPrim* region, bool inside, bool inPlace) {
    return TracedContours(region, 0.5, inside, inPlace);
  };
  for (const Case& c : cases) {
    for (const bool inside : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inside ? ", inside" : ", outside"));
      const std::vector<double> onCopy = traced(outline(c.pieces), inside, false);
      if (c.builds) {
        EXPECT_GT(onCopy.size(), 1u);
      }
      EXPECT_EQ(onCopy, traced(outline(c.pieces), inside, true));
    }
  }
}

// Builds round one region may share its cleaned working copy (a pocket's ring offset for the
// next ring and again for the spots it leaves): the builds that take the copy build what builds
// of their own build, name the region's own lines as sources, and the copy goes with its
// holder; the copy's lines and group take their idents once, not once per build. In the first
// outline the ends a hair apart, a needle-thin arc (which the clean-up replaces by a straight)
// and a short line make the clean-up change the copy, so that a build on the cleaned copy
// cleaning it again would show; in the second only a corner a hair apart does, which the first
// build reads without making a copy. A tool that only just fits in the square leaves the area
// test in doubt where the outline is read so.
TEST_F(TrajectoryTest, BuildsSharingAWorkingCopyMatchBuildsOfTheirOwn) {
  auto needle = [&] {
    const double a = kPi / 2 - 0.0001, b = kPi / 2 + 0.0001;
    const T2DPoint right{5 + 1000 * std::cos(a), 1000 * std::sin(a) - 1000};
    const T2DPoint left{5 + 1000 * std::cos(b), 1000 * std::sin(b) - 1000};
    std::vector<CGraphic*> lines{Line(0, 0, left.x, left.y),
                                 view.AddArc(true, T2DPoint{5, -1000}, 1000.0, a, b - a),
                                 Line(right.x, right.y, 10, 0),
                                 Line(10, 0, 10, 10 + 1e-9),
                                 Line(10, 10, 0.03, 10),
                                 Line(0.03, 10, 0, 10),
                                 Line(0, 10, 0, 0)};
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  };
  auto hair = [&] { return Square(1e-9); };
  struct TBuilt {
    std::vector<double> Values;
    std::vector<int> Sources;  // places of the source lines in the region
  };
  auto traced = [](CDrawingPrim* region, double radius, bool inside, CTrajectoryWorkingCopy* shared) {
    TBuilt built;
    CInstrumentTrajectoryBuilder builder(region, radius, inside, kRegionLineSettings, false, shared);
    if (builder.FTrajectories == nullptr) return TBuilt{{-1}, {}};
    for (CDrawingPrim* loop : *builder.FTrajectories) {
      built.Values.push_back(loop->GetItemsCount());
      for (int i = 0; i < loop->GetItemsCount(); ++i) {
        double x0, y0, x1, y1;
        GetPrimEndPoints(static_cast<CGraphic*>(loop->GetItem(i)), x0, y0, x1, y1);
        built.Values.insert(built.Values.end(), {x0, y0, x1, y1});
      }
    }
    for (CGraphic* source : *builder.FSourcePieces) {
      int place = -1;
      for (int i = 0; i < region->GetItemsCount(); ++i)
        if (region->GetItem(i) == source) place = i;
      built.Sources.push_back(place);
    }
    return built;
  };
  struct TBuild {
    double Radius;
    bool Inside;
    bool Builds;
  };
  const std::vector<TBuild> builds{{0.75, true, true}, {0.5, true, true}, {0.5, false, true}, {0.3, true, true}};
  // Just under the square's area: 99.9.
  const double fitting = std::sqrt(99.9 / kPi);
  const struct {
    const char* Name;
    std::function<CGroup*()> Outline;
    std::vector<TBuild> Builds;
    int CopyIdents;  // the object idents a copy and its clean-up take
  } cases[] = {
      {"needle", needle, builds, 8},
      {"hair", hair, {{0.75, true, true}, {fitting, true, false}, {0.5, false, true}, {0.3, true, true}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CGroup* alone = c.Outline();
    CGroup* shared = c.Outline();
    const int linesBefore = view.GraphObjList->GetCount(), groupsBefore = view.GroupObjList->GetCount();
    int ownIdents = 0, takenIdents = 0, ownGroupIdents = 0, takenGroupIdents = 0;
    {
      CTrajectoryWorkingCopy copy;
      for (const TBuild& b : c.Builds) {
        SCOPED_TRACE(std::to_string(b.Radius) + (b.Inside ? " inside" : " outside"));
        int ident = view.NextObjIdent, groupIdent = view.NextGroupIdent;
        const TBuilt own = traced(alone, b.Radius, b.Inside, nullptr);
        ownIdents += view.NextObjIdent - ident;
        ownGroupIdents += view.NextGroupIdent - groupIdent;
        ident = view.NextObjIdent;
        groupIdent = view.NextGroupIdent;
        const TBuilt taken = traced(shared, b.Radius, b.Inside, &copy);
        takenIdents += view.NextObjIdent - ident;
        takenGroupIdents += view.NextGroupIdent - groupIdent;
        if (b.Builds) {
          EXPECT_GT(own.Values.size(), 1u);
        }
        EXPECT_EQ(own.Values, taken.Values);
        EXPECT_EQ(own.Sources, taken.Sources);
        EXPECT_EQ(std::count(taken.Sources.begin(), taken.Sources.end(), -1), 0);
      }
    }
    const int more = static_cast<int>(c.Builds.size()) - 1;
    EXPECT_EQ(ownIdents - takenIdents, more * c.CopyIdents);
    EXPECT_EQ(ownGroupIdents - takenGroupIdents, more);
    // What stays is the builds' trajectories: the copy left with its holder.
    int trajectoryLines = 0;
    for (int i = groupsBefore; i < view.GroupObjList->GetCount(); ++i)
      trajectoryLines += (*view.GroupObjList)[i]->GetObjCount();
    EXPECT_EQ(view.GraphObjList->GetCount(), linesBefore + trajectoryLines);
  }
}

// A build on a copy takes idents for the copy's lines and its group, and the items made after it
// take the idents that follow: a build that reads the region's lines as the copy's clean-up would
// leave them, making no copy, takes the same; one that reads them as they stand (nothing to
// clean) takes none.
TEST_F(TrajectoryTest, ABuildTakesTheIdentsOfTheCopyItWorksOn) {
  const struct {
    const char* Name;
    double Shift;  // of the third line's start
    bool Inside;
    bool Copies;
  } cases[] = {
      {"ends shared exactly, inside", 0.0, true, false},
      {"ends shared exactly, outside", 0.0, false, false},
      {"a corner a hair apart, inside", 1e-9, true, true},
      {"a corner a hair apart, outside", 1e-9, false, true},
      {"a corner 0.0005 apart, inside", 5e-4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CGroup* region = Square(c.Shift);
    const int ident = view.NextObjIdent, groupIdent = view.NextGroupIdent;
    CInstrumentTrajectoryBuilder builder(region, 0.5, c.Inside, kRegionLineSettings, false);
    ASSERT_NE(builder.FTrajectories, nullptr);
    ASSERT_GT(builder.FTrajectories->GetCount(), 0);
    int lines = 0;
    for (CDrawingPrim* loop : *builder.FTrajectories) lines += loop->GetItemsCount();
    EXPECT_EQ(view.NextObjIdent - ident, lines + (c.Copies ? 4 : 0));
    EXPECT_EQ(view.NextGroupIdent - groupIdent, builder.FTrajectories->GetCount() + (c.Copies ? 1 : 0));
  }
}

// Corner arcs joined by a straight a few hundredths long, as imported drawings have them: the
// clean-up takes a straight under 0.04 away and the arcs' offsets then all but touch, a longer one
// stays. Either way the tool-centre path runs on without a gap, every line meeting the next, and
// keeps the tool's radius from the drawn lines everywhere (no line cuts across a corner of the
// material): inside a pocket whose corner arc meets the material's rounded corner through the
// straight, inside a slot whose end is a half circle split by it, and round an island whose sides
// are no more than it.
TEST_F(TrajectoryTest, CornerArcsJoinedByAHairGiveAPathWithoutGapsThatKeepsOffTheLines) {
  const double deg = kPi / 180;
  // The drawn lines, each as points along it (arcs in steps of a degree).
  std::vector<std::vector<T2DPoint>> drawn;
  const auto straight = [&](double x0, double y0, double x1, double y1) {
    drawn.push_back({{x0, y0}, {x1, y1}});
    return static_cast<CGraphic*>(Line(x0, y0, x1, y1));
  };
  const auto arc = [&](double cx, double cy, double r, double start, double sweep) {
    std::vector<T2DPoint> points;
    for (int k = 0; k <= 90; ++k)
      points.push_back({cx + r * std::cos((start + sweep * k / 90) * deg), cy + r * std::sin((start + sweep * k / 90) * deg)});
    drawn.push_back(points);
    return static_cast<CGraphic*>(view.AddArc(cx, cy, r, start * deg, sweep * deg));
  };
  struct TShape {
    const char* Name;
    bool Inside;
    std::function<std::vector<CGraphic*>(double)> Lines;
  };
  const TShape shapes[] = {
      {"a pocket's corner arc and the material's", true,
       [&](double h) {
         return std::vector<CGraphic*>{straight(20, 2, 20, 10), arc(18, 10, 2, 0, 90), straight(18, 12, 8, 12),
                                       arc(8, 10, 2, 90, 90), straight(6, 10, 6, 10 - h), arc(4, 10 - h, 2, -90, 90),
                                       straight(4, 8 - h, 2, 8 - h), arc(2, 6 - h, 2, 90, 90), straight(0, 6 - h, 0, 2),
                                       arc(2, 2, 2, 180, 90), straight(2, 0, 18, 0), arc(18, 2, 2, -90, 90)};
       }},
      {"a slot's end", true,
       [&](double h) {
         return std::vector<CGraphic*>{straight(0, 0, 20, 0), arc(20, 3.5, 3.5, -90, 90),
                                       straight(23.5, 3.5, 23.5, 3.5 + h), arc(20, 3.5 + h, 3.5, 0, 90),
                                       straight(20, 7 + h, 0, 7 + h), straight(0, 7 + h, 0, 0)};
       }},
      {"an island's sides", false,
       [&](double h) {
         const double a = h / 2;
         return std::vector<CGraphic*>{arc(a, -a, 3, -90, 90),  straight(3 + a, -a, 3 + a, a), arc(a, a, 3, 0, 90),
                                       straight(a, 3 + a, -a, 3 + a), arc(-a, a, 3, 90, 90),
                                       straight(-3 - a, a, -3 - a, -a), arc(-a, -a, 3, 180, 90),
                                       straight(-a, -3 - a, a, -3 - a)};
       }},
  };
  for (const TShape& shape : shapes)
    for (const double hair : {0.01, 0.026, 0.033, 0.039, 0.05, 0.137, 0.2})
      for (const double r : {1.5875, 3.175}) {
        SCOPED_TRACE(::testing::Message() << shape.Name << ", a hair of " << hair << ", a tool of radius " << r);
        drawn.clear();
        std::vector<CGraphic*> lines = shape.Lines(hair);
        CGroup* region = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
        CInstrumentTrajectoryBuilder builder(region, r, shape.Inside, kRegionLineSettings, false);
        ASSERT_NE(builder.FTrajectories, nullptr);
        ASSERT_GT(builder.FTrajectories->GetCount(), 0);
        for (CDrawingPrim* loop : *builder.FTrajectories) {
          const int n = loop->GetItemsCount();
          for (int i = 0; i < n; ++i) {
            auto* line = static_cast<CGraphic*>(loop->GetItem(i));
            auto* next = static_cast<CGraphic*>(loop->GetItem((i + 1) % n));
            double nearest = DBL_MAX;
            for (int e = 0; e < 2; ++e)
              for (int f = 0; f < 2; ++f) {
                const T2DPoint p = CGraphic::GetEndPoint(line, e), q = CGraphic::GetEndPoint(next, f);
                nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
              }
            EXPECT_LE(nearest, 1.5e-4) << "line " << i << " and the next";
            // Points along the line (an arc's along its sweep) keep the tool's radius from the lines.
            for (int k = 0; k <= 20; ++k) {
              const T2DPoint p = PointAlong(line, k / 20.0);
              double distance = DBL_MAX;
              for (const std::vector<T2DPoint>& points : drawn)
                for (std::size_t m = 0; m + 1 < points.size(); ++m) {
                  const T2DPoint a = points[m], b = points[m + 1];
                  const double ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
                  const double t = l2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / l2, 0.0, 1.0) : 0.0;
                  distance = std::min(distance, std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey));
                }
              EXPECT_GT(distance, r - 2e-3) << "line " << i << " at " << p.x << ", " << p.y;
            }
          }
        }
      }
}

// The ring a tool leaves round an L pocket whose narrow arm ends in a half circle split by a
// hair: in the arm the ring is a strip a few tenths wide, its end two arcs of a tenth of a
// millimetre about centres a hair apart, joined by a straight of thousandths. The next ring,
// built round it, lies in the wide arm.
TEST_F(TrajectoryTest, ARingWhoseArmEndsInTinyArcsAHairApartIsOffsetAgain) {
  for (const double hair : {0.01, 0.024, 0.039})
    for (const double left : {0.06, 0.12, 0.25}) {
      SCOPED_TRACE(::testing::Message() << "a hair of " << hair << ", arcs of " << left << " left in the ring");
      // Arm A 20 wide up the left, arm B 7 and the hair wide along the bottom, to x = 50.
      const double w = 7 + hair;
      std::vector<CGraphic*> lines = {Line(0, 0, 46.5, 0),
                                      view.AddArc(46.5, 3.5, 3.5, -kPi / 2, kPi / 2),
                                      Line(50, 3.5, 50, 3.5 + hair),
                                      view.AddArc(46.5, 3.5 + hair, 3.5, 0, kPi / 2),
                                      Line(46.5, w, 20, w),
                                      Line(20, w, 20, 40),
                                      Line(20, 40, 0, 40),
                                      Line(0, 40, 0, 0)};
      CGroup* pocket = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      CInstrumentTrajectoryBuilder first(pocket, 3.5 - left, true, kRegionLineSettings, false);
      ASSERT_NE(first.FTrajectories, nullptr);
      ASSERT_EQ(first.FTrajectories->GetCount(), 1);
      CDrawingPrim* ring = first.FTrajectories->GetItem(0);
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      ring->GetBounds(x0, y0, x1, y1);
      // Into the arm's end, round the centres of its arcs.
      ASSERT_GT(x1, 46.5);
      const double r = 4.7625;
      CInstrumentTrajectoryBuilder next(ring, r, true, kRegionLineSettings, false);
      ASSERT_NE(next.FTrajectories, nullptr);
      ASSERT_EQ(next.FTrajectories->GetCount(), 1);
      // The ring's offset in the wide arm: the arm less both tools on either side. A first walk
      // that lost its way at the arm's end is made from polygons, which keep a thousandth
      // beyond the tool's reach: the second ring then lies that much further in.
      next.FTrajectories->GetItem(0)->GetBounds(x0, y0, x1, y1);
      EXPECT_NEAR(x0, 3.5 - left + r, 2e-3);
      EXPECT_NEAR(x1, 20 - (3.5 - left) - r, 2e-3);
      EXPECT_NEAR(y1, 40 - (3.5 - left) - r, 2e-3);
    }
}

}  // namespace

// A pocket of five corners whose arcs are a hair wider than the tool, joined by straights of a
// hair (a customer's imported pentagon, R7.90 about (33.75, 22.18), turned 308 degrees): the
// tool's centre has a loop of a few hundredths to run. The loop's every move starts where the one
// before it ends, no arc turns the long way round, and every point of it keeps the tool's radius
// from the lines (the clean-up, asked to mend such a loop, rebuilt it of arcs of 350 degrees with
// ends 0.02 to 0.08 mm apart).
TEST_F(TrajectoryTest, ATinyLoopInAPocketAHairWiderThanTheToolIsRunWithoutGaps) {
  const double r = 6.35;
  for (const double hair : {0.021, 0.012, 0.04})
    for (const double wider : {0.0243, 0.01, 0.05}) {
      SCOPED_TRACE(::testing::Message() << "sides of " << hair << ", corners " << wider << " wider than the tool");
      const int n = 5;
      const double cx = 33.75, cy = 22.18, turn = 308 * kPi / 180, half = kPi / 2 - kPi / n;
      const double corner = r + wider;
      // The circumradius whose sides leave the hair between the corner arcs.
      const double side = 2 * corner / std::tan(half) + hair;
      const double rho = side / (2 * std::sin(kPi / n));
      std::vector<T2DPoint> p;
      for (int k = 0; k < n; ++k) {
        const double angle = turn + k * 2 * kPi / n;
        p.push_back({cx + rho * std::cos(angle), cy + rho * std::sin(angle)});
      }
      // Each corner's arc (about a centre along the bisector) and the straight to the next.
      std::vector<CGraphic*> lines;
      std::vector<std::array<double, 5>> arcs;  // centre, radius, start and sweep, for the clearance below
      std::vector<std::array<T2DPoint, 2>> straights;
      std::vector<T2DPoint> in(n), out(n);
      std::vector<T2DPoint> centres(n);
      for (int k = 0; k < n; ++k) {
        const T2DPoint a = p[(k + n - 1) % n], v = p[k], b = p[(k + 1) % n];
        const double la = std::hypot(a.x - v.x, a.y - v.y), lb = std::hypot(b.x - v.x, b.y - v.y);
        const double ux = (a.x - v.x) / la, uy = (a.y - v.y) / la, wx = (b.x - v.x) / lb, wy = (b.y - v.y) / lb;
        const double along = corner / std::tan(half);
        in[k] = {v.x + ux * along, v.y + uy * along};
        out[k] = {v.x + wx * along, v.y + wy * along};
        const double bx = ux + wx, by = uy + wy, bl = std::hypot(bx, by);
        const double toCentre = corner / std::sin(half);
        centres[k] = {v.x + bx / bl * toCentre, v.y + by / bl * toCentre};
      }
      for (int k = 0; k < n; ++k) {
        const double start = std::atan2(in[k].y - centres[k].y, in[k].x - centres[k].x);
        const double end = std::atan2(out[k].y - centres[k].y, out[k].x - centres[k].x);
        double sweep = end - start;
        while (sweep <= 0) sweep += 2 * kPi;
        lines.push_back(view.AddArc(centres[k].x, centres[k].y, corner, start, sweep));
        arcs.push_back({centres[k].x, centres[k].y, corner, start, sweep});
        lines.push_back(Line(out[k].x, out[k].y, in[(k + 1) % n].x, in[(k + 1) % n].y));
        straights.push_back({out[k], in[(k + 1) % n]});
      }
      CGroup* region = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      CInstrumentTrajectoryBuilder builder(region, r, true, kRegionLineSettings, false);
      ASSERT_NE(builder.FTrajectories, nullptr);
      ASSERT_GT(builder.FTrajectories->GetCount(), 0);
      for (CDrawingPrim* loop : *builder.FTrajectories) {
        const int m = loop->GetItemsCount();
        // A loop the clean-up emptied (corners a hundredth wider than the tool) the wall's builder
        // passes over: the others are the path.
        if (m == 0) continue;
        // The moves in order: each one's ends, whichever way it runs, one of them at the last one's end.
        T2DPoint at = CGraphic::GetEndPoint(static_cast<CGraphic*>(loop->GetItem(0)), 0);
        {
          // The first move runs from the end it shares with the last.
          auto* first = static_cast<CGraphic*>(loop->GetItem(0));
          auto* last = static_cast<CGraphic*>(loop->GetItem(m - 1));
          double best = DBL_MAX;
          for (int e = 0; e < 2; ++e)
            for (int f = 0; f < 2; ++f) {
              const T2DPoint a = CGraphic::GetEndPoint(first, e), b = CGraphic::GetEndPoint(last, f);
              if (std::hypot(a.x - b.x, a.y - b.y) < best) best = std::hypot(a.x - b.x, a.y - b.y), at = a;
            }
        }
        for (int i = 0; i < m; ++i) {
          auto* move = static_cast<CGraphic*>(loop->GetItem(i));
          const T2DPoint a = CGraphic::GetEndPoint(move, 0), b = CGraphic::GetEndPoint(move, 1);
          const double da = std::hypot(a.x - at.x, a.y - at.y), db = std::hypot(b.x - at.x, b.y - at.y);
          EXPECT_LE(std::min(da, db), 1.5e-3) << "move " << i << " starts where the one before ends";
          at = da <= db ? b : a;
          if (auto* arc = dynamic_cast<CArc*>(move)) {
            EXPECT_LT(std::fabs(arc->DeltaAngle), kPi) << "arc " << i;
          }
          // Points along it keep the tool's radius from the pocket's lines (to a thousandth).
          for (int k = 0; k <= 10; ++k) {
            const T2DPoint q = PointAlong(move, k / 10.0);
            double distance = DBL_MAX;
            for (const auto& c : arcs) {
              // Within the arc's turn, the distance to its circle; beyond it, to its nearer end.
              const double along = std::remainder(std::atan2(q.y - c[1], q.x - c[0]) - c[3] - c[4] / 2, 2 * kPi);
              if (std::fabs(along) <= c[4] / 2) {
                distance = std::min(distance, std::fabs(c[2] - std::hypot(q.x - c[0], q.y - c[1])));
              } else {
                for (const double t : {c[3], c[3] + c[4]})
                  distance =
                      std::min(distance, std::hypot(q.x - c[0] - c[2] * std::cos(t), q.y - c[1] - c[2] * std::sin(t)));
              }
            }
            for (const auto& s : straights) {
              const double ex = s[1].x - s[0].x, ey = s[1].y - s[0].y, l2 = ex * ex + ey * ey;
              const double t = l2 > 0 ? std::clamp(((q.x - s[0].x) * ex + (q.y - s[0].y) * ey) / l2, 0.0, 1.0) : 0.0;
              distance = std::min(distance, std::hypot(q.x - s[0].x - t * ex, q.y - s[0].y - t * ey));
            }
            EXPECT_GT(distance, r - 1e-3) << "move " << i << " at " << q.x << ", " << q.y;
          }
        }
      }
    }
}
