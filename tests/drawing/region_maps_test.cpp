// The machine layer of a view: machine lists, region maps and the nesting queries on them.
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/kernel/primitive_positions.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/machine_services.h"
#include "drawing/region_map_stamp.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"

namespace {

constexpr std::uint8_t kLaser = 3;
constexpr std::uint8_t kPunch = 4;

class RegionMaps : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }
  CMachineDrawingContainer view{nullptr};

  CGroup* Rect(double x0, double y0, double x1, double y1, std::uint8_t mtt = kLaser) {
    CGroup* g = view.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(mtt);
    return g;
  }
  CCircle* Circle(double cx, double cy, double r, std::uint8_t mtt = kLaser) {
    return view.AddCircleForMachine(mtt, true, cx, cy, r);
  }
  CRegionMapItem* Entry(CDrawingPrim* region) {
    for (CRegionMapItem* e : *view.GetRegionItemList())
      if (e->Region == region) return e;
    return nullptr;
  }
};

// "" when the map served holds the entries of a fresh build, else where it first differs. With a
// tolerance, boxes and areas agree within it and the outlines' points are not compared: an item
// that drew its outline again (a circle from another start) lies where it lay.
std::string SameEntries(const CRegionMapItemList& served, const CRegionMapItemList& built, float tolerance = 0.0f) {
  if (served.GetCount() != built.GetCount()) return std::string("count");
  const auto near = [tolerance](float x, float y) { return tolerance == 0.0f ? x == y : std::fabs(x - y) <= tolerance; };
  for (int i = 0; i < built.GetCount(); ++i) {
    const CRegionMapItem &a = *served[i], &b = *built[i];
    if (a.Region != b.Region || a.Outer != b.Outer || a.Inner != b.Inner) return "nesting at " + std::to_string(i);
    if (a.Closed != b.Closed || !near(a.Area, b.Area) || a.HasCurvedMembers != b.HasCurvedMembers)
      return "flags at " + std::to_string(i);
    if (!near(a.MinX, b.MinX) || !near(a.MinY, b.MinY) || !near(a.MaxX, b.MaxX) || !near(a.MaxY, b.MaxY))
      return "box at " + std::to_string(i);
    if ((a.Polygon == nullptr) != (b.Polygon == nullptr)) return "outline at " + std::to_string(i);
    if (a.Polygon != nullptr && tolerance == 0.0f) {
      const auto& p = a.Polygon->Points;
      const auto& q = b.Polygon->Points;
      bool same = p.size() == q.size() && a.Polygon->Area == b.Polygon->Area;
      for (std::size_t k = 0; same && k < p.size(); ++k) same = p[k].x == q[k].x && p[k].y == q[k].y;
      if (!same) return "outline at " + std::to_string(i);
    }
    if (a.MemberPolygons != nullptr) return "member outlines left at " + std::to_string(i);
  }
  return std::string();
}

}  // namespace

TEST_F(RegionMaps, EmptyView) {
  EXPECT_TRUE(view.IsEmpty());
  for (int t = 0; t < kMachineToolTypeCount; ++t) {
    EXPECT_EQ(view.GetRegionCount(static_cast<std::uint8_t>(t)), 0);
    EXPECT_EQ(view.GetOutermostRegion(static_cast<std::uint8_t>(t)), nullptr);
    EXPECT_EQ(view.FindFirstRegion(static_cast<std::uint8_t>(t)), nullptr);
  }
  EXPECT_EQ(view.GetRegionCount(255), 0);
  EXPECT_EQ(view.GetDesignOutermostRegion(), nullptr);
  EXPECT_EQ(view.GetFirstClosedRegion(), nullptr);
  EXPECT_EQ(view.GetRegionItemList()->GetCount(), 0);
  EXPECT_DOUBLE_EQ(view.GetMaxViewHeight(), 1e-6);
  ScopedThrowingAssertions guard;
  try {
    view.GetRegion(255, 0);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("MTT != mtUndefined"), std::string::npos);
  }
  EXPECT_THROW(view.GetRegion(kLaser, 0), Exception);
}

TEST_F(RegionMaps, TwentyThreeMachineLists) {
  for (int t = 0; t < kMachineToolTypeCount; ++t) Circle(t * 10.0, 0, 2, static_cast<std::uint8_t>(t));
  CCircle* none = view.AddCircleForMachine(255, true, 500, 0, 2);
  for (int t = 0; t < kMachineToolTypeCount; ++t) {
    ASSERT_EQ(view.GetRegionCount(static_cast<std::uint8_t>(t)), 1) << t;
    auto* c = dynamic_cast<CCircle*>(view.GetRegion(static_cast<std::uint8_t>(t), 0));
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c->PositionX, t * 10.0);
  }
  // The item without a machine is in no list but in the all-machines map.
  EXPECT_EQ(none->GetLineMachineTool(), 255);
  EXPECT_NE(Entry(none), nullptr);
  EXPECT_EQ(view.GetTopLevelItemCount(true), kMachineToolTypeCount + 1);
  EXPECT_EQ(view.CountLinesOfMachine(kLaser), 1);
  EXPECT_TRUE(view.HasBendLines());
  EXPECT_FALSE(view.HasSeveralBendLines());
}

// Stands for the comment lines' parameters, whose second flag addresses the machinist.
class FlaggedCommentParams : public CMachineParams {
public:
  explicit FlaggedCommentParams(bool flag) : flag_(flag) {}
  bool IsFlaggedComment() override { return flag_; }

private:
  bool flag_;
};

TEST_F(RegionMaps, FlaggedCommentItemsAreFoundAmongCommentLinesOnly) {
  CCircle* plain = Circle(0, 0, 2, 14);
  plain->ReplaceMachineParams(new FlaggedCommentParams(false), true);
  EXPECT_FALSE(view.HasFlaggedCommentItem());
  // The flag counts only on a comment line.
  CCircle* laser = Circle(10, 0, 2);
  laser->ReplaceMachineParams(new FlaggedCommentParams(true), true);
  EXPECT_FALSE(view.HasFlaggedCommentItem());
  CGroup* note = Rect(20, 0, 30, 10, 14);
  for (int i = 0; i < note->GetItemsCount(); ++i)
    static_cast<CMachineDrawingPrim*>(note->GetItem(i))->ReplaceMachineParams(new FlaggedCommentParams(true), true);
  EXPECT_TRUE(view.HasFlaggedCommentItem());
  note->SetLineMachineTool(kLaser);  // the lists follow the change of machine
  EXPECT_FALSE(view.HasFlaggedCommentItem());
}

TEST_F(RegionMaps, AnUndefinedMachineTypeIndexesNothing) {
  CCircle* c = Circle(0, 0, 5);
  Circle(20, 0, 5);
  // A type outside 0..22 and 255, as a damaged record could carry, is kept out of the lists.
  c->MachineType = 200;
  view.DrawingChanged();
  EXPECT_EQ(view.GetRegionCount(kLaser), 1);
  EXPECT_EQ(view.GetRegionCount(200), 0);
  EXPECT_EQ(view.GetOuterRegionOfMachine(200, c), nullptr);
  EXPECT_NE(Entry(c), nullptr);
}

TEST_F(RegionMaps, MapIsSortedByAreaLargestFirst) {
  Circle(0, 0, 2);
  Rect(-50, -50, 50, 50);
  Circle(10, 10, 5);
  view.AddStraightForMachine(kLaser, true, 100, 100, 120, 100);  // open: area 0
  CRegionMapItemList* map = view.GetRegionItemList();
  ASSERT_EQ(map->GetCount(), 4);
  for (int i = 1; i < map->GetCount(); ++i) EXPECT_GE((*map)[i - 1]->Area, (*map)[i]->Area);
  EXPECT_NEAR((*map)[0]->Area, 10000.0, 1.0);
  EXPECT_FLOAT_EQ((*map)[3]->Area, 0.0f);
  EXPECT_FALSE((*map)[3]->Closed);
}

