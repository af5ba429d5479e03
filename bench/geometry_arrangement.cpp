// Speed of the loop arrangement on the outlines of a machined block as its drawing is measured:
// count rounded pockets 8 x 5 (corners of 1.5) and count drilled holes of 3 on a grid of 12 x 9
// cells inside the block's outline, each outline cut into straights of its extent times pi / 256
// as the measuring cuts them. At 300 pockets and 300 holes that is some 150,000 straights. The
// same with the straight sides left whole (a few long edges among the many short ones).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/arrangement.h"

namespace {

constexpr double kTurnSegments = 256.0;

// The points of a path of straights and quarter arcs, each cut into pieces no longer than step.
class CFineLoop {
public:
  CFineLoop(double step, bool cutSides) : step_(step), cutSides_(cutSides) {}
  void LineTo(double x, double y) {
    if (!points_.empty() && cutSides_) {
      const double x0 = x_, y0 = y_;
      const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(x - x0, y - y0) / step_)));
      for (int i = 1; i < n; ++i) Add(x0 + (x - x0) * i / n, y0 + (y - y0) * i / n);
    }
    Add(x, y);
  }
  // An arc round (cx, cy) from angle a0 turning by sweep, its first point already added.
  void Arc(double cx, double cy, double r, double a0, double sweep) {
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) * r / step_)));
    for (int i = 1; i <= n; ++i) Add(cx + r * std::cos(a0 + sweep * i / n), cy + r * std::sin(a0 + sweep * i / n));
  }
  std::vector<T2DCoordDef> Points() {
    points_.pop_back();  // the loop closes on its first point
    return points_;
  }

private:
  void Add(double x, double y) {
    points_.push_back({static_cast<float>(x), static_cast<float>(y)});
    x_ = x, y_ = y;
  }
  double step_, x_ = 0.0, y_ = 0.0;
  bool cutSides_;
  std::vector<T2DCoordDef> points_;
};

std::vector<T2DCoordDef> Rectangle(double x0, double y0, double x1, double y1, bool cutSides) {
  CFineLoop loop(std::max(x1 - x0, y1 - y0) * std::numbers::pi / kTurnSegments, cutSides);
  loop.LineTo(x0, y0);
  loop.LineTo(x1, y0);
  loop.LineTo(x1, y1);
  loop.LineTo(x0, y1);
  loop.LineTo(x0, y0);
  return loop.Points();
}

std::vector<T2DCoordDef> RoundedPocket(double x, double y, bool cutSides) {
  const double x1 = x + 8, y1 = y + 5, r = 1.5, half = std::numbers::pi / 2;
  CFineLoop loop(8 * std::numbers::pi / kTurnSegments, cutSides);
  loop.LineTo(x + r, y);
  loop.LineTo(x1 - r, y);
  loop.Arc(x1 - r, y + r, r, -half, half);
  loop.LineTo(x1, y1 - r);
  loop.Arc(x1 - r, y1 - r, r, 0, half);
  loop.LineTo(x + r, y1);
  loop.Arc(x + r, y1 - r, r, half, half);
  loop.LineTo(x, y + r);
  loop.Arc(x + r, y + r, r, 2 * half, half);
  return loop.Points();
}

std::vector<T2DCoordDef> Hole(double cx, double cy) {
  CFineLoop loop(3 * std::numbers::pi / kTurnSegments, true);
  loop.LineTo(cx + 1.5, cy);
  loop.Arc(cx, cy, 1.5, 0, 2 * std::numbers::pi);
  return loop.Points();
}

void PocketBlockArrangement(benchmark::State& state, bool cutSides) {
  const int count = static_cast<int>(state.range(0));
  const int columns = static_cast<int>(std::ceil(std::sqrt(2.0 * count)));
  const int rows = (2 * count + columns - 1) / columns;
  CLoopArrangement arrangement;
  std::size_t straights = 0;
  auto add = [&](const std::vector<T2DCoordDef>& loop) {
    arrangement.AddLoop(loop);
    straights += loop.size();
  };
  add(Rectangle(0, 0, columns * 12 + 4, rows * 9 + 4, cutSides));
  for (int k = 0; k < 2 * count; ++k) {
    const double x = 4 + (k % columns) * 12, y = 4 + (k / columns) * 9;
    add(k % 2 == 1 ? Hole(x + 4, y + 2.5) : RoundedPocket(x, y, cutSides));
  }
  arrangement.Build();  // the first build's memory comes fresh from the system
  for (auto _ : state) {
    arrangement.Build();
    benchmark::DoNotOptimize(arrangement.Faces().data());
  }
  state.counters["straights"] = static_cast<double>(straights);
  state.counters["faces"] = static_cast<double>(arrangement.Faces().size());
  state.SetComplexityN(count);
}
void BM_PocketBlockArrangement(benchmark::State& state) { PocketBlockArrangement(state, true); }
BENCHMARK(BM_PocketBlockArrangement)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
void BM_PocketBlockArrangementWholeSides(benchmark::State& state) { PocketBlockArrangement(state, false); }
BENCHMARK(BM_PocketBlockArrangementWholeSides)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
