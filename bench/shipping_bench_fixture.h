// What the shipping benchmarks share: a price file of two countries and cities, a shipper, ocean
// and air methods with their rate tables and the part handling tables; the job and the one
// fabricator (in Pune, shipping by ocean) the legs run from.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/crypt_ini.h"
#include "foundation/material_tables.h"
#include "foundation/types.h"
#include "pricing/named_constants.h"
#include "pricing/pickup_time.h"
#include "shipping/shipping_fabricators.h"
#include "shipping/shipping_manager.h"

namespace shipping_bench {

// Each section's Structure line names the columns, and the rows below it give their values by
// position, so a new column needs a value at the same place in every row of its section. The
// number before the equals sign only counts rows; the first value after it is the ID that other
// tables refer to. India is row 2 but ID 83, and 83 returns in Pune's city row and as
// SourceCountry of the second ocean rate. Method IDs 11 and 12 tie the rates to their shipping
// methods in the same way.
inline const char* const kPriceText =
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
    "14;65;2.2046;1;0.3;0;25;0.125;25;0.35;40;0.03;0.4\n"
    "2=12;Air freight;1;3;1;1;0;4;40000;0;0;0;0;0;0;0;0;50;0;tariff;0.08;85;55;0.8;"
    "14;65;2.2046;1;0.3;0;25;0.125;25;0.35;40;0.03;0.4\n\n"
    "[ShippingPricingTable]\nStructure=ShippingPricingTableCount;Names;ShippingMethodID;"
    "MinDistance;SourceCountry;DestCountry;Discount;DiscountIsConsideredInPrice;DutySurcharge;"
    "Weight1;Cost1;Weight2;Cost2;Weight3;Cost3;Weight4;Cost4;Weight5;Cost5;Weight6;Cost6;"
    "CostPerCubFeet\n"
    "1=1;Ocean, rest of the world;11;0;-1;-1;0;0;0;150;250;1000;900;0;0;0;0;0;0;0;0;3.1\n"
    "2=2;Ocean, India to U.S.A.;11;0;83;1;8;1;2.5;150;250;1000;780;5000;3100;0;0;0;0;0;0;2.4\n"
    "3=3;Air, anywhere;12;0;-1;-1;0;0;0;10;60;1000;2900;0;0;0;0;0;0;0;0;0\n\n"
    "[ExtendedAreaSurchargeTable]\nStructure=ExtendedAreaSurchargeTableCount;Names;Country;"
    "ShippingMethodID\n1=1;Taiwan;171;11\n\n"
    "[ShippingZonesTable]\nStructure=ShippingZonesTableCount;Names;Zone\n1=1;Domestic;500\n\n"
    "[MovingPartTimeOnWeightTable]\nStructure=MovingPartTimeOnWeightTableCount;Names;Weight;Time\n"
    "1=1;Light;1;10\n2=2;Heavy;11;30\n\n"
    "[MovingPartTimeOnSizesTable]\nStructure=MovingPartTimeOnSizesTableCount;Names;Size;Time\n"
    "1=1;Small;10;4\n2=2;Large;110;14\n\n";

// The one ID that both lookups below accept; a leg run from another ID finds neither a place nor a
// fabricator.
constexpr std::int32_t kFabricator = 201;
// Must stay equal to the ID of the ocean row in the methods table above (1=11), since rates are
// tied to the method by that number.
constexpr std::int32_t kBenchOcean = 11;

class Job : public IShippingJob {
public:
  TShippingAddress GetShippingAddress() const override { return TShippingAddress(); }
  // On an unknown ID the result is false and place keeps what the caller had in it.
  bool FindFabricatorPlace(std::int32_t id, TFabricatorPlace& place) const override {
    if (id != kFabricator) return false;
    // Filled by position: city, state, country ID. The three agree with Pune's row in the cities
    // table, so change them together.
    place = {"Pune", "MH", 83};
    return true;
  }
};

class Fabricators : public IShippingFabricators {
public:
  // The quantity comes from the benchmark, so the same fabricator can be priced with 1 shipment or
  // with 8 travelling together.
  explicit Fabricators(std::int32_t consolidation) : FConsolidation(consolidation) {}
  // Sets just the fields listed here; the others keep the values f came in with.
  bool FindShippingFabricator(std::int32_t id, TShippingFabricator& f) override {
    if (id != kFabricator) return false;
    f.ID = id;
    f.CountryID = 83;
    f.City = "Pune";
    f.State = "MH";
    f.OceanShipmentMethod = kBenchOcean;
    f.OceanShipmentConsolodationQty = FConsolidation;
    f.OceanShipmentConsolodationDelay = 12;
    return true;
  }
  AnsiString GetFabricatorName(std::int32_t) override { return AnsiString(); }

private:
  std::int32_t FConsolidation;
};

// The sample price file loaded once, with its general constants and the job's shipping manager;
// with handling set also the material tables and the part handling times that packing reads.
struct World {
  // The order matters: the text must be in the store before the constants and tables are created
  // from it, and the manager comes last.
  explicit World(bool handling) : FHandling(handling) {
    store.SetText(kPriceText);
    store.DiscardChanges();
    CreateGeneralConstants(&store);
    if (FHandling) {
      CreateMaterialTables(store);  // the handling tables among them
      CreateAppPickupTimeInterpolator();
    }
    manager = std::make_unique<CShippingManager>(job, &store);
  }
  // Undoes the constructor in reverse. The manager is reset by hand because members are destroyed
  // only after this body has run, which would leave it alive past the constants and tables freed
  // here.
  ~World() {
    manager.reset();
    // The same flag as in the constructor, so the tables are freed only where they were created.
    if (FHandling) {
      DestroyAppPickupTimeInterpolator();
      FreeMaterialTables();
    }
    FreeGeneralConstants();
    store.DiscardChanges();
  }
  // Declared before the manager, as is the job, because the manager is built on both.
  TCryptIniFile store{"/nonexistent/tessaline-bench/zov.dat", false, TPriceKeyFiles()};
  Job job;
  std::unique_ptr<CShippingManager> manager;

private:
  bool FHandling;
};

}  // namespace shipping_bench