TEST_F(RegionMaps, ConcentricOutlinesOfDifferentMachines) {
  CCircle* big = Circle(0, 0, 20, kLaser);
  CCircle* small = Circle(0, 0, 10, kPunch);
  ASSERT_NE(Entry(small), nullptr);
  EXPECT_EQ(Entry(small)->Outer, big);
  EXPECT_EQ(Entry(big)->Inner, small);
  EXPECT_EQ(Entry(big)->Outer, nullptr);
  // Each machine's own map holds one circle standing alone.
  EXPECT_EQ(view.GetOuterRegionOfMachine(kPunch, small), nullptr);
  EXPECT_EQ(view.GetInnerRegionOfMachine(kLaser, big), nullptr);
  EXPECT_EQ(view.GetOuterRegionOfAny(small), big);
  EXPECT_EQ(view.GetOutermostRegion(kPunch), small);
  EXPECT_TRUE(view.IsInsideRegion(small, big));
}

TEST_F(RegionMaps, RegionTouchingItsOuterOutlineFromInsideIsNested) {
  CGroup* plate = Rect(0, 0, 100, 50);
  CGroup* corner = Rect(0, 0, 20, 20);          // straights only: shares two edges
  CCircle* resting = Circle(50, 10, 10);        // a curve resting on the bottom edge
  CGroup* outside = Rect(100, 0, 120, 20);      // shares an edge from outside
  // An L in the top left corner, along two edges: concave, moved in corner by corner.
  const std::vector<T2DPoint> ell = {{0, 30}, {30, 30}, {30, 40}, {10, 40}, {10, 50}, {0, 50}};
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < ell.size(); ++i) {
    const T2DPoint& a = ell[i];
    const T2DPoint& b = ell[(i + 1) % ell.size()];
    lines.push_back(view.AddStraightForMachine(kLaser, true, a.x, a.y, b.x, b.y));
  }
  CGroup* corneredEll = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  corneredEll->SetLineMachineTool(kLaser);
  EXPECT_EQ(view.GetOuterRegionOf(corner), plate);
  EXPECT_EQ(view.GetOuterRegionOf(resting), plate);
  EXPECT_EQ(view.GetOuterRegionOf(corneredEll), plate);
  EXPECT_TRUE(view.RegionsNested(plate, corneredEll));
  EXPECT_EQ(view.GetOuterRegionOf(outside), nullptr);
  EXPECT_EQ(view.GetOuterRegionOfAny(corner), plate);
  EXPECT_FALSE(Entry(corner)->HasCurvedMembers);
  EXPECT_TRUE(Entry(resting)->HasCurvedMembers);
}

TEST_F(RegionMaps, OpenLinesAndRegionRole3) {
  CGroup* rect = Rect(0, 0, 50, 50);
  CStraight* inside = view.AddStraightForMachine(kLaser, true, 10, 10, 40, 20);
  CStraight* crossing = view.AddStraightForMachine(kLaser, true, 10, 10, 60, 20);
  CCircle* ignored = Circle(25, 25, 5);
  ignored->SetRegionRole(3);
  EXPECT_EQ(Entry(inside)->Outer, rect);
  EXPECT_EQ(Entry(crossing)->Outer, nullptr);
  EXPECT_EQ(Entry(ignored)->Outer, nullptr);
  EXPECT_EQ(Entry(ignored)->Inner, nullptr);
  for (CRegionMapItem* e : *view.GetRegionItemList()) EXPECT_NE(e->Outer, ignored);
  // The open line inside is in the map, but it is no region that encloses anything.
  EXPECT_EQ(view.GetInnerRegionOfAny(rect), nullptr);
}

TEST_F(RegionMaps, PlateWithHoles) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CCircle* h1 = Circle(25, 25, 5);
  CGroup* h2 = Rect(60, 60, 80, 80);
  CCircle* island = Circle(70, 70, 3);
  EXPECT_EQ(view.GetOuterRegionOf(h1), plate);
  EXPECT_EQ(view.GetOuterRegionOf(h2), plate);
  EXPECT_EQ(view.GetOuterRegionOf(island), h2);
  EXPECT_EQ(view.GetOutermostRegion(kLaser), plate);
  EXPECT_EQ(view.GetDesignOutermostRegion(), plate);
  EXPECT_EQ(view.GetRootRegionOfMachine(kLaser, island), plate);
  EXPECT_EQ(view.GetRootRegionOfAny(island), plate);
  EXPECT_TRUE(view.IsInsideRegionOfMachine(kLaser, island, plate));
  EXPECT_FALSE(view.IsInnerRegionOf(kLaser, island, plate));
  EXPECT_TRUE(view.IsInnerRegionOf(kLaser, island, h2));
  std::unique_ptr<TListT<CDrawingPrim>> inner(view.GetInnerRegions(kLaser, plate));
  ASSERT_EQ(inner->GetCount(), 2);
  EXPECT_GE(inner->IndexOf(h1), 0);
  EXPECT_GE(inner->IndexOf(h2), 0);
  std::unique_ptr<TListT<CDrawingPrim>> anyInner(view.GetInnerRegionsOfAny(plate));
  EXPECT_EQ(anyInner->GetCount(), 2);
  // Asking with one member line of a contour asks about the contour.
  EXPECT_EQ(view.GetOuterRegionOf(h2->GetItem(0)), plate);

  TListT<CDrawingPrim> outer(false, true);
  EXPECT_EQ(view.GetOuterRegions(&outer, false), 1);
  EXPECT_EQ(outer[0], plate);
  double length = view.GetTotalLengthOfMachine(kLaser);
  EXPECT_NEAR(length, 400 + 80 + 2 * kPi * 5 + 2 * kPi * 3, 1e-6);
}

// A region of another view has no place in this view's maps: the lookups of all machines and of
// one machine both name that, not an empty map, while this view's own regions still answer.
TEST_F(RegionMaps, ARegionOfAnotherViewIsNamedAsSuch) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CCircle* hole = Circle(25, 25, 5);
  CMachineDrawingContainer other(nullptr);
  CCircle* stranger = other.AddCircleForMachine(kLaser, true, 25, 25, 5);
  ScopedThrowingAssertions assertions;
  const auto failure = [&](const std::function<void()>& ask) -> std::string {
    try {
      ask();
    } catch (const EAssertionFailed& e) {
      return e.Message().substr(0, e.Message().find(','));
    }
    return "none";
  };
  EXPECT_EQ(failure([&] { view.GetOuterRegionOfAny(stranger); }), "Assertion failed: StartRegion->Parent == this");
  EXPECT_EQ(failure([&] { view.FindEnclosingRegionOfMachines(stranger, {kLaser}); }),
            "Assertion failed: StartRegion->Parent == this");
  EXPECT_EQ(failure([&] { view.GetOuterRegionOf(stranger); }), "Assertion failed: StartRegion->Parent == this");
  EXPECT_EQ(view.FindEnclosingRegionOfMachines(hole, {kLaser}), plate);
}

// Many regions: the map looks for each region's outer and inner among its neighbours only, and
// must still find the nearest of them, as a comparison with every region would.
TEST_F(RegionMaps, ManyHolesWithIslandsAndAConcentricChainNestAsEveryPairWouldSay) {
  CGroup* plate = Rect(0, 0, 1000, 1000);
  std::vector<CGroup*> holes;
  std::vector<CCircle*> islands;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) {
      const double x = 20 + 40.0 * i, y = 20 + 40.0 * j;
      // Sizes differ a little, so that area order mixes far and near holes.
      holes.push_back(Rect(x, y, x + 20 + 0.01 * ((i * 7 + j * 3) % 11), y + 20));
      if ((i + j) % 3 == 0) islands.push_back(Circle(x + 10, y + 10, 4));
    }
  }
  // Concentric squares on the right strip: each lies in the one before; every box overlaps.
  std::vector<CGroup*> chain{plate};
  for (int k = 0; k < 8; ++k) chain.push_back(Rect(830 + 10 * k, 100 + 10 * k, 990 - 10 * k, 900 - 10 * k));
  // A region of another machine among them nests all the same in the all-machines map.
  CCircle* punched = Circle(815, 50, 5, kPunch);

  std::size_t island = 0;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) {
      CGroup* hole = holes[static_cast<std::size_t>(i * 20 + j)];
      ASSERT_EQ(view.GetOuterRegionOfAny(hole), plate) << i << "," << j;
      if ((i + j) % 3 == 0) {
        EXPECT_EQ(view.GetOuterRegionOfAny(islands[island]), hole);
        EXPECT_EQ(view.GetInnerRegionOfAny(hole), islands[island]);
        ++island;
      } else {
        EXPECT_EQ(view.GetInnerRegionOfAny(hole), nullptr);
      }
    }
  }
  for (std::size_t k = 1; k < chain.size(); ++k) {
    EXPECT_EQ(view.GetOuterRegionOfAny(chain[k]), chain[k - 1]) << k;
    if (k > 1) {
      EXPECT_EQ(view.GetInnerRegionOfAny(chain[k - 1]), chain[k]) << k;
    }
  }
  EXPECT_EQ(view.GetOuterRegionOfAny(punched), plate);
  // A region's inner is the last region that found it its outer: the smallest directly in it.
  EXPECT_EQ(view.GetInnerRegionOfAny(plate), punched);
  TListT<CDrawingPrim> outer(false, true);
  EXPECT_EQ(view.GetOuterRegions(&outer, false), 1);
}

TEST_F(RegionMaps, SmallRegionsInTheBoxOfAFinelyDrawnOutlineNestByWhereTheyLie) {
  // A gear of 20 teeth whose tips and roots are arcs drawn in 15 straights each, with a small
  // circle in each tooth, in each notch between two teeth (outside the gear, inside its box) and
  // across each notch's root: the gear's outline of 640 points is asked about every one of them.
  constexpr double kPitch = kTwoPi / 20;
  std::vector<T2DPoint> corners;
  for (int i = 0; i < 20; ++i) {
    // The tip from 0.2 to 0.5 pitches, the root from 0.7 to 1; straight flanks between.
    for (const auto& [radius, from] : {std::pair{60.0, 0.2}, std::pair{50.0, 0.7}})
      for (int k = 0; k <= 15; ++k) {
        const double angle = kPitch * (i + from + 0.3 * k / 15);
        corners.push_back(T2DPoint{radius * std::cos(angle), radius * std::sin(angle)});
      }
  }
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < corners.size(); ++i)
    lines.push_back(view.AddStraight(true, corners[i], corners[(i + 1) % corners.size()]));
  CGroup* gear = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  gear->SetLineMachineTool(kLaser);
  CGroup* plate = Rect(-100, -100, 100, 100);
  const auto at = [](double r, double angle) { return T2DPoint{r * std::cos(angle), r * std::sin(angle)}; };
  struct TSpot {
    const char* Where;
    double Radius, Share;  // the centre's distance from the gear's centre, its angle in pitches
    bool InGear;
  };
  const TSpot spots[] = {
      {"in a tooth", 55, 0.35, true},
      {"in a notch", 56, 0.85, false},
      {"across a notch's root", 50, 0.85, false},
      {"well inside", 30, 0.5, true},
  };
  for (const TSpot& spot : spots) {
    std::vector<CCircle*> circles;
    for (int i = 0; i < 20; ++i) {
      const T2DPoint c = at(spot.Radius, kPitch * (i + spot.Share));
      circles.push_back(Circle(c.x, c.y, 1));
    }
    for (CCircle* circle : circles) EXPECT_EQ(view.GetOuterRegionOfAny(circle), spot.InGear ? gear : plate) << spot.Where;
  }
  EXPECT_EQ(view.GetOuterRegionOfAny(gear), plate);
}

TEST_F(RegionMaps, OuterRegionsLeaveOutCommentsRole3AndAuxiliary) {
  Rect(0, 0, 10, 10);
  Rect(20, 0, 30, 10, mttComment);
  CGroup* role3 = Rect(40, 0, 50, 10);
  role3->SetRegionRole(3);
  CGroup* aux = Rect(60, 0, 70, 10);
  aux->SetAuxiliary(true);
  TListT<CDrawingPrim> outer(false, true);
  EXPECT_EQ(view.GetOuterRegions(&outer, false), 1);
  EXPECT_EQ(view.GetOuterRegions(&outer, true), 2);
}

TEST_F(RegionMaps, OutermostRegionOfTwoSeparateOutlinesIsNone) {
  Rect(0, 0, 10, 10);
  Rect(20, 0, 30, 10);
  EXPECT_EQ(view.GetOutermostRegion(kLaser), nullptr);
  EXPECT_EQ(view.GetDesignOutermostRegion(), nullptr);
}

TEST_F(RegionMaps, FamiliesOfNestedRegions) {
  CGroup* plate = Rect(0, 0, 100, 100);
  Circle(25, 25, 5);
  Circle(75, 75, 5);
  std::unique_ptr<TListT<TListT<CDrawingPrim>>> families(view.GetClosedRegionsList());
  ASSERT_EQ(families->GetCount(), 1);
  EXPECT_EQ((*families)[0]->GetCount(), 3);
  EXPECT_EQ((*(*families)[0])[0], plate);

  Rect(200, 0, 300, 100);
  Circle(250, 50, 5);
  families.reset(view.GetClosedRegionsList());
  ASSERT_EQ(families->GetCount(), 2);
  EXPECT_EQ((*families)[0]->GetCount() + (*families)[1]->GetCount(), 5);
}

TEST_F(RegionMaps, TwoFamiliesOfTwo) {
  Rect(0, 0, 100, 100);
  Circle(50, 50, 5);
  Rect(200, 0, 300, 100);
  Circle(250, 50, 5);
  std::unique_ptr<TListT<TListT<CDrawingPrim>>> families(view.GetClosedRegionsList());
  ASSERT_EQ(families->GetCount(), 2);
  EXPECT_EQ((*families)[0]->GetCount(), 2);
  EXPECT_EQ((*families)[1]->GetCount(), 2);
}

TEST_F(RegionMaps, CrossingTouchingAndNestedRegions) {
  CGroup* a = Rect(0, 0, 10, 10);
  CGroup* sharesEdge = Rect(10, 0, 20, 10);
  CGroup* overlapping = Rect(5, 5, 15, 15);
  CGroup* inside = Rect(2, 2, 4, 4);
  CGroup* far = Rect(100, 100, 110, 110);
  double x = 0, y = 0;
  EXPECT_FALSE(view.FindRegionsIntersection(a, sharesEdge, y, x));
  EXPECT_TRUE(view.RegionsTouch(a, sharesEdge));
  ASSERT_TRUE(view.FindRegionsIntersection(a, overlapping, y, x));
  EXPECT_TRUE((std::fabs(x - 10) < 1e-6 && std::fabs(y - 5) < 1e-6) || (std::fabs(x - 5) < 1e-6 && std::fabs(y - 10) < 1e-6))
      << x << ", " << y;
  EXPECT_FALSE(view.FindRegionsIntersection(a, far, y, x));
  EXPECT_EQ(x, DBL_MAX);
  EXPECT_FALSE(view.RegionsTouch(a, far));
  EXPECT_TRUE(view.RegionsNested(a, inside));
  EXPECT_TRUE(view.RegionsNested(inside, a));
  EXPECT_FALSE(view.RegionsNested(a, overlapping));
  EXPECT_FALSE(view.RegionsNested(a, far));
}

TEST_F(RegionMaps, ExtentsAndSizes) {
  Rect(0, 0, 40, 20);
  Circle(10, 10, 3);
  view.AddStraightForMachine(mttComment, true, -100, -100, -90, -90);
  double minX, maxY, maxX, minY;
  view.GetMachineExtent(kLaser, minX, maxY, maxX, minY);
  EXPECT_DOUBLE_EQ(minX, 0);
  EXPECT_DOUBLE_EQ(minY, 0);
  EXPECT_DOUBLE_EQ(maxX, 40);
  EXPECT_DOUBLE_EQ(maxY, 20);
  view.GetMachineExtent(kPunch, minX, maxY, maxX, minY);
  EXPECT_EQ(minX + maxY + maxX + minY, 0.0);
  double w, h;
  view.GetMachineSize(kLaser, w, h);
  EXPECT_NEAR(std::max(w, h), 40, 1e-3);
  EXPECT_NEAR(std::min(w, h), 20, 1e-3);
  view.GetMachineLinesSize(w, h);  // the comment line is left out
  EXPECT_DOUBLE_EQ(w, 40);
  EXPECT_DOUBLE_EQ(h, 20);
}

