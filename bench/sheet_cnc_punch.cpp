// The CNC punch's price of a plate with n round holes of the 1/2 inch tool on a grid and a rounded
// corner: the punching of every region (the view's outer regions found once, the tiling of copies,
// one punching record per region, line by line for the outline), the used tools' setup and the
// run time, as the price calculator runs them for one fabricator machine. Goal: 2,000 holes priced
// in under 100 ms, growing linearly from 200 to 2,000. The second benchmark is the expert's tool
// and size checks on the same plate.
//
// It builds its shop with the sheet tests' plain stand-ins (header-only, written against
// GoogleTest's fixtures); run it from the build folder, where the sample keys are found.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "pricing/support/constant_overrides.h"
#include "pricing/support/pricing_job.h"
#include "sheet/cnc_punch_price_calc.h"
#include "support/cnc_punch_fixture.h"

namespace {

class BenchPricingJob : public PlainPricingJob {
public:
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return Design; }
  CCollectionDrawingContainer* Design = nullptr;
};

// The sheet tests' shop, made outside a test.
class PunchShop : public CNCPunchTest {
public:
  explicit PunchShop(int holes) {
    previousJob_ = SetPricingJob(&pricingJob);
    pricingJob.Design = design.get();
    turret = &AddTurret();
    UseTools({"2;0.125;0", "2;0.25;0", "2;0.5;0", "2;1;0", "1;1;0.25", "1;2;0.25", "1;0.5;0.125"});
    record = std::make_unique<PricingRecord>(turret, punch.get());
    punch->SetSFR(record.get());
    // Holes 12.7 mm across, 20 mm apart, on a grid as square as n allows.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
    const double size = columns * 20.0 + 20.0;
    std::vector<CGraphic*> lines{
        Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 0, size, 0),
        Top()->AddStraightForMachine(kCNCPunchLine, true, size, 0, size, size - 10),
        Top()->AddArcForMachine(kCNCPunchLine, true, size - 10, size - 10, 10, 0, M_PI / 2),
        Top()->AddStraightForMachine(kCNCPunchLine, true, size - 10, size, 0, size),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 0, size, 0, 0),
    };
    Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()))->SetLineMachineTool(kCNCPunchLine);
    for (int i = 0; i < holes; ++i) Hole(20.0 + (i % columns) * 20.0, 20.0 + (i / columns) * 20.0, 6.35);
  }
  ~PunchShop() override {
    punch->SetSFR(nullptr);
    SetPricingJob(previousJob_);
  }
  void TestBody() override {}
  using CNCPunchTest::Expert;
  using CNCPunchTest::punch;

  CCNCPunchPriceCalculator& Calculator() {
    return dynamic_cast<CCNCPunchPriceCalculator&>(*punch->GetPriceCalculator());
  }

  ConstantOverrides constants;
  BenchPricingJob pricingJob;
  PlainRecord* turret = nullptr;
  std::unique_ptr<PricingRecord> record;

private:
  IPricingJob* previousJob_ = nullptr;
};

void CNCPunchPricePlate(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  PunchShop shop(holes);
  CCNCPunchPriceCalculator& calculator = shop.Calculator();
  double hours = 0.0;
  for (auto _ : state) {
    calculator.BeginCalculation();
    calculator.CalculateRegionsPunching();
    TMfgCost cost(1);
    calculator.CalcJobSetup(cost);
    TRunTimeExtra extra{};
    hours = calculator.CalcPartRunTime(extra) + cost.GetJobTime();
    calculator.EndCalculation();
    benchmark::DoNotOptimize(hours);
  }
  if (calculator.GetToolsUsingInfo().Hits < holes) state.SkipWithError("the holes were not punched");
  state.counters["hits"] = calculator.GetToolsUsingInfo().Hits;
  state.SetComplexityN(holes);
}

void CNCPunchExpertToolChecks(benchmark::State& state) {
  const int holes = static_cast<int>(state.range(0));
  PunchShop shop(holes);
  PricingBinding bound(*shop.punch, shop.turret);
  RunnableCNCPunchExpert& expert = shop.Expert();
  bool ok = true;
  for (auto _ : state) {
    ok = expert.Run(&CCNCPunchExpert::CheckToolAvailable, memNormal).empty() && ok;
    ok = expert.Run(&CCNCPunchExpert::CheckLinesLargeEnough, memNormal).empty() && ok;
  }
  if (!ok) state.SkipWithError("the plate was reported");
  state.SetComplexityN(holes);
}

BENCHMARK(CNCPunchPricePlate)->Arg(200)->Arg(600)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(CNCPunchExpertToolChecks)->Arg(200)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
