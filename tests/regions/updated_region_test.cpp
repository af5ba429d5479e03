// The outline of a region rebuilt for a tool pass against the regions that bound it: the
// stretches along a bounding region moved out, the distance chosen from the free stretches,
// the passes that shrink the tool, the regions that give nothing, the join of two facing ends,
// the view left as it was found, and the drawing model's query that calls the builder.
#include "regions/updated_region.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/view_editor.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"

namespace {

constexpr std::uint8_t kMill = 1;
constexpr std::uint8_t kLaser = 3;

class UpdatedRegionTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }

  // A closed group of straights through the points in the view v, mill lines at the given
  // height, tracked by the undo history as the lines of a loaded design are.
  CGroup* Polygon(std::initializer_list<T2DPoint> points, double height = 3.0) {
    CMachineDrawingContainer& view = *v;
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const T2DPoint& a = p[i];
      const T2DPoint& b = p[(i + 1) % p.size()];
      CStraight* s = view.AddStraightForMachine(kMill, true, a.x, a.y, b.x, b.y);
      s->SetHeight(1, height);
      SetUndoTracked(s, true);
      lines.push_back(s);
    }
    CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    SetUndoTracked(group, true);
    return group;
  }
  CGroup* Rectangle(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  static std::vector<CArc*> Arcs(CGroup* group) {
    std::vector<CArc*> arcs;
    for (int i = 0; i < group->GetItemsCount(); ++i)
      if (auto* arc = dynamic_cast<CArc*>(group->GetItem(i))) arcs.push_back(arc);
    return arcs;
  }
  static void ExpectBounds(CGroup* group, double x0, double y0, double x1, double y1) {
    double minX, minY, maxX, maxY;
    group->GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, x0, 1e-6);
    EXPECT_NEAR(minY, y0, 1e-6);
    EXPECT_NEAR(maxX, x1, 1e-6);
    EXPECT_NEAR(maxY, y1, 1e-6);
  }

  CMachineDrawingContainer view{nullptr};
  CMachineDrawingContainer* v = &view;
};

TEST_F(UpdatedRegionTest, PocketSideAlongItsWallMovesOutAndTheCornersRound) {
  // The pocket's left side lies on the left wall of the outline around it.
  CGroup* outer = Rectangle(0, 0, 100, 50);
  CGroup* pocket = Rectangle(0, 10, 30, 30);
  TListT<CDrawingPrim> bounding(false, true);
  bounding.Add(outer);
  CUpdatedRegionTrajectoryBuilder builder(pocket, &bounding, 2.0);
  ASSERT_NE(builder.UpdatedRegion, nullptr);
  EXPECT_EQ(builder.Passes, std::vector<double>{2.0});
  CGroup* result = builder.UpdatedRegion;
  EXPECT_TRUE(result->IsClosedWP());
  // Moved out by 1.3 times the tool, then what a tool of 2 leaves of it: every corner
  // rounded at 2.
  ExpectBounds(result, -2.6, 10, 30, 30);
  const std::vector<CArc*> arcs = Arcs(result);
  ASSERT_EQ(arcs.size(), 4u);
  for (CArc* arc : arcs) EXPECT_NEAR(arc->Radius, 2.0, 1e-9);
  EXPECT_NEAR(result->GetArea(), 32.6 * 20 - (4 - kPi) * 4, 0.2);
  // It works in place of the pocket: the pocket's line settings.
  for (int i = 0; i < result->GetItemsCount(); ++i) {
    EXPECT_EQ(result->GetItem(i)->GetLineMachineTool(), kMill) << i;
    EXPECT_DOUBLE_EQ(result->GetItem(i)->GetHeightValue(), 3.0) << i;
  }
}

