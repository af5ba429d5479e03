// A small world for the fabricator-set search: by default fabricators 5 (Chicago) and 6
// (Detroit) in the U.S.A., 7 in Pune, 9 in Mumbai and 8 in Toronto (whose work must pass the
// maker's hub), each with a laser (MTI 8, machine n1) and a mill (MTI 1, machine n2), finishing
// offers of method 31 at 5 and 6; or a world of the test's own; the sample price file's
// shipping; the customer in Boston. Plans price by plain additive figures: each record and each
// leg adds its own total and days, so a plan's figures are the sums along its route.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/material_tables.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/fabset_chooser.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/support/records_fixture.h"
#include "machines/materials_list.h"
#include "machines/support/material_tables.h"
#include "pricing/pickup_time.h"
#include "shipping/shipping_price_calculator.h"
#include "shipping/support/plain_price_job.h"
#include "shipping/support/shipping_fixture.h"

namespace works_test {

class SearchObjects : public IShippedObjectsSource {
public:
  TShippedWeight GetShippedObjects(std::uint8_t mti) override { return ByMTI[mti]; }
  std::map<std::uint8_t, TShippedWeight> ByMTI;
};

using SearchPriceJob = PlainPriceJob;

inline TShippedObjects SearchWeighing(double pounds) {
  TShippedObjectInfo object;
  object.Count = 1;
  object.Weight = pounds;
  object.SizeX = 200;
  object.SizeY = 150;
  object.SizeZ = 20;
  return {object};
}

// The run-time record of the machine text that is not the rush one; a failure where there is none.
inline CSingleFabRecordRT* NormalRunTime(CMultipleFabsManager& records, const AnsiString& text) {
  for (int i = 0; i < records.GetSFRRTsCount(); ++i)
    if (records.GetSFRRT(i)->GetMachineText() == text && !records.GetSFRRT(i)->IsRush()) return records.GetSFRRT(i);
  ADD_FAILURE() << text;
  return nullptr;
}

struct TFigures {
  double Total = 0.0;
  std::int32_t Days = 0;
};

// A fabricator of a search world: its place and its ShipTo.
struct TSearchFab {
  std::int32_t ID = 0;
  std::int32_t CountryID = 1;
  std::string State, City;
  int ShipTo = 0;
};

// A fabricator machine: its code (its records' machine text), machine-type ID and fabricator.
struct TSearchMachine {
  std::int32_t Code = 0;
  std::int32_t MTI = 0;
  std::int32_t Fab = 0;
};

class SearchTest : public RecordsTest {
protected:
  SearchTest() : SearchTest(SampleFabs(), SampleMachines(), {{5, 31}, {6, 31}}) {}

