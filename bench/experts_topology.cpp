// The common machine expert's design level on a sound plate of 2,000 lines: an outline of 1,000
// straights around 200 holes of 5 straights. The first run checks everything; a remembered run
// answers from the checks' results until they are forgotten.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "expert_bench_shop.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "experts/common_expert.h"
#include "experts/expert_services.h"
#include "foundation/app_info.h"
#include "foundation/progress.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_constants.h"
#include "machines/machine_owner.h"

namespace {

using bench_experts::BenchConstants;
using bench_experts::BenchJob;
using bench_experts::BenchOwner;
using bench_experts::BenchPart;

// Takes the same tool type that DrawPlate gives the plate's lines and groups, so machine and
// drawing agree.
class LaserMachine : public CRunFabricationMachine {
public:
  LaserMachine(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) { FMTT = mtLaserCutter; }
};

// Gives the benchmark a way to run the design level alone, through the base class's own
// preparation and level run.
class DesignLevelExpert : public CExpert {
public:
  using CExpert::CExpert;
  bool RunDesignLevel() {
    // The mode is set before the preparation and put back to kNoExpertRun after the level, so the
    // expert is idle between two calls.
    FMode = memNormal;
    PrepareRun();
    const bool ok = RunLevel(elDesign);
    FMode = kNoExpertRun;
    return ok;
  }
};

// The plate's outline and holes, each a group of straights.
void DrawPlate(CMachineDrawingContainer& view) {
  constexpr std::uint8_t laser = mtLaserCutter;
  auto polygon = [&](double cx, double cy, double r, int sides) {
    std::vector<CGraphic*> lines;
    for (int i = 0; i < sides; ++i) {
      // The end of side i and the start of side i + 1 come from the same expression, so those
      // corners match exactly. Only the closing corner can differ, by rounding: sin(2 * M_PI) is
      // about -2.4e-16, not 0.
      const double a0 = 2 * M_PI * i / sides, a1 = 2 * M_PI * (i + 1) / sides;
      lines.push_back(view.AddStraightForMachine(laser, true, cx + r * std::cos(a0), cy + r * std::sin(a0),
                                                 cx + r * std::cos(a1), cy + r * std::sin(a1)));
    }
    view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()))->SetLineMachineTool(laser);
  };
  polygon(0, 0, 1000, 1000);
  // Fifteen holes a row, 80 apart: hole 199 is in column 4 of row 13, at (-240, 480). With radius
  // 20, neighbours keep at least 40 between them, and the farthest hole reaches about 812 from the
  // centre, well inside the outline's 1000.
  for (int i = 0; i < 200; ++i) polygon(-560 + (i % 15) * 80.0, -560 + (i / 15) * 80.0, 20, 5);
}

struct Setup {
  Setup() {
    RegisterDrawingClasses();
    // The factory, the constant source and the job are shared by the whole program, so each
    // setter's previous value is kept for the destructor to put back.
    previousFactory = SetMachineConstantsFactory([](const AnsiString&) { return std::make_unique<BenchConstants>(); });
    previousConstants = SetRealConstantSource([](const AnsiString&) { return 8.0; });
    for (int i = 0; i < 6; ++i) design.AddContainer();
    // Only container 0 gets the plate. It must be a CMachineDrawingContainer, as the cast's result
    // is used directly.
    DrawPlate(*dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0)));
    job.Part.Design = &design;
    previousJob = SetExpertJob(&job);
    machine = NewMachine<LaserMachine>(owner, 8);
    expert = std::make_unique<DesignLevelExpert>(*machine);
    expert->UseDesign();
  }
  // The expert was built on the machine and goes first, then the machine, while the owner, job and
  // design they use still exist. The shared hooks are restored last.
  ~Setup() {
    expert.reset();
    machine.reset();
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
  std::unique_ptr<LaserMachine> machine;
  std::unique_ptr<DesignLevelExpert> expert;
};

// The setup is outside the timed loop, but forgetting the results is inside it, so its cost counts
// in each iteration.
void FirstRun(benchmark::State& state) {
  Setup setup;
  bool ok = true;
  for (auto _ : state) {
    setup.expert->ForgetCheckResults();
    // The run stands left of &&, so it still happens after an earlier failure and each iteration
    // does the same work.
    ok = setup.expert->RunDesignLevel() && ok;
  }
  if (!ok) state.SkipWithError(setup.expert->GetExpertError()->FMessage.c_str());
}
BENCHMARK(FirstRun)->Unit(benchmark::kMillisecond);

void RememberedRun(benchmark::State& state) {
  Setup setup;
  // This untimed run fills the remembered results, so that the first timed one already finds them.
  bool ok = setup.expert->RunDesignLevel();
  for (auto _ : state) ok = setup.expert->RunDesignLevel() && ok;
  if (!ok) state.SkipWithError(setup.expert->GetExpertError()->FMessage.c_str());
}
BENCHMARK(RememberedRun)->Unit(benchmark::kMicrosecond);

}  // namespace
