#include "jobs/fabset_links.h"

#include "foundation/system_helpers.h"
#include "foundation/units.h"
#include "pricing/named_constants.h"
#include "shipping/shipping_manager.h"

namespace {

constexpr const char* kUSA = "U.S.A.";

bool IsRouteOfMethod(const TShippingMethodProperties& method, const AnsiString& sourceCountry,
                     const AnsiString& destinationCountry) {
  if (method.International) return sourceCountry != destinationCountry;
  if (method.WorksInUSA) return sourceCountry == kUSA && destinationCountry == kUSA;
  return sourceCountry == destinationCountry && sourceCountry != kUSA;
}

}  // namespace

bool IsShippingMethodApplicable(const CShippingManager& manager, std::int32_t methodId,
                                const CGeoLocation& source, const CGeoLocation& destination,
                                double weight) {
  const TShippingMethodProperties* method = manager.FindShippingMethodProperties(methodId);
  if (method == nullptr) return false;
  if (weight > method->MaxWeight + 0.0001 || weight < method->MinWeight - 0.0001) return false;
  if (!IsRouteOfMethod(*method, TrimBlanks(source.Country), TrimBlanks(destination.Country))) return false;
  if (methodId == kOceanShippingMethod &&
      GeneralRealConst("MinOceanShippingWeight") - 0.0001 > LbToKg(weight))
    return false;
  TShippingPricingModelProperties model;
  return manager.FindPricingModelProperties(methodId, destination, source, model);
}
