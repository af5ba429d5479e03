// The union and the difference of two outlines beside Clipper's, on the same input: two wavy
// rings of 1,000 and 10,000 vertices each about the same circle, one bulging where the other
// dips, so that they cross 100 and 1,000 times (the difference is 50 and 500 pieces, the union
// one outline). Clipper works on integers (the coordinates times 1e6) with the non-zero rule.
// Goals: within 3x Clipper at both sizes, and the tenfold size at most 13x the time (no worse
// than n log n); compare the rows of the two sizes.
#include <benchmark/benchmark.h>

#include <clipper.hpp>

#include <cmath>
#include <vector>

#include "geometry/polygon.h"

namespace {

constexpr double kPiValue = 3.141592653589793;
constexpr double kClipperScale = 1e6;

// A ring of n points about a circle of radius 100 whose radius swings by 2 with waves crossings
// / 2 times round (sign -1 dips where sign +1 bulges); phase turns the points off the crossings.
CPolygon Ring(int n, int crossings, double sign, double phase) {
  CPolygon ring;
  ring.AllocatePoints(n);
  const double waves = crossings / 2.0;
  for (int i = 0; i < n; ++i) {
    const double angle = 2.0 * kPiValue * (i + phase) / n;
    const double radius = 100.0 + sign * 2.0 * std::sin(waves * angle);
    ring.Points[static_cast<std::size_t>(i)] = T2DCoordDef{static_cast<float>(radius * std::cos(angle)),
                                                           static_cast<float>(radius * std::sin(angle))};
  }
  ring.UpdateProperties();
  return ring;
}

int CrossingsFor(int n) { return n / 10; }

ClipperLib::Path PathOf(const CPolygon& polygon) {
  ClipperLib::Path path;
  for (const T2DCoordDef& p : polygon.Points)
    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperScale)),
                      static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperScale)));
  return path;
}

void OursUnion(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CPolygon a = Ring(n, CrossingsFor(n), 1.0, 0.3), b = Ring(n, CrossingsFor(n), -1.0, 0.55);
  std::int32_t points = 0;
  for (auto _ : state) {
    std::unique_ptr<CPolygon> u = a.Union(b);
    points = u ? u->PointCount : 0;
    benchmark::DoNotOptimize(u.get());
  }
  state.counters["points"] = points;
  state.SetComplexityN(n);
}

void OursDifference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CPolygon a = Ring(n, CrossingsFor(n), 1.0, 0.3), b = Ring(n, CrossingsFor(n), -1.0, 0.55);
  std::int32_t pieces = 0;
  for (auto _ : state) {
    std::unique_ptr<TListT<CPolygon>> d = a.Subtract(b);
    pieces = d ? d->GetCount() : 0;
    benchmark::DoNotOptimize(d.get());
  }
  state.counters["pieces"] = pieces;
  state.SetComplexityN(n);
}

void ClipperOperation(benchmark::State& state, ClipperLib::ClipType type) {
  const int n = static_cast<int>(state.range(0));
  const ClipperLib::Path a = PathOf(Ring(n, CrossingsFor(n), 1.0, 0.3)), b = PathOf(Ring(n, CrossingsFor(n), -1.0, 0.55));
  std::size_t pieces = 0;
  for (auto _ : state) {
    ClipperLib::Clipper clipper;
    clipper.AddPath(a, ClipperLib::ptSubject, true);
    clipper.AddPath(b, ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    pieces = solution.size();
    benchmark::DoNotOptimize(solution.data());
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.SetComplexityN(n);
}
void ClipperUnion(benchmark::State& state) { ClipperOperation(state, ClipperLib::ctUnion); }
void ClipperDifference(benchmark::State& state) { ClipperOperation(state, ClipperLib::ctDifference); }

BENCHMARK(OursUnion)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(ClipperUnion)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(OursDifference)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(ClipperDifference)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace
