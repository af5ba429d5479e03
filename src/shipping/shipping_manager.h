// The shipping data of the price file for one job: carriers, shipping methods, their rate
// tables and extended delivery areas, and where the ends of a shipment leg lie.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "shipping/geo_distance.h"
#include "shipping/geo_location.h"

class CProgressManager;
class CShippingManager;
class TCryptIniFile;
class TDataTable;

inline constexpr const char* kShippersTableName = "ShippersTable";
inline constexpr const char* kShippingMethodsTableName = "SHIPPING_METHODS_TABLE";
inline constexpr const char* kShippingPricingTableName = "ShippingPricingTable";
inline constexpr const char* kExtendedAreaSurchargeTableName = "ExtendedAreaSurchargeTable";
inline constexpr const char* kShippingZonesTableName = "ShippingZonesTable";

// Location ids of the ends of a shipment leg; positive ids are fabricators.
inline constexpr std::int32_t kLocationMaterialSupplier = -3;
inline constexpr std::int32_t kLocationCustomer = -2;
inline constexpr std::int32_t kLocationHub = -1;

// Shipping methods whose transit time follows the distance.
inline constexpr std::int32_t kTruckShippingMethod = 9;
inline constexpr std::int32_t kGroundByDistanceShippingMethod = 4;
// The "Type" of ocean freight.
inline constexpr std::uint8_t kOceanShippingType = 1;

// Settings ("App Settings") that name the maker's hub: a state and city of the U.S.A. in the
// cities table.
inline constexpr const char* kHubStateSetting = "Hub State";
inline constexpr const char* kHubCitySetting = "Hub City";
inline constexpr const char* kDefaultHubState = "IL";
inline constexpr const char* kDefaultHubCity = "Chicago";

// One carrier company.
struct TShipperProperties {
  std::int32_t ID = 0;
  AnsiString Name;
  double CostOfPaperworkAtZov = 0.0;  // dollars per shipment leaving the hub
  // 1: the carrier rates by kilograms; any other value: pounds.
  std::uint8_t ShippersWeightUnitsSystem = 0;
};

// One way of shipping. Weights in pounds, money in dollars, percentages as percent values,
// days as whole days.
struct TShippingMethodProperties {
  const CShippingManager* Manager = nullptr;
  std::int32_t ID = 0;
  AnsiString Name;
  AnsiString SourceOfRateData;
  bool International = false;  // carries between two countries
  bool WorksInUSA = false;     // a domestic method inside the U.S.A.
  std::uint8_t Type = 0;       // 1: ocean freight
  std::uint8_t PaidBy = 0;
  std::int32_t ShippingCompany = 0;  // shipper ID
  std::int32_t DeliveryDays = 0;
  double FuelSurcharge = 0.0;
  double MaxWeight = 0.0;
  double MinWeight = 0.0;
  double AdditionalFee = 0.0;
  double ExtendedAreaSurcharge = 0.0;
  double ExtendedAreaSurchargePerPound = 0.0;
  double PickUpPerShippment = 0.0;
  double PickUpPerPound = 0.0;
  double MaxWeightOfSmallPackage = 0.0;
  double MinCost = 0.0;
  double DimensionalDensity = 0.0;  // lb per cubic inch
  double TerminalHandlingChargesPerKg = 0.0;
  double TerminalHandlingChargesPerShipment = 0.0;
  double MinCustomsBond = 0.0;
  double CustomsBondAsPercentOfShipCost = 0.0;
  double DeliveryToDoorPer100Kg = 0.0;
  double DeliveryToDoorPerShipment = 0.0;
  double RoundWeightTo = 0.0;  // never 0
  double RoundVolumeTo = 0.0;
  double AdditionalFeesAsPercentOfGoodsCost = 0.0;
  double MinHarborMaintenanceFee = 0.0;
  double HarborMaintenanceFeeAsPercentOfShipCost = 0.0;
  double MinMerchandisingFee = 0.0;
  double MerchandisingFeeAsPercentOfShipCost = 0.0;
  double MinWarehouseFee = 0.0;
  double WarehouseFeePerPound = 0.0;
  double CustomsBondAsPercentOfGoodsCost = 0.0;

  // Transit days between two places: by truck speed for method 9, by the ground curve for
  // method 4, by ship speed for ocean freight, else DeliveryDays.
  std::int32_t GetShippingDays(const CGeoLocation& point1, const CGeoLocation& point2) const;
};

// One point of a rate curve.
struct TShippingRatePoint {
  double Weight = 0.0;  // lb
  double Cost = 0.0;    // dollars
};

// One rate table of a method for distances from MinDistance on, between an origin and a
// destination: a country id, a USPS or FedEx zone code of the country table, or -1 for any.
struct TShippingPricingModelProperties {
  static constexpr int kRatePointCount = 6;

