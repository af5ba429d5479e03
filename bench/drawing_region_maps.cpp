// Building the region maps of a view of 10,000 lines from scratch: a plate with many holes; and
// the passes over a design's Top view that classify and store line heights, which ask the maps
// once per line.
#include <benchmark/benchmark.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/line_heights.h"
#include "drawing/machine_drawing_container.h"

namespace {

constexpr std::uint8_t kLaser = 3;

// The plate (4 lines), 1,500 square holes (6,000 lines) and 3,996 round holes.
std::unique_ptr<CMachineDrawingContainer> MakePlate() {
  RegisterDrawingClasses();
  auto view = std::make_unique<CMachineDrawingContainer>(nullptr);
  view->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{1100, 1100})->SetLineMachineTool(kLaser);
  int lines = 4;
  for (int i = 0; lines < 10000; ++i) {
    const double x = 10 + (i % 100) * 10.8, y = 10 + (i / 100) * 10.8;
    if (i % 2 == 0 && lines <= 10000 - 4 && i < 3000) {
      view->AddRectangle(true, false, T2DPoint{x, y}, T2DPoint{x + 5, y + 5})->SetLineMachineTool(kLaser);
      lines += 4;
    } else {
      view->AddCircleForMachine(kLaser, true, x + 2.5, y + 2.5, 2.5);
      lines += 1;
    }
  }
  return view;
}

void AllMachinesMap(benchmark::State& state) {
  auto view = MakePlate();
  for (auto _ : state) {
    view->ClearRegionItemList();
    benchmark::DoNotOptimize(view->GetRegionItemList()->GetCount());
  }
  state.counters["regions"] = view->GetRegionItemList()->GetCount();
}
BENCHMARK(AllMachinesMap)->Unit(benchmark::kMillisecond);

void MachineMapWithFreshPolygons(benchmark::State& state) {
  auto view = MakePlate();
  for (auto _ : state) {
    view->MarkAllChanged();
    view->ClearAllMachineRegionMaps();
    benchmark::DoNotOptimize(view->GetOutermostRegion(kLaser));
  }
}
BENCHMARK(MachineMapWithFreshPolygons)->Unit(benchmark::kMillisecond);

// A query after nothing changed: only the check that the geometry did not move.
void QueryOnCurrentMap(benchmark::State& state) {
  auto view = MakePlate();
  CDrawingPrim* hole = view->GetRegion(kLaser, 1);
  view->GetOuterRegionOf(hole);
  for (auto _ : state) benchmark::DoNotOptimize(view->GetOuterRegionOf(hole));
}
BENCHMARK(QueryOnCurrentMap)->Unit(benchmark::kMicrosecond);

// A design whose Top view holds a plate with 1,000 round holes in rows.
class HeightsDesign {
public:
  HeightsDesign() {
    RegisterDrawingClasses();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    CMachineDrawingContainer& top = Top();
    top.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{1100, 1100})->SetLineMachineTool(kLaser);
    for (int i = 0; i < 1000; ++i)
      top.AddCircleForMachine(kLaser, true, 15 + (i % 40) * 27.0, 15 + (i / 40) * 27.0, 5);
  }
  ~HeightsDesign() { design.Clear(); }
  CMachineDrawingContainer& Top() { return *GetMachineView(design, vTop); }

private:
  CMachineCollectionDrawingContainer design;
};

void RefreshHeightClassesOfAPlate(benchmark::State& state) {
  HeightsDesign design;
  for (auto _ : state) design.Top().RefreshHeightClasses();
}
BENCHMARK(RefreshHeightClassesOfAPlate)->Unit(benchmark::kMillisecond);

void StoreHeightsOfAPlate(benchmark::State& state) {
  HeightsDesign design;
  for (auto _ : state) design.Top().StoreHeights();
}
BENCHMARK(StoreHeightsOfAPlate)->Unit(benchmark::kMillisecond);

}  // namespace
