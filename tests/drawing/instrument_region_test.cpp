#include "drawing/kernel/instrument_region.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/shapely_contours.h"
#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "support/view_fixture.h"

namespace {

class InstrumentRegionTest : public DrawingViewTest {
protected:
  // A closed polygon of straights in the given order.
  CGroup* Polygon(const std::vector<T2DPoint>& pts) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const T2DPoint& a = pts[i];
      const T2DPoint& b = pts[(i + 1) % pts.size()];
      lines.push_back(S(a.x, a.y, b.x, b.y));
    }
    return Group(lines);
  }
  // The outline's vertices, counter-clockwise, from the chaining joints.
  static std::vector<T2DPoint> Outline(CGroup* g) {
    TShareObjectsStructList joints(true, true);
    std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(g, &joints));
    std::vector<T2DPoint> pts;
    if (chain == nullptr) return pts;
    for (TShareObjectsStruct* j : joints) pts.push_back(j->Point);
    return pts;
  }
  // Two 10 x 10 squares joined by a neck 1 wide and 5 long, counter-clockwise.
  static std::vector<T2DPoint> Dumbbell() {
    return {{0, 0}, {10, 0}, {10, 4.5}, {15, 4.5}, {15, 0}, {25, 0}, {25, 10}, {15, 10}, {15, 5.5}, {10, 5.5}, {10, 10}, {0, 10}};
  }
  static CGroup* Only(TListT<CDrawingPrim>* list) {
    std::unique_ptr<TListT<CDrawingPrim>> owned(list);
    if (owned == nullptr || owned->GetCount() != 1) return nullptr;
    return dynamic_cast<CGroup*>((*owned)[0]);
  }
};

TEST_F(InstrumentRegionTest, OneStraightGivesSideLinesAtTheRadiusAndCaps) {
  CGroup* path = Group({S(0, 0, 10, 0)});
  CGroup* strip = Only(BuildInstrumentRegionForContour(path, 1.0, 0.5, 14, 0));
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->GetItemsCount(), 4);
  auto* left = dynamic_cast<CStraight*>(strip->GetItem(0));
  auto* right = dynamic_cast<CStraight*>(strip->GetItem(1));
  auto* startCap = dynamic_cast<CStraight*>(strip->GetItem(2));
  auto* endCap = dynamic_cast<CStraight*>(strip->GetItem(3));
  ASSERT_TRUE(left && right && startCap && endCap);
  EXPECT_NEAR(left->GetStartPoint().y, 1, 1e-9);
  EXPECT_NEAR(left->GetEndPoint().y, 1, 1e-9);
  EXPECT_NEAR(left->GetEndPoint().x, 10, 1e-9);
  EXPECT_NEAR(right->GetStartPoint().y, -1, 1e-9);
  EXPECT_NEAR(right->GetEndPoint().x, 10, 1e-9);
  EXPECT_NEAR(startCap->GetStartPoint().x, 0, 1e-9);
  EXPECT_NEAR(startCap->GetEndPoint().x, 0, 1e-9);
  EXPECT_NEAR(endCap->GetStartPoint().x, 10, 1e-9);
  EXPECT_NEAR(endCap->GetEndPoint().y, -1, 1e-9);
  double x, y;
  EXPECT_TRUE(strip->IsClosed(x, y));
}

TEST_F(InstrumentRegionTest, CornersGetFilletsAndTheStripCloses) {
  CGroup* path = Group({S(0, 0, 10, 0), S(10, 0, 10, 10)});
  CGroup* strip = Only(BuildInstrumentRegionForContour(path, 1.0, 0.5, 255, 0));
  ASSERT_NE(strip, nullptr);
  int arcs = 0;
  for (int i = 0; i < strip->GetItemsCount(); ++i)
    if (dynamic_cast<CArc*>(strip->GetItem(i)) != nullptr) ++arcs;
  EXPECT_EQ(arcs, 2);
  EXPECT_EQ(strip->GetItemsCount(), 8);
  double x, y;
  EXPECT_TRUE(strip->IsClosed(x, y));
}