TEST_F(UpdatedRegionTest, ViewIsLeftAsItWasFoundButForTheResult) {
  CGroup* outer = Rectangle(0, 0, 100, 50);
  CGroup* pocket = Polygon({{0, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 40}, {0, 40}});
  view.UndoEnabled = true;
  // A user's selection, history and remembered settings.
  view.SelectItem(outer);
  CStraight* loose = view.AddStraightForMachine(kLaser, true, 200, 0, 210, 0);
  view.StartUndoTransaction();
  view.UndoRecordObjAdded(loose, false);
  view.MachineSettings[0].MachineType = kLaser;
  view.MachineSettings[0].Height = 7.5;
  view.MachineSettings[1].Height = 8.5;
  const int lines = view.GetGraphObjCount(), groups = view.GetGroupObjCount();
  const int undo = view.UndoList->GetCount(), redo = view.RedoList->GetCount();
  const std::int32_t nextGroup = view.NextGroupIdent;

  TListT<CDrawingPrim> bounding(false, true);
  bounding.Add(outer);
  CUpdatedRegionTrajectoryBuilder builder(pocket, &bounding, 2.0);
  ASSERT_NE(builder.UpdatedRegion, nullptr);
  CGroup* result = builder.UpdatedRegion;
  EXPECT_EQ(view.GetGraphObjCount(), lines + result->GetItemsCount());
  EXPECT_EQ(view.GetGroupObjCount(), groups + 1);
  EXPECT_GE(view.GroupObjList->IndexOf(result), 0);
  for (int i = 0; i < result->GetItemsCount(); ++i)
    EXPECT_EQ(result->GetItem(i)->GetGroup(), result) << i;
  EXPECT_EQ(view.UndoList->GetCount(), undo);
  EXPECT_EQ(view.RedoList->GetCount(), redo);
  EXPECT_EQ(view.ftmpGroup->GetGroupCount(), 1);
  EXPECT_EQ(view.ftmpGroup->GetObjCount(), 0);
  EXPECT_EQ(outer->GetGroup(), view.ftmpGroup.get());
  EXPECT_EQ(view.MachineSettings[0].MachineType, kLaser);
  EXPECT_DOUBLE_EQ(view.MachineSettings[0].Height, 7.5);
  EXPECT_DOUBLE_EQ(view.MachineSettings[1].Height, 8.5);
  EXPECT_EQ(result->GetIdent(), view.NextGroupIdent - 1);
  EXPECT_GE(result->GetIdent(), nextGroup);
  EXPECT_FALSE(view.UndoSuspended);
  // The pocket and its wall are untouched.
  EXPECT_EQ(pocket->GetItemsCount(), 6);
  EXPECT_EQ(outer->GetItemsCount(), 4);
}

// An editor that, at every repaint the view asks for, sees from another thread whether the
// view's map lock is free.
class LockWatcher : public CViewEditor {
public:
  explicit LockWatcher(CMachineDrawingContainer& view) : view_(view) {}
  void Invalidate() override {
    ++Calls;
    const bool free = std::async(std::launch::async, [this] {
                        std::unique_lock<std::recursive_mutex> lock(view_.GetMapLock(), std::try_to_lock);
                        return lock.owns_lock();
                      }).get();
    if (free) ++Unlocked;
  }
  void UpdateContainerTmpVar() override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  CItemPainter* BeginGLWork() override { return nullptr; }
  void EndGLWork() override {}
  void ViewDestroyed(CDrawingContainer*) override {}
  int Calls = 0;
  int Unlocked = 0;

private:
  CMachineDrawingContainer& view_;
};

TEST_F(UpdatedRegionTest, ViewChangesOnlyUnderItsMapLock) {
  CGroup* outer = Rectangle(0, 0, 100, 50);
  CGroup* pocket = Rectangle(0, 10, 30, 30);
  LockWatcher watcher(view);
  view.SetEditor(&watcher);
  TListT<CDrawingPrim> bounding(false, true);
  bounding.Add(outer);
  {
    CUpdatedRegionTrajectoryBuilder builder(pocket, &bounding, 2.0);
    EXPECT_NE(builder.UpdatedRegion, nullptr);
  }
  view.SetEditor(nullptr);
  // Scratch lines leave the view (each asks for a repaint) while the lock is held.
  EXPECT_GT(watcher.Calls, 0);
  EXPECT_EQ(watcher.Unlocked, 0);
}

