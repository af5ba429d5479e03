// The machined part's solid built from its views, as the part's facts build it (a copy of the
// design, the step from the Top view's size, no thread relief): the sample designs, a
// 120 x 80 x 10 plate with four pockets, a chamfered outline and a boss, and a block with four
// tapped holes, each with a goal of 50 ms; and plates with 25, 100 and 400 square pockets, whose
// growth is reported (counter "faces": the model's faces), beside CGAL 5.5's corefinement cutting
// the same pockets out of the same plate where CGAL is installed.
// Making the design is not timed.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "part3d/machined_part.h"
#include "support/machined_design.h"

#ifdef TESS_BENCH_WITH_CGAL
#include "cgal_corefine.h"
#endif

namespace {

using namespace machined_design;

// n square pockets 4 deep in rows over a plate that holds them.
int PocketPlate(Design& d, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const double pitch = 10.0;
  d.Rect(Top, 0, 0, side * pitch + 4, side * pitch + 4, 10);
  for (int i = 0; i < n; ++i) {
    const double x = 4 + (i % side) * pitch, y = 4 + (i / side) * pitch;
    d.Rect(Top, x, y, x + 6, y + 6, 6);
  }
  return side;
}

void Build(benchmark::State& state, void (*make)(Design&)) {
  std::int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<Design>();
    make(*design);
    CMachine3DPrimitive solid;
    state.ResumeTiming();
    const TMachinedBuildResult result = BuildMachinedPart3D(solid, design->collection, DBL_MAX, false, false, 0);
    benchmark::DoNotOptimize(result);
    faces = solid.Faces.GetCount();
    state.PauseTiming();
    design.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(faces);
}

void BM_SamplePlate(benchmark::State& state) { Build(state, SampleMilledPlate); }
BENCHMARK(BM_SamplePlate)->Unit(benchmark::kMillisecond);

void BM_TappedBlock(benchmark::State& state) { Build(state, SampleTappedBlock); }
BENCHMARK(BM_TappedBlock)->Unit(benchmark::kMillisecond);

void BM_PocketPlate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<Design>();
    PocketPlate(*design, n);
    CMachine3DPrimitive solid;
    state.ResumeTiming();
    benchmark::DoNotOptimize(BuildMachinedPart3D(solid, design->collection, DBL_MAX, false, false, 0));
    faces = solid.Faces.GetCount();
    state.PauseTiming();
    design.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetComplexityN(n);
}
BENCHMARK(BM_PocketPlate)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();

#ifdef TESS_BENCH_WITH_CGAL
using cgal_corefine::TMesh;

// The same plate and pockets (their tops above the plate, as ours reach past it) cut by CGAL in
// one corefinement (the pockets as one mesh of separate blocks).
void BM_PocketPlateCgal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const double pitch = 10.0;
  for (auto _ : state) {
    state.PauseTiming();
    TMesh plate = TMesh::Box(0, 0, 0, side * pitch + 4, side * pitch + 4, 9.91);
    TMesh pockets;
    for (int i = 0; i < n; ++i) {
      const double x = 4 + (i % side) * pitch, y = 4 + (i / side) * pitch;
      pockets += TMesh::Box(x - 0.08, y - 0.08, 5.9, x + 6.08, y + 6.08, 20);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(cgal_corefine::Corefine(cgal_corefine::TOperation::Difference, plate, pockets, plate));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_PocketPlateCgal)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity();
#endif

}  // namespace