TEST_F(InstrumentRegionTest, StripIsOneUndoStepAndNonStraightPathsAreRefused) {
  view->UndoEnabled = true;
  CGroup* path = Group({S(0, 0, 10, 0), S(10, 0, 20, 5)});
  const int before = view->GetGraphObjCount();
  CGroup* strip = Only(BuildInstrumentRegionForContour(path, 1.0, 0.5, 255, 0));
  ASSERT_NE(strip, nullptr);
  EXPECT_GT(view->GetGraphObjCount(), before);
  view->Undo();
  EXPECT_EQ(view->GetGraphObjCount(), before);
  EXPECT_EQ(view->GetGroupObjCount(), 1);

  CArc* arc = view->AddArc(true, T2DPoint{0, 0}, 5, 0, 1);
  CGroup* curved = Group({arc});
  const int items = view->GetGraphObjCount(), undo = view->UndoList->GetCount();
  std::unique_ptr<TListT<CDrawingPrim>> none(BuildInstrumentRegionForContour(curved, 1.0, 0.5, 255, 0));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_EQ(view->GetGraphObjCount(), items);
  EXPECT_EQ(view->UndoList->GetCount(), undo);
}

TEST_F(InstrumentRegionTest, SquareOffsetGrowsAndShrinksFromItsCentre) {
  struct Case {
    double d, side;
  } cases[] = {{1, 12}, {-1, 8}, {2.5, 15}};
  for (const Case& c : cases) {
    CGroup* square = Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});  // drawn clockwise
    CEquidistantRegion builder(square, c.d);
    CGroup* offset = Only(builder.BuildRegion(255));
    ASSERT_NE(offset, nullptr) << c.d;
    double minX, minY, maxX, maxY;
    offset->GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(maxX - minX, c.side, 1e-9) << c.d;
    EXPECT_NEAR(maxY - minY, c.side, 1e-9) << c.d;
    EXPECT_NEAR((minX + maxX) / 2, 5, 1e-9) << c.d;
    EXPECT_NEAR((minY + maxY) / 2, 5, 1e-9) << c.d;
    EXPECT_EQ(offset->GetItemsCount(), 4);
  }
}

TEST_F(InstrumentRegionTest, RefusedOffsetsLeaveTheViewAsItWas) {
  CCircle* circle = view->AddCircle(true, T2DPoint{0, 0}, 5);
  CGroup* round = Group({circle});
  CGroup* square = Polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  // Two squares joined by a neck 1 wide: offset by -1 the sides of the neck pass each other.
  CGroup* dumbbell = Polygon(Dumbbell());
  const int items = view->GetGraphObjCount(), groups = view->GetGroupObjCount();
  struct Case {
    CGroup* group;
    double d;
  } cases[] = {{round, -5}, {round, 0}, {square, -6}, {square, 0}, {dumbbell, -1}, {dumbbell, -0.5}};
  for (const Case& c : cases) {
    CEquidistantRegion builder(c.group, c.d);
    std::unique_ptr<TListT<CDrawingPrim>> result(builder.BuildRegion(255));
    EXPECT_EQ(result, nullptr) << c.d;
    EXPECT_EQ(view->GetGraphObjCount(), items) << c.d;
    EXPECT_EQ(view->GetGroupObjCount(), groups) << c.d;
  }
  CEquidistantRegion grow(round, 2);
  CGroup* bigger = Only(grow.BuildRegion(255));
  ASSERT_NE(bigger, nullptr);
  auto* c7 = dynamic_cast<CCircle*>(bigger->GetItem(0));
  ASSERT_NE(c7, nullptr);
  EXPECT_NEAR(c7->Radius, 7, 1e-12);
}

TEST_F(InstrumentRegionTest, ContoursWithASplineOrACircleAmongOthersAreRefused) {
  CArc* arc = view->AddArc(true, T2DPoint{5, 0}, 5, M_PI, M_PI);  // lower half from (0,0) to (10,0)
  CCircle* circle = view->AddCircle(true, T2DPoint{5, 5}, 1);
  CGroup* g = Group({S(0, 0, 10, 0), arc, circle});
  CEquidistantRegion builder(g, 1);
  std::unique_ptr<TListT<CDrawingPrim>> result(builder.BuildRegion(255));
  EXPECT_EQ(result, nullptr);
}

