// Speed of removing repeated and collinear points: one pass over the outline whatever it holds.
// A circle of radius 1e7 cut at the 1 mm step once took more than 30 s here (each removal moved
// every later point).
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/polygon.h"

namespace {

// n points on a circle, each followed by `repeats` copies of itself (removed by the pass).
CPolygon Outline(int n, int repeats) {
  CPolygon polygon;
  polygon.AllocatePoints(n * (1 + repeats));
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    const T2DCoordDef p{static_cast<float>(1000.0 * std::cos(a)), static_cast<float>(1000.0 * std::sin(a))};
    for (int k = 0; k <= repeats; ++k) polygon.Points[static_cast<std::size_t>(i * (1 + repeats) + k)] = p;
  }
  return polygon;
}

void KeepsEveryPoint(benchmark::State& state) {
  const CPolygon source = Outline(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    CPolygon polygon(source);
    polygon.RemoveRedundantPoints();
    benchmark::DoNotOptimize(polygon.PointCount);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(KeepsEveryPoint)->Arg(1000)->Arg(100000);

void RemovesThreeOfFour(benchmark::State& state) {
  const CPolygon source = Outline(static_cast<int>(state.range(0)) / 4, 3);
  for (auto _ : state) {
    CPolygon polygon(source);
    polygon.RemoveRedundantPoints();
    benchmark::DoNotOptimize(polygon.PointCount);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RemovesThreeOfFour)->Arg(1000)->Arg(400000);

}  // namespace
