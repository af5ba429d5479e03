// The sheet expert's own checks on a router plate with n square holes on a grid, none of them
// narrow or too close: circle and arc sizes, the narrow places (a Voronoi thickness per hole,
// measured anew in every run, once per shape) and the distances between regions (only neighbours
// are measured). Goal: 2,000 holes in under 200 ms, growing no faster than n log n from 200 to
// 2,000. The second row gives every hole its own width, so that no two share a thickness.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "expert_bench_shop.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/progress.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"
#include "sheet/router_cnc.h"
#include "sheet/sheet_expert.h"
#include "sheet/sheet_params.h"

namespace {

using bench_experts::BenchConstants;
using bench_experts::BenchJob;
using bench_experts::BenchOwner;
using bench_experts::BenchPart;

// The router with the punches' distances switched on, so that every check has work.
class CheckedRouter : public CRouterCNC {
public:
  using CRouterCNC::CRouterCNC;
  double GetMinInnerRegionDistance() override { return 3.0; }
  double GetMinBoundaryDistance() override { return 1.5; }
  double GetMinRadius() override { return 1.0; }
};

class SheetChecks : public CSheetExpert {
public:
  using CSheetExpert::CSheetExpert;
  // The three sheet checks as an analysis runs them, the kept thicknesses forgotten first.
  bool Run() {
    GetChecksCache().Clear();
    ResetError();
    FMode = memAnalyze;
    PrepareRun();
    bool ok = CheckCircleAndArcSizes();
    ok = CheckNarrowRegions() && ok;
    ok = CheckDistanceBetweenRegions() && ok;
    FinishRun();
    FMode = kNoExpertRun;
    return ok;
  }
};

// A router line with its sheet parameters, as the machine gives a new line.
CGraphic* RouterLine(CMachineDrawingContainer& view, CRouterCNC& router, double x0, double y0, double x1, double y1) {
  CGraphic* line = view.AddStraightForMachine(mtRouterCNC, true, x0, y0, x1, y1);
  if (auto* item = dynamic_cast<CMachineDrawingPrim*>(line)) item->ReplaceMachineParams(router.CreateDefaultLineParams(), true);
  return line;
}

// The plate and its holes: squares of 10 mm, 20 mm apart, on a grid as square as n allows;
// distinct: each hole narrower than the one before by 0.001 mm.
void DrawPlate(CMachineDrawingContainer& view, CRouterCNC& router, int holes, bool distinct) {
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
  const double size = columns * 20.0 + 20.0;
  auto rectangle = [&](double x0, double y0, double x1, double y1) {
    CGraphic* lines[] = {RouterLine(view, router, x0, y0, x1, y0), RouterLine(view, router, x1, y0, x1, y1),
                         RouterLine(view, router, x1, y1, x0, y1), RouterLine(view, router, x0, y1, x0, y0)};
    view.NewGroupFromItems(lines, 4)->SetLineMachineTool(mtRouterCNC);
  };
  rectangle(0, 0, size, size);
  for (int i = 0; i < holes; ++i) {
    const double x = 15.0 + (i % columns) * 20.0, y = 15.0 + (i / columns) * 20.0;
    rectangle(x, y, x + (distinct ? 10.0 - 0.001 * i : 10.0), y + 10.0);
  }
}

struct Setup {
  Setup(int holes, bool distinct) {
    RegisterDrawingClasses();
    RegisterSheetParamsClass();
    previousFactory = SetMachineConstantsFactory([](const AnsiString&) { return std::make_unique<BenchConstants>(); });
    previousConstants = SetRealConstantSource([](const AnsiString&) { return 8.0; });
    for (int i = 0; i < 6; ++i) design.AddContainer();
    owner.Design = &design;
    owner.Thickness = 3.0;
    job.Part.Design = &design;
    previousJob = SetExpertJob(&job);
    router = NewMachine<CheckedRouter>(owner, 27);
    DrawPlate(*dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0)), *router, holes, distinct);
    expert = std::make_unique<SheetChecks>(*router);
    expert->UseDesign();
  }
  ~Setup() {
    expert.reset();
    router.reset();
    SetExpertJob(previousJob);
    SetRealConstantSource(std::move(previousConstants));
    SetMachineConstantsFactory(std::move(previousFactory));
  }
  CMachineCollectionDrawingContainer design;
  BenchOwner owner;
  BenchJob job;
  IExpertJob* previousJob = nullptr;
  TMachineConstantsFactory previousFactory;
  TRealConstantSource previousConstants;
  std::unique_ptr<CheckedRouter> router;
  std::unique_ptr<SheetChecks> expert;
};

void RunChecks(benchmark::State& state, bool distinct) {
  Setup setup(static_cast<int>(state.range(0)), distinct);
  bool ok = true;
  for (auto _ : state) ok = setup.expert->Run() && ok;
  if (!ok) state.SkipWithError(setup.expert->GetExpertError()->FMessage.c_str());
  state.SetComplexityN(state.range(0));
}

void SheetExpertChecks(benchmark::State& state) { RunChecks(state, false); }
void SheetExpertChecksDistinctHoles(benchmark::State& state) { RunChecks(state, true); }
BENCHMARK(SheetExpertChecks)->Arg(200)->Arg(600)->Arg(2000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(SheetExpertChecksDistinctHoles)->Arg(200)->Arg(2000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

}  // namespace
