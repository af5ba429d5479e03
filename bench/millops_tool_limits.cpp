// Speed of the planner's tool size limits over a pocket holding n islands in a grid: the gap of
// one island to its neighbours, every gap of the group, and the clearance of a tool in the pocket,
// measured nearest box first through the spatial index beside the plain scans of every candidate
// (complexity lines; the goal is no worse than n log n for the indexed rules). The whole view's
// clearance check asks it of every region of a field whose islands stand at two heights, so that
// each lower island has higher ones rising around it, at sizes ten times apart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "foundation/crypt_ini.h"
#include "geometry/spatial_index.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"

namespace {

struct Field {
  explicit Field(int n, bool twoHeights = false) {
    RegisterDrawingClasses();
    RegisterMachineParamClasses();
    RegisterMillParamsClass();
    InstallMillOperationParams();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    CMachineDrawingContainer* top = GetMachineView(design, 0);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double pitch = 10;
    pocket = Block(*top, -5, -5, side * pitch + 5, side * pitch + 5, 10);
    for (int i = 0; i < n; ++i) {
      const double x = (i % side) * pitch, y = (i / side) * pitch;
      islands.push_back(Block(*top, x, y, x + 6 + (i % 3), y + 6, twoHeights && (i + i / side) % 2 != 0 ? 15 : 20));
    }
    library = std::make_unique<CCutToolLibrary>(store);
    assigner = std::make_unique<CMillOperationAssigner>(*library, nullptr, &design);
    assigner->FContainer = top;
    tool.Code = 1;
    tool.Diameter = tool.UpperToolDiameter = tool.ShankDiameter = 3;
    tool.Length = 12.7;
    tool.Angle = 90;
  }
  ~Field() {
    assigner.reset();
    design.Clear();
    store.DiscardChanges();
  }
  static CGroup* Block(CMachineDrawingContainer& view, double x0, double y0, double x1, double y1, double h) {
    CGroup* g = view.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(0);
    g->SetHeight(1, h);
    g->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
    return g;
  }
  TCryptIniFile store{"/nonexistent/tessaline-bench/zov.dat", false, TPriceKeyFiles()};
  std::unique_ptr<CCutToolLibrary> library;
  CMachineCollectionDrawingContainer design;
  std::unique_ptr<CMillOperationAssigner> assigner;
  CDrawingPrim* pocket = nullptr;
  TRegionList islands;
  ctCutToolParams tool;
};

template <int Rule>
void Limit(benchmark::State& state, bool plain) {
  Field field(static_cast<int>(state.range(0)));
  std::unique_ptr<CPlainScans> scans(plain ? new CPlainScans : nullptr);
  CMillOperationAssigner& a = *field.assigner;
  CDrawingPrim* middle = field.islands[field.islands.size() / 2];
  for (auto _ : state) {
    double value = 0;
    if (Rule == 0) value = a.GetNeighbourToolLimit(middle, field.islands);
    if (Rule == 1) value = a.GetGroupToolLimit(field.islands, nullptr, nullptr);
    if (Rule == 2) {
      value = 30;
      a.CheckToolClearance(field.pocket, field.tool, 0, value, 10);
    }
    benchmark::DoNotOptimize(value);
  }
  state.SetComplexityN(state.range(0));
}

void NeighbourIndexed(benchmark::State& state) { Limit<0>(state, false); }
void NeighbourPlain(benchmark::State& state) { Limit<0>(state, true); }
void GroupIndexed(benchmark::State& state) { Limit<1>(state, false); }
void GroupPlain(benchmark::State& state) { Limit<1>(state, true); }
void ClearanceIndexed(benchmark::State& state) { Limit<2>(state, false); }
void ClearancePlain(benchmark::State& state) { Limit<2>(state, true); }

// Every region of the view checked once, under one query batch as a whole-view check runs.
void WholeView(benchmark::State& state, bool plain) {
  Field field(static_cast<int>(state.range(0)), true);
  std::unique_ptr<CPlainScans> scans(plain ? new CPlainScans : nullptr);
  CMillOperationAssigner& a = *field.assigner;
  CMachineDrawingContainer* top = a.FContainer;
  for (auto _ : state) {
    const CMachineDrawingContainer::TQueryBatch batch(*top);
    double pocketLimit = 30;
    int fits = a.CheckToolClearance(field.pocket, field.tool, 0, pocketLimit, 10) ? 1 : 0;
    for (CDrawingPrim* island : field.islands) {
      double value = 30;
      fits += a.CheckToolClearance(island, field.tool, 0, value, island->GetLineHeight()) ? 1 : 0;
    }
    benchmark::DoNotOptimize(fits);
  }
  state.SetComplexityN(state.range(0));
}

void WholeViewClearanceIndexed(benchmark::State& state) { WholeView(state, false); }
void WholeViewClearancePlain(benchmark::State& state) { WholeView(state, true); }

}  // namespace

BENCHMARK(NeighbourIndexed)->RangeMultiplier(4)->Range(16, 1024)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(NeighbourPlain)->RangeMultiplier(4)->Range(16, 1024)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(GroupIndexed)->RangeMultiplier(4)->Range(16, 1024)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(GroupPlain)->RangeMultiplier(4)->Range(16, 256)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(ClearanceIndexed)->RangeMultiplier(4)->Range(16, 1024)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(ClearancePlain)->RangeMultiplier(4)->Range(16, 1024)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(WholeViewClearanceIndexed)->Arg(40)->Arg(400)->Arg(4000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeViewClearancePlain)->Arg(40)->Arg(400)->Complexity()->Unit(benchmark::kMillisecond);