TEST_F(UpdatedRegionTest, FreeOutlineIsOnlyRoundedOff) {
  // No bounding region touches: the result is what the tool leaves of the outline itself, the
  // inner corner of the ell sharp.
  CGroup* far = Rectangle(500, 500, 510, 510);
  CGroup* ell = Polygon({{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}});
  TListT<CDrawingPrim> bounding(false, true);
  bounding.Add(far);
  CUpdatedRegionTrajectoryBuilder builder(ell, &bounding, 1.5);
  ASSERT_NE(builder.UpdatedRegion, nullptr);
  ExpectBounds(builder.UpdatedRegion, 0, 0, 20, 20);
  const std::vector<CArc*> arcs = Arcs(builder.UpdatedRegion);
  EXPECT_EQ(arcs.size(), 5u);
  for (CArc* arc : arcs) EXPECT_NEAR(arc->Radius, 1.5, 1e-9);
  bool sharpInnerCorner = false;
  for (int i = 0; i < builder.UpdatedRegion->GetItemsCount(); ++i) {
    auto* line = static_cast<CGraphic*>(builder.UpdatedRegion->GetItem(i));
    for (int end = 0; end < 2; ++end) {
      const T2DPoint p = CGraphic::GetEndPoint(line, end);
      sharpInnerCorner |= std::fabs(p.x - 8) < 1e-6 && std::fabs(p.y - 8) < 1e-6;
    }
  }
  EXPECT_TRUE(sharpInnerCorner);
}

TEST_F(UpdatedRegionTest, DistanceIsChosenFromTheFreeStretches) {
  struct Case {
    const char* name;
    bool everyStretchAlongAWall;
    double given;
    double chosen;
  };
  const Case cases[] = {
      {"every stretch along a wall, none given", true, 0.0, 1.25},
      {"every stretch along a wall, -5", true, -5.0, 5.0},
      {"every stretch along a wall, -0.0004", true, -0.0004, 1.25},
      {"free sides, none given", false, 0.0, 12.0},
      {"free sides, a distance of 0.0001", false, 0.0001, 12.0},
  };
  for (const Case& c : cases) {
    auto fresh = std::make_unique<CMachineDrawingContainer>(nullptr);
    v = fresh.get();
    CGroup* region = Rectangle(0, 0, 40, 12);
    CGroup* wall = c.everyStretchAlongAWall ? Rectangle(0, 0, 40, 12) : Rectangle(300, 300, 310, 310);
    TListT<CDrawingPrim> bounding(false, true);
    bounding.Add(wall);
    CUpdatedRegionTrajectoryBuilder builder(region, &bounding, c.given);
    ASSERT_FALSE(builder.Passes.empty()) << c.name;
    EXPECT_DOUBLE_EQ(builder.Passes[0], c.chosen) << c.name;
    EXPECT_NE(builder.UpdatedRegion, nullptr) << c.name;
  }
  v = &view;

  // A free straight of 0.0005 is the smallest stretch, below the floor of 0.001: 1.25.
  CGroup* nicked = Polygon({{0, 0}, {0, 19.99965}, {0.00035, 20}, {20, 20}, {20, 0}});
  CUpdatedRegionTrajectoryBuilder builder(nicked, nullptr, 0.0);
  ASSERT_FALSE(builder.Passes.empty());
  EXPECT_DOUBLE_EQ(builder.Passes[0], 1.25);
  EXPECT_NE(builder.UpdatedRegion, nullptr);
}

