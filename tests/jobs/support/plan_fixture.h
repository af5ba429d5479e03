// Records of two fabricators (5 and 7) and plain fabricator price calculators for plans: each
// point prices to its fabricator ID times 100 (the maker 10), with the totals price, price/10
// and 1, and adds one time component of a day per point (two for fabricator 7).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "foundation/price_file_fixture.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/support/records_fixture.h"
#include "shipping/delivery_time.h"

namespace works_test {

// Property of the fabricator machine rows: the usual lateness in days.
inline constexpr int kLatenessValue = 66;

class PlainFabCalculator : public IFabPointPriceCalculator {
public:
  explicit PlainFabCalculator(CFabricatorPoint& point) : Point(point) {}
  double CalculatePrice() override {
    ++Calculations;
    return Price();
  }
  std::array<double, 3> GetTotals() const override { return {Price(), Price() / 10.0, 1.0}; }
  void AddTimeComponents(CDeliveryTimeCalculator& calculator) override {
    TTimeComponent* component = calculator.NewTimeComponent();
    component->Caption = "Work at " + std::to_string(Point.GetFabID());
    component->Days = Point.GetFabID() == 7 ? 2.0 : 1.0;
    component->FabID = Point.GetFabID();
    component->Status = "Making";
  }
  double Price() const { return Point.IsTessaline() ? 10.0 : Point.GetFabID() * 100.0; }

  CFabricatorPoint& Point;
  int Calculations = 0;
};

// The record of the machine text; a failure where there is none.
inline CSingleFabRecord* RecordOf(CMultipleFabsManager& records, const AnsiString& text) {
  CSingleFabRecord* record = records.FindSFRByMachineText(text);
  EXPECT_NE(record, nullptr) << text;
  return record;
}

// Adds the legs (source, destination, method) to the plan, in order.
inline void AddLegs(CManufacturingPlan& plan, const std::vector<std::array<std::int32_t, 3>>& legs) {
  for (const auto& [from, to, method] : legs) {
    CShipping* leg = plan.AddShipping();
    leg->SourceID = from;
    leg->DestinationID = to;
    leg->MethodID = method;
  }
}

class PlanTest : public RecordsTest {
protected:
  PlanTest() {
    Offers = {{5, 31}, {7, 33}};
    LoadFabricators(PlanTable());
    TPlanPricing pricing;
    pricing.MakeFabCalculator = [this](CJob&, CFabricatorPoint& point) {
      auto calculator = std::make_unique<PlainFabCalculator>(point);
      Calculators.push_back(calculator.get());
      return calculator;
    };
    pricing.JobDeliveryTimeCalculator = [this](CJob&) { return JobDelivery.get(); };
    previousPricing_ = SetPlanPricing(std::move(pricing));
  }
  ~PlanTest() override { SetPlanPricing(std::move(previousPricing_)); }

  // Lasers (MTI 8), a mill (1) and vacuum-mold tool halves (12) of fabricators 5 and 7.
  static fab_test::PriceText PlanTable() {
    return fab_test::PriceText()
        .Fabricator(5, 3)
        .Fabricator(7, 3)
        .Machine(51, 8, 5, {{kLatenessValue, "2.5"}})
        .Machine(52, 1, 5, {{kLatenessValue, "0"}})
        .Machine(53, 12, 5, {{kLatenessValue, "0"}})
        .Machine(71, 8, 7, {{kLatenessValue, "-1.5"}})
        .Machine(72, 12, 7, {{kLatenessValue, "1e-11"}});
  }
  CSingleFabRecord* Record(const AnsiString& text) { return RecordOf(Records(), text); }
  // A plan of the records named by machine text, with legs (source, destination, method).
  std::unique_ptr<CManufacturingPlan> MakePlan(const std::vector<AnsiString>& records,
                                               const std::vector<std::array<std::int32_t, 3>>& legs = {}) {
    auto plan = std::make_unique<CManufacturingPlan>(&Records());
    for (const AnsiString& text : records) plan->AddSFR(Record(text));
    AddLegs(*plan, legs);
    return plan;
  }

  std::vector<PlainFabCalculator*> Calculators;
  std::unique_ptr<CDeliveryTimeCalculator> JobDelivery = std::make_unique<CDeliveryTimeCalculator>();

private:
  TPlanPricing previousPricing_;
};

}  // namespace works_test
