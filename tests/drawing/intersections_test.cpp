/*
 * Checks IntersectPrimitives on pairs of straights, circles, arcs and splines, then the zero-size
 * test and the ItemCast helper. The builders at the top make free-standing items from absolute
 * coordinates, and Intersect runs one pair and gathers the point list, the overlap flag and the
 * returned count in a Found. The tests read from it which item each record names first, which end
 * flags are set, and what the switches for ends, tangents and end pointers remove. No state passes
 * from one call to the next, since each call starts from a fresh Found.
 */
#include "drawing/kernel/intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"

namespace {

// A straight is stored as a start and an offset, not as two end points: Straight(5, -5, 5, 5) has
// its position at (5, -5) and the delta (0, 10).
std::unique_ptr<CStraight> Straight(double x0, double y0, double x1, double y1) {
  auto s = std::make_unique<CStraight>(nullptr, -1);
  s->PositionX = x0;
  s->PositionY = y0;
  s->DeltaX = x1 - x0;
  s->DeltaY = y1 - y0;
  return s;
}

std::unique_ptr<CCircle> Circle(double cx, double cy, double r) {
  auto c = std::make_unique<CCircle>(nullptr, -1);
  c->PositionX = cx;
  c->PositionY = cy;
  c->Radius = r;
  return c;
}

// Angles are in radians and the last argument is the sweep, not the end angle: a start of 3π/2
// with a sweep of π/2 ends at 2π.
std::unique_ptr<CArc> Arc(double cx, double cy, double r, double start, double sweep) {
  auto a = std::make_unique<CArc>(nullptr, -1);
  a->PositionX = cx;
  a->PositionY = cy;
  a->Radius = r;
  a->SetStartAngle(start);
  a->SetDeltaAngle(sweep);
  return a;
}

// Control points in absolute coordinates.
std::unique_ptr<CSpline> Spline(std::initializer_list<double> xy) {
  // Control points are stored relative to the position, which is the first point itself, so
  // control point 0 is always (0, 0). With {14, -2, 15, 0, ...} the position is (14, -2) and
  // control point 1 is (1, 2). The list must hold eight values, because the loop reads v[0] to
  // v[7] without a check.
  auto s = std::make_unique<CSpline>(nullptr, -1);
  const double* v = xy.begin();
  s->PositionX = v[0];
  s->PositionY = v[1];
  for (int i = 0; i < 4; ++i) s->SetControlPoint(i, v[2 * i] - v[0], v[2 * i + 1] - v[1]);
  return s;
}

// x = 30t, y = 60t(1-t)(1-2t).
std::unique_ptr<CSpline> SSpline() { return Spline({0, 0, 10, 20, 20, -20, 30, 0}); }

// The starting values are ones a correct call has to replace: a call that left overlap alone would
// fail the tests that expect false, and no count can be -1.
struct Found {
  TIntersectionList points;
  bool overlap = true;
  int count = -1;
};

// The defaults keep end points and tangents and leave the item pointers in place, so a test spells
// out only the switch it is about.
Found Intersect(CDrawingPrim* a, CDrawingPrim* b, bool keepEnds = true, bool tangents = true,
                bool clearEndPointers = false) {
  Found f;
  f.count = IntersectPrimitives(a, b, f.points, keepEnds, f.overlap, tangents, clearEndPointers);
  return f;
}

TEST(IntersectPrimitives, StraightPairs) {
  auto a = Straight(0, 0, 10, 0);
  auto b = Straight(5, -5, 5, 5);
  Found f = Intersect(a.get(), b.get());
  ASSERT_EQ(f.count, 1);
  EXPECT_EQ(f.points[0].X, 5);
  EXPECT_EQ(f.points[0].Primitive1, a.get());
  EXPECT_EQ(f.points[0].Primitive2, b.get());
  EXPECT_FALSE(f.points[0].AtEnd1 || f.points[0].AtEnd2);
  EXPECT_FALSE(f.overlap);

  // A T junction: the point is an end of the second straight only.
  auto t = Straight(5, 0, 5, 5);
  // With keepEnds false the point still counts, since it is an end of one straight only. The last
  // argument clears the pointer of the item whose end it is, hence the null Primitive2 while
  // Primitive1 stays.
  f = Intersect(a.get(), t.get(), false, true, true);
  ASSERT_EQ(f.count, 1);
  EXPECT_FALSE(f.points[0].AtEnd1);
  EXPECT_TRUE(f.points[0].AtEnd2);
  EXPECT_EQ(f.points[0].Primitive1, a.get());
  EXPECT_EQ(f.points[0].Primitive2, nullptr);

  // End to end: kept with both flags, or dropped when ends are not wanted.
  auto next = Straight(10, 0, 15, 5);
  f = Intersect(a.get(), next.get(), true);
  ASSERT_EQ(f.count, 1);
  EXPECT_TRUE(f.points[0].AtEnd1 && f.points[0].AtEnd2);
  EXPECT_EQ(Intersect(a.get(), next.get(), false).count, 0);
}

TEST(IntersectPrimitives, OverlapSpeaksOfThisPairOnly) {
  auto a = Straight(0, 0, 2, 0);
  auto b = Straight(1, 0, 3, 0);
  // The straights share the stretch from x = 1 to x = 2, which has no single crossing to record,
  // so only the flag reports it.
  Found f = Intersect(a.get(), b.get());
  EXPECT_EQ(f.count, 0);
  EXPECT_TRUE(f.overlap);
  // A straight against a circle after the overlap: nothing of the previous call shows.
  auto c = Circle(50, 0, 5);
  // It starts at the circle's centre and leaves it once, at (55, 0), so one point is expected
  // rather than two.
  auto s = Straight(50, 0, 60, 0);
  f = Intersect(s.get(), c.get());
  EXPECT_EQ(f.count, 1);
  EXPECT_FALSE(f.overlap);
  // Boxes apart by more than 0.001: nothing, overlap false.
  auto far = Straight(100, 100, 110, 100);
  f = Intersect(a.get(), far.get());
  EXPECT_EQ(f.count, 0);
  EXPECT_FALSE(f.overlap);
}

TEST(IntersectPrimitives, StraightAndCircleNameTheStraightFirst) {
  auto s = Straight(-10, 0, 10, 0);
  auto c = Circle(0, 0, 5);
  Found f = Intersect(s.get(), c.get());
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.points[0].X, 5);  // farther along the straight first
  EXPECT_EQ(f.points[1].X, -5);
  for (const auto& r : f.points) {
    EXPECT_EQ(r.Primitive1, s.get());
    EXPECT_EQ(r.Primitive2, c.get());
  }
  // Swapping the arguments swaps the pointers in the records: Primitive1 is the first argument,
  // whatever its kind.
  f = Intersect(c.get(), s.get());
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.points[0].Primitive1, c.get());

  // A straight ending on the circle: the end flag belongs to the straight.
  auto ending = Straight(0, 0, 5, 0);
  f = Intersect(ending.get(), c.get());
  ASSERT_EQ(f.count, 1);
  EXPECT_TRUE(f.points[0].AtEnd1);
  EXPECT_FALSE(f.points[0].AtEnd2);

  // Tangent away from the straight's ends: only with tangents.
  auto tangent = Straight(-10, 5, 10, 5);
  // The line y = 5 touches the circle at (0, 5), the middle of the straight, so the tangents
  // switch alone decides whether it is kept.
  EXPECT_EQ(Intersect(tangent.get(), c.get(), true, true).count, 1);
  EXPECT_EQ(Intersect(tangent.get(), c.get(), true, false).count, 0);
}

