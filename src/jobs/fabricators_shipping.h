// The fabricators' shipping figures as shipping reads them: a thin adapter over the fabricators
// manager's records, which the job hands to its shipping price calculator and its legs.
#pragma once

#include "shipping/shipping_fabricators.h"

class CFabricatorsManager;

class CFabricatorsShippingData : public IShippingFabricators {
public:
  explicit CFabricatorsShippingData(CFabricatorsManager& manager) : FManager(manager) {}

  // The first fabricator record with that ID (as the manager finds it); its country read as
  // any reader does, so that a price calculation's property-access handler hears of it.
  bool FindShippingFabricator(std::int32_t id, TShippingFabricator& fabricator) override;
  // The fabricator directory's name (empty without a directory or in a run that hides it).
  AnsiString GetFabricatorName(std::int32_t id) override;

private:
  CFabricatorsManager& FManager;
};
