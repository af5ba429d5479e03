// Tool trajectory around a closed contour of 2,000 alternating straights and arcs: the walk
// alone, and the whole build in a view (items, group, undo records).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/kernel/tool_trajectory.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "geometry/tool_path.h"

namespace {

constexpr int kPieces = 2000;
constexpr double kRadius = 200.0;

// Chords and arcs of one circle, taking turns: every joint of a chord and an arc is a shallow
// corner.
std::vector<TToolPathPiece> Contour() {
  std::vector<TToolPathPiece> pieces;
  const double step = kTwoPi / kPieces;
  for (int i = 0; i < kPieces; ++i) {
    const double a = i * step;
    if (i % 2 == 1) {
      pieces.push_back(TToolPathPiece::Arc(0, 0, kRadius, a, step));
    } else {
      pieces.push_back(TToolPathPiece::Straight(kRadius * std::cos(a), kRadius * std::sin(a),
                                                kRadius * std::cos(a + step), kRadius * std::sin(a + step)));
    }
  }
  return pieces;
}

void BM_WalkContour(benchmark::State& state) {
  const std::vector<TToolPathPiece> contour = Contour();
  const bool side = state.range(0) != 0;
  for (auto _ : state) {
    CToolPathWalker walker(contour, 1.0, side);
    walker.BuildSequence();
    walker.Walk();
    benchmark::DoNotOptimize(walker.Runs().data());
  }
}
BENCHMARK(BM_WalkContour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The walk inside as the trajectory builder takes it: its runs checked against the contour.
void BM_WalkContourKeepingClear(benchmark::State& state) {
  const std::vector<TToolPathPiece> contour = Contour();
  for (auto _ : state) {
    CToolPathWalker walker(contour, 1.0, true);
    walker.BuildSequence();
    walker.WalkKeepingClear();
    benchmark::DoNotOptimize(walker.Runs().data());
  }
}
BENCHMARK(BM_WalkContourKeepingClear)->Unit(benchmark::kMillisecond);

void BM_BuildTrajectoryInView(benchmark::State& state) {
  RegisterDrawingClasses();
  const std::vector<TToolPathPiece> contour = Contour();
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<CMachineDrawingContainer>(nullptr);
    std::vector<CGraphic*> lines;
    for (const TToolPathPiece& p : contour) {
      if (p.IsArc) lines.push_back(view->AddArc(true, T2DPoint{p.Cx, p.Cy}, p.R, p.Start, p.Sweep));
      else lines.push_back(view->AddStraight(true, T2DPoint{p.X0, p.Y0}, T2DPoint{p.X1, p.Y1}));
    }
    CGroup* region = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    state.ResumeTiming();
    CInstrumentTrajectoryBuilder builder(region, 1.0, true, kRegionLineSettings, true);
    benchmark::DoNotOptimize(builder.FLastTrajectory);
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTrajectoryInView)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
