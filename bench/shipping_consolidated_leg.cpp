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

namespace {

constexpr std::int32_t kFabricator = 201;
constexpr std::int32_t kOcean = 11;

const char* const kPriceText =
    "[CountriesTable]\nStructure=CountriesTableCount;Country;Region;USPSZone;FedExZone\n"
    "1=1;U.S.A.;0;500;600\n2=83;India;2;506;606\n\n"
    "[CitiesGeoCoordinatesTable]\n"
    "Structure=CitiesGeoCoordinatesTableCount;Country;State;City;Longitude_deg;Latitude_deg\n"
    "1=1;1;IL;Chicago;-87.6298;41.8781\n2=2;83;MH;Pune;73.8567;18.5204\n\n"
    "[ShippersTable]\nStructure=ShippersTableCount;Names;CostOfPaperworkAtZov;"
    "ShippersWeightUnitsSystem\n1=1;Blue Harbor;35;1\n\n"
    "[SHIPPING_METHODS_TABLE]\nStructure=SHIPPING_METHODS_TABLECount;Names;Enabled;DeliveryDays;"
    "ShippingCompany;International;WorksInUSA;FuelSurcharge;MaxWeight;MinWeight;AdditionalFee;"
    "ExtendedAreaSurcharge;ExtendedAreaSurchargePerPound;PickUpPerShippment;PickUpPerPound;"
    "MaxWeightOfSmallPackage;Type;MinCost;DimensionalDensity;SourceOfRateData;"
    "TerminalHandlingChargesPerKg;TerminalHandlingChargesPerShipment;MinCustomsBond;"
    "CustomsBondAsPercentOfShipCost;DeliveryToDoorPer100Kg;DeliveryToDoorPerShipment;"
    "RoundWeightTo;RoundVolumeTo;AdditionalFeesAsPercentOfGoodsCost;PaidBy;"
    "MinHarborMaintenanceFee;HarborMaintenanceFeeAsPercentOfShipCost;MinMerchandisingFee;"
    "MerchandisingFeeAsPercentOfShipCost;MinWarehouseFee;WarehouseFeePerPound;"
    "CustomsBondAsPercentOfGoodsCost\n"
    "1=11;Ocean freight, LCL;1;3;1;1;0;4;40000;150;0;0;0;0;0;0;1;250;0;tariff;0.08;85;55;0.8;"
    "14;65;2.2046;1;0.3;0;25;0.125;25;0.35;40;0.03;0.4\n\n"
    "[ShippingPricingTable]\nStructure=ShippingPricingTableCount;Names;ShippingMethodID;"
    "MinDistance;SourceCountry;DestCountry;Discount;DiscountIsConsideredInPrice;DutySurcharge;"
    "Weight1;Cost1;Weight2;Cost2;Weight3;Cost3;Weight4;Cost4;Weight5;Cost5;Weight6;Cost6;"
    "CostPerCubFeet\n"
    "1=1;Ocean, rest of the world;11;0;-1;-1;0;0;0;150;250;1000;900;0;0;0;0;0;0;0;0;3.1\n"
    "2=2;Ocean, India to U.S.A.;11;0;83;1;8;1;2.5;150;250;1000;780;5000;3100;0;0;0;0;0;0;2.4\n\n"
    "[ExtendedAreaSurchargeTable]\nStructure=ExtendedAreaSurchargeTableCount;Names;Country;"
    "ShippingMethodID\n1=1;Taiwan;171;11\n\n"
    "[ShippingZonesTable]\nStructure=ShippingZonesTableCount;Names;Zone\n1=1;Domestic;500\n\n";

class Job : public IShippingJob {
public:
  TShippingAddress GetShippingAddress() const override { return TShippingAddress(); }
  bool FindFabricatorPlace(std::int32_t id, TFabricatorPlace& place) const override {
    if (id != kFabricator) return false;
    place = {"Pune", "MH", 83};
    return true;
  }
};

class Fabricators : public IShippingFabricators {
public:
  explicit Fabricators(std::int32_t consolidation) : FConsolidation(consolidation) {}
  bool FindShippingFabricator(std::int32_t id, TShippingFabricator& f) override {
    if (id != kFabricator) return false;
    f.ID = id;
    f.CountryID = 83;
    f.City = "Pune";
    f.State = "MH";
    f.OceanShipmentMethod = kOcean;
    f.OceanShipmentConsolodationQty = FConsolidation;
    f.OceanShipmentConsolodationDelay = 12;
    return true;
  }
  AnsiString GetFabricatorName(std::int32_t) override { return AnsiString(); }

private:
  std::int32_t FConsolidation;
};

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

struct World {
  World() {
    store.SetText(kPriceText);
    store.DiscardChanges();
    CreateGeneralConstants(&store);
    manager = std::make_unique<CShippingManager>(job, &store);
  }
  ~World() {
    manager.reset();
    FreeGeneralConstants();
    store.DiscardChanges();
  }
  TCryptIniFile store{"/nonexistent/tessaline-bench/zov.dat", false, TPriceKeyFiles()};
  Job job;
  std::unique_ptr<CShippingManager> manager;
};

World& TheWorld() {
  static World world;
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
    calculator.CalcShippingCost(kOcean, nullptr, 2500, costs, kLocationHub, kFabricator, objects,
                                weight);
    total = costs.GetTotal(true, true);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("$" + std::to_string(int(total)) + " a shipment");
}
BENCHMARK(ConsolidatedOceanLegOf50Objects)->Arg(1)->Arg(8);

}  // namespace
