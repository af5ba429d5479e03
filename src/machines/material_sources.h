// What material prices need of the job model: the delivery region of a country (the shipping
// countries table) and the fabricators by ID with their country and house prices (the
// fabricators manager). The part hands implementations to its materials list; tests install
// plain ones.
#pragma once

#include <cstdint>

// Country code -> its "Region", 0 to 5, which picks the regional material price.
class ICountryRegions {
public:
  virtual ~ICountryRegions() = default;
  // False when the price file has no country of that code.
  virtual bool FindCountryRegion(std::int32_t countryCode, std::int32_t& region) = 0;
};

// One fabricator as the price of its stock reads it.
class IMaterialFabricator {
public:
  virtual ~IMaterialFabricator() = default;
  virtual std::int32_t GetCountryID() = 0;
  // The fabricator's own price per kg of a raw material (its house materials); false when it
  // keeps none of that material.
  virtual bool FindHouseMaterialPrice(std::int32_t rawMaterialCode, double& pricePerKg) = 0;
  // Whether the fabricator takes metal (class 1) or plastic (class 2) scrap for recycling.
  virtual bool RecyclesMetalScrap() { return false; }
  virtual bool RecyclesPlasticScrap() { return false; }
};

class IMaterialFabricators {
public:
  virtual ~IMaterialFabricators() = default;
  // Null when there is no fabricator of that ID.
  virtual IMaterialFabricator* FabricatorByID(std::int32_t fabricatorID) = 0;
};
