// The job's side of shipping: what the shipping manager asks of the job (the ship-to address,
// where the fabricators are, the part's progress) and the country lookups that the materials
// list and the fabricators make in the job's shipping tables. The lookups follow the shipping
// manager as it stands at each call, so they may be handed out before it exists.
#pragma once

#include "jobs/fabricators_manager.h"
#include "machines/material_sources.h"
#include "shipping/shipping_manager.h"

class CJob;

class CJobShippingSide : public IShippingJob {
public:
  explicit CJobShippingSide(CJob& job) : FJob(job) {}
  TShippingAddress GetShippingAddress() const override;
  // The fabricator's city, state and country in the works object's fabricators.
  bool FindFabricatorPlace(std::int32_t fabricatorId, TFabricatorPlace& place) const override;
  CProgressManager* GetPartProgress() const override;

private:
  CJob& FJob;
};

class CJobCountryRegions : public ICountryRegions {
public:
  explicit CJobCountryRegions(CJob& job) : FJob(job) {}
  // False while the job has no countries table.
  bool FindCountryRegion(std::int32_t countryCode, std::int32_t& region) override;

private:
  CJob& FJob;
};

class CJobCountryNames : public ICountryNames {
public:
  explicit CJobCountryNames(CJob& job) : FJob(job) {}
  // False while the job has no countries table.
  bool FindCountryName(std::int32_t countryCode, AnsiString& name) override;

private:
  CJob& FJob;
};
