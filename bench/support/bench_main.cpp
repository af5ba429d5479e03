// The benchmarks' main: the process's heap set up as the program sets it up at start, so that
// ours and the anchors beside it run as they would in the program.
#include <benchmark/benchmark.h>

#include "foundation/heap_settings.h"

int main(int argc, char** argv) {
  KeepHeapForReuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
