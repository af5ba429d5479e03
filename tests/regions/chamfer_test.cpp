// Straight chamfers at the corners of a region or of a chain of selected lines: the cut points,
// the stubs that go, corners left sharp, the new selected group with the lines' settings, one
// undo step, and the selections that do not chain.
#include "regions/region_chamfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/streams.h"
#include "foundation/angles.h"

namespace {

constexpr std::uint8_t kLaser = 3;

struct TSegment {
  T2DPoint From, To;
};

class ChamferTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    view.UndoEnabled = true;
  }

  // Straights through the points in order (closed: back to the first), laser lines at height 4,
  // tracked by the undo history as the lines of a loaded design are.
  std::vector<CGraphic*> Polyline(std::initializer_list<T2DPoint> points, bool closed) {
    const std::vector<T2DPoint> p(points);
    std::vector<CGraphic*> lines;
    const std::size_t n = closed ? p.size() : p.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const T2DPoint& a = p[i];
      const T2DPoint& b = p[(i + 1) % p.size()];
      CStraight* s = view.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y);
      s->SetHeight(1, 4.0);
      SetUndoTracked(s, true);
      lines.push_back(s);
    }
    return lines;
  }
  CGroup* Region(std::initializer_list<T2DPoint> points) {
    std::vector<CGraphic*> lines = Polyline(points, true);
    CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    SetUndoTracked(group, true);
    return group;
  }
  // The lines of the view, as straights from one end to the other.
  std::vector<TSegment> Segments() {
    std::vector<TSegment> out;
    for (int i = 0; i < view.GetGraphObjCount(); ++i) {
      CGraphic* line = view.GetGraphObj(i);
      out.push_back({CGraphic::GetEndPoint(line, 0), CGraphic::GetEndPoint(line, 1)});
    }
    return out;
  }
  static bool Near(const T2DPoint& a, const T2DPoint& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
  }
  // Whether the view holds a straight between the two points, either way round (or, with
  // directed, from the first to the second).
  bool HasSegment(const T2DPoint& a, const T2DPoint& b, bool directed = false) {
    for (const TSegment& s : Segments())
      if ((Near(s.From, a) && Near(s.To, b)) || (!directed && Near(s.From, b) && Near(s.To, a))) return true;
    return false;
  }
  // The one group of the view, which must be the selection's only member.
  CGroup* SelectedResult() {
    EXPECT_EQ(view.GetGroupObjCount(), 1);
    EXPECT_EQ(view.ftmpGroup->GetGroupCount(), 1);
    EXPECT_EQ(view.ftmpGroup->GetObjCount(), 0);
    if (view.GetGroupObjCount() != 1 || view.ftmpGroup->GetGroupCount() != 1) return nullptr;
    EXPECT_EQ(view.ftmpGroup->GetSubGroup(0), view.GetGroupObj(0));
    return view.GetGroupObj(0);
  }

  CMachineDrawingContainer view{nullptr};
};

TEST_F(ChamferTest, SquareRegionGetsEightLinesAndOneUndoStep) {
  CGroup* square = Region({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const std::int32_t squareIdent = square->GetIdent();
  const int undoBefore = view.UndoList->GetCount();
  int failed = -1;
  ASSERT_TRUE(ChamferRegionCorners(square, 2.0, &failed));
  EXPECT_EQ(failed, 0);

  CGroup* result = SelectedResult();
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result->GetIdent(), squareIdent);  // the old outline's group went with its lines
  EXPECT_EQ(result->GetItemsCount(), 8);
  EXPECT_EQ(view.GetGraphObjCount(), 8);
  EXPECT_TRUE(result->IsClosedWP());
  EXPECT_NEAR(result->GetArea(), 92.0, 1e-3);
  // From the crossing on the previous line of the counter-clockwise chain to the next one.
  EXPECT_TRUE(HasSegment({8, 0}, {10, 2}, true));
  EXPECT_TRUE(HasSegment({10, 8}, {8, 10}, true));
  EXPECT_TRUE(HasSegment({2, 10}, {0, 8}, true));
  EXPECT_TRUE(HasSegment({0, 2}, {2, 0}, true));
  for (const auto& [a, b] : {std::pair<T2DPoint, T2DPoint>{{2, 0}, {8, 0}}, {{10, 2}, {10, 8}}, {{8, 10}, {2, 10}},
                             {{0, 8}, {0, 2}}})
    EXPECT_TRUE(HasSegment(a, b)) << a.x << ' ' << a.y;
  // Every line, chamfers included, has the lines' settings.
  for (int i = 0; i < result->GetItemsCount(); ++i) {
    CDrawingPrim* line = result->GetItem(i);
    EXPECT_EQ(line->GetLineMachineTool(), kLaser) << i;
    EXPECT_DOUBLE_EQ(line->GetHeightValue(), 4.0) << i;
  }

  // One step back brings the square, one forward the chamfer again.
  ASSERT_EQ(view.UndoList->GetCount() > undoBefore, true);
  view.Undo();
  EXPECT_EQ(view.UndoList->GetCount(), undoBefore);
  EXPECT_EQ(view.GetGraphObjCount(), 4);
  ASSERT_EQ(view.GetGroupObjCount(), 1);
  CGroup* back = view.GetGroupObj(0);
  EXPECT_EQ(back->GetIdent(), squareIdent);
  EXPECT_EQ(back->GetItemsCount(), 4);
  EXPECT_TRUE(back->IsClosedWP());
  EXPECT_NEAR(back->GetArea(), 100.0, 1e-3);
  for (const auto& [a, b] : {std::pair<T2DPoint, T2DPoint>{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}},
                             {{0, 10}, {0, 0}}})
    EXPECT_TRUE(HasSegment(a, b)) << a.x << ' ' << a.y;

  view.Redo();
  EXPECT_EQ(view.GetGraphObjCount(), 8);
  ASSERT_EQ(view.GetGroupObjCount(), 1);
  EXPECT_EQ(view.GetGroupObj(0)->GetItemsCount(), 8);
  EXPECT_NEAR(view.GetGroupObj(0)->GetArea(), 92.0, 1e-3);
  EXPECT_TRUE(HasSegment({8, 0}, {10, 2}, true));
}

