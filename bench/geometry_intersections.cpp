// Speed of the pair intersections: straight, circle, arc and spline against each other.
#include <benchmark/benchmark.h>

#include "geometry/circle_intersect.h"
#include "geometry/spline_intersect.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Built on the first call and shared afterwards. The control points step evenly in x, so x = 30t
// and y = 60t(1 - t)(1 - 2t): the curve rises, passes (15, 0) at t = 0.5 and dips before ending on
// the axis.
const TPlacedBezier& SplineS() {
  static const TPlacedBezier s =
      MakePlacedBezier(0, 0, TBezierCurve{{{0, 0}, {10, 20}, {20, -20}, {30, 0}}});
  return s;
}
// Has the same x steps as SplineS, but its control points pull down first and then up, against the
// other curve's swing.
const TPlacedBezier& SplineWave() {
  static const TPlacedBezier s =
      MakePlacedBezier(0, 4, TBezierCurve{{{0, 0}, {10, -16}, {20, 8}, {30, -8}}});
  return s;
}

void StraightStraight(benchmark::State& state) {
  // The two cross inside both segments, near (5.87, 4.11), so the full calculation is timed and
  // not an early miss.
  const double a[4] = {0, 0, 10, 7}, b[4] = {0, 9, 12, -1};
  for (auto _ : state) {
    double x, y;
    benchmark::DoNotOptimize(SegmentsIntersection(a, b, x, y));
    // Using x as well keeps the compiler from dropping the work that computes the point.
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(StraightStraight);

// Takes the same segments as StraightStraight, so the two times differ by the float version alone.
void StraightStraightF(benchmark::State& state) {
  const float a[4] = {0, 0, 10, 7}, b[4] = {0, 9, 12, -1};
  for (auto _ : state) {
    float x, y;
    benchmark::DoNotOptimize(SegmentsIntersectionF(a, b, x, y));
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(StraightStraightF);

void StraightCircle(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    // The list is reused between iterations and emptied first, so none starts with the crossings
    // of the one before.
    out.clear();
    benchmark::DoNotOptimize(
        IntersectSegmentWithCircular(-10, 1, 10, 2, 0, 0, 5, true, 0, 0, out, nullptr, nullptr, true));
  }
}
BENCHMARK(StraightCircle);

// The line meets the full circle at angles of about 0.35 and 2.89. Both lie between 0.2 and pi, so
// the arc keeps both crossings and the angle test is extra work.
void StraightArc(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(IntersectSegmentWithCircular(-10, 1, 10, 2, 0, 0, 5, false, 0.2, kPi,
                                                          out, nullptr, nullptr, true));
  }
}
BENCHMARK(StraightArc);

// The centres are 5 apart, between the radii's difference of 2.5 and their sum of 7.5, so the
// circles cross twice.
void CircleCircle(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(IntersectCircles(0, 0, 5, 0, 0, true, 3, 4, 2.5, 0, 0, true, out, true));
  }
}
BENCHMARK(CircleCircle);

// Uses the circles of CircleCircle, but the second arc leaves out the crossing near (4.56, 2.05),
// at about 5.39 round its centre. Only the one near (0.69, 4.95) remains.
void ArcArc(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(
        IntersectCircles(0, 0, 5, 0, kPi, false, 3, 4, 2.5, 1, 4, false, out, true));
  }
}
BENCHMARK(ArcArc);

// The line passes 0.1 above the curve's middle point (15, 0) and still crosses the curve three
// times.
void SplineStraight(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(IntersectBezierWithSegment(SplineS(), -5, 10.1, 35, -9.9, out, nullptr, nullptr));
  }
}
BENCHMARK(SplineStraight);

// The circle surrounds the curve's middle while both ends lie about 15 from its centre, so the
// curve leaves it on both sides.
void SplineCircle(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(
        IntersectBezierWithCircular(SplineS(), 15, 0.3, 5, true, 0, 0, out, nullptr, nullptr));
  }
}
BENCHMARK(SplineCircle);

// The angles from 0.5 to 4 keep the upper left crossing of SplineCircle and drop the lower right
// one.
void SplineArc(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(
        IntersectBezierWithCircular(SplineS(), 15, 0.3, 5, false, 0.5, 4, out, nullptr, nullptr));
  }
}
BENCHMARK(SplineArc);

void SplineSpline(benchmark::State& state) {
  TIntersectionList out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(IntersectBezierWithBezier(SplineS(), SplineWave(), out, nullptr, nullptr));
  }
}
BENCHMARK(SplineSpline);

}  // namespace