// A half disc of radius 5: a convex arc meeting a straight at two right-angled corners.
// Growing it leaves the offset arc short of the offset straight, so the joint is closed
// through tangent straights; shrinking it cuts the offset arc with the offset straight.
TEST_F(InstrumentRegionTest, OffsetsOfContoursWithArcsJoinAtTheirCorners) {
  struct Case {
    double d, radius, area, minX, maxX, halfHeight;
    std::size_t arcs, straights;
  } cases[] = {
      // Grown by 1: arc of radius 6, straight at x = -1, two tangent pieces of length 1.
      {1, 6, M_PI * 36 / 2 + 12, -1, 6, 6, 1, 4},
      // Shrunk by 1: the segment of the circle of radius 4 right of the chord x = 1.
      {-1, 4, 16 * std::acos(0.25) - std::sqrt(15.0), 1, 4, std::sqrt(15.0), 1, 2},
  };
  for (const Case& c : cases) {
    // A machine view, whose groups hand their machine type down to their lines.
    view = std::make_unique<CMachineDrawingContainer>(nullptr);
    CArc* arc = view->AddArc(true, T2DPoint{0, 0}, 5, -M_PI / 2, M_PI);  // (0,-5) round to (0,5)
    // The chord in two pieces: a region needs three members to be chained.
    CGroup* half = Group({arc, S(0, 5, 0, 0), S(0, 0, 0, -5)});
    ASSERT_NE(half, nullptr);
    CEquidistantRegion builder(half, c.d);
    CGroup* offset = Only(builder.BuildRegion(7));
    ASSERT_NE(offset, nullptr) << c.d;
    std::size_t arcs = 0, straights = 0;
    for (int i = 0; i < offset->GetItemsCount(); ++i) {
      CDrawingPrim* m = offset->GetItem(i);
      EXPECT_EQ(m->GetLineMachineTool(), 7) << c.d;
      if (auto* a = dynamic_cast<CArc*>(m)) {
        ++arcs;
        EXPECT_NEAR(a->Radius, c.radius, 1e-9) << c.d;
        EXPECT_NEAR(a->PositionX, 0, 1e-9) << c.d;
      } else if (dynamic_cast<CStraight*>(m) != nullptr) {
        ++straights;
      }
    }
    EXPECT_EQ(arcs, c.arcs) << c.d;
    EXPECT_EQ(straights, c.straights) << c.d;
    double x, y;
    EXPECT_TRUE(offset->IsClosed(x, y)) << c.d;
    double minX, minY, maxX, maxY;
    offset->GetBounds(minX, minY, maxX, maxY);
    EXPECT_NEAR(minX, c.minX, 1e-6) << c.d;
    EXPECT_NEAR(maxX, c.maxX, 1e-6) << c.d;
    EXPECT_NEAR(maxY, c.halfHeight, 1e-6) << c.d;
    EXPECT_NEAR(minY, -c.halfHeight, 1e-6) << c.d;
    // The polygon approximates the arc by chords, so its area is a little smaller.
    EXPECT_NEAR(offset->GetArea(), c.area, 0.02 * c.area) << c.d;
  }
}

