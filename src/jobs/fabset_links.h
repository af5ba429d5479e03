// How parts travel between the candidates of consecutive process steps of the fabricator-set
// search: which shipping methods may carry a shipment between two places.
//
// Weights are pounds; the general constant "MinOceanShippingWeight" is kilograms.
#pragma once

#include <cstdint>

#include "shipping/geo_location.h"

class CShippingManager;

// The ocean method, which only takes shipments of "MinOceanShippingWeight" or more.
inline constexpr std::int32_t kOceanShippingMethod = 11;

// Whether the method may carry objects of the weight from the source to the destination: within
// its weight limits (0.0001 lb of slack), on its kind of route (inside the U.S.A., inside one
// other country, or across a border; countries compared trimmed), heavy enough for the ocean,
// and with a pricing model for the route. A method the manager does not know is never
// applicable.
bool IsShippingMethodApplicable(const CShippingManager& manager, std::int32_t methodId,
                                const CGeoLocation& source, const CGeoLocation& destination,
                                double weight);
