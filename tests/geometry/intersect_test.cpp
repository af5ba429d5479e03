/*
 * Pins down the results of the segment intersection routines in double and single precision, along
 * with a determinant and a box test. A routine returns whether two segments meet in a single point
 * and writes that point through its reference arguments. A shared collinear stretch returns false
 * and is told apart from a plain miss by IntersectionOverlapFlag, which has to be read before the
 * next call on the same thread. The flags are global in form but kept per thread, so the last test
 * runs two threads against each other.
 */
#include "geometry/intersect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <string>
#include <thread>

namespace {

// Each segment is stored as x1, y1, x2, y2. The point x, y is compared only when hit is true, and
// overlap is the value expected in IntersectionOverlapFlag after the call.
struct SegmentCase {
  const char* name;
  double a[4];
  double b[4];
  bool hit;
  double x, y;
  bool overlap;
};

TEST(SegmentsIntersection, TableOfCases) {
  const SegmentCase cases[] = {
      {"right angle", {0, 0, 10, 0}, {5, -5, 5, 5}, true, 5, 0, false},
      {"end to end collinear", {0, 0, 1, 0}, {1, 0, 2, 0}, true, 1, 0, false},
      {"overlapping collinear", {0, 0, 2, 0}, {1, 0, 3, 0}, false, 0, 0, true},
      {"contained collinear", {0, 0, 3, 0}, {1, 0, 2, 0}, false, 0, 0, true},
      {"apart collinear", {0, 0, 1, 0}, {2, 0, 3, 0}, false, 0, 0, false},
      {"vertical end to end", {0, 0, 0, 1}, {0, 2, 0, 1}, true, 0, 1, false},
      {"vertical overlap", {0, 0, 0, 2}, {0, 1, 0, 3}, false, 0, 0, true},
      {"parallel", {0, 0, 10, 0}, {0, 1, 10, 1}, false, 0, 0, false},
      {"zero length through point", {5, 0, 5, 0}, {0, 0, 10, 0}, false, 0, 0, false},
      {"shared end point", {0, 0, 10, 10}, {10, 10, 20, 0}, true, 10, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects -1, so an output that the routine never wrote fails the checks for 0 below.
    double x = -1, y = -1;
    EXPECT_EQ(SegmentsIntersection(c.a, c.b, x, y), c.hit);
    if (c.hit) {
      EXPECT_NEAR(x, c.x, 1e-12);
      EXPECT_NEAR(y, c.y, 1e-12);
    }
    if (!c.hit && !c.overlap) {
      // parallel and degenerate segments leave the outputs at 0
      if (std::string(c.name) != "apart collinear") {
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
      }
    }
    // Checked for every row: "apart collinear" follows two overlapping rows, so a flag left over
    // from an earlier call would fail here.
    EXPECT_EQ(IntersectionOverlapFlag, c.overlap);
  }
}

TEST(SegmentsIntersection, CrossingJustBeyondAnEndNeedsTheTolerantFlag) {
  const double a[4] = {0, 0, 10, 0};
  // The crossing lies 2e-9 past the end of a at x = 10. The 1e-12 tolerance below is far finer
  // than that, so a point clamped to the end would fail.
  const double b[4] = {10 + 2e-9, -5, 10 + 2e-9, 5};
  double x, y;
  EXPECT_FALSE(SegmentsIntersection(a, b, x, y));
  EXPECT_NEAR(x, 10 + 2e-9, 1e-12);  // the point is written either way
  {
    ScopedIntersectionFlag tolerant(TolerantIntersectionFlag, true);
    EXPECT_TRUE(SegmentsIntersection(a, b, x, y));
  }
  // Leaving the block has put the flag back, and the same segments miss again.
  EXPECT_FALSE(TolerantIntersectionFlag);
  EXPECT_FALSE(SegmentsIntersection(a, b, x, y));
}

TEST(SegmentsIntersection, ShortSegmentGivesTheSamePointAsALongOne) {
  // A 1 mm segment and a 100 mm one at a shallow angle.
  const double shortA[4] = {10, 0.02, 11, -0.02};
  // Lies on the same line as shortA, falling 0.04 per unit of x, so both must cross b at the same
  // point, near x = 10.445.
  const double longA[4] = {-40, 2.02, 60, -1.98};
  const double b[4] = {-50, 0.001, 50, 0.003};
  double xs, ys, xl, yl;
  ASSERT_TRUE(SegmentsIntersection(shortA, b, xs, ys));
  ASSERT_TRUE(SegmentsIntersection(longA, b, xl, yl));
  EXPECT_NEAR(xs, xl, 1e-9);
  EXPECT_NEAR(ys, yl, 1e-9);
}

TEST(SegmentsIntersectionF, ParallelOutputsStayAtTheLargestFloat) {
  const float a[4] = {0, 0, 10, 0};
  const float b[4] = {0, 1, 10, 1};
  // Starting from 0, the value the double routine gives for parallel segments, shows that FLT_MAX
  // is really written.
  float x = 0, y = 0;
  EXPECT_FALSE(SegmentsIntersectionF(a, b, x, y));
  EXPECT_EQ(x, FLT_MAX);
  EXPECT_EQ(y, FLT_MAX);
}

TEST(SegmentsIntersectionF, CoarseParallelTestAndDominantAxisRange) {
  // Direction determinant (stretched to 20) of about 4e-5: the double routine crosses, the
  // single-precision one calls the segments parallel.
  const double ad[4] = {0, 0, 20, 0};
  const double bd[4] = {0, 1, 20, 1 + 2e-6};
  double x, y;
  SegmentsIntersection(ad, bd, x, y);
  // The lines meet near x = -1e7, far outside both segments; a parallel verdict would have left 0.
  EXPECT_NE(x, 0);  // a crossing of the lines was computed
  const float af[4] = {0, 0, 20, 0};
  // The small rise survives in a float, whose steps near 1 are about 1.2e-7, so the parallel
  // verdict does not come from the input being rounded flat.
  const float bf[4] = {0, 1, 20, 1.000002f};
  float fx, fy;
  EXPECT_FALSE(SegmentsIntersectionF(af, bf, fx, fy));
  EXPECT_EQ(fx, FLT_MAX);

  const float c[4] = {0, 0, 10, 0};
  // A vertical segment has no width in x, so only y, from -3 to 3, can tell that the crossing lies
  // between its ends.
  const float d[4] = {4, -3, 4, 3};
  ASSERT_TRUE(SegmentsIntersectionF(c, d, fx, fy));
  EXPECT_NEAR(fx, 4, 1e-5);
  EXPECT_NEAR(fy, 0, 1e-5);
}

TEST(SegmentsIntersectionF, CollinearCasesSortByXPlusY) {
  // Along x + y these run from 0 to 2 and from 2 to 4, touching at (1, 1). The next pair covers 0
  // to 4 and 2 to 6, which is an overlap.
  const float a[4] = {0, 0, 1, 1};
  const float b[4] = {1, 1, 2, 2};
  float x, y;
  EXPECT_TRUE(SegmentsIntersectionF(a, b, x, y));
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 1);
  const float c[4] = {0, 0, 2, 2};
  const float d[4] = {1, 1, 3, 3};
  EXPECT_FALSE(SegmentsIntersectionF(c, d, x, y));
  EXPECT_TRUE(IntersectionOverlapFlag);
}

TEST(SegmentsIntersectionDet, FlagsTellEndsParallelAndCollinear) {
  bool flags[4];
  float x, y;
  const float a[4] = {0, 0, 10, 0};
  // The crossing (10, 0) is an end of a but the middle of b, which sets flags[0] and leaves
  // flags[1] clear.
  const float b[4] = {10, -5, 10, 5};
  EXPECT_TRUE(SegmentsIntersectionDet(flags, a, b, x, y));
  EXPECT_TRUE(flags[0]);
  EXPECT_FALSE(flags[1]);
  EXPECT_FALSE(flags[2]);
  EXPECT_NEAR(x, 10, 1e-5);

  const float par[4] = {0, 1, 10, 1};
  EXPECT_FALSE(SegmentsIntersectionDet(flags, a, par, x, y));
  EXPECT_TRUE(flags[2]);
  EXPECT_FALSE(flags[3]);
  EXPECT_EQ(x, FLT_MAX);

  const float col[4] = {5, 0, 15, 0};
  // Parallel and collinear segments both set flags[2]; only flags[3] separates them.
  EXPECT_FALSE(SegmentsIntersectionDet(flags, a, col, x, y));
  EXPECT_TRUE(flags[2]);
  EXPECT_TRUE(flags[3]);
}

TEST(Determinant3x3, MatchesTheExpansion) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(Determinant3x3(identity), 1);
  // Along the first row: 2 * 4 + 3 * 11 + 1 * 8 = 49.
  const double m[9] = {2, -3, 1, 2, 0, -1, 1, 4, 5};
  EXPECT_DOUBLE_EQ(Determinant3x3(m), 49);
}