TEST_F(InstrumentRegionTest, OffsetsAndStripsAgreeWithShapely) {
  struct Case {
    const char* id;
    std::vector<T2DPoint> pts;
    double d;
  } offsets[] = {
      {"sq+1", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
      {"sq-1", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, -1},
      {"tri+1", {{0, 0}, {8, 0}, {3, 6}}, 1},
      {"L+1", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 1},
      {"L-1", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, -1},
      {"slant-1.5", {{1, 1}, {9, 3}, {7, 9}, {2, 7}}, -1.5},
      {"sq-6", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, -6},
      {"dumbbell-0.25", Dumbbell(), -0.25},
      {"dumbbell+1", Dumbbell(), 1},
      // The neck falls apart: no region (rather than two).
      {"dumbbell-1", Dumbbell(), -1},
  };
  struct Strip {
    const char* id;
    std::vector<T2DPoint> path;
    double a;
  } strips[] = {
      {"flat", {{0, 0}, {10, 0}}, 1},
      {"slanted", {{1, 2}, {7, 9}}, 0.75},
      {"collinear", {{0, 0}, {4, 3}, {8, 6}}, 1.5},
  };
  ShapelyContourCheck check("toolregion");
  ASSERT_TRUE(check.Ready());
  {
    std::ofstream f(check.Input());
    f.precision(17);
    for (const Case& c : offsets) {
      CEquidistantRegion builder(Polygon(c.pts), c.d);
      CGroup* result = Only(builder.BuildRegion(255));
      const std::vector<T2DPoint> outline = result != nullptr ? Outline(result) : std::vector<T2DPoint>{};
      f << "O " << c.id << " " << c.d << " " << c.pts.size();
      for (const T2DPoint& p : c.pts) f << " " << p.x << " " << p.y;
      f << " " << (result != nullptr ? 1 : 0) << " " << outline.size();
      for (const T2DPoint& p : outline) f << " " << p.x << " " << p.y;
      f << "\n";
    }
    for (const Strip& s : strips) {
      std::vector<CGraphic*> lines;
      for (std::size_t i = 0; i + 1 < s.path.size(); ++i)
        lines.push_back(S(s.path[i].x, s.path[i].y, s.path[i + 1].x, s.path[i + 1].y));
      CGroup* strip = Only(BuildInstrumentRegionForContour(Group(lines), s.a, 0.5, 255, 0));
      ASSERT_NE(strip, nullptr) << s.id;
      const std::vector<T2DPoint> outline = Outline(strip);
      f << "S " << s.id << " " << s.a << " " << s.path.size();
      for (const T2DPoint& p : s.path) f << " " << p.x << " " << p.y;
      f << " " << outline.size();
      for (const T2DPoint& p : outline) f << " " << p.x << " " << p.y;
      f << "\n";
    }
  }
  ASSERT_EQ(check.Run(), 0) << check.Command();
  const std::vector<std::string> verdicts = check.Verdicts();
  for (const std::string& line : verdicts) EXPECT_EQ(line.rfind("OK ", 0), 0u) << line;
  EXPECT_EQ(static_cast<int>(verdicts.size()), static_cast<int>(std::size(offsets) + std::size(strips)));
}

// A fillet that would use up a whole side line (here both: the inner one of radius b on a
// side 0.5 long, the outer one of radius 2a + b on a side 2.5 long) is left out and the corner
// stays sharp; a path with room keeps both fillets. Either way the strip is one closed
// outline and one undo step.
TEST_F(InstrumentRegionTest, FilletsThatWouldUseUpASideLeaveTheCornerSharp) {
  struct Case {
    double endY;
    int arcs, straights;
    double area;
  } cases[] = {
      {1.5, 0, 6, 11 * 2 + 2 * 0.5},
      // Side lines 2 and 4 long: the inner round of 0.5 (which adds to the strip) and the
      // outer one of 2.5 (which takes away) fit.
      {3.0, 2, 6, 11 * 2 + 2 * 2 + (0.5 * 0.5 - 2.5 * 2.5) * (1 - M_PI / 4)},
  };
  for (const Case& c : cases) {
    view = std::make_unique<CDrawingContainer>(nullptr);
    view->UndoEnabled = true;
    CGroup* path = Group({S(0, 0, 10, 0), S(10, 0, 10, c.endY)});
    const int items = view->GetGraphObjCount(), groups = view->GetGroupObjCount();
    CGroup* strip = Only(BuildInstrumentRegionForContour(path, 1.0, 0.5, 255, 0));
    ASSERT_NE(strip, nullptr) << c.endY;
    int arcs = 0, straights = 0;
    for (int i = 0; i < strip->GetItemsCount(); ++i) {
      CDrawingPrim* m = strip->GetItem(i);
      if (dynamic_cast<CArc*>(m) != nullptr) ++arcs;
      else if (auto* s = dynamic_cast<CStraight*>(m)) {
        ++straights;
        EXPECT_GT(s->GetLength(), 0.1) << c.endY;
      }
    }
    EXPECT_EQ(arcs, c.arcs) << c.endY;
    EXPECT_EQ(straights, c.straights) << c.endY;
    double x, y;
    EXPECT_TRUE(strip->IsClosed(x, y)) << c.endY;
    strip->GetPolygon();
    EXPECT_FALSE(strip->FictPolygon) << c.endY;
    // The polygon follows the arcs by chords, a little inside them.
    EXPECT_NEAR(strip->GetArea(), c.area, 0.05) << c.endY;
    view->Undo();
    EXPECT_EQ(view->GetGraphObjCount(), items) << c.endY;
    EXPECT_EQ(view->GetGroupObjCount(), groups) << c.endY;
  }
}

}  // namespace