// The saved view without its ident counters, which only ever move on.
std::vector<std::uint8_t> SavedLines(CDrawingContainer& view) {
  TMemoryStream stream;
  view.SaveViewToStream(&stream, false);
  std::vector<std::uint8_t> bytes = stream.Bytes();
  constexpr std::size_t kCounters = 8 * sizeof(double);  // the view's frame comes first
  bytes.erase(bytes.begin() + kCounters, bytes.begin() + kCounters + 2 * sizeof(std::int32_t));
  return bytes;
}

// Undo brings back the lines before the chamfer (the restored ones at the end of the view's
// list), redo exactly the view after it, and each does the same again: on a region of
// straights, reversed straights and an arc, with a side too short for its corners and a line
// beside the region that stays.
TEST_F(ChamferTest, UndoAndRedoBringBackTheSameViewsExactly) {
  std::vector<CGraphic*> lines = Polyline({{0, 0}, {20, 0}, {20, 3}, {30, 3}, {30, 20}}, false);
  CArc* arc = view.AddArc(true, T2DPoint{15, 20}, 15.0, 0.0, kPi);
  CStraight* down = view.AddStraightForMachine(kLaser, true, 0, 0, 0, 20);  // runs against the chain
  for (CGraphic* line : {static_cast<CGraphic*>(arc), static_cast<CGraphic*>(down)}) {
    line->SetHeight(1, 4.0);
    SetUndoTracked(line, true);
    lines.push_back(line);
  }
  CGroup* region = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  SetUndoTracked(region, true);
  CStraight* beside = view.AddStraightForMachine(kLaser, true, 50, 50, 60, 50);
  SetUndoTracked(beside, true);
  const int undoBefore = view.UndoList->GetCount();
  // The lines by ident, with their ends.
  const auto linesByIdent = [this] {
    std::map<std::int32_t, std::pair<T2DPoint, T2DPoint>> out;
    for (int i = 0; i < view.GetGraphObjCount(); ++i) {
      CGraphic* line = view.GetGraphObj(i);
      out[line->GetIdent()] = {CGraphic::GetEndPoint(line, 0), CGraphic::GetEndPoint(line, 1)};
    }
    return out;
  };
  const auto before = linesByIdent();
  const std::int32_t regionIdent = region->GetIdent();  // the group goes with the old outline

  int failed = -1;
  ASSERT_TRUE(ChamferRegionCorners(region, 4.0, &failed));
  EXPECT_EQ(failed, 2);  // both ends of the short side
  const std::vector<std::uint8_t> after = SavedLines(view);
  std::vector<std::uint8_t> undone;
  for (int round = 0; round < 2; ++round) {
    view.Undo();
    EXPECT_EQ(view.UndoList->GetCount(), undoBefore) << round;
    const auto back = linesByIdent();
    ASSERT_EQ(back.size(), before.size()) << round;
    for (const auto& [ident, ends] : before) {
      ASSERT_EQ(back.count(ident), 1u) << ident;
      EXPECT_TRUE(Near(back.at(ident).first, ends.first) && Near(back.at(ident).second, ends.second)) << ident;
    }
    ASSERT_EQ(view.GetGroupObjCount(), 1) << round;
    EXPECT_EQ(view.GetGroupObj(0)->GetIdent(), regionIdent) << round;
    EXPECT_EQ(view.GetGroupObj(0)->GetItemsCount(), static_cast<int>(lines.size())) << round;
    if (round == 0) undone = SavedLines(view);
    else EXPECT_EQ(SavedLines(view), undone);
    view.Redo();
    EXPECT_EQ(SavedLines(view), after) << round;
  }
}

