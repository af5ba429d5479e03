// Crossings of region primitives: the pairwise tests with their shared-end, parallel and
// tangent cases, the three solvers, the region-level collections, and the crossing records
// belonging to each thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/angles.h"
#include "regions/ce_crossings.h"
#include "support/region_shapes.h"

namespace {

// The builders here and below hand back the base type, so a case can pair a circle, an arc or a
// straight without caring which is which.
std::unique_ptr<CEPrimitive> Circle(double cx, double cy, double r) {
  return std::make_unique<CECircle>(CEPoint{cx, cy}, r);
}

// Angles are in radians from the x axis and the arc runs counter-clockwise unless told otherwise:
// radius 5 about the origin from 0 to kPi / 2 starts at (5, 0) and ends at (0, 5).
std::unique_ptr<CEPrimitive> Arc(double cx, double cy, double r, double start, double end, bool ccw = true) {
  return std::make_unique<CEArc>(CEPoint{cx, cy}, r, start, end, ccw);
}

// What one crossing record should hold. With valid false the other two members are not compared.
struct TExpectedRecord {
  bool valid;
  CEPoint point;
  bool atSideExtreme;
};

::testing::AssertionResult RecordIs(const TCrossPoint& actual, const TExpectedRecord& expected) {
  if (actual.Valid != expected.valid) return ::testing::AssertionFailure() << "valid " << actual.Valid;
  // An empty record passes whatever point it still holds, since a miss leaves the old point in
  // place.
  if (!expected.valid) return ::testing::AssertionSuccess();
  // Near's own result is returned, so that its failure text reaches the caller.
  if (!Near(actual.Point, expected.point, 1e-9)) return Near(actual.Point, expected.point, 1e-9);
  if (actual.AtSideExtreme != expected.atSideExtreme)
    return ::testing::AssertionFailure() << "side extreme " << actual.AtSideExtreme;
  return ::testing::AssertionSuccess();
}

// The primitives are given as functions that build them: an initializer list copies its elements,
// which a unique_ptr would not allow, while a std::function can be copied.
struct TPairCase {
  std::string name;
  std::function<std::unique_ptr<CEPrimitive>()> a, b;
  // The expected return value. In the table it is true exactly where at least one of the two
  // records is valid.
  bool result;
  // The records are checked slot by slot, not as a set: an end shared by both primitives belongs
  // in the second one, with the first left empty.
  TExpectedRecord first, second;
};

const TExpectedRecord kNone{false, {}, false};

TEST(RegionCrossings, PairsOfPrimitives) {
  // About 3.54, both coordinates of the point at 45 degrees on a circle of radius 5. The last case
  // centres its second circle at (2h, 0), whose point at 135 degrees is also (h, h), so the two
  // arcs join there.
  const double h = 5 * std::sqrt(0.5);
  // Where a line or circle crosses a circle at two points, the record with the larger x comes
  // first, or the larger y when both share one x. The rows with tiny lengths and gaps pin
  // tolerances from both sides: a gap of 0.00005 still meets and one of 0.0002 does not, so a
  // change of tolerance shows up here.
  const std::vector<TPairCase> cases = {
      {"straights sharing an end: only the second record",
       [] { return Straight(0, 0, 10, 0); }, [] { return Straight(10, 0, 10, 5); }, true, kNone,
       {true, {10, 0}, false}},
      {"straights crossing", [] { return Straight(0, 0, 10, 0); }, [] { return Straight(5, -5, 5, 5); }, true,
       {true, {5, 0}, false}, kNone},
      {"parallel straights apart", [] { return Straight(0, 0, 10, 0); }, [] { return Straight(5, 1, 15, 1); },
       false, kNone, kNone},
      {"collinear overlap: the second's start", [] { return Straight(0, 0, 10, 0); },
       [] { return Straight(5, 0, 15, 0); }, true, {true, {5, 0}, false}, kNone},
      {"lines meeting beyond a segment", [] { return Straight(0, 0, 10, 0); },
       [] { return Straight(12, -5, 12, 5); }, false, kNone, kNone},
      {"straights 0.02 long crossing are solved", [] { return Straight(0, 0, 0.02, 0); },
       [] { return Straight(0.01, -0.01, 0.01, 0.01); }, true, {true, {0.01, 0}, false}, kNone},
      {"straights 0.005 long count as parallel: an end on the other",
       [] { return Straight(0, 0, 0.005, 0); }, [] { return Straight(0.0025, -0.0025, 0.0025, 0.0025); }, true,
       {true, {0.0025, -0.0025}, false}, kNone},
      {"boxes 0.00005 apart still meet", [] { return Straight(0, 0, 10, 0); },
       [] { return Straight(10.00005, -5, 10.00005, 5); }, true, {true, {10.00005, 0}, false}, kNone},
      {"boxes 0.0002 apart do not", [] { return Straight(0, 0, 10, 0); },
       [] { return Straight(10.0002, -5, 10.0002, 5); }, false, kNone, kNone},
      {"vertical tangent at the circle's side", [] { return Straight(5, -10, 5, 10); },
       [] { return Circle(0, 0, 5); }, true, {true, {5, 0}, true}, {true, {5, 0}, true}},
      {"horizontal line through the centre", [] { return Straight(-10, 0, 10, 0); },
       [] { return Circle(0, 0, 5); }, true, {true, {5, 0}, true}, {true, {-5, 0}, true}},
      {"straight ending inside a circle", [] { return Straight(0, 3, 10, 3); }, [] { return Circle(0, 0, 5); },
       true, {true, {4, 3}, false}, kNone},
      {"circle against straight, the same answers", [] { return Circle(0, 0, 5); },
       [] { return Straight(0, 3, 10, 3); }, true, {true, {4, 3}, false}, kNone},
      {"straight across an upper half arc", [] { return Straight(-10, 3, 10, 3); },
       [] { return Arc(0, 0, 5, 0, kPi); }, true, {true, {4, 3}, false}, {true, {-4, 3}, false}},
      {"straight across a lower half arc's circle only", [] { return Straight(-10, 3, 10, 3); },
       [] { return Arc(0, 0, 5, kPi, kTwoPi); }, false, kNone, kNone},
      {"arc sharing an end with a straight", [] { return Arc(0, 0, 5, 0, kPi / 2); },
       [] { return Straight(0, 5, -5, 5); }, true, kNone, {true, {0, 5}, false}},
      {"concentric equal circles: the centre", [] { return Circle(1, 2, 5); }, [] { return Circle(1, 2, 5); },
       true, {true, {1, 2}, false}, {true, {1, 2}, false}},
      {"concentric circles 5 and 3", [] { return Circle(0, 0, 5); }, [] { return Circle(0, 0, 3); }, false,
       kNone, kNone},
      {"circles side by side", [] { return Circle(0, 0, 5); }, [] { return Circle(6, 0, 5); }, true,
       {true, {3, 4}, false}, {true, {3, -4}, false}},
      {"circles one above the other", [] { return Circle(0, 0, 5); }, [] { return Circle(0, 6, 5); }, true,
       {true, {4, 3}, false}, {true, {-4, 3}, false}},
      {"circles touching at the first's side", [] { return Circle(0, 0, 5); }, [] { return Circle(8, 0, 3); },
       true, {true, {5, 0}, true}, {true, {5, 0}, true}},
      {"an arc on a circle: the arc's ends", [] { return Circle(0, 0, 5); }, [] { return Arc(0, 0, 5, 0, kPi / 2); },
       true, {true, {5, 0}, false}, {true, {0, 5}, false}},
      {"arc against circle, the same answers", [] { return Arc(0, 0, 5, 0, kPi / 2); },
       [] { return Circle(0, 0, 5); }, true, {true, {5, 0}, false}, {true, {0, 5}, false}},
      {"arcs of one circle overlapping", [] { return Arc(0, 0, 5, 0, kPi); },
       [] { return Arc(0, 0, 5, kPi / 2, 3 * kPi / 2); }, true, {true, {0, 5}, false}, {true, {-5, 0}, false}},
      {"arcs of one circle apart", [] { return Arc(0, 0, 5, 0, kPi / 2); },
       [] { return Arc(0, 0, 5, kPi, 3 * kPi / 2); }, false, kNone, kNone},
      {"arcs of two circles", [] { return Arc(0, 0, 5, 0, kPi); }, [] { return Arc(6, 0, 5, kPi / 2, 3 * kPi / 2); },
       true, {true, {3, 4}, false}, kNone},
      {"arcs meeting end to end", [] { return Arc(0, 0, 5, 0, kPi / 4); },
       [h] { return Arc(2 * h, 0, 5, 3 * kPi / 4, kPi); }, true, kNone, {true, {h, h}, false}},
  };
  for (const TPairCase& c : cases) {
    const auto a = c.a();
    const auto b = c.b();
    // This call has to come before the two checks below, which read the records it leaves behind.
    // EXPECT rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_EQ(CEPrimitive::Intersects(a.get(), b.get()), c.result) << c.name;
    EXPECT_TRUE(RecordIs(GetFirstCrossing(), c.first)) << c.name << ": first";
    EXPECT_TRUE(RecordIs(GetSecondCrossing(), c.second)) << c.name << ": second";
  }
}

TEST(RegionCrossings, ATestClearsTheRecordsItDoesNotFill) {
  // A tangent at the circle's side fills both records and sets the mark in both, which gives the
  // next tests something to clear.
  const auto probe = Straight(5, -10, 5, 10);
  const auto circle = Circle(0, 0, 5);
  ASSERT_TRUE(CEPrimitive::Intersects(probe.get(), circle.get()));
  ASSERT_TRUE(GetFirstCrossing().AtSideExtreme);
  // A straight's crossing never carries the mark the circle test left.
  const auto a = Straight(0, 0, 10, 0);
  // This crosses the other straight at one point, (4, 0), so the second record, filled by the
  // circle test, has to become empty again.
  const auto b = Straight(4, -1, 4, 1);
  ASSERT_TRUE(CEPrimitive::Intersects(a.get(), b.get()));
  EXPECT_TRUE(RecordIs(GetFirstCrossing(), {true, {4, 0}, false}));
  EXPECT_FALSE(GetSecondCrossing().Valid);
  // A miss leaves both records empty, their points as they were.
  const auto far = Straight(50, 50, 60, 60);
  EXPECT_FALSE(CEPrimitive::Intersects(a.get(), far.get()));
  EXPECT_FALSE(GetFirstCrossing().Valid);
  // The point of the earlier crossing is still there after a miss, so a reader must look at Valid
  // before using Point.
  EXPECT_TRUE(Near(GetFirstCrossing().Point, {4, 0}));
  const auto wrongKind = Straight(0, 0, 1, 1);
  // The straight starts at (0, 0), an end of the other one, and would meet it there. With a kind
  // the test does not know, the answer is false.
  wrongKind->Kind = 'X';
  EXPECT_FALSE(CEPrimitive::Intersects(a.get(), wrongKind.get()));
}

TEST(RegionCrossings, NearestAndAnyCrossing) {
  const auto line = Straight(-10, 0, 10, 0);
  const auto circle = Circle(0, 0, 5);
  // Fills both records, (5, 0) first and (-5, 0) second, for the queries below.
  ASSERT_TRUE(CEPrimitive::Intersects(line.get(), circle.get()));
  // The second record wins here: (-5, 0) is 1 away and (5, 0) is 9 away.
  EXPECT_TRUE(Near(GetNearestCrossing({-4, 0}).Point, {-5, 0}));
  EXPECT_TRUE(Near(GetNearestCrossing({4, 0}).Point, {5, 0}));
  EXPECT_TRUE(Near(GetNearestCrossing({0, 7}).Point, {5, 0}));  // a tie keeps the first
  // With both records valid, the first is returned.
  EXPECT_TRUE(Near(GetAnyCrossing().Point, {5, 0}));

  const auto a = Straight(0, 0, 10, 0);
  const auto b = Straight(10, 0, 10, 5);
  ASSERT_TRUE(CEPrimitive::Intersects(a.get(), b.get()));  // only the second record
  // An empty first record must not compete for nearest; the valid second one is returned.
  EXPECT_TRUE(Near(GetNearestCrossing({0, 0}).Point, {10, 0}));
  EXPECT_TRUE(Near(GetAnyCrossing().Point, {10, 0}));
  const auto far = Straight(50, 50, 60, 60);
  ASSERT_FALSE(CEPrimitive::Intersects(a.get(), far.get()));
  // After a miss both queries still return a record, with Valid false, so callers have to check
  // it.
  EXPECT_FALSE(GetAnyCrossing().Valid);
  EXPECT_FALSE(GetNearestCrossing({0, 0}).Valid);
}

// The solvers write to the records passed in and treat a straight as an endless line. Limiting a
// crossing to the segment is not their part.
TEST(RegionCrossings, Solvers) {
  TCrossPoint out, out2;
  // The lines' crossing, outside the segments too.
  EXPECT_TRUE(SolveLineLine(CEStraight({0, 0}, {1, 0}), CEStraight({5, 1}, {5, 2}), out));
  // The point (5, 0) lies on neither segment: the first stops at x = 1 and the second begins at y
  // = 1.
  EXPECT_TRUE(RecordIs(out, {true, {5, 0}, false}));
  // Parallel: the first end of one lying on the other.
  EXPECT_TRUE(SolveLineLine(CEStraight({0, 0}, {10, 0}), CEStraight({12, 0}, {8, 0}), out));
  // The second straight's start at x = 12 is beyond the first one, so its end at x = 8 is taken.
  EXPECT_TRUE(RecordIs(out, {true, {8, 0}, false}));
  // Neither end of the second straight lies on the first, so the search goes on to the first one's
  // own ends and takes its start.
  EXPECT_TRUE(SolveLineLine(CEStraight({2, 0}, {3, 0}), CEStraight({0, 0}, {10, 0}), out));
  EXPECT_TRUE(RecordIs(out, {true, {2, 0}, false}));
  EXPECT_FALSE(SolveLineLine(CEStraight({0, 0}, {10, 0}), CEStraight({0, 1}, {10, 1}), out));

  const CECircle circle({1, 1}, 5);
  // The line runs 3 above the centre, so half the chord is sqrt(25 - 9) = 4 and the crossings are
  // at x = 1 + 4 and x = 1 - 4.
  EXPECT_TRUE(SolveLineCircle(CEStraight({-20, 4}, {20, 4}), circle, out, out2));
  EXPECT_TRUE(RecordIs(out, {true, {5, 4}, false}));
  EXPECT_TRUE(RecordIs(out2, {true, {-3, 4}, false}));
  EXPECT_TRUE(SolveLineCircle(CEStraight({-3, -20}, {-3, 20}), circle, out, out2));
  EXPECT_TRUE(RecordIs(out, {true, {-3, 4}, false}));
  EXPECT_TRUE(RecordIs(out2, {true, {-3, -2}, false}));
  // The line passes 6 above the centre, more than the radius of 5.
  EXPECT_FALSE(SolveLineCircle(CEStraight({-20, 7}, {20, 7}), circle, out, out2));
  // A straight too short to have a direction.
  EXPECT_FALSE(SolveLineCircle(CEStraight({0, 0}, {0.0005, 0.00005}), circle, out, out2));

  // With equal radii the crossings lie halfway between the centres, at y = 4, and at x = 3 and -3
  // since sqrt(25 - 16) = 3.
  EXPECT_TRUE(SolveCircleCircle(CECircle({0, 0}, 5), CECircle({0, 8}, 5), out, out2));
  EXPECT_TRUE(RecordIs(out, {true, {3, 4}, false}));
  EXPECT_TRUE(RecordIs(out2, {true, {-3, 4}, false}));
  // Two ways to miss: centres 20 apart against radii adding up to 10, then a small circle wholly
  // inside, its centre 1 away where touching would need 4.
  EXPECT_FALSE(SolveCircleCircle(CECircle({0, 0}, 5), CECircle({20, 0}, 5), out, out2));
  EXPECT_FALSE(SolveCircleCircle(CECircle({0, 0}, 5), CECircle({1, 0}, 1), out, out2));
}

TEST(RegionCrossings, PrimitiveAgainstRegion) {
  auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const auto across = Straight(-5, 5, 15, 5);
  ASSERT_TRUE(IntersectPrimitiveWithRegion(across.get(), square.get()));
  // Each region test replaces the contents of this set, so it is read before the next one runs.
  // The later counts of 1 and 0 show that points do not pile up.
  const CEPointSet& points = CrossingPoints();
  ASSERT_EQ(points.Count(), 2u);
  EXPECT_TRUE(points.Contains({10, 5}));
  EXPECT_TRUE(points.Contains({0, 5}));
  // Through a corner: reported by both edges, held once.
  const auto diagonal = Straight(-5, -5, 5, 5);
  // The diagonal ends inside the square at (5, 5), so the corner is its only crossing.
  ASSERT_TRUE(CERegion::IntersectPrimitive(square.get(), diagonal.get()));
  ASSERT_EQ(CrossingPoints().Count(), 1u);
  EXPECT_TRUE(Near(CrossingPoints().GetAt(0).Point, {0, 0}));
  const auto outside = Straight(20, 0, 20, 10);
  EXPECT_FALSE(CERegion::IntersectPrimitive(square.get(), outside.get()));
  EXPECT_EQ(CrossingPoints().Count(), 0u);
}

TEST(RegionCrossings, RegionAgainstRegion) {
  auto a = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  auto b = PolygonRegion({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
  // The first square's top meets the second's left side at (5, 10), and its right side meets the
  // second's bottom at (10, 5).
  ASSERT_TRUE(CERegion::IntersectRegion(a.get(), b.get()));
  ASSERT_EQ(CrossingPoints().Count(), 2u);
  EXPECT_TRUE(CrossingPoints().Contains({5, 10}));
  EXPECT_TRUE(CrossingPoints().Contains({10, 5}));

  auto touching = PolygonRegion({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  // Touching at a corner counts as crossing. Two edges of each square end there, yet the point is
  // held once.
  ASSERT_TRUE(CERegion::IntersectRegion(a.get(), touching.get()));
  ASSERT_EQ(CrossingPoints().Count(), 1u);
  EXPECT_TRUE(Near(CrossingPoints().GetAt(0).Point, {10, 10}));

  auto apart = PolygonRegion({{30, 0}, {40, 0}, {40, 10}});
  EXPECT_FALSE(CERegion::IntersectRegion(a.get(), apart.get()));
  EXPECT_EQ(CrossingPoints().Count(), 0u);

  // The disc is centred on the square's right side, so it cuts that side at y = 5 + 3 and y = 5 -
  // 3.
  auto disc = RegionOf(Circle(10, 5, 3));
  ASSERT_TRUE(CERegion::IntersectRegion(a.get(), disc.get()));
  ASSERT_EQ(CrossingPoints().Count(), 2u);
  EXPECT_TRUE(CrossingPoints().Contains({10, 8}));
  EXPECT_TRUE(CrossingPoints().Contains({10, 2}));
}

// Each thread reads the answers of its own last test, whatever another thread tested since.
TEST(RegionCrossings, EachThreadKeepsItsOwnAnswers) {
  // The two promises force the order: the first thread tests, the second tests and reads, and only
  // then does the first read.
  std::promise<void> firstTested, secondTested;
  std::shared_future<void> firstDone = firstTested.get_future().share();
  std::shared_future<void> secondDone = secondTested.get_future().share();
  TCrossPoint firstSeen{}, secondSeen{};
  unsigned firstCount = 0, secondCount = 0;

  std::thread first([&] {
    auto square = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto across = Straight(-5, 5, 15, 5);
    // The region test comes before the pair test, so the record read later is the pair's own,
    // while the point set must survive that pair test.
    CERegion::IntersectPrimitive(square.get(), across.get());
    const auto a = Straight(0, 0, 10, 0);
    const auto b = Straight(3, -1, 3, 1);
    CEPrimitive::Intersects(a.get(), b.get());
    // This must precede the wait below; the second thread does nothing until it is set, and the
    // other way round both would wait for ever.
    firstTested.set_value();
    secondDone.wait();  // the other thread tests in between
    firstSeen = GetFirstCrossing();
    firstCount = CrossingPoints().Count();
  });
  std::thread second([&] {
    firstDone.wait();
    auto a = PolygonRegion({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    auto b = PolygonRegion({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    CERegion::IntersectRegion(a.get(), b.get());
    const auto line = Straight(-10, 0, 10, 0);
    const auto circle = Circle(0, 0, 5);
    CEPrimitive::Intersects(line.get(), circle.get());
    secondSeen = GetFirstCrossing();
    secondCount = CrossingPoints().Count();
    secondTested.set_value();
  });
  // Joining first makes the values written by the threads visible here, so the checks can run on
  // the main thread.
  first.join();
  second.join();
  // With records shared between threads this would read (5, 0) with the mark set, and the count
  // below would be 1 instead of 2.
  EXPECT_TRUE(RecordIs(firstSeen, {true, {3, 0}, false}));
  EXPECT_EQ(firstCount, 2u);
  EXPECT_TRUE(RecordIs(secondSeen, {true, {5, 0}, true}));
  EXPECT_EQ(secondCount, 1u);
}

TEST(RegionCrossings, PointTestsOnTwoThreadsAtOnce) {
  // Both threads count their mismatches here, so it has to be atomic.
  std::atomic<int> wrong{0};
  // Each thread tests its own square, so the two share nothing but the counter and whatever
  // ContainsPoint uses inside.
  auto run = [&](double offset) {
    auto square = PolygonRegion({{offset, 0}, {offset + 10, 0}, {offset + 10, 10}, {offset, 10}});
    for (int i = 0; i < 2000; ++i) {
      // A grid of 30 by 30 points in steps of 0.5, from 2 before the square to 2.5 past it. The
      // 2000 rounds cover it twice and part of a third time.
      const double x = offset + (i % 30) * 0.5 - 2, y = (i / 30 % 30) * 0.5 - 2;
      // Points on the outline count as inside, and the grid does hit it: i % 30 == 4 gives x ==
      // offset. Halves and 3.25 are exact in binary, so the comparison needs no tolerance.
      const bool inside = x >= offset && x <= offset + 10 && y >= 0 && y <= 10;
      if (square->ContainsPoint({x, y}) != inside) ++wrong;
    }
  };
  std::thread a(run, 0.0), b(run, 3.25);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
