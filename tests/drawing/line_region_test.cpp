// A test straight against a region: plain crossings, extension across the region, trimming to
// the nearest stretch, and duplicate crossings at vertices.
#include "drawing/kernel/line_region.h"

#include <gtest/gtest.h>

#include "region_fixture.h"

namespace {

class LineRegion : public ::testing::Test {
protected:
  RegionFixture f;
  CGroup* Rectangle() { return f.Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}); }
  // A U open at the top: arms 0..5 and 15..20, bottom 0..5 high, 20 high overall.
  CGroup* U() {
    return f.Polygon({{0, 0}, {20, 0}, {20, 20}, {15, 20}, {15, 5}, {5, 5}, {5, 20}, {0, 20}});
  }
};

TEST_F(LineRegion, PlainLineAcrossRectangleGivesTwoRecordsSortedByX) {
  CGroup* region = Rectangle();
  CStraight* line = f.Straight(25, 5, -5, 5);
  TIntersectionList records;
  ASSERT_EQ(IntersectLineWithRegion(line, region, records, false, false, false, false, false), 2);
  EXPECT_DOUBLE_EQ(records[0].X, 0.0);
  EXPECT_DOUBLE_EQ(records[1].X, 20.0);
  for (const auto& r : records) {
    EXPECT_EQ(r.Primitive1, line);
    EXPECT_DOUBLE_EQ(r.Y, 5.0);
  }
  // The line itself is not touched in plain mode.
  EXPECT_DOUBLE_EQ(line->PositionX, 25.0);
  EXPECT_DOUBLE_EQ(line->DeltaX, -30.0);
}

TEST_F(LineRegion, RecordsAreAppendedAfterWhatTheCallerHolds) {
  CGroup* region = Rectangle();
  CStraight* line = f.Straight(10, -5, 10, 15);
  TIntersectionList records(3);
  ASSERT_EQ(IntersectLineWithRegion(line, region, records, false, false, false, false, false), 2);
  ASSERT_EQ(records.size(), 5u);
  // A vertical spread sorts by y.
  EXPECT_DOUBLE_EQ(records[3].Y, 0.0);
  EXPECT_DOUBLE_EQ(records[4].Y, 10.0);
}

TEST_F(LineRegion, ExtendInPlaceRunsFromCrossingToCrossing) {
  CGroup* region = Rectangle();
  CStraight* line = f.Straight(8, 4, 12, 6);  // short, inside, slanted
  TIntersectionList records;
  ASSERT_EQ(IntersectLineWithRegion(line, region, records, true, false, false, false, true), 2);
  // y = 4 + (x - 8) / 2 meets x = 0 at y = 0 and x = 20 at y = 10.
  const T2DPoint s = line->GetStartPoint(), e = line->GetEndPoint();
  EXPECT_NEAR(s.x, 0.0, 1e-9);
  EXPECT_NEAR(s.y, 0.0, 1e-9);
  EXPECT_NEAR(e.x, 20.0, 1e-9);
  EXPECT_NEAR(e.y, 10.0, 1e-9);
}

