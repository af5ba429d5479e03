// The plan calculation run of a laser-cut and milled part over five fabricators: a whole run
// (validation, run-time records, search, error plans) on the calling thread, and a run that
// finds the plans current. Goals: the whole run of such a part well under 50 ms; a run with
// current plans in microseconds (it prices nothing), since every window that shows a price asks
// for one. Run from the build folder.
#include <benchmark/benchmark.h>

#include "jobs/support/plan_run_fixture.h"

namespace {

using namespace works_test;

class BenchRun : public PlanRunTest {
public:
  BenchRun() {
    Works();
    UseMachines({mtLaserCutter, mtMill});
  }
  void TestBody() override {}
  using PlanRunTest::Part;
  CMultipleFabsManager& Manager() { return *Job().GetMultipleFabsManager(); }
};

void BM_WholePlanRun(benchmark::State& state) {
  BenchRun run;
  for (auto _ : state) {
    run.Part().SetPlansOutdated(true);
    benchmark::DoNotOptimize(run.Manager().RunPlanCalculation(true));
  }
  state.counters["plans"] = run.Manager().GetPlans().GetBestPlansCount();
}
BENCHMARK(BM_WholePlanRun)->Unit(benchmark::kMillisecond);

void BM_RunWithCurrentPlans(benchmark::State& state) {
  BenchRun run;
  run.Manager().RunPlanCalculation(true);
  for (auto _ : state) benchmark::DoNotOptimize(run.Manager().RunPlanCalculation(true));
}
BENCHMARK(BM_RunWithCurrentPlans)->Unit(benchmark::kMicrosecond);

}  // namespace