  // A world of the fabricators with their machines and finishing offers (fabricator, method).
  SearchTest(const std::vector<TSearchFab>& fabs, const std::vector<TSearchMachine>& machines,
             const std::vector<std::pair<std::int32_t, std::int32_t>>& offers) {
    Offers = offers;
    const std::map<int, std::string> plain{{3, "5"}, {45, "5"}};
    fab_test::PriceText text;
    for (const TSearchFab& fab : fabs) {
      text.Fabricator(fab.ID, 3, {{"Country", std::to_string(fab.CountryID)}, {"State", fab.State},
                                  {"City", fab.City}, {"ShipTo", std::to_string(fab.ShipTo)}});
      shipJob.Fabricators[fab.ID] = {fab.City, fab.State, fab.CountryID};
    }
    for (const TSearchMachine& machine : machines) text.Machine(machine.Code, machine.MTI, machine.Fab, plain);
    LoadFabricators(text);
    shipJob.Address.Country = "U.S.A.";
    shipJob.Address.State = "MA";
    shipJob.Address.City = "Boston";
    for (std::uint8_t mti : {1, 6, 8, 10}) Objects.ByMTI[mti].PartObjects = SearchWeighing(10.0);

    CreateMaterialTables(store.store);
    countries.Regions = {{1, 0}, {33, 1}, {40, 3}, {83, 0}};
    materials = std::make_unique<CMaterialsList>(nullptr, &countries, nullptr);
    CreateAppPickupTimeInterpolator();

    TPlanPricing pricing;
    pricing.PriceOrder = [this](CManufacturingPlan& plan) {
      TFigures sum;
      for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) {
        const TFigures f = RecordFigures.at(plan.GetSFR(i)->GetMachineText());
        sum.Total += f.Total;
        sum.Days += f.Days;
      }
      for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i) {
        const CShipping& leg = *plan.GetShipping(i);
        if (leg.IsMaterialDelivery()) continue;
        const TFigures f = LegFigures(leg.MethodID, leg.SourceID, leg.DestinationID);
        sum.Total += f.Total;
        sum.Days += f.Days;
      }
      plan.OrderCost.GrandTotal = sum.Total;
      plan.OrderCost.DeliveryTime = sum.Days;
      ++Pricings;
    };
    previousPricing_ = SetPlanPricing(std::move(pricing));
  }
  ~SearchTest() override {
    SetPlanPricing(std::move(previousPricing_));
    chooser_.reset();
    calculator_.reset();
    shippingData_.reset();
    DestroyAppPickupTimeInterpolator();
    materials.reset();
    FreeMaterialTables();
  }

  // The part's machines, and the run-time records of a price run for them.
  void Prepare(const std::vector<std::uint8_t>& machines, bool finishing = false) {
    Chooser();
    UseMachines(machines);
    if (finishing) Part().GetProcesses().AddFinishingProcess(31);
    Records().BuildSFRRTs();
  }

  CFabricatorsSetChooser& Chooser() {
    if (!chooser_) {
      Works();
      shippingData_ = std::make_unique<CFabricatorsShippingData>(*Fabricators);
      calculator_ = std::make_unique<CShippingPriceCalculator>(shipping, *shippingData_, materials.get(), priceJob);
      chooser_ = std::make_unique<CFabricatorsSetChooser>(Records(), shipping, *calculator_, Objects);
      for (std::int32_t method : Methods) chooser_->AddShippingMethod(method);
    }
    return *chooser_;
  }

  CSingleFabRecordRT* RunTime(const AnsiString& text) { return NormalRunTime(Records(), text); }

  // Fabricators 5 (Chicago) and 6 (Detroit) in the U.S.A., 7 in Pune, 9 in Mumbai and 8 in
  // Toronto, whose work must pass the hub; each with a laser (MTI 8, code n1) and a mill (MTI 1,
  // code n2).
  static std::vector<TSearchFab> SampleFabs() {
    return {{5, 1, "IL", "Chicago"}, {6, 1, "MI", "Detroit"}, {7, 83, "Maharashtra", "Pune"},
            {8, 33, "ON", "Toronto", 1}, {9, 83, "Maharashtra", "Mumbai"}};
  }
  static std::vector<TSearchMachine> SampleMachines() {
    std::vector<TSearchMachine> machines;
    for (std::int32_t fab : {5, 6, 7, 8, 9}) {
      machines.push_back({fab * 10 + 1, 8, fab});
      machines.push_back({fab * 10 + 2, 1, fab});
    }
    return machines;
  }

  // Adds the records of each step: step k holds the machine texts of steps[k].
  void AddSteps(const std::vector<std::vector<AnsiString>>& steps) {
    for (std::size_t k = 0; k < steps.size(); ++k)
      for (const AnsiString& text : steps[k]) Chooser().AddFabricator(static_cast<float>(k), RunTime(text));
  }

  // A leg's plain figures: by method, the total nudged by its ends so that routes differ.
  TFigures LegFigures(std::int32_t method, std::int32_t source, std::int32_t destination) const {
    TFigures f = LegBase.at(method);
    f.Total += SourceFactor * std::abs(source) + DestinationFactor * std::abs(destination);
    return f;
  }
  static constexpr double kSourceFactor = 0.37;
  static constexpr double kDestinationFactor = 0.11;
  std::map<std::int32_t, TFigures> LegBase{
      {1, {20, 5}}, {2, {60, 2}}, {3, {150, 6}}, {4, {90, 4}}, {9, {10, 4}}, {11, {300, 30}}, {12, {12, 7}}};
  double SourceFactor = kSourceFactor;
  double DestinationFactor = kDestinationFactor;

  std::map<AnsiString, TFigures> RecordFigures{
      {"51", {100, 3}}, {"61", {90, 4}}, {"71", {40, 6}}, {"81", {95, 3}},
      {"52", {200, 2}}, {"62", {210, 1}}, {"72", {80, 5}}, {"82", {150, 2}}, {"91", {45, 6}}, {"92", {85, 5}},
      {"F5/31", {30, 3}}, {"F6/31", {25, 4}}, {"-1", {5, 1}}};
  std::vector<std::int32_t> Methods{1, 2, 3, 4, 9, 11};
  int Pricings = 0;

  shipping_test::StoreWith store{shipping_test::SampleIniText()};
  shipping_test::PlainJob shipJob;
  CShippingManager shipping{shipJob, &store.store};
  SearchPriceJob priceJob;
  SearchObjects Objects;
  PlainCountries countries;
  std::unique_ptr<CMaterialsList> materials;

private:
  TPlanPricing previousPricing_;
  std::unique_ptr<CFabricatorsShippingData> shippingData_;
  std::unique_ptr<CShippingPriceCalculator> calculator_;
  std::unique_ptr<CFabricatorsSetChooser> chooser_;
};

// The fabricator IDs of the plan's records, in order.
inline std::vector<std::int32_t> RecordFabs(const CManufacturingPlan& plan) {
  std::vector<std::int32_t> fabs;
  for (std::int32_t i = 0; i < plan.GetSFRsCount(); ++i) fabs.push_back(plan.GetSFR(i)->GetFabID());
  return fabs;
}

// The plan's carrier legs as (source, destination, method).
inline std::vector<std::array<std::int32_t, 3>> CarrierLegs(const CManufacturingPlan& plan) {
  std::vector<std::array<std::int32_t, 3>> legs;
  for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i) {
    const CShipping& leg = *plan.GetShipping(i);
    if (!leg.IsMaterialDelivery()) legs.push_back({leg.SourceID, leg.DestinationID, leg.MethodID});
  }
  return legs;
}

}  // namespace works_test
