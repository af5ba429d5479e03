// Speed of the mill's operation sequencer: Build (regions ordered, zones into passes, fixtures)
// and CalculateTiming (every pass built once for its times)
// - of a plate with n drilled and tapped holes, each hole a region with a drill zone and a tap
//   zone (zones made by hand; the drill and tap cycles by the toolpath geometry's builders), for
//   n = 100 and 1,000. The goal: a growth no worse than n log n (the complexity line);
// - of the sample milled design, planned once outside the timing as the sample plan's benchmark
//   plans it (tests/toolpaths/support/sample_plan.h), for the fabricator machine with an 8-tool
//   changer and for the manual one, the catalogue's feeds and speeds within a plain mill's
//   limits. The goal: under 100 ms each. The counters: passes, toolpath moves and the machining seconds.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/fabricator_properties.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/pass_doubles.h"
#include "toolpaths/support/sample_plan.h"
#include "toolpaths/support/sample_sequencer_machine.h"
#include "toolpaths/zone_builders.h"
#include "toolpaths/zone_measure.h"

namespace {

constexpr std::uint8_t kMill = 0;
constexpr std::int32_t kDrillCode = 11, kTapCode = 13;

ctCutToolParams ToolOf(std::int32_t code) {
  ctCutToolParams tool;
  tool.Code = code;
  tool.Diameter = code == kDrillCode ? 5.0 : 6.0;
  tool.ToolType = code == kDrillCode ? cttDrill : cttTap;
  tool.Angle = 118;
  return tool;
}

class PlateMachine : public ISequencerMachine {
public:
  PlateMachine() : Properties(nullptr) {
    SetPlainMillProperties(Properties, 40 * 25.4, 40 * 25.4);
  }
  std::vector<std::uint8_t> GetLineTypes() override { return {kMill}; }
  bool UsesLineType(std::uint8_t type) override { return type == kMill; }
  double GetRealConstant(const char* key) override {
    const std::string name = key;
    if (name == "LatheMachineTimeRatio") return 1.0;
    if (name.rfind("TimeToFixInFixture", 0) == 0) return 30.0;
    return 15.0;
  }
  bool NeedsClampingSurcharge() override { return false; }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override {
    tool = ToolOf(code);
    return true;
  }
  std::int32_t GetFabricatorMachineID() override { return 7; }
  IMachineProperties* GetFabricatorMachine() override { return &Properties; }
  IMachineProperties* GetBoundMachineProperties() override { return &Properties; }
  void GetPartSize(double& x, double& y, double& z) override {
    x = 500;
    y = 500;
    z = 12;
  }
  // The plate is planned without a blank round it.
  TMillBlank GetPartBlank() override { return {}; }
  std::int32_t GetQuantityWithRejects() override { return 10; }
  int GetMachineIdCount() override { return 1; }
  std::int32_t GetMachineIdAt(int) override { return 7; }
  void SelectMachineId(std::int32_t) override {}
  int GetMachineIndex() override { return 0; }
  std::uint8_t GetLastFace() override { return 0; }
  std::int32_t GetRawMaterialGroup() override { return 0; }
  bool IsProgressVisible() override { return false; }
  void StepProgress(std::int32_t) override {}
  TMachineProperties Properties;
};

class PlateSequencer : public CMillOperationSequencer {
public:
  PlateSequencer(CCollectionDrawingContainer* design, ISequencerMachine& machine, CMachineDrawingContainer* top)
      : CMillOperationSequencer(design, machine), Top(top) {}
  CMachineDrawingContainer* GetView(int face) override { return face == 0 ? Top : nullptr; }
  CMachineDrawingContainer* Top;
};

// The plate's plain operations on a line: drills at 4 in/min and 1500 rpm, taps at 2 and 300.
PassOperations* OperationsOn(CDrawingPrim* line) {
  PassOperations& ops = PassOperationsOn(line);
  ops.Feeds[kDrillCode] = {4.0, 1500.0, 0.5};
  ops.Feeds[kTapCode] = {2.0, 300.0, 0.5};
  return &ops;
}

struct TPlate {
  CCollectionDrawingContainer Design;
  std::unique_ptr<CMachineDrawingContainer> View = std::make_unique<CMachineDrawingContainer>(nullptr);
  PlateMachine Machine;
};

// n holes in rows of 40, 12 mm apart, through a plate 12 mm high.
std::unique_ptr<TPlate> MakePlate(int holes) {
  RegisterDrawingClasses();
  RegisterMillParamsClass();
  SetZoneToolpathBuilders(ToolpathZoneBuilders());
  SetZoneToolpathMeasurer(MeasureZoneToolpath);
  auto plate = std::make_unique<TPlate>();
  CMachineDrawingContainer& view = *plate->View;
  const double width = 12.0 * 41, depth = 12.0 * (holes / 40 + 2);
  CGroup* outline = view.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{width, depth});
  outline->SetLineMachineTool(kMill);
  outline->SetHeight(1, 12);
  OperationsOn(outline);
  for (int i = 0; i < holes; ++i) {
    CCircle* hole = view.AddCircleForMachine(kMill, true, 12.0 * (i % 40 + 1), 12.0 * (i / 40 + 1), 2.5);
    hole->SetHeight(1, 0);
    PassOperations* ops = OperationsOn(hole);
    for (std::uint8_t kind : {std::uint8_t{mzDrill}, std::uint8_t{mzThread}}) {
      CBaseTreatmentZone* zone = ops->CreateZone(kind);
      ops->InsertZone(zone, -1);
      zone->SetTool(ToolOf(kind == mzDrill ? kDrillCode : kTapCode));
      zone->TopZ = 12;
      zone->ZoneHeight = 12;
    }
  }
  // Planning leaves every zone's toolpath measured (the face's tool list reads the lengths):
  // measured here once, outside the timing.
  for (int i = 0; i < view.GetRegionCount(kMill); ++i) {
    CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(view.GetRegion(kMill, i));
    for (int z = 0; ops != nullptr && z < ops->GetZoneCount(); ++z) ops->GetZoneAt(z)->GetToolpathLength();
  }
  return plate;
}

