// Speed of the carrier rate model on its heaviest leg: a fabricator abroad consolidates its
// ocean shipments to the hub, so every price works out the box of one shipment and the box of
// all of them together (50 kinds of object), the transit days, the rate table of the route, the
// carrier's charges, and the same shipment sent alone. The plan builder prices such a leg for
// every candidate plan.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/crypt_ini.h"
#include "pricing/named_constants.h"
#include "shipping/base_shipping_price.h"
#include "shipping/shipping_fabricators.h"
#include "shipping/shipping_manager.h"
#include "shipping_bench_fixture.h"

using namespace shipping_bench;

namespace {

// 50 kinds of part, some wrapped one by one: some 300 lb in all.
TShippedObjects FiftyObjects() {
  TShippedObjects objects;
  for (int i = 0; i < 50; ++i) {
    TShippedObjectInfo o;
    o.SizeX = 40 + (i * 37) % 260;
    o.SizeY = 20 + (i * 13) % 90;
    o.SizeZ = 2 + i % 9;
    o.Weight = 0.05 + (i % 7) * 0.08;
    o.Count = 1 + i % 12;
    o.Volume = o.SizeX * o.SizeY * o.SizeZ * 0.8;
    o.PackedVolume = o.SizeX * o.SizeY * o.SizeZ * o.Count;
    o.WrapIndividually = i % 4 == 0;
    objects.push_back(o);
  }
  return objects;
}

World& TheWorld() {
  static World world(false);
  return world;
}

// Argument: how many shipments travel together (1: the leg alone).
void ConsolidatedOceanLegOf50Objects(benchmark::State& state) {
  World& world = TheWorld();
  Fabricators fabricators(std::int32_t(state.range(0)));
  const CBaseShippingPriceCalculator calculator(*world.manager, fabricators, nullptr);
  const TShippedObjects objects = FiftyObjects();
  const double weight = GetShippedObjectsWeight(objects) * 1.25;
  double total = 0;
  for (auto _ : state) {
    TShippingCosts costs;
    calculator.CalcShippingCost(kBenchOcean, nullptr, 2500, costs, kLocationHub, kFabricator, objects,
                                weight);
    total = costs.GetTotal(true, true);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("$" + std::to_string(int(total)) + " a shipment");
}
BENCHMARK(ConsolidatedOceanLegOf50Objects)->Arg(1)->Arg(8);

}  // namespace