TEST_F(RegionMaps, MapsFollowMovedGeometry) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CGroup* hole = Rect(10, 10, 20, 20);
  CStraight* line = view.AddStraightForMachine(kLaser, true, 40, 40, 60, 60);
  ASSERT_EQ(view.GetOuterRegionOf(hole), plate);
  ASSERT_EQ(view.GetOuterRegionOf(line), plate);
  // Moving the hole out notifies nothing structural; the next query still sees it outside.
  hole->Move(200, 0);
  EXPECT_EQ(view.GetOuterRegionOf(hole), nullptr);
  EXPECT_EQ(view.GetOuterRegionOfAny(hole), nullptr);
  hole->Move(-200, 0);
  EXPECT_EQ(view.GetOuterRegionOf(hole), plate);
  // A key-point drag of a loose line out of the plate.
  line->SetKeyPoint(2, 0, 150, 60);
  EXPECT_EQ(view.GetOuterRegionOf(line), nullptr);
  // Growing a circle beyond the plate.
  CCircle* c = Circle(50, 80, 5);
  ASSERT_EQ(view.GetOuterRegionOf(c), plate);
  c->Radius = 30;
  EXPECT_EQ(view.GetOuterRegionOf(c), nullptr);
}

// Where every region is of one machine, its map and the map of all machines hold the same
// entries; whichever is asked first, the other must come out as a build of its own would.
TEST_F(RegionMaps, TheMapsOfAllMachinesAndOfTheOnlyMachineAgreeWithFreshBuilds) {
  struct TCase {
    const char* Name;
    bool AllFirst;   // the map of all machines asked before the machine's own
    bool OpenLine;   // an open line among the regions
    bool Batch;      // both asked in one batch of queries
  };
  const TCase cases[] = {
      {"machine first", false, false, false}, {"all first", true, false, false},
      {"machine first, one batch", false, false, true}, {"all first, one batch", true, false, true},
      {"with an open line", false, true, true}, {"all first with an open line", true, true, true},
  };
  for (const TCase& c : cases) {
    CMachineDrawingContainer v(nullptr);
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 100});
    plate->SetLineMachineTool(kLaser);
    CGroup* hole = v.AddRectangle(true, false, T2DPoint{50, 50}, T2DPoint{90, 90});
    hole->SetLineMachineTool(kLaser);
    CCircle* island = v.AddCircleForMachine(kLaser, true, 70, 70, 5);
    v.AddCircleForMachine(kLaser, true, 20, 20, 8);
    CArc* a = v.AddArcForMachine(kLaser, true, 25, 75, 10, 0, kPi);
    CStraight* chord = v.AddStraightForMachine(kLaser, true, 15, 75, 35, 75);
    std::vector<CGraphic*> half{a, chord};
    v.NewGroupFromItems(half.data(), 2)->SetLineMachineTool(kLaser);
    if (c.OpenLine) v.AddStraightForMachine(kLaser, true, 60, 10, 90, 30);
    {
      std::optional<CMachineDrawingContainer::TQueryBatch> batch;
      if (c.Batch) batch.emplace(v);
      if (c.AllFirst) v.GetRegionItemList();
      else v.FindFirstRegion(kLaser);
      if (c.AllFirst) v.FindFirstRegion(kLaser);
      else v.GetRegionItemList();
    }
    CRegionMapItemList builtAll(true, true), builtMachine(true, true);
    v.FillRegionList(true, &builtAll, mttAllMachines);
    v.FillRegionList(true, &builtMachine, kLaser);
    const CMachineDrawingContainer::TQueryBatch batch(v);
    EXPECT_EQ(SameEntries(*v.GetRegionItemList(), builtAll), "") << c.Name;
    v.FindFirstRegion(kLaser);
    EXPECT_EQ(SameEntries(*v.MachineRegionItemList[kLaser], builtMachine), "") << c.Name;
    EXPECT_EQ(v.GetOuterRegionOfAny(island), hole) << c.Name;
    EXPECT_EQ(v.GetOuterRegionOf(island), hole) << c.Name;
  }
}

// A map is taken over from the other one only while that one is known to match the lines: after
// a move that told nothing, the next query finds the region where it now lies in both maps.
TEST_F(RegionMaps, AMapIsNotTakenOverFromOneTheLinesHaveMovedAwayFrom) {
  for (const bool allFirst : {false, true}) {
    CMachineDrawingContainer v(nullptr);
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 100});
    plate->SetLineMachineTool(kLaser);
    CCircle* hole = v.AddCircleForMachine(kLaser, true, 50, 50, 10);
    if (allFirst) ASSERT_EQ(v.GetOuterRegionOfAny(hole), plate);
    else ASSERT_EQ(v.GetOuterRegionOf(hole), plate);
    hole->PositionX = 350;
    EXPECT_EQ(v.GetOuterRegionOfAny(hole), nullptr) << allFirst;
    EXPECT_EQ(v.GetOuterRegionOf(hole), nullptr) << allFirst;
    // Both maps made or checked in this round, and then moved back: each finds it again.
    hole->PositionX = 50;
    EXPECT_EQ(v.GetOuterRegionOf(hole), plate) << allFirst;
    EXPECT_EQ(v.GetOuterRegionOfAny(hole), plate) << allFirst;
  }
}

// A map is served again without being compared with the lines while nothing it was made of has
// been written since (the shape stamp and the view's item lists stand). Whatever the change, told
// to the view or not (values written in place, flags, a line leaving its group, another order of
// the view's lists, an undo), the maps served afterwards are those a fresh build makes.
TEST_F(RegionMaps, TheMapsServedAreFreshBuildsAfterEveryKindOfChange) {
  struct TItems {
    CMachineDrawingContainer* View;
    CGroup* Plate;
    CCircle* Hole;
    CGroup* Pocket;
    CStraight* Loose;
    CSpline* Curve;
  };
  const struct {
    const char* What;
    std::function<void(TItems&)> Change;
    bool Redrawn = false;  // a circle's outline drawn again where it lay
    bool Spline = false;   // a spline among the lines: its points move no stamp
  } changes[] = {
      {"a circle's centre written", [](TItems& t) { t.Hole->PositionX = 300; }},
      {"a circle's radius written", [](TItems& t) { t.Hole->Radius = 80; }},
      {"a group moved", [](TItems& t) { t.Pocket->Move(150, 0); }},
      {"a line turned in place", [](TItems& t) { t.Loose->Angle = kPi / 2; }},
      {"a line scaled in place", [](TItems& t) { t.Loose->ScaleX = 8; }},
      {"a line reversed", [](TItems& t) { t.Loose->Reversed = true; }},
      {"a machine type written", [](TItems& t) { t.Hole->MachineType = kPunch; }},
      {"a region role set", [](TItems& t) { t.Pocket->SetRegionRole(3); }},
      {"a line taken out of its group", [](TItems& t) { t.Pocket->RemoveObj(t.Pocket->GetItem(0)); }},
      {"the view's lines in another order", [](TItems& t) { t.View->MoveItemToFront(t.Loose); }},
      {"a line taken off the view's list", [](TItems& t) { t.View->GraphObjList->Remove(t.Loose); }},
      {"a spline's point written", [](TItems& t) { t.Curve->SetControlPoint(3, 400, 0); }, false, true},
      // Items read from a stream move no stamp while they are read: the view's lists tell of them.
      {"a group and a circle pasted from a stream",
       [](TItems& t) {
         TMemoryStream stream;
         t.View->ClearSelection();
         t.View->SelectItem(t.Pocket);
         t.View->SelectItem(t.Hole);
         t.View->ftmpGroup->WriteItems(&stream, false);
         t.View->ClearSelection();
         stream.Seek(0, soFromBeginning);
         t.View->InsertObjectsFromStream(&stream);
         t.View->ClearSelection();
       },
       true},
      {"an edit undone",
       [](TItems& t) {
         t.View->UndoEnabled = true;
         t.View->UndoBeginModify(nullptr, t.Hole);
         t.Hole->PositionX = 260;
         t.Hole->MarkChanged();
         t.View->UndoEndModify(false, true);
         t.View->GetRegionItemList();
         t.View->Undo();
       },
       true},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.What);
    CMachineDrawingContainer v(nullptr);
    TItems t{&v, nullptr, nullptr, nullptr, nullptr, nullptr};
    t.Plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 100});
    t.Plate->SetLineMachineTool(kLaser);
    t.Hole = v.AddCircleForMachine(kLaser, true, 30, 30, 10);
    t.Pocket = v.AddRectangle(true, false, T2DPoint{60, 60}, T2DPoint{80, 80});
    t.Pocket->SetLineMachineTool(kLaser);
    t.Loose = v.AddStraightForMachine(kLaser, true, 60, 20, 70, 20);
    if (c.Spline) {
      const T2DPoint controls[4] = {{20, 60}, {25, 70}, {35, 70}, {40, 60}};
      t.Curve = v.AddSpline(true, controls);
      t.Curve->SetLineMachineTool(kLaser);
    }
    // Both maps made and served once, then asked again with nothing changed.
    v.GetRegionItemList();
    v.FindFirstRegion(kLaser);
    ASSERT_EQ(v.GetOuterRegionOfAny(t.Hole), t.Plate);
    c.Change(t);
    for (const std::uint8_t map : {mttAllMachines, kLaser}) {
      // The map served first: the fresh build may draw outlines again, which moves the stamp.
      const CMachineDrawingContainer::TQueryBatch batch(v);
      const CRegionMapItemList* served = map == mttAllMachines ? v.GetRegionItemList() : nullptr;
      if (served == nullptr) {
        v.FindFirstRegion(kLaser);
        served = v.MachineRegionItemList[kLaser].get();
      }
      CRegionMapItemList built(true, true);
      v.FillRegionList(true, &built, map);
      EXPECT_EQ(SameEntries(*served, built, c.Redrawn ? 0.05f : 0.0f), "") << static_cast<int>(map);
    }
    // A line taken off the view's list is the caller's to free.
    if (v.GraphObjList->IndexOf(t.Loose) < 0) delete t.Loose;
  }
}

