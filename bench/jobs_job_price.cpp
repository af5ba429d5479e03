// The order price of a typical sheet part (200 laser lines; a plain laser kind prices the
// records, without material until the real sheet kinds land) over the sample price file's fabricators: one plan per laser the sample offers, each
// with its legs to the hub and on to the customer, priced by the real fabricator and order
// price calculators with the records priced afresh. The Price window follows the drawing live,
// so a whole round stays well under 100 ms. Run from the build folder (the sample price file is
// found from there).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "jobs/job_calculator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/single_fab_record.h"
#include "jobs_bench_fixture.h"

namespace {

using namespace works_test;

// The laser's machine type in the price file.
constexpr std::uint8_t kLaserMTI = 8;

class BenchWorks : public jobs_bench::SampleWorks {
public:
  BenchWorks() {
    InstallOrderPricing();
    LoadSample();
    // The plain laser has no price calculator of its own, so it is not made the part's main
    // machine (whose material the fabricators would price).
    for (int i = 0; i < 200; ++i) AddLine(Design(), 0, mtLaserCutter, 12.0 * i);
    Part().FRawMaterialCode = 1;
    TShippingAddress address;
    address.Country = "U.S.A.";
    address.State = "NJ";
    Job().SetShippingAddress(address);
    Job().SetQuantity(25);
    std::vector<CSingleFabRecord*> lasers;
    Records().GetSFRsOfMachineTypeID(kLaserMTI, lasers);
    for (CSingleFabRecord* record : lasers) {
      auto plan = std::make_unique<CManufacturingPlan>(&Records());
      plan->AddSFR(record);
      for (auto [from, to] : {std::pair{record->GetFabID(), -1}, std::pair{-1, -2}}) {
        CShipping* leg = plan->AddShipping();
        leg->SourceID = from;
        leg->DestinationID = to;
        leg->MethodID = 1;
        leg->ShCosts.Surcharge = 15.0;
        leg->ShCosts.TransitDays = 3;
      }
      Plans.push_back(std::move(plan));
    }
  }
  ~BenchWorks() override {
    Plans.clear();
    DestroyWorks();
    RemoveOrderPricing();
  }
  double PriceAll() {
    COrderPriceCalculator& calculator = GetJobCalculator(Job())->GetOrderPriceCalculator();
    double total = 0.0;
    for (const auto& plan : Plans) {
      plan->SetSFRsPriced(false);
      calculator.CalcMfgPlan(plan.get());
      total += plan->OrderCost.GrandTotal;
    }
    return total;
  }

  std::vector<std::unique_ptr<CManufacturingPlan>> Plans;
};

void BM_OrderPriceOfEveryLaserPlan(benchmark::State& state) {
  BenchWorks works;
  for (auto _ : state) benchmark::DoNotOptimize(works.PriceAll());
  state.counters["plans"] = static_cast<double>(works.Plans.size());
}
BENCHMARK(BM_OrderPriceOfEveryLaserPlan)->Unit(benchmark::kMillisecond);

}  // namespace