// The chamfers are made corner by corner along the kernel's chain of the region, each from the
// line before its corner to the line after it, whatever the order of the region's members, the
// way its lines run and the way round the outline goes; a region of sub-groups too.
TEST_F(ChamferTest, ChamfersFollowTheKernelsChainOfTheRegion) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> points;
    std::vector<int> order;     // the members' order (indices of the sides), empty: as drawn
    std::vector<int> reversed;  // the sides drawn from their end to their start
    bool subGroups;
  };
  const std::vector<T2DPoint> ccw{{0, 0}, {10, 0}, {14, 6}, {10, 12}, {3, 11}, {-2, 5}};
  const std::vector<T2DPoint> cw(ccw.rbegin(), ccw.rend());
  const Case cases[] = {
      {"counter-clockwise, in order", ccw, {}, {}, false},
      {"clockwise, in order", cw, {}, {}, false},
      {"counter-clockwise, members shuffled", ccw, {3, 0, 5, 1, 4, 2}, {}, false},
      {"clockwise, members shuffled, sides reversed", cw, {2, 4, 1, 5, 0, 3}, {0, 3, 4}, false},
      {"first member in the middle of the walk", ccw, {2, 3, 4, 5, 0, 1}, {1}, false},
      {"members in two sub-groups", ccw, {1, 4, 0, 3, 2, 5}, {2}, true},
  };
  const double distance = 1.5;
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    const std::size_t n = c.points.size();
    std::vector<CGraphic*> sides(n);
    for (std::size_t i = 0; i < n; ++i) {
      T2DPoint a = c.points[i], b = c.points[(i + 1) % n];
      if (std::find(c.reversed.begin(), c.reversed.end(), static_cast<int>(i)) != c.reversed.end()) std::swap(a, b);
      sides[i] = fresh.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y);
    }
    std::vector<CGraphic*> members;
    for (std::size_t k = 0; k < n; ++k) members.push_back(sides[c.order.empty() ? k : static_cast<std::size_t>(c.order[k])]);
    CGroup* region = nullptr;
    if (c.subGroups) {
      CGroup* first = fresh.NewGroupFromItems(members.data(), 3);
      CGroup* second = fresh.NewGroupFromItems(members.data() + 3, static_cast<int>(n) - 3);
      region = fresh.NewGroup(true);
      fresh.AddGroupObj(region);
      region->InsertGroup(first);
      region->InsertGroup(second);
    } else {
      region = fresh.NewGroupFromItems(members.data(), static_cast<int>(n));
    }
    // The kernel's chain, and the corners along it: corner k joins line k - 1 to line k.
    std::unique_ptr<TListT<CGraphic>> chained(ChainGroupPrimitives(region, nullptr));
    ASSERT_NE(chained, nullptr) << c.name;
    ASSERT_EQ(chained->GetCount(), static_cast<int>(n)) << c.name;
    std::vector<std::pair<T2DPoint, T2DPoint>> expected;  // the cut on line k - 1, the cut on line k
    for (std::size_t k = 0; k < n; ++k) {
      CGraphic* before = (*chained)[static_cast<int>((k + n - 1) % n)];
      CGraphic* after = (*chained)[static_cast<int>(k)];
      const T2DPoint b0 = CGraphic::GetEndPoint(before, 0), b1 = CGraphic::GetEndPoint(before, 1);
      const T2DPoint a0 = CGraphic::GetEndPoint(after, 0), a1 = CGraphic::GetEndPoint(after, 1);
      const bool atB0 = Near(b0, a0) || Near(b0, a1);
      const T2DPoint corner = atB0 ? b0 : b1, farBefore = atB0 ? b1 : b0;
      const T2DPoint farAfter = Near(a0, corner) ? a1 : a0;
      const auto along = [&](const T2DPoint& to) {
        const double dx = to.x - corner.x, dy = to.y - corner.y, length = std::hypot(dx, dy);
        return T2DPoint{corner.x + distance * dx / length, corner.y + distance * dy / length};
      };
      expected.push_back({along(farBefore), along(farAfter)});
    }
    const std::int32_t firstNew = fresh.NextObjIdent;

    int failed = -1;
    ASSERT_TRUE(ChamferRegionCorners(region, distance, &failed)) << c.name;
    EXPECT_EQ(failed, 0) << c.name;
    // The chamfers take the first new idents, corner by corner.
    for (std::size_t k = 0; k < n; ++k) {
      CGraphic* chamfer = fresh.FindObjByIdent(firstNew + static_cast<std::int32_t>(k));
      ASSERT_NE(chamfer, nullptr) << c.name << ' ' << k;
      const T2DPoint from = CGraphic::GetEndPoint(chamfer, 0), to = CGraphic::GetEndPoint(chamfer, 1);
      const auto near = [](const T2DPoint& a, const T2DPoint& b) {
        return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6;
      };
      EXPECT_TRUE(near(from, expected[k].first) && near(to, expected[k].second))
          << c.name << " corner " << k << ": " << from.x << ' ' << from.y << " -> " << to.x << ' ' << to.y;
    }
    EXPECT_EQ(fresh.GetGraphObjCount(), static_cast<int>(2 * n)) << c.name;
  }
}

