// The DXF import of File | Import, whole: the file read, the drawing built, the gaps closed
// through the spatial index and the items made in a view, for drawings written by ezdxf of
// 10,000 and 100,000 entities (chains of lines, arcs, bulged polylines and circles, with small
// gaps to close). Beside it, ezdxf's own readfile of the same files, timed in a child process;
// the import's counter "ratio_to_ezdxf" is its time over ezdxf's. The aims: 100,000 entities
// under 1 s, at most twice ezdxf's time, and growth no worse than n log n.
//
// The files are made once into the temporary folder (python3-ezdxf).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "exchange/dxf_import.h"

namespace {

std::string Python(const std::string& script) {
  const std::string path = std::filesystem::temp_directory_path().string() + "/tess-bench-dxf.py";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  std::string out;
  if (FILE* pipe = ::popen(("/usr/bin/python3 '" + path + "'").c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// The drawing of n entities, made by ezdxf on first use.
std::string DrawingOf(std::int64_t n) {
  const std::string path =
      std::filesystem::temp_directory_path().string() + "/tess-bench-dxf-" + std::to_string(n) + ".dxf";
  if (std::filesystem::exists(path)) return path;
  Python("import ezdxf, math, random\n"
         "random.seed(127)\n"
         "doc = ezdxf.new('R2018', units=4)\nmsp = doc.modelspace()\n"
         "n = " + std::to_string(n) + "\n"
         "made = 0\nrow = 0\n"
         "while made < n:\n"
         "    x, y = 0.0, row * 30.0\n"
         "    for k in range(50):\n"
         "        if made >= n: break\n"
         "        kind = k % 5\n"
         "        gap = random.choice([0.0, 0.0, 0.01, 0.03])\n"
         "        if kind in (0, 1):\n"
         "            msp.add_line((x, y), (x + 8, y + random.uniform(-2, 2)))\n"
         "            x += 8\n"
         "        elif kind == 2:\n"
         "            msp.add_arc((x + 4, y), 4, 180, 360)\n"
         "            x += 8\n"
         "        elif kind == 3:\n"
         "            msp.add_lwpolyline([(x, y, 0.5), (x + 4, y + 3, -0.3), (x + 8, y, 0)], format='xyb')\n"
         "            x += 8\n"
         "        else:\n"
         "            msp.add_circle((x + 4, y + 10), 2)\n"
         "        x += gap\n"
         "        made += 1\n"
         "    row += 1\n"
         "doc.saveas('" + path + "')\n");
  return path;
}

// ezdxf's readfile of the file, seconds (in a child process, once per file).
double EzdxfSeconds(const std::string& file) {
  static std::map<std::string, double> seconds;
  auto found = seconds.find(file);
  if (found != seconds.end()) return found->second;
  const std::string out = Python("import ezdxf, time\nbest = 1e9\nfor i in range(3):\n"
                                 "    t = time.perf_counter()\n    ezdxf.readfile('" + file + "')\n"
                                 "    best = min(best, time.perf_counter() - t)\nprint(best)\n");
  const double s = std::atof(out.c_str());
  seconds[file] = s;
  return s;
}

void BM_DxfImport(benchmark::State& state) {
  RegisterDrawingClasses();
  const std::string file = DrawingOf(state.range(0));
  double total = 0.0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    CMachineDrawingContainer scratch(nullptr);
    CImportFromDXFManager import(file);
    if (!import.ReadInto(scratch)) {
      state.SkipWithError(("refused: " + import.ErrorText()).c_str());
      break;
    }
    benchmark::DoNotOptimize(scratch.GetGraphObjCount());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    state.PauseTiming();
    scratch.ClearAll();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  const double ezdxf = EzdxfSeconds(file);
  if (runs > 0 && ezdxf > 0.0) {
    state.counters["ezdxf_ms"] = ezdxf * 1000.0;
    state.counters["ratio_to_ezdxf"] = total / static_cast<double>(runs) / ezdxf;
  }
}
BENCHMARK(BM_DxfImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// ezdxf's readfile alone, as the child process measured it.
void BM_EzdxfReadfile(benchmark::State& state) {
  const std::string file = DrawingOf(state.range(0));
  for (auto _ : state) state.SetIterationTime(EzdxfSeconds(file));
}
BENCHMARK(BM_EzdxfReadfile)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
