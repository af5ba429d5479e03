// The pricing regression test priced for real: a folder of 10 and 100 copies of each of the
// fixture designs (laser, bent, milled through the mill's planners and operation sequencer,
// tapped through the tapping machine), priced by the running program's works object with the
// sample price file of data/, as the batch verbs price them. The history prices every design, writes its purchase order
// and its DXF copy and the history file; the report prices every design of the history again
// and writes a line each. The goal: linear in the number of designs (the complexity line), under
// 200 ms a design (the counter ms_per_design, the thread's processor time;
// wall_ms_per_design is the clock's, which a loaded machine stretches).
//
// The program starts as main starts it, so the benchmark runs on an X screen (xvfb-run) with
// settings of its own: a scratch folder unless TESSALINE_CONFIG_DIR and XDG_DATA_HOME are set.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_bench_start.h"
#include "app/ui/main_form.h"
#include "jobs/vellworks.h"
#include "program/support/batch_designs.h"
#include "wizards/batch_modes.h"

namespace {

using program_test::TBatchDesign;

const TBatchDesign kKinds[] = {TBatchDesign::Laser, TBatchDesign::Bent, TBatchDesign::Milled, TBatchDesign::Tapped};

std::filesystem::path Scratch() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tess-bench-history-" + std::to_string(::getpid()));
  return folder;
}

std::filesystem::path DesignOf(TBatchDesign kind) {
  std::string name = program_test::BatchDesignName(kind);
  return Scratch() / "designs" / (name + ".zov");
}

// The fixture designs, drawn and saved by the running program once.
bool MakeDesigns() {
  std::filesystem::create_directories(Scratch() / "designs");
  for (TBatchDesign kind : kKinds) {
    MainForm->NewDesign();
    const std::string failure = program_test::SaveBatchDesign(DesignOf(kind).string(), kind);
    if (!failure.empty()) {
      std::fprintf(stderr, "the %s design: %s\n", program_test::BatchDesignName(kind), failure.c_str());
      return false;
    }
  }
  MainForm->NewDesign();
  return true;
}

// A folder of copies copies of each design.
std::filesystem::path MakeFolder(int copies) {
  const std::filesystem::path folder = Scratch() / ("copies-" + std::to_string(copies));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (TBatchDesign kind : kKinds)
    for (int i = 0; i < copies; ++i)
      std::filesystem::copy_file(DesignOf(kind), folder / (DesignOf(kind).stem().string() + std::to_string(i) + ".zov"));
  return folder;
}

// The calling thread's processor time and the time on the clock, in ms.
struct TTimes {
  double Cpu = 0, Wall = 0;
  static TTimes Now() {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, std::chrono::duration<double, std::milli>(wall).count()};
  }
};

// The counters of a run that priced designs designs an iteration since start.
void Count(benchmark::State& state, std::int64_t designs, const TTimes& start) {
  const TTimes end = TTimes::Now();
  const double priced = static_cast<double>(designs) * static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.SetItemsProcessed(state.iterations() * designs);
  state.SetComplexityN(designs);
  state.counters["ms_per_design"] = (end.Cpu - start.Cpu) / priced;
  state.counters["wall_ms_per_design"] = (end.Wall - start.Wall) / priced;
}

void BM_PricingHistory(benchmark::State& state) {
  const std::filesystem::path folder = MakeFolder(static_cast<int>(state.range(0)));
  CWorksDesignPricer pricer(*Vellworks);
  CRegressiveTestingManager manager(pricer);
  bool all = true;
  const TTimes start = TTimes::Now();
  for (auto _ : state) all = manager.GeneratePricingHistory(folder.string()) && all;
  Count(state, static_cast<std::int64_t>(std::size(kKinds)) * state.range(0), start);
  if (!all) state.SkipWithError("a design failed (Errors.log)");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PricingHistory)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_RegressionReport(benchmark::State& state) {
  const std::filesystem::path folder = MakeFolder(static_cast<int>(state.range(0)));
  CWorksDesignPricer pricer(*Vellworks);
  CRegressiveTestingManager manager(pricer);
  if (!manager.GeneratePricingHistory(folder.string())) state.SkipWithError("a design failed (Errors.log)");
  const std::string report = (folder / "report.txt").string();
  const TTimes start = TTimes::Now();
  for (auto _ : state) manager.SaveRegressionReport(folder.string(), report);
  Count(state, static_cast<std::int64_t>(std::size(kKinds)) * state.range(0), start);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RegressionReport)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  const int code = bench_start::RunInProgram(argc, argv, Scratch(), [] {
    if (!MakeDesigns()) return false;
    benchmark::RunSpecifiedBenchmarks();
    return true;
  });
  // Designs made in a folder the caller chose go too.
  std::filesystem::remove_all(Scratch() / "designs");
  return code;
}