TEST(IntersectPrimitives, ChordBetweenArcEndsTouchesOnlyAtEnds) {
  auto arc = Arc(0, 0, 5, 0, kPi / 2);
  // The chord runs from (5, 0) to (0, 5), exactly the arc's two ends, and lies inside the circle
  // between them. Both points are therefore ends of both items, and keepEnds false removes them
  // together.
  auto chord = Straight(5, 0, 0, 5);
  Found f = Intersect(chord.get(), arc.get(), true);
  ASSERT_EQ(f.count, 2);
  for (const auto& r : f.points) EXPECT_TRUE(r.AtEnd1 && r.AtEnd2);
  EXPECT_EQ(Intersect(chord.get(), arc.get(), false).count, 0);
}

TEST(IntersectPrimitives, CircularPairs) {
  auto c1 = Circle(0, 0, 1);
  auto c2 = Circle(1, 0, 1);
  Found f = Intersect(c1.get(), c2.get());
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.points[0].Primitive1, c1.get());
  EXPECT_EQ(f.points[0].Primitive2, c2.get());

  // Arcs meeting end to start about different centres.
  auto a1 = Arc(0, 0, 1, 0, kPi / 2);
  // The first arc ends at (0, 1); the second has its centre at (0, 2) and starts at 3π/2, which is
  // (0, 1) again.
  auto a2 = Arc(0, 2, 1, 3 * kPi / 2, kPi / 2);
  f = Intersect(a1.get(), a2.get());
  ASSERT_EQ(f.count, 1);
  EXPECT_TRUE(f.points[0].AtEnd1 && f.points[0].AtEnd2);

  // Equal concentric circles overlap without points.
  auto same = Circle(0, 0, 1);
  f = Intersect(c1.get(), same.get());
  EXPECT_EQ(f.count, 0);
  EXPECT_TRUE(f.overlap);
}