// A machine's map is made from the one before when a few regions came and went and the nesting
// of both is a tree the new ones sit in as leaves: a query's copy put in and taken out, an
// imported region. Whatever the step, the map served is the one the build makes, entry for entry
// in its order (equal areas included: two dozen equal holes go through the build's sort as it
// orders more than a few); a step the tree cannot take is left to the build.
TEST_F(RegionMaps, MapsMadeFromThePreviousOneAreThoseTheBuildMakes) {
  CMachineDrawingContainer v(nullptr);
  const auto rect = [&](double x0, double y0, double x1, double y1) {
    CGroup* g = v.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(kLaser);
    return g;
  };
  const auto circle = [&](double x, double y, double r) { return v.AddCircleForMachine(kLaser, true, x, y, r); };
  rect(0, 0, 200, 120);
  CGroup* pocket = rect(120, 20, 190, 100);
  rect(140, 40, 170, 80);  // an island in the pocket
  std::vector<CCircle*> holes;
  for (int k = 0; k < 24; ++k) holes.push_back(circle(10 + 15 * (k % 6), 15 + 20 * (k / 6), 4));
  CCircle* moved = holes[5];
  const struct {
    const char* What;
    std::function<void()> Step;
    bool FromPrevious;
  } steps[] = {
      {"the first map", [] {}, false},
      {"a hole added among equal ones", [&] { holes.push_back(circle(10, 100, 4)); }, true},
      {"a hole taken away", [&] { v.DeleteRegionGroup(holes[3]); }, true},
      {"a hole in the pocket beside the island", [&] { circle(130, 30, 3); }, true},
      {"a hole in the island", [&] { circle(155, 60, 2); }, true},
      {"a square across the pocket's side", [&] { rect(110, 50, 125, 60); }, true},
      {"a hole moved without a notice", [&] { moved->PositionY += 3; }, true},
      {"a hole made a boundary", [&] { holes[7]->SetRegionRole(3); }, true},
      {"a square around two holes", [&] { rect(3, 8, 32, 22); }, false},
      {"the pocket holding the island taken away", [&] { v.DeleteRegionGroup(pocket); }, false},
      {"after a build, a hole again", [&] { circle(100, 100, 4); }, true},
      {"an open line", [&] { v.AddStraightForMachine(kLaser, true, 100, 5, 110, 8); }, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.What);
    s.Step();
    const std::uint64_t before = v.MapsUpdatedFromPrevious();
    const CMachineDrawingContainer::TQueryBatch batch(v);
    v.FindFirstRegion(kLaser);
    EXPECT_EQ(v.MapsUpdatedFromPrevious() - before, s.FromPrevious ? 1u : 0u);
    CRegionMapItemList built(true, true);
    v.FillRegionList(true, &built, kLaser);
    EXPECT_EQ(SameEntries(*v.MachineRegionItemList[kLaser], built), "");
  }
}

TEST_F(RegionMaps, EntriesOwnTheirOutlines) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CCircle* hole = Circle(50, 50, 10);
  CRegionMapItem* e = Entry(hole);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->Polygon, nullptr);
  EXPECT_NE(e->Polygon.get(), hole->GetPolygon());
  const int points = e->Polygon->PointCount;
  // The item drops and rebuilds its own outline; the entry's copy stays readable.
  hole->Polygon.reset();
  hole->MarkChanged();
  EXPECT_EQ(e->Polygon->PointCount, points);
  EXPECT_EQ(e->Region, hole);
  EXPECT_EQ(view.GetOuterRegionOf(hole), plate);
}

TEST_F(RegionMaps, StructuralChangesDropTheMaps) {
  CGroup* plate = Rect(0, 0, 100, 100);
  EXPECT_EQ(view.GetRegionCount(kLaser), 1);
  CCircle* hole = Circle(50, 50, 10);
  EXPECT_EQ(view.GetRegionCount(kLaser), 2);
  EXPECT_EQ(view.GetOuterRegionOf(hole), plate);
  hole->SetLineMachineTool(kPunch);
  EXPECT_EQ(view.GetRegionCount(kLaser), 1);
  EXPECT_EQ(view.GetOuterRegionOf(hole), nullptr);
  view.DeleteItem(hole);
  EXPECT_EQ(view.GetRegionCount(kPunch), 0);
  EXPECT_EQ(view.GetRegionItemList()->GetCount(), 1);
}

// A line's new machine type reaches the lists and maps whatever came before it: a change that
// already dropped them, scratch lines being built, or the line being scratch itself.
TEST_F(RegionMaps, MachineTypeChangesReachTheListsWhateverCameBefore) {
  enum class TBefore { Nothing, AnotherLineAdded, ScratchOpen, LineIsScratch };
  for (TBefore before : {TBefore::Nothing, TBefore::AnotherLineAdded, TBefore::ScratchOpen, TBefore::LineIsScratch}) {
    SCOPED_TRACE(static_cast<int>(before));
    CMachineDrawingContainer v(nullptr);
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 100});
    plate->SetLineMachineTool(kLaser);
    CCircle* hole = v.AddCircleForMachine(kLaser, true, 50, 50, 10);
    ASSERT_EQ(v.GetOuterRegionOf(hole), plate);
    std::optional<CMachineDrawingContainer::TScratchLines> scratch;
    if (before == TBefore::AnotherLineAdded) v.AddCircleForMachine(kLaser, true, 20, 20, 5);
    if (before == TBefore::ScratchOpen || before == TBefore::LineIsScratch) scratch.emplace(v);
    const int laser = before == TBefore::AnotherLineAdded ? 3 : 2;
    const std::uint64_t stamp = RegionMapsStamp(v);
    if (before == TBefore::LineIsScratch) {
      CCircle* made = v.AddCircleForMachine(kLaser, true, 50, 50, 30);
      made->SetLineMachineTool(kPunch);
      // Scratch, made and changed: the view's regions stand as they were.
      EXPECT_EQ(RegionMapsStamp(v), stamp);
      EXPECT_EQ(v.GetRegionCount(kPunch), 0);
      EXPECT_EQ(v.GetRegionCount(kLaser), laser);
      EXPECT_EQ(v.GetOuterRegionOf(hole), plate);
      continue;
    }
    hole->SetLineMachineTool(kPunch);
    if (before == TBefore::ScratchOpen) {
      EXPECT_NE(RegionMapsStamp(v), stamp);
    }
    EXPECT_EQ(v.GetRegionCount(kLaser), laser - 1);
    EXPECT_EQ(v.GetRegionCount(kPunch), 1);
    EXPECT_EQ(v.GetOuterRegionOf(hole), nullptr);
    EXPECT_EQ(v.GetOuterRegionOfAny(hole), plate);
  }
}

