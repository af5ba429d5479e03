// The milling expert's checks of walls, edges, grooves and heights on a design drawn in all six
// views: each view a plate with raised bosses on a grid, each boss with a leaning recess inside,
// a rounded near edge, a rounded foot and a groove; n lines in all. Every check runs in each of
// the six views as a validation runs it, and passes (nothing stops a view early). Goal: 300 lines
// checked in under 300 ms, growing no worse than n log n from 30 to 300 lines.
//
// It builds its shop with the mill tests' fixture (header-only, written against GoogleTest's
// fixtures); run it from the build folder, where the sample keys are found.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "mill/support/milling_lines_fixture.h"

namespace {

using namespace milling_lines;

class EdgeChecksShop : public MillingLinesTest {
public:
  // n lines: per view a plate and pairs of boss and recess.
  explicit EdgeChecksShop(int lines) {
    const int cellsPerView = std::max(1, (lines / 6 - 1) / 2);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cellsPerView))));
    const double size = columns * 20.0 + 10.0;
    for (int v = 0; v < 6; ++v) {
      CMachineDrawingContainer& view = View(v);
      Rect(view, {0, 0}, {size, size}, 20.0);
      for (int i = 0; i < cellsPerView; ++i) {
        const double x = 10.0 + (i % columns) * 20.0, y = 10.0 + (i / columns) * 20.0;
        CGroup* boss = Rect(view, {x, y}, {x + 16, y + 16}, 23.0);
        Shape(boss, [](TMillEdgeParams& edge) {
          edge.NearEdgeShape = kNearEdgeRound;
          edge.NearEdgeSize = 0.5;
          edge.FarEdgeShape = kFarEdgeRound;
          edge.FarEdgeRadius = 0.5;
          edge.Grooves = {{{1.0, 0.5, 1.0}}};
        });
        CGroup* recess = Rect(view, {x + 4, y + 4}, {x + 12, y + 12}, 20.0);
        Shape(recess, [](TMillEdgeParams& edge) { edge.SideWallAngle = Radians(80.0); });
      }
    }
    Expert();
  }
  void TestBody() override {}

  // Every check of the family in the six views; false when one reported.
  bool RunChecks() {
    using TMethod = bool (CMillingExpert::*)();
    static constexpr TMethod kChecks[] = {
        &CMillingExpert::CheckHeightsDifferFromOuter, &CMillingExpert::CheckSideEdgeAngles,
        &CMillingExpert::CheckNearEdges,              &CMillingExpert::CheckFarEdges,
        &CMillingExpert::CheckGrooves,                &CMillingExpert::CheckRecessWallAngles,
    };
    bool passed = true;
    for (TMethod check : kChecks) {
      bool ok = false;
      Expert().Run(check, memNormal, &ok);
      passed = passed && ok;
    }
    return passed;
  }
};

void BM_MillingEdgeChecks(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  EdgeChecksShop shop(lines);
  if (!shop.RunChecks()) {
    state.SkipWithError("the design does not pass the checks: a view stopped early");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(shop.RunChecks());
  state.SetComplexityN(lines);
  state.counters["lines"] = lines;
}
BENCHMARK(BM_MillingEdgeChecks)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