TEST_F(UpdatedRegionTest, EachFailedPassShrinksTheToolByAFifthDownToTheFloor) {
  struct Case {
    double side, given;
    std::vector<double> passes;
    bool built;
  };
  const Case cases[] = {
      // The inner trajectory needs an area above pi d^2: 16 is not above 28.3 nor 18.1.
      {4.0, 3.0, {3.0, 2.4, 1.92}, true},
      {0.5, 0.3, {0.3}, false},
      {0.5, 0.2999, {}, false},
      {50.0, kUpdatedRegionDistanceFloor, {kUpdatedRegionDistanceFloor}, true},
  };
  for (const Case& c : cases) {
    CGroup* square = Rectangle(0, 0, c.side, c.side);
    const int lines = view.GetGraphObjCount(), groups = view.GetGroupObjCount();
    CUpdatedRegionTrajectoryBuilder builder(square, nullptr, c.given);
    ASSERT_EQ(builder.Passes.size(), c.passes.size()) << c.given;
    for (std::size_t i = 0; i < c.passes.size(); ++i) EXPECT_NEAR(builder.Passes[i], c.passes[i], 1e-12) << c.given;
    EXPECT_EQ(builder.UpdatedRegion != nullptr, c.built) << c.given;
    const int kept = builder.UpdatedRegion != nullptr ? builder.UpdatedRegion->GetItemsCount() : 0;
    // No pass leaves anything behind but the result.
    EXPECT_EQ(view.GetGraphObjCount(), lines + kept) << c.given;
    EXPECT_EQ(view.GetGroupObjCount(), groups + (c.built ? 1 : 0)) << c.given;
  }
}

TEST_F(UpdatedRegionTest, RegionsThatGiveNoOutline) {
  CGroup* outer = Rectangle(-100, -100, 100, 100);
  TListT<CDrawingPrim> bounding(false, true);
  bounding.Add(outer);
  // An open outline, a lone circle, a closed group of one circle, and an outline with a spline.
  std::vector<CGraphic*> u{view.AddStraight(0, 0, 10, 0), view.AddStraight(10, 0, 10, 10),
                           view.AddStraight(10, 10, 0, 10)};
  CGroup* open = view.NewGroupFromItems(u.data(), 3);
  CCircle* circle = view.AddCircle(true, T2DPoint{0, 0}, 5);
  CGraphic* inner = view.AddCircle(true, T2DPoint{30, 30}, 5);
  CGroup* oneCircle = view.NewGroupFromItems(&inner, 1);
  const double xs[4] = {0, 3, 7, 10}, ys[4] = {-20, -25, -25, -20};
  std::vector<CGraphic*> d{view.AddStraight(0, -20, 10, -20), view.AddSpline(xs, ys)};
  CGroup* withSpline = view.NewGroupFromItems(d.data(), 2);
  const int lines = view.GetGraphObjCount(), groups = view.GetGroupObjCount();
  for (CDrawingPrim* region : std::initializer_list<CDrawingPrim*>{open, circle, oneCircle, withSpline}) {
    CUpdatedRegionTrajectoryBuilder builder(region, &bounding, 2.0);
    EXPECT_EQ(builder.UpdatedRegion, nullptr) << region->GetTypeName();
    EXPECT_TRUE(builder.Passes.empty()) << region->GetTypeName();
  }
  EXPECT_EQ(view.GetGraphObjCount(), lines);
  EXPECT_EQ(view.GetGroupObjCount(), groups);
}

