// The delivery region of a country as the materials list prices raw materials by it: the
// machines' country-region interface over the countries table of the distance calculator.
#pragma once

#include "machines/material_sources.h"
#include "shipping/geo_distance.h"

class CGeoCountryRegions : public ICountryRegions {
public:
  explicit CGeoCountryRegions(CGeoDistanceCalculator& calculator) : FCalculator(calculator) {}
  // The country's "Region"; false when the countries table has no country of that code.
  bool FindCountryRegion(std::int32_t countryCode, std::int32_t& region) override;

private:
  CGeoDistanceCalculator& FCalculator;
};
