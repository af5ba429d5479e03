// The fabricator-set search of a part made in three processes (laser, press brake, mill) over
// the sample price file's fabricators and over copies of them with 2, 4, 8 and 16 times as many,
// in the same places, so that the growth with the number of candidates shows. Legs are priced
// by the real shipping price calculator; each plan's total is its records' plain prices and
// its legs' costs. Goals: the whole search well under 100 ms for the sample (a typical part), so
// the Price window can follow the drawing; time growing no faster than n log n in the
// candidates, and 8 times the sample under 20 ms. Run from the build folder.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/fabricators_shipping.h"
#include "jobs/fabset_chooser.h"
#include "jobs/support/records_fixture.h"
#include "jobs/support/search_fixture.h"
#include "machines/support/material_tables.h"
#include "pricing/pickup_time.h"
#include "shipping/shipping_manager.h"
#include "shipping/shipping_price_calculator.h"
#include "shipping/support/shipping_fixture.h"

namespace {

using namespace works_test;

// The sample text with every fabricator and machine row repeated `copies` times; copy c adds
// 1000·c to the fabricator IDs and machine codes.
std::string WithCopies(const std::string& text, int copies) {
  std::istringstream in(text);
  std::ostringstream out;
  std::string line, section;
  std::vector<std::string> rows;
  auto flush = [&] {
    if (rows.empty()) return;
    int index = 0;
    for (int c = 0; c < copies; ++c)
      for (const std::string& row : rows) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream split(row.substr(row.find('=') + 1));
        while (std::getline(split, field, ';')) fields.push_back(field);
        if (row.back() == ';') fields.push_back("");
        const int shift = 1000 * c;
        fields[0] = std::to_string(std::stoi(fields[0]) + shift);
        if (section == "[Fabricators]") {
          fields[2] = std::to_string(std::stoi(fields[2]) + shift);
        } else if (!fields[22].empty()) {
          fields[22] = std::to_string(std::stoi(fields[22]) + shift);  // FabricatorID
        }
        out << ++index << "=";
        for (std::size_t i = 0; i < fields.size(); ++i) out << (i ? ";" : "") << fields[i];
        out << "\n";
      }
    rows.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      flush();
      section = line;
    }
    const bool copied = section == "[Fabricators]" || section == "[FABRICATION_TABLE]";
    if (copied && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      rows.push_back(line);
      continue;
    }
    if (copied && line.find("Count=") != std::string::npos && line.find("Structure") == std::string::npos) {
      const auto eq = line.find('=');
      out << line.substr(0, eq + 1) << std::stoi(line.substr(eq + 1)) * copies << "\n";
      continue;
    }
    if (copied && (line.rfind("MaxIdent=", 0) == 0 || line.rfind("MaxCode=", 0) == 0)) {
      out << line.substr(0, line.find('=') + 1) << 1000 * copies << "\n";
      continue;
    }
    if (copied && line.empty()) flush();
    out << line << "\n";
  }
  flush();
  return out.str();
}

class Objects : public IShippedObjectsSource {
public:
  TShippedWeight GetShippedObjects(std::uint8_t) override {
    TShippedObjectInfo part;
    part.Count = 10;
    part.Weight = 1.2;
    part.SizeX = 240;
    part.SizeY = 160;
    part.SizeZ = 3;
    part.Volume = 240 * 160 * 3;
    TShippedWeight pair;
    pair.PartObjects = {part};
    return pair;
  }
};

class BenchSearch : public RecordsTest {
public:
  explicit BenchSearch(int copies) : sample_(WithCopies(shipping_test::SampleIniText(), copies)) {
    CreateMaterialTables(sample_.store);
    CreateAppPickupTimeInterpolator();
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &sample_.store);
    PriceFile = &sample_.store;
    Fabricators = fabricators_.get();
    TShippingAddress address;
    address.Country = "U.S.A.";
    address.State = "MA";
    address.City = "Boston";
    Job().SetShippingAddress(address);
    UseMachines({mtLaserCutter, mtBending, mtMill});
    Records().BuildSFRRTs();
    shippingData_ = std::make_unique<CFabricatorsShippingData>(*Fabricators);
    calculator_ = std::make_unique<CShippingPriceCalculator>(*Job().GetShippingManager(), *shippingData_,
                                                             nullptr, priceJob_);
    chooser_ = std::make_unique<CFabricatorsSetChooser>(Records(), *Job().GetShippingManager(), *calculator_,
                                                        objects_);
    for (int i = 0; i < Job().GetShippingManager()->GetMethodsCount(); ++i)
      chooser_->AddShippingMethod(Job().GetShippingManager()->GetMethod(i)->ID);

    TPlanPricing pricing;
    pricing.PriceOrder = [this](CManufacturingPlan& plan) {
      ++pricings_;
      double total = 0.0;
      std::int32_t days = 0;
      for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) {
        const std::int32_t id = plan.GetSFR(i)->GetMachineID();
        total += 40.0 + (id % 97);
        days += 2 + id % 5;
      }
      for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i) {
        const TShippingCosts& costs = plan.GetShipping(i)->ShCosts;
        total += costs.GetTotal(true, true);
        days += costs.GetTotalDays();
      }
      plan.OrderCost.GrandTotal = total;
      plan.OrderCost.DeliveryTime = days;
    };
    previous_ = SetPlanPricing(std::move(pricing));
  }
  ~BenchSearch() override {
    SetPlanPricing(std::move(previous_));
    chooser_.reset();
    calculator_.reset();
    shippingData_.reset();
    DestroyWorks();
    DestroyAppPickupTimeInterpolator();
    FreeMaterialTables();
  }
  void TestBody() override {}

  // One price run's search: the candidates of the three steps, then the plans.
  std::size_t Search() {
    chooser_->Reset();
    const std::uint8_t steps[] = {8, 10, 1};
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < Records().GetSFRRTsCount(); ++i)
        if (Records().GetSFRRT(i)->GetMachineTypeID() == steps[k])
          chooser_->AddFabricator(static_cast<float>(k), Records().GetSFRRT(i));
    candidates_ = 0;
    for (const auto& group : chooser_->GetGroups()) candidates_ += group.size();
    pricings_ = 0;
    return chooser_->ChooseBestPlans(10, nullptr).size();
  }
  std::size_t Candidates() const { return candidates_; }
  // The plans priced by the last search: its work, which should grow with the candidates.
  std::size_t Pricings() const { return pricings_; }

private:
  shipping_test::StoreWith sample_;
  std::unique_ptr<CFabricatorsManager> fabricators_;
  std::unique_ptr<CFabricatorsShippingData> shippingData_;
  std::unique_ptr<CShippingPriceCalculator> calculator_;
  std::unique_ptr<CFabricatorsSetChooser> chooser_;
  Objects objects_;
  SearchPriceJob priceJob_;
  TPlanPricing previous_;
  std::size_t candidates_ = 0;
  std::size_t pricings_ = 0;
};

void BM_ChooseBestPlans(benchmark::State& state) {
  BenchSearch search(static_cast<int>(state.range(0)));
  std::size_t plans = 0;
  for (auto _ : state) plans = search.Search();
  state.counters["candidates"] = static_cast<double>(search.Candidates());
  state.counters["plans"] = static_cast<double>(plans);
  state.counters["pricings"] = static_cast<double>(search.Pricings());
}
BENCHMARK(BM_ChooseBestPlans)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