TEST_F(UpdatedRegionTest, FacingEndsMeetWhereTheirLinesCross) {
  // A runs along the x axis to its facing end (10, 0); B starts at its facing end.
  struct Case {
    const char* name;
    T2DPoint b0, b1;
    int endB;
    bool crosses;
    T2DPoint join;
  };
  const double t = std::tan(0.15);
  const Case cases[] = {
      {"square corner", {12, 5}, {12, 15}, 0, true, {12, 0}},
      {"crossing behind the end", {8, 5}, {8, 15}, 0, true, {8, 0}},
      {"0.15 rad below", {12, 1}, {22, 1 - 10 * t}, 0, false, {}},
      {"0.15 rad above", {12, 1}, {22, 1 + 10 * t}, 0, false, {}},
      {"0.15 rad off the opposite way", {22, 1 + 10 * t}, {12, 1}, 1, false, {}},
      {"0.25 rad above", {12, 1}, {22, 1 + 10 * std::tan(0.25)}, 0, true, {12 - 1 / std::tan(0.25), 0}},
  };
  CUpdatedRegionTrajectoryBuilder builder(nullptr, nullptr, 1.0);
  CStraight* a = view.AddStraight(0, 0, 10, 0);
  for (const Case& c : cases) {
    CStraight* b = view.AddStraight(c.b0.x, c.b0.y, c.b1.x, c.b1.y);
    builder.FindJoinPoint(a, 1, b, c.endB);
    const T2DPoint endB = c.endB == 0 ? c.b0 : c.b1;
    EXPECT_NEAR(builder.EndA.x, 10, 1e-12) << c.name;
    EXPECT_NEAR(builder.EndB.x, endB.x, 1e-12) << c.name;
    EXPECT_NEAR(builder.EndB.y, endB.y, 1e-12) << c.name;
    EXPECT_EQ(builder.JoinA.x, builder.JoinB.x) << c.name;
    EXPECT_EQ(builder.JoinA.y, builder.JoinB.y) << c.name;
    if (!c.crosses) {
      EXPECT_EQ(builder.JoinA.x, DBL_MAX) << c.name;
      EXPECT_EQ(builder.JoinA.y, DBL_MAX) << c.name;
      continue;
    }
    EXPECT_NEAR(builder.JoinA.x, c.join.x, 1e-9) << c.name;
    EXPECT_NEAR(builder.JoinA.y, c.join.y, 1e-9) << c.name;
  }
  // An arc runs on along its tangent: the quarter circle round (0, 0) from (5, 0) to (0, 5)
  // heads along -x at its second end and along -y at its first.
  CArc* arc = view.AddArc(true, T2DPoint{0, 0}, 5.0, 0.0, kPi / 2);
  CStraight* across = view.AddStraight(-10, 8, -10, 20);
  builder.FindJoinPoint(arc, 1, across, 0);
  EXPECT_NEAR(builder.JoinA.x, -10, 1e-9);
  EXPECT_NEAR(builder.JoinA.y, 5, 1e-9);
  CStraight* below = view.AddStraight(8, -10, 20, -10);
  builder.FindJoinPoint(arc, 0, below, 0);
  EXPECT_NEAR(builder.JoinA.x, 5, 1e-9);
  EXPECT_NEAR(builder.JoinA.y, -10, 1e-9);
}

TEST_F(UpdatedRegionTest, ViewQueryBuildsOnlyWhenABoundingRegionCounts) {
  SetUpdatedRegionBuilder(BuildUpdatedRegionOutline);
  CGroup* outer = Rectangle(0, 0, 100, 50);
  CGroup* sharing = Rectangle(0, 10, 30, 30);      // a side on the outline's wall
  CGroup* apart = Rectangle(50, 10, 70, 30);       // inside, touching nothing
  CGroup* neighbour = Rectangle(100, 0, 120, 50);  // shares an edge, outside
  auto query = [&](CDrawingPrim* region, std::initializer_list<CDrawingPrim*> list) {
    TListT<CDrawingPrim> bounding(false, true);
    for (CDrawingPrim* b : list) bounding.Add(b);
    return view.BuildUpdatedRegion(region, &bounding, 2.0);
  };
  CGroup* built = query(sharing, {apart, outer});
  ASSERT_NE(built, nullptr);
  ExpectBounds(built, -2.6, 10, 30, 30);
  EXPECT_EQ(query(apart, {outer}), nullptr);
  EXPECT_EQ(query(outer, {neighbour}), nullptr);
  EXPECT_EQ(query(sharing, {}), nullptr);
  SetUpdatedRegionBuilder(nullptr);
  EXPECT_EQ(query(sharing, {outer}), nullptr);

  ScopedThrowingAssertions assertions;
  const auto failsWith = [](const std::function<void()>& call, const std::string& text) {
    try {
      call();
    } catch (const EAssertionFailed& e) {
      return e.Message().find(text) != std::string::npos;
    }
    return false;
  };
  EXPECT_TRUE(failsWith([&] { query(sharing, {sharing, outer}); }, "BoundingRegion != _Region"));
  EXPECT_TRUE(failsWith([&] { query(nullptr, {outer}); }, "_Region != NULL"));
  EXPECT_TRUE(failsWith([&] { view.BuildUpdatedRegion(sharing, nullptr, 2.0); }, "_BoundingRegionsList != NULL"));
}

}  // namespace
