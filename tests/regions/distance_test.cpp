// The smallest distance between region outlines and its closest pair of points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/angles.h"
#include "regions/region_distance.h"
#include "geometry/spatial_index.h"
#include "support/generated_outlines.h"
#include "support/region_shapes.h"

namespace {

std::unique_ptr<CERegion> Box(double x0, double y0, double x1, double y1) {
  return PolygonRegion({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

std::unique_ptr<CERegion> Circle(double cx, double cy, double r) {
  return RegionOf(std::make_unique<CECircle>(CEPoint{cx, cy}, r));
}

TEST(RegionDistance, SquaresApartMeasureBetweenTheirFacingSides) {
  auto a = Box(0, 0, 10, 10), b = Box(15, 0, 25, 10);
  TPointPair pair{{-1, -1}, {-1, -1}};
  EXPECT_NEAR(CalcMinDistanceBetweenCERegions(a.get(), b.get(), &pair), 5, 1e-6);
  // The first primitive pair at that distance: the bottom sides' facing ends.
  EXPECT_TRUE(Near(pair.First, {10, 0}, 1e-6));
  EXPECT_TRUE(Near(pair.Second, {15, 0}, 1e-6));
  // Without a pair only the distance is measured.
  EXPECT_NEAR(CalcMinDistanceBetweenCERegions(b.get(), a.get(), nullptr), 5, 1e-6);
}

TEST(RegionDistance, TouchingOrCrossingOutlinesAreAtZero) {
  auto a = Box(0, 0, 10, 10);
  auto touching = Box(10, 2, 20, 8);
  auto overlapping = Box(5, 5, 15, 15);
  EXPECT_EQ(CalcMinDistanceBetweenCERegions(a.get(), touching.get(), nullptr), 0.0);
  EXPECT_EQ(CalcMinDistanceBetweenCERegions(a.get(), overlapping.get(), nullptr), 0.0);
  auto tangentCircle = Circle(13, 5, 3);
  EXPECT_EQ(CalcMinDistanceBetweenCERegions(a.get(), tangentCircle.get(), nullptr), 0.0);
}

TEST(RegionDistance, EmptyRegionHasNoDistance) {
  CERegion empty;
  auto a = Box(0, 0, 10, 10);
  TPointPair pair{{3, 3}, {4, 4}};
  EXPECT_EQ(CalcMinDistanceBetweenCERegions(a.get(), &empty, &pair), kNoDistance);
  EXPECT_TRUE(Near(pair.First, {0, 0}));
  EXPECT_TRUE(Near(pair.Second, {0, 0}));
}

TEST(RegionDistance, ConcentricCirclesMeasureAlongTheXAxis) {
  auto inner = Circle(3, 4, 10), outer = Circle(3, 4, 15);
  TPointPair pair;
  EXPECT_NEAR(CalcMinDistanceBetweenCERegions(inner.get(), outer.get(), &pair), 5, 1e-12);
  EXPECT_TRUE(Near(pair.First, {13, 4}));
  EXPECT_TRUE(Near(pair.Second, {18, 4}));
}

TEST(RegionDistance, StraightPassingACircle) {
  const CEStraight line({-10, 3}, {10, 3});
  const CECircle circle({0, 0}, 2);
  TPointPair pair;
  EXPECT_NEAR(CalcMinDistanceStraightArc(line, circle, &pair), 1, 1e-12);
  EXPECT_TRUE(Near(pair.First, {0, 3}));
  EXPECT_TRUE(Near(pair.Second, {0, 2}));

  // Through the regions, with the straight in the second one, the pair still starts on it.
  auto slab = Box(-10, 3, 10, 6);
  auto disc = Circle(0, 0, 2);
  EXPECT_NEAR(CalcMinDistanceBetweenCERegions(disc.get(), slab.get(), &pair), 1, 1e-12);
  EXPECT_TRUE(Near(pair.First, {0, 3}));
  EXPECT_TRUE(Near(pair.Second, {0, 2}));
}

TEST(RegionDistance, ArcsMeasureFromTheirEndsWhereTheirCircleIsNearer) {
  // A half circle above the x axis, radius 5 about the origin, travelled counter-clockwise,
  // against a straight below: the nearest points are the arc's ends.
  const CEArc upper({0, 0}, 5, 0, kPi, true);
  const CEStraight below({-10, -3}, {10, -3});
  TPointPair pair;
  EXPECT_NEAR(CalcMinDistanceStraightArc(below, upper, &pair), 3, 1e-12);
  EXPECT_NEAR(pair.First.y, -3, 1e-12);
  EXPECT_NEAR(std::fabs(pair.Second.x), 5, 1e-12);
  EXPECT_NEAR(pair.Second.y, 0, 1e-12);

  // Two arcs facing each other across a gap of 2.
  const CEArc left({0, 0}, 4, 3 * kPi / 2, kPi / 2, true), right({10, 0}, 4, kPi / 2, 3 * kPi / 2, true);
  EXPECT_NEAR(CalcMinDistanceArcArc(left, right, &pair), 2, 1e-12);
  EXPECT_TRUE(Near(pair.First, {4, 0}));
  EXPECT_TRUE(Near(pair.Second, {6, 0}));
}

TEST(RegionDistance, NearlyEqualCandidateDoesNotReplaceTheFirst) {
  struct TCase {
    double TopX;  // x of the top of the second region's slanted left side
    double Expected;
    CEPoint First, Second;
  };
  // The bottom sides give 5 first; the slanted side comes nearer at its top.
  const TCase cases[] = {
      {14.99995, 5, {10, 0}, {15, 0}},      // 0.00005 shorter: stays
      {14.9998, 4.9998, {10, 10}, {14.9998, 10}},  // 0.0002 shorter: replaces
  };
  for (const TCase& c : cases) {
    auto a = Box(0, 0, 10, 10);
    auto b = PolygonRegion({{15, 0}, {25, 0}, {25, 10}, {c.TopX, 10}});
    TPointPair pair;
    EXPECT_NEAR(CalcMinDistanceBetweenCERegions(a.get(), b.get(), &pair), c.Expected, 1e-5) << c.TopX;
    EXPECT_TRUE(Near(pair.First, c.First, 1e-5)) << c.TopX;
    EXPECT_TRUE(Near(pair.Second, c.Second, 1e-5)) << c.TopX;
  }
}

TEST(RegionDistance, PairWithoutCandidateIsPassedOver) {
  // Circles whose centres are exactly 0.001 apart are neither equal nor different points: no
  // candidate straight joins them. The pair must not read as touching.
  const CECircle big({0, 0}, 10), small({0.001, 0}, 5);
  EXPECT_EQ(CalcMinDistanceArcArc(big, small, nullptr), kNoDistance);

  auto outer = Circle(0, 0, 10);
  auto holes = RegionOf(std::make_unique<CECircle>(CEPoint{0.001, 0}, 5), Straight(20, 0, 20, 10));
  TPointPair pair;
  EXPECT_NEAR(CalcMinDistanceBetweenCERegions(outer.get(), holes.get(), &pair), 10, 1e-12);
  EXPECT_TRUE(Near(pair.First, {20, 0}));
  EXPECT_TRUE(Near(pair.Second, {10, 0}));
}

struct TSegmentCase {
  TSegmentRecord A, B;
  float Expected;
};

TEST(RegionDistance, SegmentPairs) {
  const TSegmentCase cases[] = {
      {{0, 0, 10, 0}, {5, -5, 5, 5}, 0.0f},          // crossing
      {{0, 0, 10, 0}, {2, 0, 4, 0}, 0.0f},           // one lies on the other
      {{0, 0, 10, 0}, {0, 0, 0.0005, 0.0005}, static_cast<float>(kNoDistance)},  // degenerate
      {{0, 0, 10, 0}, {12, 3, 20, 7}, 3.6055512f},   // end to end
      {{0, 0, 10, 0}, {4, 2, 6, 5}, 2.0f},           // perpendicular from an end
  };
  for (const TSegmentCase& c : cases) {
    TPointPair pair;
    EXPECT_FLOAT_EQ(CalcMinDistanceStraightStraight(c.A, c.B, &pair), c.Expected);
    if (c.Expected > 0 && c.Expected < 1e30f) {
      EXPECT_NEAR(PointDistance(pair.First, pair.Second), c.Expected, 1e-5);
    }
  }
}

}  // namespace

namespace {

// Moves every primitive of the region.
void Shift(CERegion& region, double dx, double dy) {
  for (CEPrimitive* p = region.First; p; p = p->Next) {
    if (p->GetKind() == 'S') {
      auto* s = static_cast<CEStraight*>(p);
      s->Start = {s->Start.x + dx, s->Start.y + dy};
      s->End = {s->End.x + dx, s->End.y + dy};
      s->UpdateLineEquation();
    } else {
      auto* c = static_cast<CECircle*>(p);
      c->Centre = {c->Centre.x + dx, c->Centre.y + dy};
      if (p->GetKind() == 'A')
        static_cast<CEArc*>(p)->UpdateFromAngles();
      else
        c->UpdateEndPoints();
    }
  }
}

}  // namespace

TEST(RegionDistance, IndexedSearchAgreesWithEveryPair) {
  // Generated outlines (stars, combs, slots, polygons with arcs) set apart, touching, crossing
  // and nested: the search through the index finds the distance every pair finds, and a pair of
  // points that far apart, one on each outline.
  const CEPoint shifts[] = {{0, 0}, {250, 0}, {180, 170}, {-130, 40}, {60, -215}, {3, 1}};
  int measured = 0;
  for (int i = 0; i < 24; ++i) {
    const TGeneratedOutline a = GenerateOutline(i);
    ASSERT_TRUE(a.Region) << a.Name;
    for (const CEPoint& shift : shifts) {
      const TGeneratedOutline b = GenerateOutline(i + 1 + (i % 5) * 7);
      ASSERT_TRUE(b.Region) << b.Name;
      Shift(*b.Region, shift.x, shift.y);
      TPointPair indexed, plain;
      const double d = CalcMinDistanceBetweenCERegions(a.Region.get(), b.Region.get(), &indexed);
      double reference;
      {
        const CPlainScans plainScans;
        reference = CalcMinDistanceBetweenCERegions(a.Region.get(), b.Region.get(), &plain);
      }
      const std::string what = a.Name + " and " + b.Name + " shifted " + std::to_string(shift.x);
      EXPECT_NEAR(d, reference, 2e-4) << what;
      if (reference == 0.0 || reference == kNoDistance) {
        EXPECT_EQ(d, reference) << what;
        continue;
      }
      ++measured;
      EXPECT_NEAR(std::hypot(indexed.First.x - indexed.Second.x, indexed.First.y - indexed.Second.y), d, 1e-4) << what;
    }
  }
  EXPECT_GT(measured, 60);
}
