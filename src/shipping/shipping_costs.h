// What a fabricator hands on to the next stop, and the priced result of one shipment leg.
#pragma once

#include <cstdint>
#include <memory>

#include "shipping/packing_cost.h"
#include "shipping/shipped_objects.h"

// The tooling (each piece wrapped on its own) and the parts that a fabricator ships onward.
struct TShippedWeight {
  TShippedObjects ToolingObjects;
  TShippedObjects PartObjects;
};

// The carrier charge of one leg with its delays, markup and packing. Money in dollars,
// percentages as percent values.
class TShippingCosts {
 public:
  // A new record; the markup percent is the general constant "ShippingCoorMarkup".
  TShippingCosts();
  // The copy owns its own single-shipment record and its own packing record of the same kind.
  TShippingCosts(const TShippingCosts& source);
  TShippingCosts& operator=(const TShippingCosts& source);
  ~TShippingCosts();

  void Assign(const TShippingCosts& source);

  // Surcharges, first and additional units and door delivery, less the discount when asked,
  // plus the extra charge when asked (the discount never touches it).
  double GetTotal(bool applyDiscount, bool addExtraCharge) const;
  // Chargeable units above the first ones; never below 0.
  double GetAdditionalQty() const;
  double GetMarkup() const;
  double GetTotalWithMarkup(bool applyDiscount) const;
  bool IsConsolidated() const { return ConsolidationQty > 1; }
  std::int32_t GetTotalDays() const {
    return TransitDays + ConsolidationDelayDays + CustomsDelayDays;
  }
  // Makes the single-shipment record when there is none.
  void EnsureSingleShipmentCosts();

  std::int32_t TransitDays = 0;
  std::int32_t Reserved = 0;  // copied with the record
  // Shipments of the fabricator that travel together; 2 or more is consolidated.
  std::int32_t ConsolidationQty = 1;
  // For a consolidated shipment, the same shipment sent alone.
  std::unique_ptr<TShippingCosts> SingleShipmentCosts;
  std::int32_t ConsolidationDelayDays = 0;
  std::int32_t CustomsDelayDays = 0;
  double CoorMarkupPercent = 0.0;
  double FirstUnitCost = 0.0;
  double FirstUnitQty = 0.0;
  double Surcharge = 0.0;
  double DutySurcharge = 0.0;
  double RoundedWeight = 0.0;  // lb
  double PackageVolume = 0.0;  // cubic feet
  double AdditionalUnitCost = 0.0;
  bool IsWeightBased = true;  // by weight, else by volume
  double DiscountPercent = 0.0;
  double ExtraCharge = 0.0;  // paperwork at the hub
  // Chargeable weight in the shipper's unit, or chargeable volume in cubic feet.
  double ChargeableQty = 0.0;
  std::uint8_t WeightUnits = 0;  // 0 pounds, 1 kilograms
  bool DimensionalWeightApplied = false;
  double DoorDeliveryCharge = 0.0;
  std::unique_ptr<TPackingCost> Packing;
};