// A region chamfers alike whether its outline was made before or not (the chamfer then reads
// the outline off its walk of the lines, or leaves that to the outline's build where the walk
// cannot tell): lines in order, the other way round, begun in the middle, shuffled; outlines
// that touch or cross themselves, leave a gap, hold an arc or a line too short to keep.
TEST_F(ChamferTest, RegionsChamferAlikeWhetherTheirOutlineWasMadeBefore) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> points;  // closed: the last side back to the first point
    std::vector<int> order;        // the members' order (indices of the sides), empty: as drawn
    double distance;
    int arcSide = -1;              // this side an arc bulging out, -1: none
    double gap = 0.0;              // the last side stops this short of the first point
  };
  std::vector<T2DPoint> star;
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * kPi * i / 60, r = 90 + 10 * std::sin(7 * a);
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  std::vector<int> backwards, fromMiddle, shuffled;
  for (int i = 0; i < 60; ++i) {
    backwards.push_back(59 - i);
    fromMiddle.push_back((i + 25) % 60);
    shuffled.push_back((i * 37) % 60);
  }
  const std::vector<T2DPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Case cases[] = {
      {"star in order", star, {}, 1.0},
      {"star backwards", star, backwards, 1.0},
      {"star begun in the middle", star, fromMiddle, 1.0},
      {"star shuffled", star, shuffled, 1.0},
      {"star, chamfers too large", star, {}, 6.0},
      {"square, sides in pieces", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, {}, 2.0},
      {"touching itself", {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}}, {}, 1.0},
      {"crossing itself", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {}, 1.0},
      {"a side of 0.002", {{0, 0.002}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {}, 1.0},
      {"a gap of 0.002", square, {}, 1.0, -1, 0.002},
      {"a side too short to keep", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.0005}}, {}, 1.0},
      {"an arc side", square, {}, 1.0, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> saved[2];
    bool done[2] = {};
    int failed[2] = {-1, -1};
    std::int32_t nextIdent[2] = {};
    for (int made = 0; made < 2; ++made) {
      CMachineDrawingContainer fresh(nullptr);
      fresh.UndoEnabled = true;
      const std::size_t n = c.points.size();
      std::vector<CGraphic*> sides(n);
      for (std::size_t i = 0; i < n; ++i) {
        const T2DPoint a = c.points[i];
        T2DPoint b = c.points[(i + 1) % n];
        if (i + 1 == n) b.y += c.gap;
        if (static_cast<int>(i) == c.arcSide) {
          const T2DPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
          const double radius = std::hypot(b.x - a.x, b.y - a.y) / 2;
          sides[i] = fresh.AddArc(true, middle, radius, std::atan2(a.y - middle.y, a.x - middle.x), kPi);
        } else {
          sides[i] = fresh.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y);
        }
        SetUndoTracked(sides[i], true);
      }
      std::vector<CGraphic*> members;
      for (std::size_t k = 0; k < n; ++k)
        members.push_back(sides[c.order.empty() ? k : static_cast<std::size_t>(c.order[k])]);
      CGroup* region = fresh.NewGroupFromItems(members.data(), static_cast<int>(n));
      SetUndoTracked(region, true);
      if (made == 1) region->GetPolygon();
      done[made] = ChamferRegionCorners(region, c.distance, &failed[made]);
      saved[made] = SavedLines(fresh);
      nextIdent[made] = fresh.NextObjIdent;
      if (done[made]) {
        fresh.Undo();
        fresh.Redo();
        EXPECT_EQ(SavedLines(fresh), saved[made]) << c.name << ' ' << made;
      }
    }
    EXPECT_EQ(done[0], done[1]) << c.name;
    EXPECT_EQ(failed[0], failed[1]) << c.name;
    EXPECT_EQ(nextIdent[0], nextIdent[1]) << c.name;
    EXPECT_EQ(saved[0], saved[1]) << c.name;
  }
}

TEST_F(ChamferTest, OpenChainOfSelectedLinesKeepsItsFreeEnds) {
  for (CGraphic* line : Polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false)) view.SelectItem(line);
  int failed = -1;
  ASSERT_TRUE(ChamferRegionCorners(view.ftmpGroup.get(), 2.0, &failed));
  EXPECT_EQ(failed, 0);
  CGroup* result = SelectedResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetItemsCount(), 5);
  EXPECT_EQ(view.GetGraphObjCount(), 5);
  EXPECT_TRUE(HasSegment({0, 0}, {8, 0}));
  EXPECT_TRUE(HasSegment({8, 0}, {10, 2}));
  EXPECT_TRUE(HasSegment({10, 2}, {10, 8}));
  EXPECT_TRUE(HasSegment({10, 8}, {12, 10}));
  EXPECT_TRUE(HasSegment({12, 10}, {20, 10}));
}

TEST_F(ChamferTest, CornersBesideAShortLineStaySharp) {
  // The right side (3 long) is shorter than the distance: both its corners fail, the others
  // are cut, and the side itself stays whole in the new group.
  CGroup* region = Region({{0, 0}, {20, 0}, {20, 3}, {0, 10}});
  CGraphic* shortSide = region->GetObj(1);
  int failed = -1;
  ASSERT_TRUE(ChamferRegionCorners(region, 4.0, &failed));
  EXPECT_EQ(failed, 2);
  CGroup* result = SelectedResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetItemsCount(), 6);
  EXPECT_TRUE(result->ContainsGraphic(shortSide));
  EXPECT_TRUE(HasSegment({20, 0}, {20, 3}));
  EXPECT_TRUE(HasSegment({4, 0}, {20, 0}));
  EXPECT_TRUE(HasSegment({0, 4}, {4, 0}));
  EXPECT_TRUE(result->IsClosedWP());

  // An open chain whose middle line is too short: nothing is cut, yet the lines remain.
  CMachineDrawingContainer fresh(nullptr);
  fresh.UndoEnabled = true;
  const T2DPoint z[] = {{0, 0}, {10, 0}, {10, 3}, {20, 3}};
  for (int i = 0; i < 3; ++i)
    fresh.SelectItem(fresh.AddStraightForMachine(kLaser, true, z[i].x, z[i].y, z[i + 1].x, z[i + 1].y));
  failed = -1;
  EXPECT_TRUE(ChamferRegionCorners(fresh.ftmpGroup.get(), 4.0, &failed));
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(fresh.GetGraphObjCount(), 3);
}

TEST_F(ChamferTest, CornersBetweenAStraightAndAnArc) {
  // A half disc: the two corners where the diameter meets the arc.
  CStraight* diameter = view.AddStraightForMachine(kLaser, true, -5, 0, 5, 0);
  CArc* arc = view.AddArc(true, T2DPoint{0, 0}, 5.0, 0.0, kPi);
  std::vector<CGraphic*> lines{diameter, arc};
  CGroup* halfDisc = view.NewGroupFromItems(lines.data(), 2);
  int failed = -1;
  ASSERT_TRUE(ChamferRegionCorners(halfDisc, 1.0, &failed));
  EXPECT_EQ(failed, 0);
  CGroup* result = SelectedResult();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetItemsCount(), 4);
  EXPECT_TRUE(result->IsClosedWP());
  // Each chamfer runs between points 1 from its corner, one on each line.
  const double theta = 2 * std::asin(0.1);
  EXPECT_TRUE(HasSegment({4, 0}, {5 * std::cos(theta), 5 * std::sin(theta)}));
  EXPECT_TRUE(HasSegment({-5 * std::cos(theta), 5 * std::sin(theta)}, {-4, 0}));
  EXPECT_TRUE(HasSegment({-4, 0}, {4, 0}));
}