TEST_F(RegionMaps, ScratchLinesComeAndGoWithoutTheMapsBeingMadeAgain) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CCircle* hole = Circle(50, 50, 10);
  ASSERT_EQ(view.GetOuterRegionOf(hole), plate);
  ASSERT_EQ(view.GetOuterRegionOfAny(hole), plate);
  ASSERT_EQ(view.GetRegionCount(kLaser), 2);
  const std::uint64_t stamp = RegionMapsStamp(view);
  CStraight* kept = nullptr;
  {
    const CMachineDrawingContainer::TScratchLines scratch(view);
    // Built as toolpaths are: nothing recorded for undo.
    view.UndoSuspended = true;
    // A ring round the whole plate would be its outer region, a square in the hole the hole's
    // inner one, were they the view's own.
    CCircle* ring = Circle(50, 50, 500);
    CGroup* square = Rect(45, 45, 55, 55);
    kept = view.AddStraightForMachine(kLaser, true, 5, 5, 6, 6);
    view.ftmpGroup->InsertObj(kept, -1);
    view.ftmpGroup->Clear();
    EXPECT_EQ(view.GetRegionCount(kLaser), 2);
    EXPECT_EQ(view.GetOuterRegionOf(plate), nullptr);
    EXPECT_EQ(view.GetInnerRegionOf(hole), nullptr);
    EXPECT_EQ(view.GetOuterRegionOfAny(hole), plate);
    view.DeleteItem(ring);
    view.DeleteRegionGroup(square);
    EXPECT_EQ(RegionMapsStamp(view), stamp);
  }
  // The line left over is the view's own from now on.
  EXPECT_NE(RegionMapsStamp(view), stamp);
  EXPECT_EQ(view.GetRegionCount(kLaser), 3);
  EXPECT_EQ(view.GetOuterRegionOf(kept), plate);
}

namespace {
// A works object whose new lines take the given machine type, as the program's does: each line
// is given it in its constructor, before the view is told the line is made.
class NewLinesOfType : public CMachineWorks {
public:
  explicit NewLinesOfType(std::uint8_t type) : type_(type), previous_(GetMachineWorks()) { SetMachineWorks(this); }
  ~NewLinesOfType() override { SetMachineWorks(previous_); }
  NewLinesOfType(const NewLinesOfType&) = delete;
  NewLinesOfType& operator=(const NewLinesOfType&) = delete;
  std::uint8_t GetCurrentMachineType() override { return type_; }
  int GetMachineCount() override { return 0; }
  CLineMachine* MachineToolByMTT(std::uint8_t) override { return nullptr; }
  AnsiString VolumeToText(double) override { return AnsiString(); }

private:
  std::uint8_t type_;
  CMachineWorks* previous_;
};
}  // namespace

TEST_F(RegionMaps, ScratchLinesTakingTheCurrentMachineTypeLeaveTheMapsAsTheyAre) {
  // New lines of the regions' own machine, of another one, and lines a toolpath sets to its own.
  for (const std::uint8_t current : {kLaser, kPunch}) {
    SCOPED_TRACE(static_cast<int>(current));
    CMachineDrawingContainer v(nullptr);
    const NewLinesOfType works(current);
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 100});
    plate->SetLineMachineTool(kLaser);
    CCircle* hole = v.AddCircleForMachine(kLaser, true, 50, 50, 10);
    ASSERT_EQ(v.GetOuterRegionOf(hole), plate);
    ASSERT_EQ(v.GetOuterRegionOfAny(hole), plate);
    ASSERT_EQ(v.GetRegionCount(kLaser), 2);
    const std::uint64_t stamp = RegionMapsStamp(v);
    CCircle* kept = nullptr;
    {
      const CMachineDrawingContainer::TScratchLines scratch(v);
      v.UndoSuspended = true;
      // Each made after a query, as a toolpath's lines are between the questions of its build.
      CCircle* ring = v.AddCircleForMachine(mttKeepDefault, true, 50, 50, 500);
      EXPECT_EQ(v.GetOuterRegionOf(hole), plate);
      CArc* arc = v.AddArcForMachine(kPunch, true, 50, 50, 20, 0, 1);
      EXPECT_EQ(v.GetOuterRegionOfAny(hole), plate);
      CGroup* square = v.AddRectangle(true, false, T2DPoint{45, 45}, T2DPoint{55, 55});
      square->SetLineMachineTool(kLaser);
      EXPECT_EQ(v.GetInnerRegionOf(hole), nullptr);
      kept = v.AddCircleForMachine(kLaser, true, 20, 20, 5);
      EXPECT_EQ(v.GetRegionCount(kLaser), 2);
      EXPECT_EQ(v.GetOuterRegionOf(plate), nullptr);
      v.DeleteItem(ring);
      v.DeleteItem(arc);
      v.DeleteRegionGroup(square);
      EXPECT_EQ(RegionMapsStamp(v), stamp);
    }
    // The circle left over is the view's own from now on, and so is a line made outside scratch.
    EXPECT_NE(RegionMapsStamp(v), stamp);
    EXPECT_EQ(v.GetOuterRegionOf(kept), plate);
    const std::uint64_t after = RegionMapsStamp(v);
    CCircle* added = v.AddCircleForMachine(mttKeepDefault, true, 80, 80, 5);
    EXPECT_NE(RegionMapsStamp(v), after);
    EXPECT_EQ(v.GetOuterRegionOfAny(added), plate);
    EXPECT_EQ(v.GetRegionCount(kLaser), current == kLaser ? 4 : 3);
  }
}

TEST_F(RegionMaps, OtherChangesAmidScratchStillDropTheMaps) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CCircle* hole = Circle(50, 50, 10);
  CCircle* other = Circle(20, 20, 5);
  ASSERT_EQ(view.GetOuterRegionOf(other), plate);
  const CMachineDrawingContainer::TScratchLines scratch(view);
  const std::uint64_t stamp = RegionMapsStamp(view);
  view.DeleteItem(other);
  EXPECT_NE(RegionMapsStamp(view), stamp);
  EXPECT_EQ(view.GetRegionCount(kLaser), 2);
  // A scratch item admitted as a region stands in the maps like any other.
  CCircle* standIn = Circle(50, 50, 30);
  EXPECT_EQ(view.GetOuterRegionOf(hole), plate);
  view.AdmitScratchItem(standIn);
  EXPECT_EQ(view.GetRegionCount(kLaser), 3);
  EXPECT_EQ(view.GetOuterRegionOf(hole), standIn);
  EXPECT_EQ(view.GetOuterRegionOf(standIn), plate);
}

TEST_F(RegionMaps, ASteadyViewSeesStructuralChangesAtOnceAndMovesOnceItEnds) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CCircle* hole = Circle(50, 50, 10);
  ASSERT_EQ(view.GetOuterRegionOf(hole), plate);
  hole->PositionX = 300;
  {
    const CMachineDrawingContainer::TSteadyGeometry steady(view);
    // Compared once when the steady run begins.
    EXPECT_EQ(view.GetOuterRegionOf(hole), nullptr);
    CCircle* added = Circle(20, 20, 5);
    EXPECT_EQ(view.GetOuterRegionOf(added), plate);
  }
  hole->PositionX = 50;
  EXPECT_EQ(view.GetOuterRegionOf(hole), plate);
}

TEST_F(RegionMaps, PositionToRegionAsksTheMap) {
  CGroup* plate = Rect(0, 0, 100, 100);
  CStraight* inside = view.AddStraightForMachine(kLaser, true, 10, 10, 20, 20);
  EXPECT_EQ(PrimitivePositionToRegion(inside, plate), rpInside);
  EXPECT_TRUE(view.IsInsideRegion(inside, plate));
  // A line of no view is not in the map and is judged by geometry alone.
  CStraight loose(nullptr, -1);
  loose.PositionX = 50;
  loose.PositionY = 50;
  loose.SetEndPoint(150, 50);
  EXPECT_FALSE(view.IsInsideRegion(&loose, plate));
  EXPECT_EQ(PrimitivePositionToRegion(&loose, plate), rpOneCrossing);
}

TEST_F(RegionMaps, QueriesFromTwoThreads) {
  CGroup* plate = Rect(0, 0, 1000, 1000);
  std::vector<CDrawingPrim*> holes;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) holes.push_back(Circle(25 + i * 48, 25 + j * 48, 5));
  std::atomic<int> wrong{0};
  auto reader = [&] {
    for (int round = 0; round < 30; ++round) {
      view.ClearRegionItemList();
      view.ClearAllMachineRegionMaps();
      for (std::size_t k = 0; k < holes.size(); k += 37)
        if (view.GetOuterRegionOf(holes[k]) != plate || view.GetOuterRegionOfAny(holes[k]) != plate) ++wrong;
      if (view.GetOutermostRegion(kLaser) != plate) ++wrong;
    }
  };
  std::thread worker(reader);
  reader();
  worker.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Reads only, on a view that has never been asked anything: both threads build the items'
