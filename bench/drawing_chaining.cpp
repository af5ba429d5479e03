// Chaining the lines of a drawing: the closed-chain search and the chain walk over one closed
// outline of 16,000 straights (a fine polygon, as an imported contour comes), and the
// closed-chain search over the same lines as one long open run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/kernel/connection_expert.h"
#include "drawing/straight.h"
#include "foundation/angles.h"

namespace {

constexpr int kLines = 16000;

// The straights of a polygon of kLines corners on a circle of radius 500; open leaves the last
// one out.
std::vector<std::unique_ptr<CStraight>> Outline(bool open) {
  std::vector<std::unique_ptr<CStraight>> lines;
  const int n = open ? kLines - 1 : kLines;
  for (int i = 0; i < n; ++i) {
    const double a = kTwoPi * i / kLines, b = kTwoPi * (i + 1) / kLines;
    auto s = std::make_unique<CStraight>(nullptr, -1);
    s->PositionX = 500 * std::cos(a);
    s->PositionY = 500 * std::sin(a);
    s->SetEndPoint(500 * std::cos(b), 500 * std::sin(b));
    lines.push_back(std::move(s));
  }
  return lines;
}

TListT<CGraphic> ListOf(const std::vector<std::unique_ptr<CStraight>>& lines) {
  TListT<CGraphic> list(false, true);
  for (const auto& s : lines) list.Add(s.get());
  return list;
}

void BM_FindClosedChainOfAnOutline(benchmark::State& state) {
  const auto lines = Outline(false);
  const TListT<CGraphic> list = ListOf(lines);
  for (auto _ : state) {
    CConnectionExpert expert;
    expert.SetPrimitives(list);
    const bool found = expert.FindClosedChainsInPrimitives();
    if (!found || expert.GetClosedLines()->GetItem(0)->GetCount() != kLines) state.SkipWithError("not one chain");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindClosedChainOfAnOutline)->Unit(benchmark::kMillisecond);

void BM_FindClosedChainsOfAnOpenRun(benchmark::State& state) {
  const auto lines = Outline(true);
  const TListT<CGraphic> list = ListOf(lines);
  for (auto _ : state) {
    CConnectionExpert expert;
    expert.SetPrimitives(list);
    benchmark::DoNotOptimize(expert.FindClosedChainsInPrimitives());
  }
}
BENCHMARK(BM_FindClosedChainsOfAnOpenRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnalyzeAnOutline(benchmark::State& state) {
  const auto lines = Outline(false);
  const TListT<CGraphic> list = ListOf(lines);
  for (auto _ : state) {
    CConnectionExpert expert;
    expert.SetPrimitives(list);
    expert.Analyze(nullptr);
    benchmark::DoNotOptimize(expert.GetClosedLines()->GetCount());
  }
}
BENCHMARK(BM_AnalyzeAnOutline)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
