/*
 * Pins the behaviour of CPolygon: outline properties, removal of redundant points, point edits,
 * cached boxes and projection, copying and loading from a stream. Make turns a list of points into
 * a polygon whose properties are still unset, so tests that need area or orientation call
 * UpdateProperties themselves. Where the numbers must match to the bit, a test works out a plain
 * reference beside the polygon, edge by edge or point by point, and compares the two. The stream
 * tests build their input with Record, which can also produce damaged records, and check that a
 * refused load leaves the old points in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "geometry/polygon.h"

namespace {

CPolygon Make(std::initializer_list<T2DCoordDef> pts) {
  CPolygon p;
  // AllocatePoints must come first: it sizes Points, which the loop below then fills by index. It
  // succeeds here because the polygon is new and has no points yet.
  p.AllocatePoints(static_cast<std::int32_t>(pts.size()));
  std::int32_t i = 0;
  for (const T2DCoordDef& q : pts) p.Points[i++] = q;
  return p;
}

TEST(Polygon, NewPolygonHasUnsetPropertiesAndComputesTheCentroidOnDemand) {
  CPolygon p;
  // -0.1 marks a value not computed yet. It cannot be mistaken for a result, because a computed
  // area is an absolute value and a perimeter a sum of square roots.
  EXPECT_EQ(p.Area, -0.1);
  EXPECT_EQ(p.Perimeter, -0.1);
  EXPECT_EQ(p.Centroid.x, FLT_MAX);
  EXPECT_EQ(p.Step, 1.0);
  EXPECT_TRUE(p.LimitSegments);
  EXPECT_TRUE(p.Valid);
  EXPECT_EQ(p.FaceId, -1);
  EXPECT_EQ(CPolygon(0.25).Step, 0.25);
  // Asking for the centroid runs the computation: area and perimeter go from -0.1 to 0. Without an
  // area there is nothing to divide by, so the centroid keeps its FLT_MAX marker.
  const T2DCoordDef c = p.GetCentroid();
  EXPECT_EQ(p.Area, 0.0);
  EXPECT_EQ(p.Perimeter, 0.0);
  EXPECT_EQ(c.x, FLT_MAX);
  EXPECT_EQ(c.y, FLT_MAX);
}

TEST(Polygon, PropertiesOfSimpleOutlines) {
  struct Case {
    const char* name;
    std::vector<T2DCoordDef> pts;
    // Area is unsigned; direction shows in clockwise alone. The L is a 2x1 block centred at (1,
    // 0.5) plus a unit block centred at (0.5, 1.5), so its area is 3 and cx is (2 * 1 + 1 * 0.5) /
    // 3 = 5/6, with cy the same by symmetry.
    double area, perimeter;
    float cx, cy;
    bool clockwise, concave;
  } cases[] = {
      {"unit square ccw", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 4, 0.5f, 0.5f, false, false},
      {"unit square cw", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1, 4, 0.5f, 0.5f, true, false},
      {"L hexagon",
       {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
       3, 8, 5.0f / 6, 5.0f / 6, false, true},
      // A straight continuation counts as a left turn: harmless counter-clockwise, "concave"
      // clockwise.
      {"ccw square, mid-edge point", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}},
       1, 4, 0.5f, 0.5f, false, false},
      {"cw square, mid-edge point", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0}},
       1, 4, 0.5f, 0.5f, true, true},
  };
  for (const Case& c : cases) {
    CPolygon p;
    p.AllocatePoints(static_cast<std::int32_t>(c.pts.size()));
    std::copy(c.pts.begin(), c.pts.end(), p.Points.begin());
    p.UpdateProperties();
    EXPECT_NEAR(p.Area, c.area, 1e-6) << c.name;
    EXPECT_NEAR(p.Perimeter, c.perimeter, 1e-6) << c.name;
    EXPECT_FLOAT_EQ(p.Centroid.x, c.cx) << c.name;
    EXPECT_FLOAT_EQ(p.Centroid.y, c.cy) << c.name;
    EXPECT_EQ(p.Clockwise, c.clockwise) << c.name;
    EXPECT_EQ(p.Concave, c.concave) << c.name;
  }
}

// The properties are sums over the edges in edge order, whatever path the processor takes
// through them: on outlines of every length up to a few blocks of edges and on a long one, the
// numbers are those of the sums taken one edge after the other, to the last bit, and the
// orientation and turns are those of the outline.
TEST(Polygon, PropertiesAreTheEdgeOrderSumsToTheLastBit) {
  // The seed is fixed so that a failing count and round come up again on the next run with the
  // same standard library.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
  for (int n = 0; n <= 40; ++n) {
    for (int round = 0; round < 30; ++round) {
      // n from 0 to 39 is the point count itself; n == 40 stands for the long outlines, 5000 to
      // 5029 points depending on the round.
      const int count = n == 40 ? 5000 + round : n;
      CPolygon p;
      p.AllocatePoints(count);
      for (T2DCoordDef& q : p.Points) q = {static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random))};
      // Repeated points and a convex outline among them.
      if (count > 3 && round % 3 == 1) p.Points[count / 2] = p.Points[count / 2 - 1];
      // Points on a circle of radius 50, counter-clockwise. The angles span less than 6.2 radians,
      // short of a full turn, so the last point does not run past the first. Round 7 also meets
      // round % 3 == 1, but the repeated point set above is overwritten here.
      if (round == 7) {
        for (int i = 0; i < count; ++i)
          p.Points[i] = {static_cast<float>(50 * std::cos(0.1 + 6.2 * i / count)), static_cast<float>(50 * std::sin(0.1 + 6.2 * i / count))};
      }
      // With count 0 the loop does not run, and the expected result is zero sums, not clockwise
      // and not concave.
      double perimeter = 0, area = 0, sx = 0, sy = 0;
      bool left = false, right = false;
      for (int i = 0; i < count; ++i) {
        // The indices wrap, so the last edge closes the outline. For one point a, b and c
        // coincide; for two points c is a again.
        const T2DCoordDef a = p.Points[i], b = p.Points[(i + 1) % count], c = p.Points[(i + 2) % count];
        // The differences are rounded to float before they are widened and squared. Subtracting in
        // double, or adding the edges in another order, would change the last bits and fail the
        // exact comparison below.
        const float dx = a.x - b.x, dy = a.y - b.y;
        perimeter += std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        area += cross;
        sx += cross * (static_cast<double>(a.x) + b.x);
        sy += cross * (static_cast<double>(a.y) + b.y);
        // Cross product of the edges a-b and b-c, positive for a left turn. Zero falls on the left
        // side, which covers straight continuations as well as repeated points, so an outline is
        // concave only when a strictly negative turn meets one that is not.
        const double turn = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - b.y) -
                            (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - b.x);
        (turn < 0 ? right : left) = true;
      }
      // The edge sum is twice the signed area. The sign is kept until the orientation and the
      // centroid have been compared.
      area *= 0.5;
      p.UpdateProperties();
      ASSERT_EQ(p.Perimeter, perimeter) << count << " points, round " << round;
      ASSERT_EQ(p.Area, std::fabs(area)) << count << " points, round " << round;
      ASSERT_EQ(p.Clockwise, area < 0) << count << " points, round " << round;
      ASSERT_EQ(p.Concave, left && right) << count << " points, round " << round;
      // Below this area the centroid is not a quotient of the sums, so there is nothing to
      // compare. The signed area belongs in the divisor: for a clockwise outline sx, sy and area
      // are all negated and the signs cancel. Multiplying by the reciprocal rounds differently
      // from dividing directly, so the form of the expression matters too.
      if (std::fabs(area) > 0.0001) {
        ASSERT_EQ(p.Centroid.x, static_cast<float>(sx * (1.0 / (6.0 * area)))) << count << " points";
        ASSERT_EQ(p.Centroid.y, static_cast<float>(sy * (1.0 / (6.0 * area)))) << count << " points";
      }
      if (round == 7 && count >= 3) {
        EXPECT_FALSE(p.Concave) << count << " points";
      }
    }
  }
}

TEST(Polygon, DegenerateOutlineHasNoCentroid) {
  // The perimeter counts the closing edge: 5 + 5 + 10 = 20. The cross products cancel out, so
  // there is no area and the centroid stays at FLT_MAX.
  CPolygon line = Make({{0, 0}, {5, 0}, {10, 0}});
  line.UpdateProperties();
  EXPECT_EQ(line.Area, 0.0);
  EXPECT_EQ(line.Perimeter, 20.0);
  EXPECT_EQ(line.Centroid.x, FLT_MAX);
  // This outline does have an area, but one under the 0.0001 limit, so it is treated like the line
  // above.
  CPolygon tiny = Make({{0, 0}, {0.01f, 0}, {0.01f, 0.01f}});  // area 5e-5
  tiny.UpdateProperties();
  EXPECT_EQ(tiny.Centroid.x, FLT_MAX);
}

TEST(Polygon, RemoveRedundantPointsDropsRepeatsAndStraightRunsButKeepsPointZero) {
  struct Case {
    const char* name;
    // Point 0 is never a candidate for removal, even in the middle of an edge. It does serve as
    // the successor of the last point: in the run into point 0, (0, 0.75) and (0, 0.5) go first,
    // then (0, 0.25) is judged between (0, 1) and (0, 0) and goes as well.
    std::vector<T2DCoordDef> in, out;
  } cases[] = {
      {"ccw mid-edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"cw mid-edge", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      {"repeat", {{0, 0}, {0.00005f, 0.00005f}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
      // Of two nearly equal points the later one stays: the earlier one lies on the line
      // from its predecessor to the later one.
      {"near repeat", {{0, 0}, {1, 0}, {1.00005f, 0.00005f}, {1, 1}}, {{0, 0}, {1.00005f, 0.00005f}, {1, 1}}},
      {"diagonal run", {{0, 0}, {1, 1}, {2, 2}, {0, 2}}, {{0, 0}, {2, 2}, {0, 2}}},
      {"vertical run", {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}}, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}},
      {"point 0 mid-edge", {{0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
      // The last points are judged against point 0, after the removals before them.
      {"run into point 0", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0.75f}, {0, 0.5f}, {0, 0.25f}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"every point repeated", {{0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 2}, {2, 2}}, {{0, 0}, {2, 0}, {2, 2}}},
  };
  for (const Case& c : cases) {
    CPolygon p;
    p.AllocatePoints(static_cast<std::int32_t>(c.in.size()));
    std::copy(c.in.begin(), c.in.end(), p.Points.begin());
    p.RemoveRedundantPoints();
    ASSERT_EQ(p.PointCount, static_cast<std::int32_t>(c.out.size())) << c.name;
    // Points has to shrink together with PointCount; leftover entries behind the count would be
    // wrong.
    ASSERT_EQ(p.Points.size(), c.out.size()) << c.name;
    for (std::size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_FLOAT_EQ(p.Points[i].x, c.out[i].x) << c.name << " " << i;
      EXPECT_FLOAT_EQ(p.Points[i].y, c.out[i].y) << c.name << " " << i;
    }
  }
}

// The rule, as written: each removal shifts the later points down, and the point now at the
// same place is examined next against the same predecessor.
std::vector<T2DCoordDef> RemoveOneByOne(std::vector<T2DCoordDef> p) {
  const double e = 0.0001;
  // Starting at 1 is what keeps point 0.
  std::size_t i = 1;
  while (i < p.size()) {
    // The size is read afresh on each pass because an erase changes where the successor index
    // wraps to point 0.
    const std::size_t n = p.size();
    const T2DCoordDef a = p[(i - 1) % n], c = p[i % n], b = p[(i + 1) % n];
    // The point c goes if it nearly equals its predecessor a, if a, c and the successor b share a
    // y or an x, or if c lies at the same fraction of the way from a to b in both coordinates. For
    // a = (0, 0), c = (1, 1), b = (2, 2) both fractions are 0.5. The last test needs a and b apart
    // in x and in y, since it divides by both differences. Nothing asks whether c lies between a
    // and b, so a spike along a horizontal or vertical line goes too.
    const bool redundant =
        (std::fabs(a.x - c.x) <= e && std::fabs(a.y - c.y) <= e) ||
        (std::fabs(a.y - b.y) <= e && std::fabs(a.y - c.y) <= e) ||
        (std::fabs(a.x - b.x) <= e && std::fabs(a.x - c.x) <= e) ||
        (std::fabs(a.y - b.y) > e && std::fabs(a.x - b.x) > e &&
         std::fabs((double(c.y) - a.y) / (double(b.y) - a.y) - (double(c.x) - a.x) / (double(b.x) - a.x)) <= e);
    // After an erase i stays, because the next point has moved into that place. Each pass either
    // shortens the list or advances i, so the loop ends.
    if (redundant) p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  return p;
}

// Outlines on a coarse grid are full of repeats and straight runs, also across point 0.
TEST(Polygon, RemoveRedundantPointsFollowsTheRuleOnRandomOutlines) {
  // The raw generator output is used with %, and its sequence is fixed by the C++ standard, so the
  // outlines are the same with any standard library.
  std::mt19937 rng(2024u);
  for (int round = 0; round < 300; ++round) {
    // 3 to 42 points on a grid of 4 x 4 positions: from 17 points on, repeated positions are
    // unavoidable.
    std::vector<T2DCoordDef> points(3 + rng() % 40);
    for (T2DCoordDef& p : points) p = {static_cast<float>(rng() % 4), static_cast<float>(rng() % 4)};
    CPolygon polygon;
    polygon.AllocatePoints(static_cast<std::int32_t>(points.size()));
    std::copy(points.begin(), points.end(), polygon.Points.begin());
    polygon.RemoveRedundantPoints();
    const std::vector<T2DCoordDef> expected = RemoveOneByOne(points);
    ASSERT_EQ(polygon.PointCount, static_cast<std::int32_t>(expected.size())) << round;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Compared exactly, since the surviving points are moved and not recomputed.
      EXPECT_EQ(polygon.Points[i].x, expected[i].x) << round << " " << i;
      EXPECT_EQ(polygon.Points[i].y, expected[i].y) << round << " " << i;
    }
  }
}

TEST(Polygon, AllocatePointsRefusesAPolygonThatHasPoints) {
  CPolygon p;
  EXPECT_TRUE(p.AllocatePoints(3));
  EXPECT_EQ(p.PointCount, 3);
  // A refusal is reported through the return value and leaves the polygon as it was. SetPointCount
  // is the call that changes an existing count.
  EXPECT_FALSE(p.AllocatePoints(5));
  EXPECT_EQ(p.PointCount, 3);
  CPolygon q;
  EXPECT_FALSE(q.AllocatePoints(-1));
  EXPECT_EQ(q.PointCount, 0);
}

TEST(Polygon, SetPointCountKeepsTheFirstPoints) {
  CPolygon p = Make({{1, 1}, {2, 2}, {3, 3}});
  // Growing and shrinking both keep the points that still fit. The values of the added points are
  // not part of what is pinned here.
  p.SetPointCount(5);
  EXPECT_EQ(p.PointCount, 5);
  EXPECT_EQ(p.Points[2].x, 3.0f);
  p.SetPointCount(2);
  EXPECT_EQ(p.Points.size(), 2u);
  EXPECT_EQ(p.Points[1].y, 2.0f);
}

TEST(Polygon, InsertPointSkipsPointsEqualToEitherNeighbour) {
  CPolygon p = Make({{0, 0}, {10, 0}, {10, 10}});
  // Equality is meant within a tolerance: an offset of 0.00009 in each coordinate still counts as
  // the same point.
  p.InsertPoint(10.00009f, 0.00009f, 2);  // equals the point before index 2
  EXPECT_EQ(p.PointCount, 3);
  p.InsertPoint(10, 10, 2);  // equals point 2
  EXPECT_EQ(p.PointCount, 3);
  p.InsertPoint(10, 10, 0);  // index 0 compares with the last point
  EXPECT_EQ(p.PointCount, 3);
  // The new point takes index 1 and the old point 1, (10, 0), moves to index 2.
  p.InsertPoint(5, 0, 1);
  ASSERT_EQ(p.PointCount, 4);
  EXPECT_EQ(p.Points[1].x, 5.0f);
  EXPECT_EQ(p.Points[2].x, 10.0f);
  p.InsertPoint(0, 5, 4);  // after the last point
  EXPECT_EQ(p.PointCount, 5);
  EXPECT_EQ(p.Points[4].y, 5.0f);
  ScopedThrowingAssertions guard;
  // Valid indices run from 0 to PointCount inclusive, the last one meaning append. With 5 points,
  // 6 is one too far, and the failed assertion arrives as an exception while the guard is in
  // scope.
  EXPECT_THROW(p.InsertPoint(1, 1, 6), EAssertionFailed);
}

TEST(Polygon, FindNearestPoint) {
  CPolygon p = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(p.FindNearestPoint(9, 9), 2);
  EXPECT_EQ(p.FindNearestPoint(5, 0), 0);  // tie between 0 and 1: the lower index
  EXPECT_EQ(p.FindNearestPoint(0.00005f, 10), 3);
  // Without points there is no index to return, so the answer is -1.
  EXPECT_EQ(CPolygon().FindNearestPoint(1, 1), -1);
}

TEST(Polygon, BoundsAndListBounds) {
  CPolygon a = Make({{1, 2}, {4, -1}, {3, 5}});
  // Starting values of 7 show that GetBounds overwrites its arguments: had it extended the
  // incoming box, hi would still be (7, 7).
  T2DCoordDef lo{7, 7}, hi{7, 7};
  a.GetBounds(lo, hi);
  EXPECT_EQ(lo.x, 1.0f);
  EXPECT_EQ(lo.y, -1.0f);
  EXPECT_EQ(hi.x, 4.0f);
  EXPECT_EQ(hi.y, 5.0f);
  EXPECT_EQ(a.GetBoundsCentre().x, 2.5f);
  EXPECT_EQ(a.GetBoundsCentre().y, 2.0f);

  CPolygon empty;
  // An empty polygon leaves both arguments alone, so a caller has to initialise them or check for
  // points first.
  T2DCoordDef untouched{7, 7}, untouched2{8, 8};
  empty.GetBounds(untouched, untouched2);
  EXPECT_EQ(untouched.x, 7.0f);
  EXPECT_EQ(untouched2.y, 8.0f);

  TListT<CPolygon> list(true);
  // Unlike GetBounds on an empty polygon, an empty list does write its results: FLT_MAX, for the
  // upper corner too, means that there is no box.
  GetPolygonListBounds(list, lo, hi);
  EXPECT_EQ(lo.x, FLT_MAX);
  EXPECT_EQ(hi.y, FLT_MAX);
  list.Add(new CPolygon);  // no points: adds nothing, even first
  list.Add(new CPolygon(a));
  list.Add(new CPolygon);
  CPolygon* c = new CPolygon;
  c->AllocatePoints(2);
  c->Points[0] = {-5, 0};
  c->Points[1] = {0, 9};
  list.Add(c);
  // The union of a's box, (1, -1) to (4, 5), and c's, (-5, 0) to (0, 9), gives (-5, -1) to (4, 9).
  // Had an empty polygon counted, its markers would have shown up in the result.
  GetPolygonListBounds(list, lo, hi);
  EXPECT_EQ(lo.x, -5.0f);
  EXPECT_EQ(lo.y, -1.0f);
  EXPECT_EQ(hi.x, 4.0f);
  EXPECT_EQ(hi.y, 9.0f);
}

TEST(Polygon, CachedBoundsAndProjectionOfAPlacedFace) {
  CPolygon p = Make({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  TTransformMatrix::Translate(p.Placement, 10, 20, 5);
  p.CacheBounds();
  ASSERT_TRUE(p.BoundsCached);
  // The projection waits until it is asked for.
  EXPECT_FALSE(p.Projection);
  // Index 0 is the lower corner and index 1 the upper one. Bounds2D is in the polygon's own plane,
  // Bounds3D after the placement: x = 2 stays 2 here, while y = 1 becomes 1 + 20 = 21 there.
  EXPECT_EQ(p.Bounds2D[1].x, 2.0f);
  EXPECT_EQ(p.Bounds3D[0].x, 10.0f);
  EXPECT_EQ(p.Bounds3D[0].z, 5.0f);
  EXPECT_EQ(p.Bounds3D[1].y, 21.0f);
  // The projection is the placed outline seen from above, with z dropped. A translation leaves its
  // area at 2 and moves point 2 from x = 2 to x = 12.
  EXPECT_NEAR(p.GetProjection().Area, 2.0, 1e-6);
  EXPECT_EQ(p.GetProjection().Points[2].x, 12.0f);
  EXPECT_EQ(&p.GetProjection(), p.Projection.get());  // kept

  // The cache is not refreshed by point edits; RefreshBounds is.
  p.Points[1].x = 4;
  p.Points[2].x = 4;
  T2DCoordDef lo{}, hi{};
  // Once the boxes are cached GetBounds answers from them, so it still reports 2 although the
  // points now reach 4. Code that edits points of a cached polygon has to call RefreshBounds
  // afterwards.
  p.GetBounds(lo, hi);
  EXPECT_EQ(hi.x, 2.0f);
  p.CacheBounds();  // a projection exists: nothing happens
  EXPECT_EQ(p.Bounds2D[1].x, 2.0f);
  // The refresh also discards the old projection: the next GetProjection sees the 4 x 1 outline
  // and its area of 4.
  p.RefreshBounds();
  EXPECT_EQ(p.Bounds2D[1].x, 4.0f);
  EXPECT_EQ(p.Bounds3D[1].x, 14.0f);
  EXPECT_NEAR(p.GetProjection().Area, 4.0, 1e-6);
  // Refreshed and not asked for yet: CacheBounds leaves the cache alone as well.
  p.Points[1].x = 6;
  p.Points[2].x = 6;
  p.RefreshBounds();
  // The refresh took the width of 6, and this later edit to 8 must not get into the boxes through
  // CacheBounds.
  p.Points[1].x = 8;
  p.CacheBounds();
  EXPECT_EQ(p.Bounds2D[1].x, 6.0f);

  // A face turned on its side has no area seen from above.
  CPolygon wall = Make({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  // The quarter turn carries the outline's y extent into z. Seen from above the face collapses to
  // a line, while its box reaches a height of 1.
  TTransformMatrix::Rotate(wall.Placement, 3.141592653589793 / 2, 2);
  wall.RefreshBounds();
  EXPECT_NEAR(wall.GetProjection().Area, 0.0, 1e-6);
  EXPECT_NEAR(wall.Bounds3D[1].z, 1.0f, 1e-6);
}

// The cached boxes of a polygon in the plane itself are those of its points placed one by one,
// to the bit: a -0 placed is 0, the height is 0, and a point that is not finite mixes its
// coordinates as the placement's sums do. Placed faces keep placing their points.
TEST(Polygon, RefreshedBoxesAreThoseOfThePointsPlacedOneByOne) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<T2DCoordDef> points;
    bool turned;
  };
  const Case cases[] = {
      {"plain", {{3, -1}, {5, 2}, {-4, 7}}, false},
      {"negative zeros", {{-0.0f, -0.0f}, {2, -0.0f}, {-0.0f, 3}}, false},
      {"zeros of both signs", {{0.0f, -0.0f}, {-0.0f, 0.0f}, {-1, 1}}, false},
      {"a point at infinity", {{1, 1}, {inf, 2}, {0, 3}}, false},
      {"a point at minus infinity in y", {{1, -inf}, {2, 2}, {0, 3}}, false},
      {"a turned face", {{-0.0f, 1}, {2, -0.0f}, {1, 3}}, true},
  };
  for (const Case& c : cases) {
    CPolygon p;
    p.AllocatePoints(static_cast<std::int32_t>(c.points.size()));
    std::copy(c.points.begin(), c.points.end(), p.Points.begin());
    if (c.turned) TTransformMatrix::Rotate(p.Placement, 0.3, 1);
    // The reference: every point placed, the boxes taken in point order.
    T2DCoordDef lo2 = p.Points[0], hi2 = p.Points[0];
    // GetPoint3D applies the placement to a single point, which makes it the yardstick for the
    // boxes that RefreshBounds computes in one go.
    T3DCoordDef lo3 = p.GetPoint3D(0), hi3 = lo3;
    for (std::int32_t i = 1; i < p.PointCount; ++i) {
      const T2DCoordDef q = p.Points[static_cast<std::size_t>(i)];
      const T3DCoordDef r = p.GetPoint3D(i);
      lo2 = {std::min(lo2.x, q.x), std::min(lo2.y, q.y)};
      hi2 = {std::max(hi2.x, q.x), std::max(hi2.y, q.y)};
      // The argument order is part of the reference. std::min and std::max return the first
      // argument when the comparison is false, so a NaN in a later point is passed over, whereas
      // one in point 0 stays to the end.
      lo3 = {std::min(lo3.x, r.x), std::min(lo3.y, r.y), std::min(lo3.z, r.z)};
      hi3 = {std::max(hi3.x, r.x), std::max(hi3.y, r.y), std::max(hi3.z, r.z)};
    }
    p.RefreshBounds();
    ASSERT_TRUE(p.BoundsCached) << c.name;
    const T2DCoordDef boxes2[2] = {lo2, hi2};
    const T3DCoordDef boxes3[2] = {lo3, hi3};
    // Compared as bytes because == would not do: it takes -0 and 0 for equal, and a NaN for
    // unequal to itself.
    EXPECT_EQ(std::memcmp(p.Bounds2D, boxes2, sizeof boxes2), 0) << c.name;
    EXPECT_EQ(std::memcmp(p.Bounds3D, boxes3, sizeof boxes3), 0) << c.name;
    // The projection's points are the placed points too.
    const CPolygon& seen = p.GetProjection();
    for (std::int32_t i = 0; i < p.PointCount; ++i) {
      const T3DCoordDef r = p.GetPoint3D(i);
      const T2DCoordDef q = seen.Points[static_cast<std::size_t>(i)];
      EXPECT_EQ(std::memcmp(&q.x, &r.x, sizeof q.x), 0) << c.name << " point " << i;
      EXPECT_EQ(std::memcmp(&q.y, &r.y, sizeof q.y), 0) << c.name << " point " << i;
    }
  }
}

TEST(Polygon, CopyFromCopiesGeometryButNotHolesSettingsOrDrawingState) {
  CPolygon src = Make({{0, 0}, {1, 0}, {1, 1}});
  src.UpdateProperties();
  src.Triangles = {{0, 1, 2}};
  src.TriangleCount = 1;
  src.Reversed = true;
  src.Step = 0.5;
  src.FaceId = 7;
  src.SegmentTarget = 12;
  src.Valid = false;
  src.Colour = 0xff;
  TTransformMatrix::Translate(src.Placement, 1, 2, 3);
  src.AddHole(Make({{0.1f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.2f}}));

  CPolygon dst;
  // A mark that no point of the source could produce, so that any write to the target's boxes
  // would show.
  dst.Bounds2D[1] = {42, 42};
  // With true as the second argument the triangle {0, 1, 2} arrives as {0, 2, 1}. Reversed is
  // still taken over as it stands in the source.
  dst.CopyFrom(src, true);
  EXPECT_EQ(dst.PointCount, 3);
  EXPECT_EQ(dst.Points[1].x, 1.0f);
  EXPECT_EQ(dst.Area, src.Area);
  EXPECT_TRUE(dst.Reversed);
  EXPECT_EQ(dst.Step, 0.5);
  EXPECT_EQ(dst.FaceId, 7);
  EXPECT_EQ(dst.Placement.M[14], 3.0);
  ASSERT_EQ(dst.TriangleCount, 1);
  EXPECT_EQ(dst.Triangles[0].b, 2);  // turned
  EXPECT_EQ(dst.Triangles[0].c, 1);
  // SegmentTarget and Valid keep the values of a new polygon, although the source has 12 and
  // false.
  EXPECT_EQ(dst.SegmentTarget, 0);
  EXPECT_TRUE(dst.Valid);
  EXPECT_EQ(dst.Holes.GetCount(), 0);
  // The source had no cached bounds: the target's bounds fields stay as they were.
  EXPECT_FALSE(dst.BoundsCached);
  EXPECT_EQ(dst.Bounds2D[1].x, 42.0f);

  // The copy constructor is an independent copy, holes included.
  CPolygon copy(src);
  EXPECT_EQ(copy.Triangles[0].b, 1);
  ASSERT_EQ(copy.Holes.GetCount(), 1);
  // The holes are copied as objects of their own, not shared by pointer.
  EXPECT_NE(copy.Holes[0], src.Holes[0]);
  EXPECT_EQ(copy.Holes[0]->Points[1].x, 0.2f);
  src.Points[1].x = 99;
  EXPECT_EQ(copy.Points[1].x, 1.0f);
}

TEST(Polygon, CopyOfACachedFaceTakesTheBoxesButNotTheProjection) {
  CPolygon src = Make({{0, 0}, {1, 0}, {1, 1}});
  src.RefreshBounds();
  CPolygon copy(src);
  // The flag comes along with the boxes, so GetBounds on the copy answers from them, and later
  // edits to the copy's points need a RefreshBounds there too.
  EXPECT_TRUE(copy.BoundsCached);
  EXPECT_FALSE(copy.Projection);
  EXPECT_EQ(copy.Bounds2D[1].x, 1.0f);
}

TEST(Polygon, AddHoleStoresACopy) {
  CPolygon outer = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  CPolygon hole = Make({{1, 1}, {2, 1}, {2, 2}});
  outer.AddHole(hole);
  // The same hole added twice gives two entries; duplicates are not filtered out.
  outer.AddHole(hole);
  ASSERT_EQ(outer.Holes.GetCount(), 2);
  hole.Points[0].x = 5;
  EXPECT_EQ(outer.Holes[0]->Points[0].x, 1.0f);
}

// --- Stream form: int32 N, N x (float32 x, float32 y), byte Reversed, 16 x float64 ---

void PutBytes(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

std::vector<std::uint8_t> Record(const std::vector<T2DCoordDef>& pts, std::uint8_t reversed,
                                 const double placement[16],
                                 std::optional<std::int32_t> count = std::nullopt) {
  std::vector<std::uint8_t> out;
  // An explicit count replaces the one in the header but not the number of points written, which
  // is how records that contradict themselves are made.
  const std::int32_t n = count ? *count : static_cast<std::int32_t>(pts.size());
  // The count is written low byte first by shifting, while floats and doubles go out as they lie
  // in memory, which is the same order on a little-endian machine.
  const std::uint8_t nb[4] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16),
                              std::uint8_t(n >> 24)};
  PutBytes(out, nb, 4);
  for (const T2DCoordDef& p : pts) {
    PutBytes(out, &p.x, 4);
    PutBytes(out, &p.y, 4);
  }
  out.push_back(reversed);
  // 16 doubles of 8 bytes. An array parameter is really a pointer, so sizeof placement would give
  // the size of a pointer here.
  PutBytes(out, placement, 128);
  return out;
}

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const std::vector<T2DCoordDef> kArrow = {
    {-23.2023f, -10.7434f}, {-13.5731f, -1.1142f}, {-20.6542f, -1.1142f}, {-20.2216f, 3.0959f},
    {-18.9760f, 7.1407f},   {-16.9653f, 10.8648f}, {-14.2666f, 14.1250f}, {-10.9838f, 16.7962f},
    {-7.2429f, 18.7755f},   {-3.1877f, 19.9870f},  {1.0259f, 20.3841f},   {1.0259f, 13.3030f},
    {10.6550f, 22.9322f},   {1.0259f, 32.5614f},   {1.0259f, 26.0303f},   {-3.2358f, 25.7092f},
    {-7.3948f, 24.7253f},   {-11.3486f, 23.1030f}, {-15.0000f, 20.8822f}, {-18.2590f, 18.1174f},
    {-21.0454f, 14.8769f},  {-23.2906f, 11.2405f}, {-24.9393f, 7.2975f},  {-25.9508f, 3.1452f},
    {-26.3003f, -1.1142f},  {-32.8315f, -1.1142f}};

TEST(PolygonStream, ArrowRecordLoads) {
  std::vector<std::uint8_t> bytes = Record(kArrow, 0, kIdentity);
  // 4 bytes of count, 26 * 8 of points, 1 of Reversed and 128 of placement make 341.
  ASSERT_EQ(bytes.size(), 341u);
  TMemoryStream s(bytes);
  CPolygon p;
  // The polygon is given an area, a hole and a triangle beforehand, to show that loading clears
  // what belonged to the old outline.
  p.Area = 5;
  p.AddHole(CPolygon());
  p.Triangles = {{0, 1, 2}};
  p.TriangleCount = 1;
  p.LoadFromStream(s);
  EXPECT_EQ(s.GetPosition(), 341);
  ASSERT_EQ(p.PointCount, 26);
  EXPECT_FLOAT_EQ(p.Points[12].x, 10.6550f);
  EXPECT_FLOAT_EQ(p.Points[25].y, -1.1142f);
  EXPECT_FALSE(p.Reversed);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.Placement.M[i], kIdentity[i]);
  EXPECT_EQ(p.Area, 0.0);  // until UpdateProperties
  EXPECT_EQ(p.Perimeter, 0.0);
  EXPECT_EQ(p.Centroid.x, FLT_MAX);
  EXPECT_EQ(p.Holes.GetCount(), 0);
  EXPECT_EQ(p.TriangleCount, 0);
  p.UpdateProperties();
  EXPECT_GT(p.Area, 100.0);
  T2DCoordDef lo{}, hi{};
  p.GetBounds(lo, hi);
  EXPECT_NEAR(hi.x - lo.x, 10.6550 + 32.8315, 1e-4);  // the arrow's width
}

TEST(PolygonStream, ReversedFlagAndPlacementAreRead) {
  double placement[16];
  std::memcpy(placement, kIdentity, sizeof placement);
  // Elements 12 to 14 hold the translation in x, y and z. Different values in 12 and 14 would
  // expose elements read in the wrong order.
  placement[12] = 3.5;
  placement[14] = -2;
  TMemoryStream s(Record({{1, 2}, {3, 4}, {5, 0}}, 1, placement));
  CPolygon p;
  p.LoadFromStream(s);
  EXPECT_TRUE(p.Reversed);
  EXPECT_EQ(p.Placement.M[12], 3.5);
  EXPECT_EQ(p.Placement.M[14], -2.0);
  EXPECT_EQ(p.Points[2].x, 5.0f);
}

TEST(PolygonStream, BadRecordsAreRefusedAndLeaveThePolygonWhole) {
  const std::vector<T2DCoordDef> tri = {{0, 0}, {1, 0}, {0, 1}};
  std::vector<std::uint8_t> truncated = Record(tri, 0, kIdentity);
  // One byte short, so only the last double of the placement is incomplete.
  truncated.resize(truncated.size() - 1);
  double nanPlacement[16];
  std::memcpy(nanPlacement, kIdentity, sizeof nanPlacement);
  nanPlacement[5] = std::numeric_limits<double>::quiet_NaN();
  // Three points make a record of 157 bytes; a count of 4 would need 165, so the stream ends 8
  // bytes early. The huge count would mean about 17 GB of points and a byte size beyond 32 bits,
  // yet it has to end in EReadError like the others.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"count beyond the stream", Record(tri, 0, kIdentity, 4)},
      {"huge count", Record(tri, 0, kIdentity, 0x7fffffff)},
      {"negative count", Record(tri, 0, kIdentity, -3)},
      {"truncated placement", truncated},
      {"reversed byte 2", Record(tri, 2, kIdentity)},
      {"NaN placement", Record(tri, 0, nanPlacement)},
      {"infinite point", Record({{0, 0}, {INFINITY, 0}, {0, 1}}, 0, kIdentity)},
      {"empty stream", {}},
  };
  for (const Case& c : cases) {
    // The polygon starts with points of its own, and they must survive the exception. A load
    // therefore has to read and check the whole record, placement included, before it replaces
    // anything.
    CPolygon p = Make({{7, 7}, {8, 7}, {8, 8}});
    TMemoryStream s(c.bytes);
    EXPECT_THROW(p.LoadFromStream(s), EReadError) << c.name;
    EXPECT_EQ(p.PointCount, 3) << c.name;
    EXPECT_EQ(p.Points[0].x, 7.0f) << c.name;
  }
}

TEST(PolygonStream, EmptyPolygonRecordLoads) {
  TMemoryStream s(Record({}, 0, kIdentity));
  // A count of zero is a valid record of 133 bytes. Unlike AllocatePoints, loading accepts a
  // polygon that already has points and replaces them.
  CPolygon p = Make({{7, 7}, {8, 7}, {8, 8}});
  p.LoadFromStream(s);
  EXPECT_EQ(p.PointCount, 0);
  EXPECT_TRUE(p.Points.empty());
}

}  // namespace
