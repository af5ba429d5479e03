// The bend-tool check: the press-brake punch stood on every bend of the folded part. The
// bracket of the press brake's program test (a 120 x 160 plate of 1.5 mm with two 30 mm flanges)
// and open boxes folded from a cross with 4, 8 and 12 bends (flanges, then one or two lips on
// each). Goal: the bracket within 100 ms; the boxes' growth with the number of bends reported by
// the complexity line. Making the designs is not timed; the counters give the bends folded and
// whether the part came out blocked.
#include <benchmark/benchmark.h>

#include <memory>

#include "part3d/bend_collision.h"
#include "part3d/bent_sheet.h"
#include "support/bent_design.h"

namespace {

using namespace bent_design;

constexpr double kToolWidth = 19.05;

void Bracket(BentDesign& d) {
  d.Rect(0, 0, 120, 160);
  d.Bend(0, 30, 120, 30, 90);
  d.Bend(0, 130, 120, 130, 90);
}

// The bends the builder folds in the design, measured once outside the timing.
int FoldedBends(BentDesign& d) {
  C3DPrimitiveList solids;
  bool failed = false;
  CBuildBend3DPrimitive builder(solids, d.bends, &d.collection, failed, kBendCheckStep, false);
  return failed ? -1 : builder.NormBends.GetCount();
}

void Check(benchmark::State& state, void (*draw)(BentDesign&, int), int arg) {
  bool blocked = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto design = std::make_unique<BentDesign>();
    draw(*design, arg);
    state.ResumeTiming();
    CDrawingPrim* blocking = nullptr;
    blocked = CheckBendToolCollision(blocking, &design->collection, kToolWidth);
    benchmark::DoNotOptimize(blocking);
    state.PauseTiming();
    design.reset();
    state.ResumeTiming();
  }
  BentDesign d;
  draw(d, arg);
  state.counters["bends"] = FoldedBends(d);
  state.counters["blocked"] = blocked ? 1 : 0;
}

void BM_BendCheckOfTheBracket(benchmark::State& state) {
  Check(state, [](BentDesign& d, int) { Bracket(d); }, 0);
}
BENCHMARK(BM_BendCheckOfTheBracket)->Unit(benchmark::kMillisecond);

void BM_BendCheckOfABox(benchmark::State& state) {
  const int bends = static_cast<int>(state.range(0));
  Check(state, [](BentDesign& d, int n) { AddBox(d, 200, 30, 10, n / 4 - 1); }, bends);
  state.SetComplexityN(bends);
}
BENCHMARK(BM_BendCheckOfABox)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
