/*
 * Answers the shipping manager from the job, its shop and its part, and looks up countries in the
 * geography of the job's shipping manager. Nothing is cached: each call walks from the job again.
 * A missing manager, fabricator or part therefore gives false or null at that call and may give a
 * real answer at a later one.
 */
#include "jobs/job_shipping.h"

#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "shipping/country_regions.h"

namespace {

// Null while the job has no shipping manager; both country lookups rely on this test.
CGeoDistanceCalculator* GeographyOf(const CJob& job) {
  CShippingManager* shipping = job.GetShippingManager();
  return shipping != nullptr ? shipping->GetGeoCalculator() : nullptr;
}

}  // namespace

TShippingAddress CJobShippingSide::GetShippingAddress() const { return FJob.GetShippingAddress(); }

bool CJobShippingSide::FindFabricatorPlace(std::int32_t fabricatorId, TFabricatorPlace& place) const {
  CFabricatorsManager* fabricators = FJob.GetShop().GetFabricatorsManager();
  TFabricatorProperties* fabricator = fabricators != nullptr ? fabricators->FabricatorByID(fabricatorId) : nullptr;
  // On failure the place is left as the caller passed it, so it must not be read after false.
  if (fabricator == nullptr) return false;
  place.City = fabricator->City;
  place.State = fabricator->State;
  place.CountryID = fabricator->GetCountryID();
  return true;
}

CProgressManager* CJobShippingSide::GetPartProgress() const {
  CPart* part = FJob.GetPart();
  return part != nullptr ? &part->GetProgress() : nullptr;
}

bool CJobCountryRegions::FindCountryRegion(std::int32_t countryCode, std::int32_t& region) {
  CGeoDistanceCalculator* geography = GeographyOf(FJob);
  // The null test must come first, because the right side dereferences the pointer. Without a
  // geography the region stays unchanged.
  return geography != nullptr && CGeoCountryRegions(*geography).FindCountryRegion(countryCode, region);
}

bool CJobCountryNames::FindCountryName(std::int32_t countryCode, AnsiString& name) {
  CGeoDistanceCalculator* geography = GeographyOf(FJob);
  return geography != nullptr && CGeoCountryNames(*geography).FindCountryName(countryCode, name);
}
