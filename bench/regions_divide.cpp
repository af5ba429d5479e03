// Speed of cutting a machine view along a line: a row of rectangles stacked along the line,
// each cut in two, with the view turned there and back (the line is horizontal). The walks from
// crossing to crossing look pieces up by their ends, so the time grows with the crossings.
#include <benchmark/benchmark.h>

#include <memory>

#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "regions/divide_region.h"

namespace {

void DivideStackedRectangles(benchmark::State& state) {
  RegisterDrawingClasses();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<CMachineDrawingContainer>(nullptr);
    for (int i = 0; i < n; ++i) view->AddRectangle(true, false, T2DPoint{3.0 * i, 0}, T2DPoint{3.0 * i + 1, 4});
    CStraight* line = view->AddStraightForMachine(mttUndefined, true, -1, 2, 3.0 * n, 2);
    state.ResumeTiming();
    {
      CDivideRegion division(view.get(), line, 1.0);
      benchmark::DoNotOptimize(division.RightRegions.GetCount());
    }
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(DivideStackedRectangles)->Arg(10)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
