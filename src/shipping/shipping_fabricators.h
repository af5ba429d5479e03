// What shipping reads of the fabricators: a fabricator's place, how it consolidates its air and
// ocean shipments, what trucking its raw material costs and its name for people. The
// fabricators live in jobs, above shipping; jobs hands these figures over through the interface.
#pragma once

#include <cstdint>

#include "foundation/types.h"

// The shipping figures of one fabricator record. Methods are shipping-method ids, delays and
// material days are days, trucking costs dollars.
struct TShippingFabricator {
  std::int32_t ID = 0;
  std::int32_t CountryID = 1;  // a code of the countries table; 1 is the home country
  AnsiString City;
  AnsiString State;
  std::int32_t AirShipmentMethod = 0;
  std::int32_t AirShipmentConsolodationQty = 0;
  double AirShipmentConsolodationDelay = 0.0;
  std::int32_t OceanShipmentMethod = 0;
  std::int32_t OceanShipmentConsolodationQty = 0;
  double OceanShipmentConsolodationDelay = 0.0;
  std::int32_t MaterialTruckingConsolodationQty = 0;
  double MatDays = 0.0;  // days the raw material takes to reach the fabricator
  double AvgCostOfTruckingMaterialToFab_1stkg = 0.0;
  double AvgCostOfTruckingMaterialToFabPerKg = 0.0;
};

// The job's fabricators as shipping sees them. Jobs implements it over its fabricators manager
// (CFabricatorsShippingData, jobs/fabricators_shipping.h); tests install plain ones. Read from
// the price-calculation thread while plans are priced, so implementations only read.
class IShippingFabricators {
public:
  virtual ~IShippingFabricators();
  // The figures of the fabricator with that id; false when there is none.
  virtual bool FindShippingFabricator(std::int32_t id, TShippingFabricator& fabricator) = 0;
  // The fabricator's name for people; empty when it has none or may not be shown.
  virtual AnsiString GetFabricatorName(std::int32_t id) = 0;
};
