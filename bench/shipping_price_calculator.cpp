// Speed of the shipping price of a plan: the nesting efficiency of a bent part with 40 bend
// lines (every pair of every group of bends is weighed against the others), and 1,000 legs
// priced with their carrier cost, box, bubble wrap and packing, as the plan builder prices
// the legs of its candidate plans.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "foundation/crypt_ini.h"
#include "foundation/material_tables.h"
#include "pricing/named_constants.h"
#include "pricing/pickup_time.h"
#include "shipping/bend_packing_efficiency.h"
#include "shipping/shipping_fabricators.h"
#include "shipping/shipping_manager.h"
#include "shipping/shipping_price_calculator.h"
#include "shipping_bench_fixture.h"
#include "shipping/support/plain_price_job.h"

using namespace shipping_bench;

namespace {

constexpr std::int32_t kAir = 12;

// 12 kinds of part, some wrapped one by one.
TShippedObjects Objects(int seed) {
  TShippedObjects objects;
  for (int i = 0; i < 12; ++i) {
    TShippedObjectInfo o;
    o.SizeX = 40 + ((i + seed) * 37) % 260;
    o.SizeY = 20 + ((i + seed) * 13) % 90;
    o.SizeZ = 2 + i % 9;
    o.Weight = 0.05 + (i % 7) * 0.08;
    o.Count = 1 + (i + seed) % 12;
    o.Volume = o.SizeX * o.SizeY * o.SizeZ * 0.8;
    o.Area = 2 * o.SizeX * o.SizeY;
    o.PackedVolume = o.SizeX * o.SizeY * o.SizeZ * o.Count;
    o.WrapIndividually = i % 4 == 0;
    o.Bent = i % 3 == 0;
    objects.push_back(o);
  }
  return objects;
}

World& TheWorld() {
  static World world(true);
  return world;
}

void ThousandPricedLegs(benchmark::State& state) {
  World& world = TheWorld();
  Fabricators fabricators(1);
  PlainPriceJob job;
  const CShippingPriceCalculator calculator(*world.manager, fabricators, nullptr, job);
  std::vector<TShippedObjects> legs;
  for (int i = 0; i < 1000; ++i) legs.push_back(Objects(i % 17));
  double total = 0;
  for (auto _ : state) {
    total = 0;
    const TShippingBox* previous = nullptr;
    TShippingBox last;
    for (const TShippedObjects& objects : legs) {
      TShippingCosts costs = calculator.CalcLegCost(kAir, objects, nullptr, nullptr, previous,
                                                    kLocationHub, kFabricator);
      total += costs.GetTotal(true, true) + costs.Packing->BoxCost;
      last = costs.Packing->Box;
      previous = &last;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandPricedLegs)->Unit(benchmark::kMillisecond);

// A 600 x 400 mm blank with 40 bends: 20 across and 20 along, alternating in direction and
// angle, no outline.
class FortyBends : public IBendPackingPart {
public:
  void CollectBendLines(std::vector<TBendLinesOf1Part>& parts) const override {
    TBendLinesOf1Part part;
    for (int i = 0; i < 40; ++i) {
      auto line = std::make_unique<TBendLine>();
      const double at = 15.0 + 14.0 * (i / 2);
      line->Line = i % 2 == 0 ? CEStraight(CEPoint{0, at}, CEPoint{600, at})
                              : CEStraight(CEPoint{at, 0}, CEPoint{at, 400});
      line->Line.UpdateLineEquation();
      line->Angle = (i % 4 < 2 ? 1 : -1) * (0.5 + 0.05 * (i % 13));
      part.Lines.push_back(std::move(line));
    }
    parts.push_back(std::move(part));
  }
  double GetSheetThickness() const override { return 1.5; }
  double GetExtentX() const override { return 600; }
  double GetExtentY() const override { return 400; }
};

void EfficiencyOfFortyBends(benchmark::State& state) {
  FortyBends part;
  CBendPackingEfficiencyCalculator calculator(part);
  double efficiency = 0;
  for (auto _ : state) {
    efficiency = calculator.Calculate();
    benchmark::DoNotOptimize(efficiency);
  }
  state.SetLabel("efficiency " + std::to_string(efficiency));
}
BENCHMARK(EfficiencyOfFortyBends)->Unit(benchmark::kMillisecond);

}  // namespace