// outlines, the maps and their indexes on first use, and must see the same answers.
TEST(RegionMapReaders, FirstQueriesFromTwoThreadsAgree) {
  RegisterDrawingClasses();
  for (int round = 0; round < 4; ++round) {
    CMachineDrawingContainer view(nullptr);
    CGroup* plate = view.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{400, 400});
    plate->SetLineMachineTool(kLaser);
    std::vector<CDrawingPrim*> holes;
    std::vector<CGroup*> pockets;
    for (int i = 0; i < 6; ++i) {
      holes.push_back(view.AddCircleForMachine(kLaser, true, 30 + i * 60, 40, 10));
      CGroup* pocket = view.AddRectangle(true, false, T2DPoint{10.0 + i * 60, 200}, T2DPoint{50.0 + i * 60, 260});
      pocket->SetLineMachineTool(kPunch);
      pockets.push_back(pocket);
    }
    CStraight* inside = view.AddStraightForMachine(kLaser, true, 20, 120, 380, 140);
    CStraight* twice = view.AddStraightForMachine(kLaser, true, 30, 280, 30, 150);  // through a pocket
    // A line of no view, judged by geometry alone; it would leave two outermost outlines.
    CStraight loose(nullptr, -1);
    loose.PositionX = 200;
    loose.PositionY = 300;
    loose.SetEndPoint(500, 320);
    CStraight* crossing = &loose;
    std::atomic<int> wrong{0};
    auto reader = [&](int shift) {
      for (int k = 0; k < 12; ++k) {
        const std::size_t h = static_cast<std::size_t>(k + shift) % holes.size();
        if (view.GetOuterRegionOf(holes[h]) != plate) ++wrong;
        if (view.GetOuterRegionOfAny(pockets[h]) != plate) ++wrong;
        if (view.GetOuterRegionOfMachine(kPunch, pockets[h]) != nullptr) ++wrong;
        if (view.GetInnerRegionOfAny(holes[h]) != nullptr) ++wrong;
        if (view.GetOutermostRegion(kLaser) != plate || view.GetOutermostRegion(kPunch) != nullptr) ++wrong;
        if (view.GetDesignOutermostRegion() != plate) ++wrong;
        if (view.GetRootRegionOfAny(pockets[h]) != plate) ++wrong;
        if (PrimitivePositionToRegion(inside, plate) != rpInside) ++wrong;
        if (PrimitivePositionToRegion(crossing, plate) != rpOneCrossing) ++wrong;
        if (PrimitivePositionToRegion(twice, pockets[0]) != rpSeveralCrossings) ++wrong;
        if (PrimitivePositionToRegion(crossing, pockets[h]) != rpApart) ++wrong;
        if (!view.IsInsideRegion(inside, plate) || view.IsInsideRegion(crossing, plate)) ++wrong;
        if (k % 4 == 0) {  // rebuilds every outline of the view meanwhile
          std::unique_ptr<TListT<TListT<CDrawingPrim>>> families(view.GetClosedRegionsList());
          if (families->GetCount() != 1) ++wrong;
        }
        if (view.GetRegionCount(kLaser) != 9 || view.GetRegionItemList()->GetCount() != 15) ++wrong;
      }
    };
    std::thread worker(reader, round);
    reader(round + 3);
    worker.join();
    EXPECT_EQ(wrong.load(), 0) << "round " << round;
  }
}

TEST_F(RegionMaps, ViewRecordEndsWithMarkerAndStoredHeights) {
  Rect(0, 0, 10, 10);
  view.StoredHeights = true;
  TMemoryStream stream;
  view.SaveViewToStream(&stream, false);
  const auto size = stream.GetSize();
  ASSERT_GE(size, 5);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(size));
  const std::uint8_t tail[5] = {0xE9, 0x03, 0x00, 0x00, 0x01};
  EXPECT_EQ(std::memcmp(bytes.data() + size - 5, tail, 5), 0);

  CMachineDrawingContainer copy(nullptr);
  stream.SetPosition(0);
  copy.LoadViewFromStream(&stream, nullptr);
  EXPECT_TRUE(copy.StoredHeights);
  EXPECT_EQ(stream.GetPosition(), size);
  EXPECT_EQ(copy.GetRegionCount(kLaser), 1);

  // A record without the block: whatever follows is read from where the block would start.
  TMemoryStream old;
  view.CDrawingContainer::SaveViewToStream(&old, false);
  const auto oldSize = old.GetSize();
  old.WriteValue<std::int32_t>(77);
  CMachineDrawingContainer older(nullptr);
  old.SetPosition(0);
  older.LoadViewFromStream(&old, nullptr);
  EXPECT_FALSE(older.StoredHeights);
  EXPECT_EQ(old.GetPosition(), oldSize);
}

TEST(ViewQueries, MeetingPoints) {
  CMachineDrawingContainer view(nullptr);
  CStraight* a = view.AddStraightForMachine(255, true, 0, 0, 10, 0);
  CStraight* endToEnd = view.AddStraightForMachine(255, true, 10, 0, 10, 10);
  CStraight* tee = view.AddStraightForMachine(255, true, 5, 0, 5, 10);
  CStraight* cross = view.AddStraightForMachine(255, true, 7, -5, 7, 5);
  double x = -1, y = -1;
  EXPECT_FALSE(CDrawingContainer::FindFirstCrossing(a, endToEnd, x, y));
  EXPECT_FALSE(CDrawingContainer::FindFirstEndTouch(a, endToEnd, x, y));
  ASSERT_TRUE(CDrawingContainer::FindFirstIntersection(a, endToEnd, x, y));
  EXPECT_DOUBLE_EQ(x, 10);
  EXPECT_FALSE(CDrawingContainer::FindFirstCrossing(a, tee, x, y));
  EXPECT_FALSE(CDrawingContainer::FindFirstIntersection(a, tee, x, y));
  ASSERT_TRUE(CDrawingContainer::FindFirstEndTouch(a, tee, x, y));
  EXPECT_DOUBLE_EQ(x, 5);
  ASSERT_TRUE(CDrawingContainer::FindFirstCrossing(a, cross, x, y));
  EXPECT_DOUBLE_EQ(x, 7);
}

TEST(ViewQueries, ShapeClasses) {
  CMachineDrawingContainer view(nullptr);
  for (int i = 0; i < 10; ++i) view.AddCircleForMachine(255, true, i * 20.0, 0, 5);
  view.AddCircleForMachine(255, true, 0, 50, 7);
  EXPECT_EQ(view.CountDistinctShapes(false), 2);
  view.AddArcForMachine(255, true, 0, 100, 5, 0, kPi);
  EXPECT_EQ(view.CountDistinctShapes(false), 3);

  CMachineDrawingContainer outlines(nullptr);
  outlines.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{2, 8});
  outlines.AddRectangle(true, false, T2DPoint{10, 0}, T2DPoint{14, 4});
  outlines.AddRectangle(true, false, T2DPoint{20, 0}, T2DPoint{22, 8});
  std::unique_ptr<TShapeClasses> classes(outlines.GetMatchingOutlineClasses(false));
  EXPECT_EQ(classes->GetCount(), 1);
  EXPECT_EQ(outlines.CountDistinctItems(false), 1);
}

namespace {

CGroup* PolygonGroup(CDrawingContainer& view, const std::vector<T2DPoint>& pts) {
  std::vector<CGraphic*> lines;
  for (std::size_t i = 0; i < pts.size(); ++i)
    lines.push_back(view.AddStraight(true, pts[i], pts[(i + 1) % pts.size()]));
  return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
}

bool Holds(TListT<CDrawingPrim>* list, CDrawingPrim* item) { return list->IndexOf(item) >= 0; }

}  // namespace

