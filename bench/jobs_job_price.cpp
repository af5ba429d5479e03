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
#include "jobs/support/records_fixture.h"
#include "machines/support/material_tables.h"
#include "shipping/support/shipping_fixture.h"

namespace {

using namespace works_test;

// The laser's machine type in the price file.
constexpr std::uint8_t kLaserMTI = 8;

class BenchWorks : public RecordsTest {
public:
  BenchWorks() {
    InstallOrderPricing();
    materials_.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                       RawRow(1, 1, "Aluminium") + "\n");
    CreateMaterialTables(materials_);
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &sample_.store);
    PriceFile = &sample_.store;
    Fabricators = fabricators_.get();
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
    FreeMaterialTables();
    materials_.DiscardChanges();
  }
  void TestBody() override {}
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

private:
  shipping_test::StoreWith sample_{shipping_test::SampleIniText()};
  std::unique_ptr<CFabricatorsManager> fabricators_;
  price_test::TempFolder dir_;
  TCryptIniFile materials_{dir_.File("materials.dat"), false, price_test::SampleKeys()};
};

void BM_OrderPriceOfEveryLaserPlan(benchmark::State& state) {
  BenchWorks works;
  for (auto _ : state) benchmark::DoNotOptimize(works.PriceAll());
  state.counters["plans"] = static_cast<double>(works.Plans.size());
}
BENCHMARK(BM_OrderPriceOfEveryLaserPlan)->Unit(benchmark::kMillisecond);

}  // namespace
