// Saving a large design the way the main window does: the backup kept aside, the whole file
// written through a temporary file and renamed, the backup moved in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/design_backup.h"
#include "drawing/drawing_classes.h"
#include "drawing/collection.h"

namespace {

void SaveTenThousandLines(benchmark::State& state) {
  RegisterDrawingClasses();
  CMachineCollectionDrawingContainer design;
  for (int i = 0; i < 6; ++i) design.AddContainer();
  for (int i = 0; i < 10000; ++i)
    design.GetContainer(0)->AddStraight(i % 100, i / 100, i % 100 + 0.5, i / 100 + 0.75);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tess_bench_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const AnsiString path = (folder / "large.zov").string();
  for (auto _ : state) {
    TDesignBackup backup(path);
    if (!design.SaveToFile(path)) state.SkipWithError("the save failed");
    backup.Commit();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove_all(folder);
}
BENCHMARK(SaveTenThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