TEST(ViewQueries, TopLevelItemsSelectedNestedAndAuxiliary) {
  CDrawingContainer view(nullptr);
  CGroup* selected = PolygonGroup(view, {{0, 0}, {1, 0}, {1, 1}});
  CGroup* inner = PolygonGroup(view, {{5, 0}, {6, 0}, {6, 1}});
  CStraight* loose = view.AddStraight(true, T2DPoint{10, 0}, T2DPoint{11, 0});
  CStraight* aux = view.AddStraight(true, T2DPoint{20, 0}, T2DPoint{21, 0});
  aux->Auxiliary = true;
  // inner goes into an outer group together with one more straight.
  view.ClearSelection();
  view.SelectItem(inner);
  view.SelectItem(view.AddStraight(true, T2DPoint{7, 0}, T2DPoint{8, 0}));
  CGroup* outer = view.GroupSelection();
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(inner->GetGroup(), outer);
  view.ClearSelection();
  view.SelectItem(selected);

  std::unique_ptr<TListT<CDrawingPrim>> all(view.GetTopLevelItems(false));
  EXPECT_TRUE(Holds(all.get(), selected));  // being selected does not hide its level
  EXPECT_TRUE(Holds(all.get(), outer));
  EXPECT_FALSE(Holds(all.get(), inner));
  EXPECT_TRUE(Holds(all.get(), loose));
  EXPECT_FALSE(Holds(all.get(), aux));
  EXPECT_FALSE(Holds(all.get(), view.ftmpGroup.get()));
  EXPECT_EQ(all->GetCount(), 3);
  // Groups come first.
  EXPECT_EQ((*all)[all->GetCount() - 1], loose);
  std::unique_ptr<TListT<CDrawingPrim>> withAux(view.GetTopLevelItems(true));
  EXPECT_EQ(withAux->GetCount(), 4);

  std::unique_ptr<TListT<CDrawingPrim>> closed(view.GetClosedTopLevelItems(false));
  ASSERT_EQ(closed->GetCount(), 1);
  EXPECT_EQ((*closed)[0], selected);
  std::vector<CDrawingPrim*> open;
  view.GetOpenTopLevelItems(false, open);
  EXPECT_EQ(open, (std::vector<CDrawingPrim*>{outer, loose}));
  std::vector<CDrawingPrim*> prims;
  view.GetAllPrimitives(false, prims);
  EXPECT_EQ(prims.size(), 8u);
}

TEST(ViewQueries, OutlineClassesTellShapesApart) {
  struct Case {
    const char* name;
    std::vector<T2DPoint> a, b;
    bool oneClass;
  } cases[] = {
      {"moved copy", {{0, 0}, {4, 0}, {4, 3}}, {{10, 10}, {14, 10}, {14, 13}}, true},
      {"2x8 and 4x4", {{0, 0}, {2, 0}, {2, 8}, {0, 8}}, {{10, 0}, {14, 0}, {14, 4}, {10, 4}}, true},
      {"L and its mirror",
       {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}},
       {{30, 0}, {20, 0}, {20, 4}, {26, 4}, {26, 10}, {30, 10}},
       false},
      {"other area", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{10, 0}, {15, 0}, {15, 4}, {10, 4}}, false},
  };
  for (const Case& c : cases) {
    CDrawingContainer view(nullptr);
    PolygonGroup(view, c.a);
    PolygonGroup(view, c.b);
    std::unique_ptr<TShapeClasses> classes(view.GetMatchingOutlineClasses(false));
    EXPECT_EQ(classes->GetCount(), c.oneClass ? 1 : 2) << c.name;
  }
  // Two equal splines are never one class; two equal straights are, also as open
  // single-member groups beside the outlines.
  CDrawingContainer view(nullptr);
  const T2DPoint s1[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}}, s2[4] = {{10, 0}, {11, 2}, {13, 2}, {14, 0}};
  view.AddSpline(true, s1);
  view.AddSpline(true, s2);
  EXPECT_EQ(view.CountDistinctShapes(false), 2);
  CStraight* one = view.AddStraight(true, T2DPoint{0, 10}, T2DPoint{3, 10});
  view.AddStraight(true, T2DPoint{0, 20}, T2DPoint{0, 23});
  EXPECT_EQ(view.CountDistinctShapes(false), 3);
  CGraphic* members[] = {one};
  view.NewGroupFromItems(members, 1);
  PolygonGroup(view, {{50, 0}, {54, 0}, {54, 3}});
  // One outline class, two spline classes and one straight class.
  EXPECT_EQ(view.CountDistinctItems(false), 4);
}

TEST(ViewQueries, SameOutlineCountsPrimitivesAndMatchesEachOfTheFirst) {
  CDrawingContainer view(nullptr);
  // A square whose top is in two halves, and a square with an extra piece along its bottom.
  CGroup* split = PolygonGroup(view, {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}});
  CGroup* extra = PolygonGroup(view, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  CStraight* piece = view.AddStraight(true, T2DPoint{2, 0}, T2DPoint{6, 0});
  extra->InsertObj(piece, -1);
  CGroup* moved = PolygonGroup(view, {{1, 0}, {11, 0}, {11, 10}, {6, 10}, {1, 10}});
  CGroup* plain = PolygonGroup(view, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(CDrawingContainer::RegionsHaveSameOutline(split, extra));
  EXPECT_TRUE(CDrawingContainer::RegionsHaveSameOutline(extra, split));
  EXPECT_FALSE(CDrawingContainer::RegionsHaveSameOutline(split, moved));  // the sides at x = 0 and 11 match nothing
  EXPECT_FALSE(CDrawingContainer::RegionsHaveSameOutline(split, plain));  // five primitives against four
  EXPECT_TRUE(CDrawingContainer::RegionsHaveSameOutline(plain, plain));
}

// Answers kept beyond a view's life (the last planning run's) are filed under the view's number:
// a view made later in the very place of a freed one must not pass for it, nor a copy for its
// original.
TEST(ViewInstanceNumber, AViewMadeWhereAFreedOneLayHasANumberOfItsOwn) {
  RegisterDrawingClasses();
  alignas(CMachineDrawingContainer) unsigned char place[sizeof(CMachineDrawingContainer)];
  auto* first = new (place) CMachineDrawingContainer(nullptr);
  const std::uint64_t number = first->InstanceNumber();
  EXPECT_EQ(first->InstanceNumber(), number) << "a view keeps its number";
  first->~CMachineDrawingContainer();
  auto* second = new (place) CMachineDrawingContainer(nullptr);
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(place));
  EXPECT_NE(second->InstanceNumber(), number);
  std::unique_ptr<CDrawingContainer> copy(second->CreateCopy());
  auto* copied = dynamic_cast<CMachineDrawingContainer*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->InstanceNumber(), second->InstanceNumber());
  EXPECT_NE(copied->InstanceNumber(), number);
  copy.reset();
  second->~CMachineDrawingContainer();
}

// The outermost region is kept for the view's lists and maps between queries: every kind of edit
// that changes it must be seen by the next query, asked after the answer was kept.
TEST_F(RegionMaps, OutermostRegionFollowsEditsAfterItWasAsked) {
  struct TCase {
    const char* name;
    // The edit, given the plate and the hole; answers the outermost region expected after it.
    std::function<CDrawingPrim*(CMachineDrawingContainer&, CGroup*, CCircle*)> edit;
  };
  const TCase cases[] = {
      {"hole moved out of the plate",
       [](CMachineDrawingContainer&, CGroup*, CCircle* hole) -> CDrawingPrim* {
         hole->PositionX = 300.0;
         hole->MarkChanged();
         return nullptr;
       }},
      {"region added beside the plate",
       [](CMachineDrawingContainer& v, CGroup*, CCircle*) -> CDrawingPrim* {
         v.AddCircleForMachine(kLaser, true, 300, 300, 5);
         return nullptr;
       }},
      {"region added around the plate",
       [](CMachineDrawingContainer& v, CGroup*, CCircle*) -> CDrawingPrim* {
         CGroup* around = v.AddRectangle(true, false, T2DPoint{-10, -10}, T2DPoint{110, 110});
         around->SetLineMachineTool(kLaser);
         return around;
       }},
      {"plate given another machine",
       [](CMachineDrawingContainer&, CGroup* plate, CCircle* hole) -> CDrawingPrim* {
         plate->SetLineMachineTool(kPunch);
         return hole;
       }},
      {"plate deleted",
       [](CMachineDrawingContainer& v, CGroup* plate, CCircle* hole) -> CDrawingPrim* {
         v.DeleteRegionGroup(plate);
         return hole;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMachineDrawingContainer v(nullptr);
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 100});
    plate->SetLineMachineTool(kLaser);
    CCircle* hole = v.AddCircleForMachine(kLaser, true, 50, 50, 5);
    ASSERT_EQ(v.GetOutermostRegion(kLaser), plate);
    ASSERT_EQ(v.GetOutermostRegion(kLaser), plate);  // the kept answer
    CDrawingPrim* expected = c.edit(v, plate, hole);
    EXPECT_EQ(v.GetOutermostRegion(kLaser), expected);
  }
}