// The new group's box is its lines' box, exactly as the group measures it afresh: for straights
// cut back in place, lines left whole beside sharp corners, an arc split into pieces, open chains
// and regions about the origin.
TEST_F(ChamferTest, TheResultsBoxIsTheBoxOfItsLines) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> points;
    bool closed;
    double distance;
  };
  const Case cases[] = {
      {"square about the origin", {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, true, 1.0},
      {"corners beside a short side stay sharp", {{0, 0}, {20, 0}, {20, 3}, {0, 10}}, true, 4.0},
      {"open chain", {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, false, 2.0},
      {"thin wedge", {{-1e-3, 0}, {30, 0.5}, {30, 1.5}}, true, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMachineDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> lines;
    const std::size_t n = c.closed ? c.points.size() : c.points.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const T2DPoint a = c.points[i], b = c.points[(i + 1) % c.points.size()];
      lines.push_back(fresh.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y));
    }
    CDrawingPrim* target = nullptr;
    if (c.closed) {
      target = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    } else {
      for (CGraphic* line : lines) fresh.SelectItem(line);
      target = fresh.ftmpGroup.get();
    }
    ASSERT_TRUE(ChamferRegionCorners(target, c.distance));
    ASSERT_EQ(fresh.ftmpGroup->GetGroupCount(), 1);
    CGroup* result = fresh.ftmpGroup->GetSubGroup(0);
    const double made[4] = {result->MinX, result->MinY, result->MaxX, result->MaxY};
    result->UpdateBounds(false);
    const double measured[4] = {result->MinX, result->MinY, result->MaxX, result->MaxY};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(made[k], measured[k]) << k;
      EXPECT_EQ(std::signbit(made[k]), std::signbit(measured[k])) << k;
    }
  }

  // A half disc: its arc is split, its diameter cut back.
  CStraight* diameter = view.AddStraightForMachine(kLaser, true, -5, 0, 5, 0);
  CArc* arc = view.AddArc(true, T2DPoint{0, 0}, 5.0, 0.0, kPi);
  std::vector<CGraphic*> halfDisc{diameter, arc};
  ASSERT_TRUE(ChamferRegionCorners(view.NewGroupFromItems(halfDisc.data(), 2), 1.0));
  CGroup* result = SelectedResult();
  ASSERT_NE(result, nullptr);
  const double made[4] = {result->MinX, result->MinY, result->MaxX, result->MaxY};
  result->UpdateBounds(false);
  EXPECT_EQ(made[0], result->MinX);
  EXPECT_EQ(made[1], result->MinY);
  EXPECT_EQ(made[2], result->MaxX);
  EXPECT_EQ(made[3], result->MaxY);
}

// Where the cuts of a line's two corners pass each other, the two chamfers would cross and the
// outline with them: such a distance is refused, and the view stays as it was.
TEST_F(ChamferTest, ChamfersWhoseCutsOverlapAreRefused) {
  struct Case {
    const char* name;
    double distance;
    bool halfDisc;
  };
  const Case cases[] = {
      {"square 10 x 10 at 6", 6.0, false},
      {"square 10 x 10 at 9.9", 9.9, false},
      {"half disc of diameter 10 at 6 (on the diameter)", 6.0, true},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    std::vector<CGraphic*> lines;
    if (c.halfDisc) {
      lines = {fresh.AddStraightForMachine(kLaser, true, -5, 0, 5, 0), fresh.AddArc(true, T2DPoint{0, 0}, 5.0, 0.0, kPi)};
    } else {
      const T2DPoint p[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
      for (int i = 0; i < 4; ++i)
        lines.push_back(fresh.AddStraightForMachine(kLaser, true, p[i].x, p[i].y, p[(i + 1) % 4].x, p[(i + 1) % 4].y));
    }
    CGroup* region = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    std::vector<std::pair<T2DPoint, T2DPoint>> before;
    for (CGraphic* line : lines) before.push_back({CGraphic::GetEndPoint(line, 0), CGraphic::GetEndPoint(line, 1)});
    const int undo = fresh.UndoList->GetCount();
    EXPECT_FALSE(ChamferRegionCorners(region, c.distance)) << c.name;
    ASSERT_EQ(fresh.GetGraphObjCount(), static_cast<int>(lines.size())) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(fresh.GetGraphObj(static_cast<int>(i)), lines[i]) << c.name;
      EXPECT_TRUE(Near(CGraphic::GetEndPoint(lines[i], 0), before[i].first)) << c.name;
      EXPECT_TRUE(Near(CGraphic::GetEndPoint(lines[i], 1), before[i].second)) << c.name;
    }
    ASSERT_EQ(fresh.GetGroupObjCount(), 1) << c.name;
    EXPECT_EQ(fresh.GetGroupObj(0), region) << c.name;
    EXPECT_EQ(region->GetItemsCount(), static_cast<int>(lines.size())) << c.name;
    EXPECT_EQ(fresh.UndoList->GetCount(), undo) << c.name;
  }
}

