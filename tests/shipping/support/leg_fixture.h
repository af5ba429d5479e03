// What the shipment-leg and rate tests stand on: a small world (the hub in Chicago, a customer
// in Boston, fabricators in San Jose, Pune and Toronto), shippers by the pound and by the
// kilogram, the methods and pricing models a test gives, plain fabricators and a plain plan,
// and the rate model over all of it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shipping/base_shipping_price.h"
#include "shipping/shipment_leg.h"
#include "shipping/shipping_fabricators.h"
#include "shipping/shipping_manager.h"
#include "support/box_fixture.h"
#include "support/shipping_fixture.h"
#include "support/shipping_tables.h"

namespace shipping_test {

// Fabricators of the world: at home, in India and in Canada.
inline constexpr std::int32_t kSanJoseFab = 7;
inline constexpr std::int32_t kPuneFab = 12;
inline constexpr std::int32_t kTorontoFab = 15;
inline constexpr std::int32_t kCanada = 33;

// Shippers: 1 rates by the pound, 2 by the kilogram and charges paperwork at the hub, 3 names
// a unit system the rate model does not know.
inline constexpr std::int32_t kPoundShipper = 1;
inline constexpr std::int32_t kKiloShipper = 2;
inline constexpr std::int32_t kOddUnitsShipper = 3;
inline constexpr double kKiloShipperPaperwork = 12.5;  // as the table below writes it

class PlainFabricators : public IShippingFabricators {
public:
  bool FindShippingFabricator(std::int32_t id, TShippingFabricator& fabricator) override {
    auto it = Records.find(id);
    if (it == Records.end()) return false;
    fabricator = it->second;
    return true;
  }
  AnsiString GetFabricatorName(std::int32_t id) override {
    auto it = Names.find(id);
    return it == Names.end() ? AnsiString() : it->second;
  }
  std::map<std::int32_t, TShippingFabricator> Records;
  std::map<std::int32_t, AnsiString> Names;
};

class PlainPlan : public IShippingPlan {
public:
  explicit PlainPlan(double goodsValue = 0) : GoodsValue(goodsValue) {}
  double GetGoodsValue() const override { return GoodsValue; }
  double GoodsValue;
};

inline std::string LegWorld() {
  return CountriesTable({"1;U.S.A.;0;500;600", "83;India;2;506;606", "33;Canada;1;501;601"}) +
         CitiesTable({"1;IL;Chicago;-87.6298;41.8781", "1;CA;San Jose;-121.8863;37.3382",
                      "1;MA;Boston;-71.0589;42.3601", "83;MH;Pune;73.8567;18.5204",
                      "33;ON;Toronto;-79.3832;43.6532"});
}

// The shipping tables: the three shippers, the methods and models given, the extended areas
// as "<country>;<method>".
inline std::string LegShipping(const std::vector<std::string>& methods,
                               const std::vector<std::string>& models,
                               const std::vector<std::string>& extendedAreas = {}) {
  std::vector<std::string> areas;
  for (std::size_t i = 0; i < extendedAreas.size(); ++i)
    areas.push_back(std::to_string(i + 1) + ";Area " + std::to_string(i + 1) + ";" + extendedAreas[i]);
  return Table(kShippersTableName, "Names;CostOfPaperworkAtZov;ShippersWeightUnitsSystem",
               {"1;Parcel Co;0;0", "2;Kilo Freight;12.5;1", "3;Odd Units;0;7"}) +
         Table(kShippingMethodsTableName, MethodColumns(), methods) +
         Table(kShippingPricingTableName, "Names;" + kModelColumns, models) +
         Table(kExtendedAreaSurchargeTableName, "Names;Country;ShippingMethodID", areas) +
         Table(kShippingZonesTableName, "Names;Zone", {"1;Domestic;500"});
}

// The world, its shipping tables, the box rules with the woods, the general constants of the
// given section, the customer in Boston and the three fabricators (places and figures), and
// the rate model over them.
class LegTest : public BoxTest {
public:
  LegTest(const std::vector<std::string>& methods, const std::vector<std::string>& models,
          const std::string& general = "", const std::vector<std::string>& extendedAreas = {})
      : BoxTest(LegWorld() + LegShipping(methods, models, extendedAreas) + general) {
    job.Address.Address1 = "12 Harbor St";
    job.Address.City = "Boston";
    job.Address.State = "MA";
    job.Address.Country = "U.S.A.";
    AddFabricator(kSanJoseFab, kHome, "CA", "San Jose");
    AddFabricator(kPuneFab, kIndia, "MH", "Pune");
    AddFabricator(kTorontoFab, kCanada, "ON", "Toronto");
    manager = std::make_unique<CShippingManager>(job, &price.store);
    calculator = std::make_unique<CBaseShippingPriceCalculator>(*manager, fabricators,
                                                                Materials.get());
  }

  // The fabricator's place for the shipping manager and its figures for the rate model.
  TShippingFabricator& AddFabricator(std::int32_t id, std::int32_t country, const char* state,
                                     const char* city) {
    job.Fabricators[id] = {city, state, country};
    TShippingFabricator& f = fabricators.Records[id];
    f.ID = id;
    f.CountryID = country;
    f.State = state;
    f.City = city;
    return f;
  }

  TShippingLegContext Context(std::uint8_t packingType = jptWrappedStacks) const {
    return calculator->GetLegContext(packingType);
  }

  PlainJob job;
  PlainFabricators fabricators;
  std::unique_ptr<CShippingManager> manager;
  std::unique_ptr<CBaseShippingPriceCalculator> calculator;
};

}  // namespace shipping_test
