// The machined part's solid built from its views, as the part's facts build it (a copy of the
// design, the step from the Top view's size, no thread relief): the sample designs, a
// 120 x 80 x 10 plate with four pockets, a chamfered outline and a boss, and a block with four
// tapped holes, each with a goal of 50 ms; and plates with 25, 100 and 400 square pockets, whose
// growth is reported (counter "faces": the model's faces), beside CGAL 5.5's corefinement cutting
// the same pockets out of the same plate where CGAL is installed. And an aluminium block of N
// features, N/10 rounded pockets and N/10 drilled holes, at N = 100, 1,000 and 3,000 with its
// growth reported (goal: no faster than N log N, 300 pockets under a second): as the part's facts
// take it (the design's copy, its drawing's figures and its solid), and without the copy.
// Making the design is not timed.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "part3d/drawn_figures.h"
#include "part3d/machined_part.h"
#include "mill/mill_params.h"
#include "part3d/part_solid_builder.h"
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

// A block with count rounded pockets 8 x 5 (corners of 1.5) 4 deep and count drilled holes of
// 3 through it, on a grid of 12 x 9 cells, pockets and holes side by side.
void FeatureBlock(Design& d, int count) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(2.0 * count)));
  const int rows = (2 * count + columns - 1) / columns;
  d.Rect(Top, 0, 0, columns * 12 + 4, rows * 9 + 4, 20);
  const double r = 1.5, half = std::numbers::pi / 2;
  CMachineDrawingContainer& top = d.View(Top);
  for (int k = 0; k < 2 * count; ++k) {
    const double x = 4 + (k % columns) * 12, y = 4 + (k / columns) * 9;
    if (k % 2 == 1) {
      d.Circle(Top, x + 4, y + 2.5, 1.5, 0);
      continue;
    }
    const double x1 = x + 8, y1 = y + 5;
    std::vector<CGraphic*> lines = {
        top.AddStraight(true, T2DPoint{x + r, y}, T2DPoint{x1 - r, y}),
        top.AddArc(true, T2DPoint{x1 - r, y + r}, r, -half, half),
        top.AddStraight(true, T2DPoint{x1, y + r}, T2DPoint{x1, y1 - r}),
        top.AddArc(true, T2DPoint{x1 - r, y1 - r}, r, 0, half),
        top.AddStraight(true, T2DPoint{x1 - r, y1}, T2DPoint{x + r, y1}),
        top.AddArc(true, T2DPoint{x + r, y1 - r}, r, half, half),
        top.AddStraight(true, T2DPoint{x, y1 - r}, T2DPoint{x, y + r}),
        top.AddArc(true, T2DPoint{x + r, y + r}, r, 2 * half, half),
    };
    CGroup* pocket = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    Design::GiveMillParams(pocket);
    pocket->SetHeight(1, 16);
  }
}

// The part's facts of the block: the design's manufacturing copy, its drawing's figures and its
// solid.
void BM_FeatureBlockFacts(benchmark::State& state) {
  RegisterMillParamsClass();  // the facts copy the design, mill parameters and all
  const int n = static_cast<int>(state.range(0));
  std::int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<Design>();
    FeatureBlock(*design, n / 10);
    state.ResumeTiming();
    std::unique_ptr<CMachinedPartSolid> solid = BuildMachinedPartSolid(design->collection, 0);
    benchmark::DoNotOptimize(solid->GetVolume());
    faces = solid->Solid().Faces.GetCount();
    state.PauseTiming();
    solid.reset();
    design.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetComplexityN(n);
}
BENCHMARK(BM_FeatureBlockFacts)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// What this subsystem does of it on a copy already made: the drawing's figures and the solid.
void BM_FeatureBlockSolid(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<Design>();
    FeatureBlock(*design, n / 10);
    CMachine3DPrimitive solid;
    state.ResumeTiming();
    TDrawnFigures drawn;
    benchmark::DoNotOptimize(MeasureDrawnPart(design->collection, drawn));
    benchmark::DoNotOptimize(BuildMachinedPart3D(solid, design->collection, DBL_MAX, false, false, 0));
    faces = solid.Faces.GetCount();
    state.PauseTiming();
    design.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(faces);
  state.SetComplexityN(n);
}
BENCHMARK(BM_FeatureBlockSolid)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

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
