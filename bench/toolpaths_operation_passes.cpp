// Speed of the operation passes: every pass of a plate with 500 drilled holes and 50 pockets
// cut in three layers each (zones made by hand: the holes' drill zones draw their toolpaths with
// the toolpath geometry's drill builder, the pockets' layers give an open contour of six lines
// as their toolpath), and of a plate ten times that. Each round builds both passes (segments,
// NC lines, times, the toolpath group in the view) and clears them again. The goal: a growth no
// worse than n log n (the complexity line, n = holes + pockets).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/fabricator_properties.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/support/pass_doubles.h"

namespace {

constexpr std::uint8_t kMill = 0;
constexpr std::int32_t kDrillCode = 11, kMillCode = 12;

// A pocket layer whose toolpath is an open contour of six lines round the pocket's corner.
class PocketLayer : public CVolumeRemovalZone {
public:
  PocketLayer(CMillOperationParams* owner, double x, double y) : CVolumeRemovalZone(owner), X(x), Y(y) {}
  CGroup* BuildToolpath(CMachineDrawingContainer* view) override {
    DeleteToolpath();
    const T2DPoint p[] = {{X, Y}, {X + 8, Y}, {X + 8, Y + 2}, {X, Y + 2}, {X, Y + 4}, {X + 8, Y + 4}, {X + 8, Y + 6}};
    std::vector<CGraphic*> lines;
    for (int i = 0; i + 1 < 7; ++i)
      lines.push_back(SetToolpathLineStyle(view->AddStraightForMachine(kMill, true, p[i].x, p[i].y, p[i + 1].x,
                                                                       p[i + 1].y),
                                           Tool.Diameter, kZoneWorkColor));
    Toolpath = GroupMoves(view, lines);
    ToolpathContainer = view;
    StartPoint[0] = X;
    StartPoint[1] = Y;
    EndPoint[0] = X + 8;
    EndPoint[1] = Y + 6;
    return Toolpath;
  }
  double X, Y;
};

struct TPlate {
  std::unique_ptr<CMachineDrawingContainer> View = std::make_unique<CMachineDrawingContainer>(nullptr);
  PassOwner Face;
  std::unique_ptr<COperationPass> Drilling, Pocketing;
};

// holes drilled holes in rows of 50 and pockets of three layers, one region per pocket.
std::unique_ptr<TPlate> MakePlate(int holes, int pockets) {
  RegisterDrawingClasses();
  RegisterMillParamsClass();
  auto plate = std::make_unique<TPlate>();
  CMachineDrawingContainer& view = *plate->View;
  const ctCutToolParams drill = PassToolOf(kDrillCode, 3, cttDrill), mill = PassToolOf(kMillCode, 2, cttEndMill);
  plate->Face.Tools = {kDrillCode, kMillCode};
  plate->Drilling = std::make_unique<COperationPass>(kDrillCode);
  plate->Drilling->Tool = drill;
  plate->Drilling->Owner = &plate->Face;
  plate->Pocketing = std::make_unique<COperationPass>(kMillCode);
  plate->Pocketing->Tool = mill;
  plate->Pocketing->Owner = &plate->Face;
  for (int i = 0; i < holes; ++i) {
    CCircle* hole = view.AddCircleForMachine(kMill, true, 10.0 * (i % 50), 10.0 * (i / 50), 1.5);
    hole->SetHeight(1, 0);
    PassOperations* ops = &PassOperationsOn(hole);
    ops->Feeds[kDrillCode] = {4.0, 1500.0, 0.5};
    CBaseTreatmentZone* zone = ops->CreateZone(mzDrill);
    ops->InsertZone(zone, -1);
    zone->SetTool(drill);
    zone->TopZ = 10;
    zone->ZoneHeight = 10;
    plate->Drilling->AddOperation(hole, 0);
  }
  const double below = 10.0 * (holes / 50 + 2);
  for (int i = 0; i < pockets; ++i) {
    const double x = 20.0 * (i % 25), y = below + 20.0 * (i / 25);
    CGroup* pocket = view.AddRectangle(true, false, T2DPoint{x, y}, T2DPoint{x + 12, y + 10});
    pocket->SetLineMachineTool(kMill);
    pocket->SetHeight(1, 4);
    PassOperations* ops = &PassOperationsOn(pocket);
    ops->Feeds[kMillCode] = {10.0, 3000.0, 0.5};
    for (int layer = 1; layer <= 3; ++layer) {
      auto* zone = new PocketLayer(ops, x + 2, y + 2);
      ops->InsertZone(zone, -1);
      zone->SetTool(mill);
      zone->TopZ = 10;
      zone->ZoneHeight = 2.0 * layer;
      zone->Layer = layer;
      zone->LayerCount = 3;
      plate->Pocketing->AddOperation(pocket, layer - 1);
    }
  }
  return plate;
}

void BM_PassesOfAPlate(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const TZoneToolpathBuilders previous = SetZoneToolpathBuilders(ToolpathZoneBuilders());
  std::unique_ptr<TPlate> plate = MakePlate(500 * scale, 50 * scale);
  std::size_t lines = 0;
  for (auto _ : state) {
    plate->Drilling->BuildToolpath(plate->View.get());
    plate->Pocketing->BuildToolpath(plate->View.get());
    lines = plate->Drilling->NCLines.size() + plate->Pocketing->NCLines.size();
    benchmark::DoNotOptimize(plate->Drilling->GetTime(kPassTotalTime) + plate->Pocketing->GetTime(kPassTotalTime));
    plate->Drilling->ClearToolpath();
    plate->Pocketing->ClearToolpath();
  }
  state.counters["nc_lines"] = static_cast<double>(lines);
  state.SetComplexityN(550 * scale);
  plate.reset();
  SetZoneToolpathBuilders(previous);
}
BENCHMARK(BM_PassesOfAPlate)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
