// The pricing regression test's own work on a folder of 10 and 100 copies of four designs
// (laser, bent, milled, tapped): the history (scan, one section, purchase order and DXF each,
// the history file) and the report against it (the history read, a line per design). The goal:
// linear in the number of designs and far under 200 ms a design besides the pricing itself.
// Each design's price comes from a table that stands for the program's pricing, which the jobs
// benchmarks measure (jobs_job_price, jobs_plan_run); a design file is read whole as the
// program reads it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "foundation/exceptions.h"
#include "wizards/batch_modes.h"

namespace {

const char* const kKinds[] = {"laser", "bent", "milled", "tapped"};

class TablePricer : public IDesignPricer {
public:
  TDesignPrice PriceDesign(const AnsiString& designFile) override {
    std::ifstream in(designFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw Exception("empty design");
    const std::string name = std::filesystem::path(designFile).filename().string();
    for (int k = 0; k < 4; ++k)
      if (name.rfind(kKinds[k], 0) == 0) return {100.0 + 25.5 * k, 5 + k, std::to_string(12 + k), 3};
    throw Exception("unknown design");
  }
  AnsiString PurchaseOrderText() override { return Order; }
  void ExportDxf(const AnsiString& designFile) override { std::ofstream(DxfFileBeside(designFile)) << Dxf; }
  std::string Order = std::string(6000, 'o');
  std::string Dxf = std::string(20000, 'd');
};

// A folder of copies copies of each of the four designs (20 kB each).
std::filesystem::path MakeFolder(int copies) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tess-bench-history-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(copies));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string design(20000, 'z');
  for (const char* kind : kKinds)
    for (int i = 0; i < copies; ++i) std::ofstream(folder / (std::string(kind) + std::to_string(i) + ".zov")) << design;
  return folder;
}

void BM_PricingHistory(benchmark::State& state) {
  const std::filesystem::path folder = MakeFolder(static_cast<int>(state.range(0)));
  TablePricer pricer;
  CRegressiveTestingManager manager(pricer);
  for (auto _ : state) benchmark::DoNotOptimize(manager.GeneratePricingHistory(folder.string()));
  state.SetItemsProcessed(state.iterations() * 4 * state.range(0));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PricingHistory)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RegressionReport(benchmark::State& state) {
  const std::filesystem::path folder = MakeFolder(static_cast<int>(state.range(0)));
  TablePricer pricer;
  CRegressiveTestingManager manager(pricer);
  manager.GeneratePricingHistory(folder.string());
  const std::string report = (folder / "report.txt").string();
  for (auto _ : state) manager.SaveRegressionReport(folder.string(), report);
  state.SetItemsProcessed(state.iterations() * 4 * state.range(0));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RegressionReport)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