// An arc of a full turn crosses like the circle it covers, against every kind.
TEST(IntersectPrimitives, FullTurnArcKeepsItsCrossings) {
  // The arc starts at 0.5 so that its seam lies away from the crossings. The straight at y = 0.1
  // meets the circle near angle 0.1, below the start, so that point is found only if the angle is
  // taken a turn further: 0.1 + 2π is still less than 0.5 + 2π.
  auto full = Arc(0, 0, 1, 0.5, kTwoPi);
  auto c2 = Circle(1, 0, 1);
  EXPECT_EQ(Intersect(full.get(), c2.get()).count, 2);
  EXPECT_EQ(Intersect(c2.get(), full.get()).count, 2);
  auto other = Arc(1, 0, 1, 0, kTwoPi);
  EXPECT_EQ(Intersect(full.get(), other.get()).count, 2);
  auto s = Straight(-2, 0.1, 2, 0.1);
  EXPECT_EQ(Intersect(full.get(), s.get()).count, 2);
}

TEST(IntersectPrimitives, SplinePairsCarryTheSplineParameter) {
  auto spline = SSpline();
  auto s = Straight(-5.25, 10.25, 34.75, -9.75);  // three crossings, none at a polyline point
  Found f = Intersect(s.get(), spline.get());
  ASSERT_EQ(f.count, 3);
  for (const auto& r : f.points) {
    EXPECT_EQ(r.Primitive1, s.get());
    EXPECT_EQ(r.Primitive2, spline.get());
    // Position2 belongs to the spline because it is the second item. GetPoint answers relative to
    // the spline's position, so the position is added before comparing with the absolute X and Y.
    const T2DPoint p = spline->GetPoint(r.Position2);
    EXPECT_NEAR(p.x + spline->PositionX, r.X, 1e-9);
    EXPECT_NEAR(p.y + spline->PositionY, r.Y, 1e-9);
  }
  EXPECT_LT(f.points[0].Position2, f.points[1].Position2);

  // The circle is centred on the spline's midpoint (t = 0.5), so the curve leaves it once on each
  // side: above the axis for x < 15 and below it for x > 15.
  auto circle = Circle(15, 0, 5);
  f = Intersect(circle.get(), spline.get());
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.points[0].Primitive1, circle.get());
  for (const auto& r : f.points) EXPECT_NEAR(std::hypot(r.X - 15, r.Y), 5, 1e-8);
  f = Intersect(spline.get(), circle.get());
  ASSERT_EQ(f.count, 2);
  EXPECT_EQ(f.points[0].Primitive1, spline.get());

  auto arc = Arc(15, 0, 5, 0, kPi);  // the upper half keeps the crossing with y > 0
  f = Intersect(spline.get(), arc.get());
  ASSERT_EQ(f.count, 1);
  EXPECT_GT(f.points[0].Y, 0);
}

TEST(IntersectPrimitives, TheLargerSplineComesFirst) {
  auto big = SSpline();
  auto little = Spline({14, -2, 15, 0, 16, 0, 17, 2});
  // Unlike the mixed pairs above, two splines are not named in argument order: the little one is
  // passed first and still comes back as Primitive2.
  Found f = Intersect(little.get(), big.get());
  ASSERT_GE(f.count, 1);
  for (const auto& r : f.points) {
    EXPECT_EQ(r.Primitive1, big.get());
    EXPECT_EQ(r.Primitive2, little.get());
  }
  auto copy = SSpline();
  f = Intersect(big.get(), copy.get());
  EXPECT_EQ(f.count, 0);
  EXPECT_TRUE(f.overlap);
}

