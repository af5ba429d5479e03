/*
 * Copies the cost record of a shipment leg together with the records it owns, and adds up its
 * charges. The totals are worked out from the fields at each call, so a changed field shows in the
 * next one. GetTotal is the base on which both markup methods build.
 */
#include "shipping/shipping_costs.h"

#include "pricing/named_constants.h"

TShippingCosts::TShippingCosts() : CoorMarkupPercent(GeneralRealConst("ShippingCoorMarkup")) {}

TShippingCosts::TShippingCosts(const TShippingCosts& source) { Assign(source); }

TShippingCosts& TShippingCosts::operator=(const TShippingCosts& source) {
  Assign(source);
  return *this;
}

TShippingCosts::~TShippingCosts() = default;

void TShippingCosts::Assign(const TShippingCosts& source) {
  if (&source == this) return;
  // The owned records are copied first: the source may be one of them (a record assigned from
  // its own single-shipment record).
  std::unique_ptr<TShippingCosts> single =
      source.SingleShipmentCosts ? std::make_unique<TShippingCosts>(*source.SingleShipmentCosts)
                                 : nullptr;
  std::unique_ptr<TPackingCost> packing = source.Packing ? source.Packing->Clone() : nullptr;
  // Plain fields are copied one by one, so a field added to the class must be added here too.
  TransitDays = source.TransitDays;
  Reserved = source.Reserved;
  ConsolidationQty = source.ConsolidationQty;
  ConsolidationDelayDays = source.ConsolidationDelayDays;
  CustomsDelayDays = source.CustomsDelayDays;
  CoorMarkupPercent = source.CoorMarkupPercent;
  FirstUnitCost = source.FirstUnitCost;
  FirstUnitQty = source.FirstUnitQty;
  Surcharge = source.Surcharge;
  DutySurcharge = source.DutySurcharge;
  RoundedWeight = source.RoundedWeight;
  PackageVolume = source.PackageVolume;
  AdditionalUnitCost = source.AdditionalUnitCost;
  IsWeightBased = source.IsWeightBased;
  DiscountPercent = source.DiscountPercent;
  ExtraCharge = source.ExtraCharge;
  ChargeableQty = source.ChargeableQty;
  WeightUnits = source.WeightUnits;
  DimensionalWeightApplied = source.DimensionalWeightApplied;
  DoorDeliveryCharge = source.DoorDeliveryCharge;
  // Replacing the owned record comes after the last read of source, because it destroys the old
  // one, which may be source itself.
  SingleShipmentCosts = std::move(single);
  Packing = std::move(packing);
}

double TShippingCosts::GetAdditionalQty() const {
  const double extra = ChargeableQty - FirstUnitQty;
  return extra >= 0.0 ? extra : 0.0;
}

double TShippingCosts::GetTotal(bool applyDiscount, bool addExtraCharge) const {
  double t = Surcharge + DutySurcharge + FirstUnitCost + GetAdditionalQty() * AdditionalUnitCost +
             DoorDeliveryCharge;
  // The order matters: 200 at a 10 percent discount is 180, and an extra charge of 15 then makes
  // 195.
  if (applyDiscount) t -= t * DiscountPercent * 0.01;
  if (addExtraCharge) t += ExtraCharge;
  return t;
}

// Taken on the discounted total with the extra charge, so it matches the markup inside
// GetTotalWithMarkup(true).
double TShippingCosts::GetMarkup() const { return CoorMarkupPercent * 0.01 * GetTotal(true, true); }

double TShippingCosts::GetTotalWithMarkup(bool applyDiscount) const {
  const double b = GetTotal(applyDiscount, true);
  return b + CoorMarkupPercent * 0.01 * b;
}

void TShippingCosts::EnsureSingleShipmentCosts() {
  if (!SingleShipmentCosts) SingleShipmentCosts = std::make_unique<TShippingCosts>();
}