TEST_F(ChamferTest, ChamfersMeetingAtAMiddleLeaveADiamond) {
  // At half the side the two cuts of a side fall on one point: the sides go whole, and the four
  // chamfers make a diamond.
  CGroup* square = Region({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_TRUE(ChamferRegionCorners(square, 5.0));
  CGroup* result = SelectedResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetItemsCount(), 4);
  EXPECT_TRUE(result->IsClosedWP());
  EXPECT_NEAR(result->GetArea(), 50.0, 1e-3);
  EXPECT_TRUE(HasSegment({5, 0}, {10, 5}, true));
}

// A side keeps its middle piece running the way the side was drawn, whichever way round the
// region's chain takes it: the two cuts on a side drawn against the chain come in the other
// order along it.
TEST(ChamferSides, KeepTheirDirectionWhicheverWayTheyWereDrawn) {
  RegisterDrawingClasses();
  const T2DPoint corners[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const double d = 2.0;
  // Which sides are drawn from their second corner to their first, one bit each.
  for (const unsigned against : {0u, 0xfu, 0x5u, 0x2u, 0x8u}) {
    CMachineDrawingContainer fresh(nullptr);
    std::vector<CGraphic*> lines;
    std::vector<std::pair<T2DPoint, T2DPoint>> drawn;
    for (int i = 0; i < 4; ++i) {
      T2DPoint a = corners[i], b = corners[(i + 1) % 4];
      if ((against >> i) & 1u) std::swap(a, b);
      lines.push_back(fresh.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y));
      drawn.emplace_back(a, b);
    }
    CGroup* square = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    int failed = -1;
    ASSERT_TRUE(ChamferRegionCorners(square, d, &failed)) << against;
    EXPECT_EQ(failed, 0) << against;
    EXPECT_EQ(fresh.GetGraphObjCount(), 8) << against;
    for (const auto& [a, b] : drawn) {
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const T2DPoint along{(b.x - a.x) / length, (b.y - a.y) / length};
      const T2DPoint from{a.x + d * along.x, a.y + d * along.y}, to{b.x - d * along.x, b.y - d * along.y};
      int found = 0;
      for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
        CGraphic* line = fresh.GetGraphObj(i);
        const T2DPoint e0 = CGraphic::GetEndPoint(line, 0), e1 = CGraphic::GetEndPoint(line, 1);
        if (std::fabs(e0.x - from.x) < 1e-9 && std::fabs(e0.y - from.y) < 1e-9 && std::fabs(e1.x - to.x) < 1e-9 &&
            std::fabs(e1.y - to.y) < 1e-9)
          ++found;
      }
      EXPECT_EQ(found, 1) << against << ": side from " << a.x << ',' << a.y;
    }
  }
}

// Outlines of hundreds of corners, where the chamfered corners are many: every corner is cut at
// the distance along both its lines, and no stub is left with an end at a corner. A wavy star
// (corners turning both ways), and a comb whose teeth put pairs of corners on one x, so that a
// chamfered corner is looked for among many of equal x.
TEST_F(ChamferTest, ManyCornersAreEachCutAtTheDistance) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> points;
    double distance;
  };
  std::vector<T2DPoint> star, comb;
  for (int i = 0; i < 600; ++i) {
    const double a = 2 * kPi * i / 600, r = 90 + 10 * std::sin(37 * a);
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  comb = {{0, 0}, {100, 0}, {100, 10}};
  for (int k = 99; k >= 0; --k) {
    for (const T2DPoint& q : {T2DPoint{k + 0.5, 10}, T2DPoint{k + 0.5, 1}, T2DPoint{k + 0.0, 1}}) comb.push_back(q);
    if (k > 0) comb.push_back({k + 0.0, 10});
  }
  const Case cases[] = {
      {"wavy star", star, 0.05},
      {"comb", comb, 0.2},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    const std::vector<T2DPoint>& p = c.points;
    const std::size_t n = p.size();
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < n; ++i)
      lines.push_back(fresh.AddStraightForMachine(kLaser, true, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y));
    CGroup* region = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    int failed = -1;
    ASSERT_TRUE(ChamferRegionCorners(region, c.distance, &failed)) << c.name;
    EXPECT_EQ(failed, 0) << c.name;
    ASSERT_EQ(fresh.GetGraphObjCount(), static_cast<int>(2 * n)) << c.name;
    std::vector<TSegment> made;
    for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
      CGraphic* line = fresh.GetGraphObj(i);
      made.push_back({CGraphic::GetEndPoint(line, 0), CGraphic::GetEndPoint(line, 1)});
    }
    const auto towards = [&](const T2DPoint& from, const T2DPoint& to) {
      const double length = std::hypot(to.x - from.x, to.y - from.y);
      return T2DPoint{from.x + c.distance * (to.x - from.x) / length, from.y + c.distance * (to.y - from.y) / length};
    };
    const auto close = [](const T2DPoint& a, const T2DPoint& b) {
      return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
    };
    int missing = 0, stubs = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const T2DPoint a = towards(p[k], p[(k + n - 1) % n]), b = towards(p[k], p[(k + 1) % n]);
      bool found = false;
      for (const TSegment& s : made) {
        found = found || (close(s.From, a) && close(s.To, b)) || (close(s.From, b) && close(s.To, a));
        if (close(s.From, p[k]) || close(s.To, p[k])) ++stubs;
      }
      if (!found) ++missing;
    }
    EXPECT_EQ(missing, 0) << c.name;
    EXPECT_EQ(stubs, 0) << c.name;
  }
}