TEST(IntersectPrimitives, FixedArrayIsNeverOverrun) {
  auto s = Straight(-10, 0, 10, 0);
  auto c = Circle(0, 0, 5);
  // Two crossings exist but the capacity is 1. The array is longer than the capacity passed, so a
  // write past it would land on the marker in records[1] and be seen.
  TIntersectPoint2DStruct records[3];
  records[1].X = 1234;  // the slot past the capacity
  bool overlap = true;
  EXPECT_EQ(IntersectPrimitives(s.get(), c.get(), records, 1, true, overlap, true, false), 1);
  EXPECT_EQ(records[0].X, 5);
  EXPECT_EQ(records[1].X, 1234);
}

TEST(IsZeroSizePrimitive, TinyLinesButNeverCircles) {
  // The limit lies between these two straights: about 0.00007 long counts as zero size, 0.0002
  // does not.
  EXPECT_TRUE(IsZeroSizePrimitive(Straight(1, 1, 1.00005, 1.00005).get()));
  EXPECT_FALSE(IsZeroSizePrimitive(Straight(1, 1, 1.0002, 1).get()));
  // This arc is 5 × 0.00005 = 0.00025 long, more than the straight above that is not zero size, so
  // a tiny sweep is enough by itself.
  EXPECT_TRUE(IsZeroSizePrimitive(Arc(0, 0, 5, 0, 0.00005).get()));
  EXPECT_TRUE(IsZeroSizePrimitive(Arc(0, 0, 0.00005, 0, 1).get()));
  EXPECT_FALSE(IsZeroSizePrimitive(Circle(0, 0, 0.00001).get()));
  EXPECT_TRUE(IsZeroSizePrimitive(Spline({1, 1, 1, 1, 1, 1, 1, 1}).get()));
  EXPECT_FALSE(IsZeroSizePrimitive(SSpline().get()));
}

// The remembered casts of the intersection dispatch answer as dynamic_cast does, for every kind
// of line and for groups, whatever order the kinds come in.
TEST(ItemCast, AnswersAsDynamicCastForEveryKindOfItem) {
  std::vector<std::unique_ptr<CDrawingPrim>> items;
  items.push_back(Straight(0, 0, 1, 1));
  items.push_back(Circle(0, 0, 1));
  items.push_back(Arc(0, 0, 1, 0, 1));
  items.push_back(std::make_unique<CSpline>(nullptr, -1));
  items.push_back(std::make_unique<CGroup>(-1, true, nullptr));
  // Pointers are compared, not just success, so a cast that fails must give null on both sides.
  // Base classes such as CCircular and CLine are asked for as well as the concrete kinds.
  auto same = [](CDrawingPrim* item) {
    return ItemCast<CStraight>(item) == dynamic_cast<CStraight*>(item) &&
           ItemCast<CCircular>(item) == dynamic_cast<CCircular*>(item) &&
           ItemCast<CArc>(item) == dynamic_cast<CArc*>(item) && ItemCast<CCircle>(item) == dynamic_cast<CCircle*>(item) &&
           ItemCast<CSpline>(item) == dynamic_cast<CSpline*>(item) && ItemCast<CLine>(item) == dynamic_cast<CLine*>(item) &&
           ItemCast<CGraphic>(item) == dynamic_cast<CGraphic*>(item) && ItemCast<CGroup>(item) == dynamic_cast<CGroup*>(item);
  };
  // Steps of 2, 3 and 4 through five items visit each item once per round in a different order: 0
  // 2 4 1 3, then 0 3 1 4 2, then 0 4 3 2 1. This works because 5 shares no factor with the steps;
  // with six items some would be skipped.
  for (int round = 0; round < 3; ++round)
    for (std::size_t k = 0; k < items.size(); ++k) EXPECT_TRUE(same(items[(k * (round + 2)) % items.size()].get())) << k;
  EXPECT_EQ(ItemCast<CArc>(nullptr), nullptr);
}

}  // namespace