TEST_F(LineRegion, ExtendInPlaceRunsFromTheFirstCrossingToTheLastInSortedOrder) {
  CGroup* region = Rectangle();
  struct Case {
    const char* name;
    T2DPoint a, b;       // the test line as drawn
    T2DPoint start, end;  // the extended line
  } cases[] = {
      {"drawn right to left", {12, 6}, {8, 4}, {0, 0}, {20, 10}},
      {"drawn left to right", {8, 4}, {12, 6}, {0, 0}, {20, 10}},
      {"steep, drawn downwards", {11, 8}, {9, 2}, {25.0 / 3, 0}, {35.0 / 3, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStraight* line = f.Straight(c.a.x, c.a.y, c.b.x, c.b.y);
    TIntersectionList records;
    ASSERT_EQ(IntersectLineWithRegion(line, region, records, true, false, false, false, true), 2);
    const T2DPoint s = line->GetStartPoint(), e = line->GetEndPoint();
    EXPECT_NEAR(s.x, c.start.x, 1e-9);
    EXPECT_NEAR(s.y, c.start.y, 1e-9);
    EXPECT_NEAR(e.x, c.end.x, 1e-9);
    EXPECT_NEAR(e.y, c.end.y, 1e-9);
  }
}

TEST_F(LineRegion, ExtendWithoutInPlaceLeavesTheLineAndNamesItInTheRecords) {
  CGroup* region = Rectangle();
  CStraight* line = f.Straight(8, 5, 12, 5);
  TIntersectionList records;
  ASSERT_EQ(IntersectLineWithRegion(line, region, records, true, false, false, false, false), 2);
  EXPECT_DOUBLE_EQ(line->PositionX, 8.0);
  EXPECT_DOUBLE_EQ(line->DeltaX, 4.0);
  EXPECT_DOUBLE_EQ(records[0].X, 0.0);
  EXPECT_DOUBLE_EQ(records[1].X, 20.0);
  for (const auto& r : records) EXPECT_EQ(r.Primitive1, line);
}

TEST_F(LineRegion, TrimToNearestKeepsTheLineInTheLeftArmOfAU) {
  CGroup* region = U();
  CStraight* line = f.Straight(1, 12, 4, 12);
  TIntersectionList records;
  IntersectLineWithRegion(line, region, records, true, false, false, true, true);
  const T2DPoint s = line->GetStartPoint(), e = line->GetEndPoint();
  EXPECT_NEAR(s.x, 0.0, 1e-9);
  EXPECT_NEAR(e.x, 5.0, 1e-9);
  EXPECT_NEAR(s.y, 12.0, 1e-9);
  EXPECT_NEAR(e.y, 12.0, 1e-9);
}

TEST_F(LineRegion, TrimToNearestWithoutTrimAcrossAUSpansEverything) {
  CGroup* region = U();
  CStraight* line = f.Straight(1, 12, 4, 12);
  TIntersectionList records;
  EXPECT_EQ(IntersectLineWithRegion(line, region, records, true, false, false, false, true), 4);
  EXPECT_NEAR(line->GetStartPoint().x, 0.0, 1e-9);
  EXPECT_NEAR(line->GetEndPoint().x, 20.0, 1e-9);
}

TEST_F(LineRegion, OddNumberOfCrossingsInTrimModeKeepsTheLine) {
  // Two arms over a floor with a peak between them whose tip touches y = 10: along y = 10 the
  // outline is met at 0, 15, the tip 20, 25 and 30. The line beyond x = 30 is nearest the
  // fifth of five crossings, which has no partner after it.
  CGroup* region = f.Polygon({{0, 0}, {30, 0}, {30, 20}, {25, 20}, {25, 5}, {20, 10}, {15, 5},
                              {15, 20}, {0, 20}});
  CStraight* line = f.Straight(35, 10, 45, 10);
  TIntersectionList records;
  EXPECT_EQ(IntersectLineWithRegion(line, region, records, true, false, false, true, true), 5);
  // Left as it was; never an assertion.
  EXPECT_DOUBLE_EQ(line->GetStartPoint().x, 35.0);
  EXPECT_DOUBLE_EQ(line->GetEndPoint().x, 45.0);
}

TEST_F(LineRegion, ExtendedLineMissingTheRegionGivesNothingAndStays) {
  CGroup* region = Rectangle();
  CStraight* line = f.Straight(0, 30, 20, 31);
  TIntersectionList records;
  EXPECT_EQ(IntersectLineWithRegion(line, region, records, true, false, false, false, true), 0);
  EXPECT_DOUBLE_EQ(line->PositionX, 0.0);
  EXPECT_DOUBLE_EQ(line->PositionY, 30.0);
  EXPECT_DOUBLE_EQ(line->DeltaY, 1.0);
}

TEST_F(LineRegion, DedupeAtVertices) {
  // Apex of a triangle at (10, 10), and one lying left of its apex (10, 5).
  CGroup* triangle = f.Polygon({{0, 0}, {20, 0}, {10, 10}});
  CGroup* leftTriangle = f.Polygon({{0, 0}, {10, 5}, {0, 10}});
  // A diamond: vertex (10, 0) at the bottom with the outline going on both sides.
  CGroup* diamond = f.Polygon({{10, 0}, {20, 10}, {10, 20}, {0, 10}});
  struct Case {
    const char* name;
    CGroup* region;
    T2DPoint a, b;
    int withoutDedupe, withDedupe;
  } cases[] = {
      // A vertical line touching only the apex: both records at the apex go.
      {"vertical touching apex", leftTriangle, {10, -5}, {10, 15}, 2, 0},
      // A vertical line through the diamond's bottom and top vertices, inside between them:
      // both vertices are crossings (the members lie on both sides).
      {"vertical through vertices", diamond, {10, -5}, {10, 25}, 4, 2},
      // A slanted line through the apex: the duplicate becomes one record.
      {"slanted through apex", triangle, {0, 10}, {20, 10}, 2, 1},
      {"slanted through a vertex and across", diamond, {10, 0}, {10.0001 + 20, 20}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStraight* line = f.Straight(c.a.x, c.a.y, c.b.x, c.b.y);
    TIntersectionList plain, deduped;
    EXPECT_EQ(IntersectLineWithRegion(line, c.region, plain, false, false, false, false, false), c.withoutDedupe);
    EXPECT_EQ(IntersectLineWithRegion(line, c.region, deduped, false, true, false, false, false), c.withDedupe);
  }
}

TEST(SortIntersectionsAlongExtent, SortsByTheLargerSpread) {
  TIntersectPoint2DStruct r[4];
  const double xs[4] = {3, 1, 2, 0}, ys[4] = {0.1, 0.4, 0.2, 0.3};
  for (int i = 0; i < 4; ++i) {
    r[i].X = xs[i];
    r[i].Y = ys[i];
  }
  SortIntersectionsAlongExtent(r, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i].X, i);
  for (int i = 0; i < 4; ++i) std::swap(r[i].X, r[i].Y);
  SortIntersectionsAlongExtent(r, 4);  // now the y spread is the larger
  for (int i = 1; i < 4; ++i) EXPECT_LT(r[i - 1].Y, r[i].Y);
}

}  // namespace