TEST(BoxesTouch, MarginOfOneThousandth) {
  // Gaps of 0.0009 and 0.0011 in x bracket the margin from both sides.
  EXPECT_TRUE(BoxesTouch(0, 0, 1, 1, 1.0009, 0, 2, 1));
  EXPECT_FALSE(BoxesTouch(0, 0, 1, 1, 1.0011, 0, 2, 1));
  EXPECT_FALSE(BoxesTouch(0, 0, 1, 1, 0, -2, 1, -1.0011));
  EXPECT_TRUE(BoxesTouch(0, 0, 1, 1, 0.5, 0.5, 0.6, 0.6));
}

// The overlap flag of one thread never shows in another: a worker that finds overlaps over
// and over while this thread intersects crossing segments.
TEST(IntersectionFlags, AreKeptPerThread) {
  const double a[4] = {0, 0, 2, 0};
  const double b[4] = {1, 0, 3, 0};
  const double c[4] = {5, -5, 5, 5};
  const double d[4] = {0, 0, 10, 0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    ScopedIntersectionFlag tolerant(TolerantIntersectionFlag, true);
    double x, y;
    while (!stop) SegmentsIntersection(a, b, x, y);
  });
  bool sawOverlap = false, sawTolerant = false;
  for (int i = 0; i < 20000; ++i) {
    double x, y;
    SegmentsIntersection(c, d, x, y);
    // Gathered over all rounds, so a single leak from the worker is enough to fail the test.
    sawOverlap = sawOverlap || IntersectionOverlapFlag;
    sawTolerant = sawTolerant || TolerantIntersectionFlag;
  }
  // Has to come before join, since the worker loops until it sees stop.
  stop = true;
  worker.join();
  EXPECT_FALSE(sawOverlap);
  EXPECT_FALSE(sawTolerant);
}

}  // namespace
