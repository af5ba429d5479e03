/*
 * Copies out the matching country's region; an unknown code leaves the output unchanged.
 */
#include "shipping/country_regions.h"

bool CGeoCountryRegions::FindCountryRegion(std::int32_t countryCode, std::int32_t& region) {
  const TCountryInfo* country = FCalculator.FindCountryByID(countryCode);
  if (country == nullptr) return false;
  region = country->Region;
  return true;
}