// A piece with an end at any chamfered corner goes as a stub, not only at its own line's: here
// a notch from the top touches the bottom side where the cut from the bottom right corner falls,
// so the bottom side's middle piece goes too. The top left is a zigzag of hundreds of corners,
// among which the touching corner is looked for. The notch's tip counts as touching within the
// point tolerance, on either side of the finer steps the corners are looked up by (the figure
// moved so that tip and cut fall about such a step, here at x = 20 and y = 0), and no farther,
// near the origin and millions of millimetres away from it.
TEST_F(ChamferTest, APieceEndingAtAnotherChamferedCornerGoesAsAStub) {
  struct Case {
    const char* name;
    double moveX, moveY, tipX, tipY;  // the figure's shift, the tip's offset from the cut
    bool stub;
  };
  const Case cases[] = {{"tip on the cut", 0, 0, 0, 0, true},
                        {"tip off the cut within the tolerance", 0, 0, 0.00009, -0.00009, true},
                        {"tip off the cut beyond the tolerance", 0, 0, 0, 0.00015, false},
                        {"tip and cut about a step, tip above", 0.00995, -0.00005, 0.00009, 0.00009, true},
                        {"tip and cut about a step, tip below", 0.01005, 0.00005, -0.00009, -0.00009, true},
                        {"tip and cut about a step, beyond", 0.00995, -0.00005, 0.00015, 0, false},
                        // Far out the corners are looked up within wider bounds (rounding grows).
                        {"far out, tip within the tolerance", 2e6, -3e6, 0.00009, -0.00009, true},
                        {"far out, tip beyond the tolerance", 2e6, -3e6, -0.00015, 0, false}};
  const double d = 0.01;
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    const auto at = [&c](double x, double y) { return T2DPoint{x + c.moveX, y + c.moveY}; };
    const T2DPoint cut = at(20 - d, 0);
    std::vector<T2DPoint> p = {at(0, 0), at(20, 0), at(20, 10), at(10, 10), at(20 - d + c.tipX, c.tipY), at(9, 10)};
    for (int k = 1; k < 360; ++k) p.push_back(at(9 - 0.025 * k, k % 2 == 0 ? 10.0 : 9.95));
    p.push_back(at(0, 10));
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i)
      lines.push_back(fresh.AddStraightForMachine(kLaser, true, p[i].x, p[i].y, p[(i + 1) % p.size()].x,
                                                  p[(i + 1) % p.size()].y));
    CGroup* region = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    int failed = -1;
    ASSERT_TRUE(ChamferRegionCorners(region, d, &failed)) << c.name;
    EXPECT_EQ(failed, 0) << c.name;
    // Every corner has its chamfer; every side keeps its middle piece, but the bottom one
    // where the tip touches it.
    const auto has = [&fresh](const T2DPoint& a, const T2DPoint& b) {
      for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
        CGraphic* line = fresh.GetGraphObj(i);
        const T2DPoint e0 = CGraphic::GetEndPoint(line, 0), e1 = CGraphic::GetEndPoint(line, 1);
        if ((Near(e0, a) && Near(e1, b)) || (Near(e0, b) && Near(e1, a))) return true;
      }
      return false;
    };
    EXPECT_EQ(fresh.GetGraphObjCount(), static_cast<int>(2 * p.size() - (c.stub ? 1 : 0))) << c.name;
    EXPECT_EQ(has(at(d, 0), cut), !c.stub) << c.name;
    EXPECT_TRUE(has(at(0, d), at(d, 0))) << c.name;
    EXPECT_TRUE(has(at(20, d), at(20, 10 - d))) << c.name;
  }
}

TEST_F(ChamferTest, SelectionsThatDoNotChainLeaveEverythingAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::vector<T2DPoint>> polylines;
    double distance;
  };
  const Case cases[] = {
      {"two separate lines", {{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}}, 1.0},
      {"a branch", {{{0, 0}, {10, 0}, {20, 0}}, {{10, 0}, {10, 10}}}, 1.0},
      {"one line", {{{0, 0}, {10, 0}}}, 1.0},
      {"no distance", {{{0, 0}, {10, 0}, {10, 10}}}, 0.0},
      {"a distance below the point tolerance", {{{0, 0}, {10, 0}, {10, 10}}}, 0.00005},
      {"a distance that is no number", {{{0, 0}, {10, 0}, {10, 10}}}, std::nan("")},
      {"an infinite distance", {{{0, 0}, {10, 0}, {10, 10}}}, HUGE_VAL},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    for (const auto& polyline : c.polylines)
      for (std::size_t i = 0; i + 1 < polyline.size(); ++i)
        fresh.SelectItem(fresh.AddStraight(true, polyline[i], polyline[i + 1]));
    const int lines = fresh.GetGraphObjCount(), selected = fresh.ftmpGroup->GetItemsCount();
    int failed = -1;
    EXPECT_FALSE(ChamferRegionCorners(fresh.ftmpGroup.get(), c.distance, &failed)) << c.name;
    EXPECT_EQ(failed, 0) << c.name;
    EXPECT_EQ(fresh.GetGraphObjCount(), lines) << c.name;
    EXPECT_EQ(fresh.GetGroupObjCount(), 0) << c.name;
    EXPECT_EQ(fresh.ftmpGroup->GetItemsCount(), selected) << c.name;
    EXPECT_EQ(fresh.UndoList->GetCount(), 0) << c.name;
  }
}