void BuildAndTime(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  std::unique_ptr<TPlate> plate = MakePlate(holes);
  int passes = 0;
  double seconds = 0;
  for (auto _ : state) {
    PlateSequencer sequencer(&plate->Design, plate->Machine, plate->View.get());
    sequencer.Build();
    const TMillSequenceTiming timing = sequencer.CalculateTiming();
    passes = sequencer.GetTotalPassCount();
    // (The const form: the writable one ties a double to a general register, and GCC then
    // hands back garbage for it.)
    benchmark::DoNotOptimize(timing);
    seconds = timing.Total;
  }
  state.counters["passes"] = passes;
  state.counters["machining_s"] = seconds;
  state.SetComplexityN(holes);
}
BENCHMARK(BuildAndTime)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The sample's lines' operations answer the catalogue's feeds and speeds for aluminium within a
// plain fabricator mill's limits (10 hp, 10,000 rpm, 200 in/min, a 1.6 micron finish): without a
// mill in the run the mill's own operations would time every cut at feed 0.
class SampleFeedOperations : public CMillOperationParams {
public:
  using CMillOperationParams::CMillOperationParams;
  TRawMaterial* GetJobMaterial() override {
    static TRawMaterial aluminium = [] {
      TRawMaterial material;
      material.Code = 1;
      material.Hardness = 95;
      return material;
    }();
    return &aluminium;
  }
  bool CalcToolSpeedAndFeed(std::int32_t, std::int32_t toolCode, std::int32_t materialCode, double depth,
                            double width, bool finishing, double& feed, double& speed, double& power) override {
    return Library != nullptr && Library->CalcSpeedFeed(10.0, 10000.0, 200.0, 1.6, toolCode, materialCode, depth,
                                                        width, finishing, feed, speed, &power);
  }
  static inline const CCutToolLibrary* Library = nullptr;
};

void InstallSampleFeedOperations() {
  RegisterComponentClass("CMillOperationParams", "CMachineOperationParams",
                         [](TComponent* owner) { return new SampleFeedOperations(owner); });
  SetMillOperationParamsMaker(
      [](CMillParams& owner) -> CMachineOperationParams* { return new SampleFeedOperations(&owner); });
}

void SequenceSample(benchmark::State& state, bool manual) {
  static std::unique_ptr<sample_plan::TSampleDesign> sample;
  if (!sample) {
    sample_plan::InstallSamplePlanning();
    InstallSampleFeedOperations();
    sample = std::make_unique<sample_plan::TSampleDesign>(1);
  }
  SampleFeedOperations::Library = sample->Library.get();
  sample_plan::CSampleAssigner assigner(*sample->Library, sample->Store, sample->Design, manual);
  assigner.Assign(0);
  if (assigner.FErrorReported) {
    state.SkipWithError("the sample's plan reported an error");
    return;
  }
  SampleSequencerMachine machine(sample->Store, *sample->Library, {assigner.Machine.GetMachID()});
  int passes = 0, moves = 0;
  double seconds = 0;
  for (auto _ : state) {
    CMillOperationSequencer sequencer(&sample->Design, machine);
    sequencer.Build();
    const TMillSequenceTiming timing = sequencer.CalculateTiming();
    benchmark::DoNotOptimize(timing);
    passes = sequencer.GetTotalPassCount();
    moves = timing.Moves;
    seconds = timing.Total;
  }
  state.counters["passes"] = passes;
  state.counters["moves"] = moves;
  state.counters["machining_s"] = seconds;
}
void SequenceSampleForEightToolChanger(benchmark::State& state) { SequenceSample(state, false); }
void SequenceSampleForManualMachine(benchmark::State& state) { SequenceSample(state, true); }
BENCHMARK(SequenceSampleForEightToolChanger)->Unit(benchmark::kMillisecond);
BENCHMARK(SequenceSampleForManualMachine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