  std::int32_t Code = 0;  // the row of the pricing table
  std::int32_t ShippingMethodID = -1;
  double MinDistance = 0.0;  // km
  std::int32_t SourceCountry = -1;
  std::int32_t DestCountry = 1;
  double Discount = 0.0;
  bool DiscountIsConsideredInPrice = false;
  std::array<TShippingRatePoint, kRatePointCount> RatePoints{};
  double CostPerCubFeet = 0.0;
  double DutySurcharge = 0.0;
};

// A method that charges its extended-area surcharge to or from a country.
struct TExtendedAreaSurchargeSetElement {
  std::int32_t Country = 0;
  std::int32_t ShippingMethodID = 0;
};

// A fabricator's place as the fabricator table gives it.
struct TFabricatorPlace {
  AnsiString City;
  AnsiString State;
  std::int32_t CountryID = 0;
};

// What the shipping manager asks of its job and of the fabricators; the job implements it.
class IShippingJob {
 public:
  virtual ~IShippingJob();
  // The job's ship-to address, an empty country already made "U.S.A.".
  virtual TShippingAddress GetShippingAddress() const = 0;
  // The place of the fabricator with that id; false when there is none.
  virtual bool FindFabricatorPlace(std::int32_t fabricatorId, TFabricatorPlace& place) const = 0;
  // The progress display of the job's part, which the first country lookup advances; null
  // when there is none.
  virtual CProgressManager* GetPartProgress() const { return nullptr; }
};

// Loads everything at construction and is only read afterwards, from the main thread and the
// price run alike.
class CShippingManager {
 public:
  // With a null store (the price file is not valid) the manager stays empty: no tables, no
  // calculator, no records; the finders then answer null.
  CShippingManager(IShippingJob& job, TCryptIniFile* validPriceFile);
  ~CShippingManager();
  CShippingManager(const CShippingManager&) = delete;
  CShippingManager& operator=(const CShippingManager&) = delete;

  // Enabled methods only, in table order.
  std::int32_t GetMethodsCount() const { return std::int32_t(FMethods.size()); }
  TShippingMethodProperties* GetMethod(std::int32_t index) const;
  TShippingMethodProperties* FindShippingMethodProperties(std::int32_t methodId) const;

  std::int32_t GetShippersCount() const { return std::int32_t(FShippers.size()); }
  TShipperProperties* GetShipper(std::int32_t index) const;
  TShipperProperties* FindShipperProperties(std::int32_t shipperId) const;

  const std::vector<TShippingPricingModelProperties>& GetPricingModels() const {
    return FPricingModels;
  }
  const std::vector<TExtendedAreaSurchargeSetElement>& GetExtendedAreas() const {
    return FExtendedAreas;
  }

  // The place of a leg end: -2 the customer, -1 the hub, else a fabricator; each text trimmed.
  CGeoLocation GetPointLocation(std::int32_t locationId) const;
  // Whether the method charges its extended-area surcharge for the country.
  bool IsExtendedArea(const AnsiString& countryName, std::int32_t methodId) const;
  // The rate table of the method between the two places: the last one (by MinDistance, then
  // table order) that starts at or below their distance, else the one that starts farthest.
  // False when the method has none for that route; the properties are then left as they are.
  bool FindPricingModelProperties(std::int32_t methodId, const CGeoLocation& point1,
                                  const CGeoLocation& point2,
                                  TShippingPricingModelProperties& properties) const;

  // The job the manager answers for (its ship-to address and the fabricators' places).
  const IShippingJob& GetJob() const { return FJob; }

  // The countries and distances; null when the price file was not valid.
  CGeoDistanceCalculator* GetGeoCalculator() const { return FGeoCalculator.get(); }
  // The hub's place as the settings name it.
  const CGeoLocation& GetHubLocation() const { return FHubLocation; }

 private:
  void LoadShippers();
  void LoadShippingMethods();
  void LoadExtendedAreaSurcharges();
  void LoadPricingModels();
  void ReadShippingMethod(TDataTable& table, TShippingMethodProperties& method);
  static void ReadPricingModel(TDataTable& table, TShippingPricingModelProperties& model);
  // The calculator, which must exist (the price file was valid).
  CGeoDistanceCalculator& Geo() const;

  IShippingJob& FJob;
  std::vector<std::unique_ptr<TShippingMethodProperties>> FMethods;
  std::vector<std::unique_ptr<TShipperProperties>> FShippers;
  std::unique_ptr<TDataTable> FShippersTable;
  std::unique_ptr<TDataTable> FMethodsTable;
  std::unique_ptr<TDataTable> FPricingTable;
  std::unique_ptr<TDataTable> FExtendedAreaTable;
  std::unique_ptr<TDataTable> FZonesTable;
  std::unique_ptr<CGeoDistanceCalculator> FGeoCalculator;
  std::vector<TExtendedAreaSurchargeSetElement> FExtendedAreas;
  std::vector<TShippingPricingModelProperties> FPricingModels;
  CGeoLocation FHubLocation;
};