// The whole view as text, one entry per line and group in ident order: each with its class, its
// saved bytes (ident included) and its group; a group with its members in order; and the
// selection, unless left out (a saved design keeps none).
std::vector<std::string> WholeView(CDrawingContainer& view, bool selection = true) {
  const auto bytesOf = [](CDrawingPrim* item) {
    TMemoryStream stream;
    item->SaveToStream(&stream);
    std::string text;
    char hex[3];
    for (std::uint8_t b : stream.Bytes()) {
      std::snprintf(hex, sizeof hex, "%02x", b);
      text += hex;
    }
    return text;
  };
  // The selection shows as a list of its own, not as a group holding the items.
  const auto identOf = [&view](CDrawingPrim* item) {
    return item != nullptr && item != view.ftmpGroup.get() ? item->GetIdent() : -1;
  };
  std::map<std::int32_t, std::string> entries;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* line = view.GetGraphObj(i);
    entries[line->GetIdent()] = std::string(line->ClassName()) + ' ' + bytesOf(line) + " in " +
                                std::to_string(identOf(line->GetGroup()));
  }
  for (int i = 0; i < view.GetGroupObjCount(); ++i) {
    CGroup* group = view.GetGroupObj(i);
    std::string text = "group " + bytesOf(group) + " in " + std::to_string(identOf(group->GetGroup())) + ':';
    for (int k = 0; k < group->GetObjCount(); ++k) text += ' ' + std::to_string(group->GetObj(k)->GetIdent());
    for (int k = 0; k < group->GetGroupCount(); ++k) text += " g" + std::to_string(group->GetSubGroup(k)->GetIdent());
    entries[group->GetIdent()] = text;
  }
  std::vector<std::string> out;
  for (const auto& [ident, text] : entries) out.push_back(std::to_string(ident) + ' ' + text);
  if (selection) {
    std::string text = "selected:";
    for (int k = 0; k < view.ftmpGroup->GetObjCount(); ++k)
      text += ' ' + std::to_string(view.ftmpGroup->GetObj(k)->GetIdent());
    for (int k = 0; k < view.ftmpGroup->GetGroupCount(); ++k)
      text += " g" + std::to_string(view.ftmpGroup->GetSubGroup(k)->GetIdent());
    out.push_back(text);
  }
  return out;
}

// One undo gives back exactly the view before the chamfer (the same lines under the same
// idents, their groups in their order, the selected region), one redo exactly the view after
// it, and again: for closed regions and open chains, straights cut back in place beside lines
// split into pieces (an arc, a reversed straight), a line whose settings the result changes,
// corners left sharp, with and without an undo history (the chamfer is then the same). A saved
// design of the result reads back as it. (Undo selects again only what it makes anew: the lines
// of an open chain, which stay, come back unselected.)
TEST_F(ChamferTest, UndoRedoAndSavedDesignRoundTripsGiveTheSameViews) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> points;
    bool closed;
    double distance;
    int failed;
    int arcSide = -1;       // this side an arc through the same ends
    int reversedSide = -1;  // this side reversed
    int higherSide = -1;    // this side at another height (the result gives it the first side's)
  };
  std::vector<T2DPoint> star;
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * kPi * i / 40, r = 90 + 10 * std::sin(7 * a);
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const Case cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 2.0, 0},
      {"star", star, true, 1.0, 0},
      {"open chain", {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {25, 3}}, false, 2.0, 0},
      {"with an arc", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true, 2.0, 0, 1},
      {"with a reversed side", star, true, 1.0, 0, -1, 5},
      {"a side too short", {{0, 0}, {20, 0}, {20, 3}, {0, 10}}, true, 4.0, 2},
      {"chamfers meeting mid-side", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 5.0, 0},
      {"a side at another height", star, true, 1.0, 0, -1, -1, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> chamfered[2];
    for (const bool undo : {true, false}) {
      CMachineDrawingContainer fresh(nullptr);
      fresh.UndoEnabled = undo;
      std::vector<CGraphic*> lines;
      const std::size_t n = c.closed ? c.points.size() : c.points.size() - 1;
      for (std::size_t i = 0; i < n; ++i) {
        const T2DPoint a = c.points[i], b = c.points[(i + 1) % c.points.size()];
        const T2DPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
        CGraphic* line = static_cast<int>(i) == c.arcSide
                             ? static_cast<CGraphic*>(
                                   fresh.AddArcByPoints(true, middle, std::hypot(b.x - a.x, b.y - a.y) / 2, a, b))
                             : fresh.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y);
        line->SetHeight(1, static_cast<int>(i) == c.higherSide ? 7.0 : 4.0);
        if (static_cast<int>(i) == c.reversedSide) line->Reversed = true;
        SetUndoTracked(line, undo);
        lines.push_back(line);
      }
      CDrawingPrim* target = fresh.ftmpGroup.get();
      if (c.closed) {
        CGroup* region = fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
        SetUndoTracked(region, undo);
        fresh.SelectItem(region);
        target = region;
      } else {
        for (CGraphic* line : lines) fresh.SelectItem(line);
      }
      const std::vector<std::string> before = WholeView(fresh, c.closed);
      const int undoBefore = fresh.UndoList->GetCount();
      int failed = -1;
      ASSERT_TRUE(ChamferRegionCorners(target, c.distance, &failed)) << c.name;
      EXPECT_EQ(failed, c.failed) << c.name;
      const std::vector<std::string> after = WholeView(fresh);
      chamfered[undo ? 0 : 1] = after;

      TMemoryStream saved;
      fresh.SaveViewToStream(&saved, false);
      CMachineDrawingContainer loaded(nullptr);
      saved.SetPosition(0);
      loaded.LoadViewFromStream(&saved, nullptr);
      EXPECT_EQ(WholeView(loaded, false), WholeView(fresh, false)) << c.name;

      if (!undo) {
        EXPECT_EQ(fresh.UndoList->GetCount(), 0) << c.name;
        continue;
      }
      for (int round = 0; round < 2; ++round) {
        fresh.Undo();
        EXPECT_EQ(fresh.UndoList->GetCount(), undoBefore) << c.name << ' ' << round;
        EXPECT_EQ(WholeView(fresh, c.closed), before) << c.name << ' ' << round;
        fresh.Redo();
        EXPECT_EQ(WholeView(fresh), after) << c.name << ' ' << round;
      }
    }
    EXPECT_EQ(chamfered[0], chamfered[1]) << c.name;
  }
}

}  // namespace
