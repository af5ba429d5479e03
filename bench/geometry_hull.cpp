// Speed of the convex hull and the smallest enclosing rectangle: n log n in the points, so the
// outline of a big circle (every point on the hull) costs little more than a square's. The
// previous wrap scanned all points for every candidate: a circle of 6,000 points took a second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/hull.h"
#include "geometry/polygon.h"

namespace {

CPolygon Ellipse(int n) {
  CPolygon polygon;
  polygon.AllocatePoints(n);
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    polygon.Points[static_cast<std::size_t>(i)] = {static_cast<float>(5000 * std::cos(a)),
                                                   static_cast<float>(3000 * std::sin(a))};
  }
  return polygon;
}

void MinimalRectangleOfAnEllipse(benchmark::State& state) {
  const CPolygon polygon = Ellipse(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CConvexHull hull(polygon);
    benchmark::DoNotOptimize(hull.GetMinimalRectangle().Width);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MinimalRectangleOfAnEllipse)->Arg(100)->Arg(10000)->Arg(kMaxCurveSegments);

}  // namespace
