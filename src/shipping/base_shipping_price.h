// The carrier rate model: what one shipment of a leg costs by one shipping method between two
// leg ends. Weight rounding, the small-package cost, dimensional weight, the oversize rule, the
// rate curve, the ocean volume rate, the minimum cost, the carrier's surcharges and fees,
// consolidation of shipments and the fees on the goods value, split into a first-unit cost and
// a cost per further unit so that the total can be worked out from the chargeable quantity.
//
// Units: weights pounds (kilograms for a shipper that rates by them), box sizes millimetres,
// package volumes cubic feet, money US dollars, percentages as percent values, whole days.
#pragma once

#include <cstdint>
#include <vector>

#include "shipping/shipment_leg.h"
#include "shipping/shipped_objects.h"
#include "shipping/shipping_box.h"
#include "shipping/shipping_costs.h"
#include "shipping/shipping_manager.h"

class CMaterialsList;
class IShippingFabricators;

// One point of a rate curve.
struct TWeightCost {
  double Weight = 0.0;  // lb
  double Cost = 0.0;    // dollars
};

// Pounds to kilograms when the shipper's units byte is 1, else the value unchanged; and back.
double LbToShipperUnits(std::uint8_t units, double weight);
double ShipperUnitsToLb(std::uint8_t units, double weight);

// Prices one shipment at a time; keeps no state between calls, so that the plan builder's one
// calculator serves every leg. Reads the job's shipping tables, the fabricators and the general
// constants ("CustomsDelay", "ConsolidatedShippingCostSurcharge") afresh at each call.
class CBaseShippingPriceCalculator {
public:
  // The box rules read their constants now, with the part's materials list for wood boxes and
  // the extra delivery days of raw material (null: neither).
  CBaseShippingPriceCalculator(const CShippingManager& manager, IShippingFabricators& fabricators,
                               CMaterialsList* materials);
  virtual ~CBaseShippingPriceCalculator();
  CBaseShippingPriceCalculator(const CBaseShippingPriceCalculator&) = delete;
  CBaseShippingPriceCalculator& operator=(const CBaseShippingPriceCalculator&) = delete;

  // Fills the costs of one leg: the consolidation of the source fabricator's air or ocean
  // shipments (or of its material trucking), the shipment at that quantity and, for a
  // consolidated one, the same shipment sent alone in SingleShipmentCosts. The box, when given,
  // replaces the box rules; the goods cost is the plan's goods value (0 without a plan); the
  // shipped weight is the gross weight of the objects with their packing.
  void CalcShippingCost(std::int32_t methodId, const TShippingBox* box, double goodsCost,
                        TShippingCosts& costs, std::int32_t destinationId,
                        std::int32_t sourceId, const TShippedObjects& objects,
                        double shippedWeight) const;
  // The shipment priced for a consolidation quantity (below 1 counts as 1) and delay (days).
  void CalcBaseShippingCost(std::int32_t methodId, const TShippingBox* box, double goodsCost,
                            TShippingCosts& costs, std::int32_t destinationId,
                            std::int32_t sourceId, const TShippedObjects& objects,
                            double shippedWeight, double delay, std::int32_t quantity) const;
  // Raw material trucked to a fabricator, from the fabricator's trucking figures: by started
  // kilogram of the whole consolidated delivery, shared by the quantity.
  void CalcMaterialTruckingCost(std::int32_t destinationId, std::int32_t materialCode,
                                TShippingCosts& costs, double delay, std::int32_t quantity,
                                double weight) const;

  // The rate points of a pricing model in point order, without those whose weight or cost is 0.
  static std::vector<TWeightCost> GetRatePoints(const TShippingPricingModelProperties& model);
  // The cost at the weight: none 0; one point in proportion; else the straight line through
  // the segment around the weight, the first and last segments extrapolated.
  static double InterpolateRateCurve(const std::vector<TWeightCost>& points, double weight);
  // The weight the box's volume stands for at the density (lb per cubic inch) replaces a
  // smaller weight; the charge then follows the volume.
  static void ApplyDimensionalWeight(double& weight, TShippingCosts& costs, double density,
                                     double volume);
  // Length plus girth of 84 to 108 inches weighs at least 30 lb, beyond that 70 lb.
  static void ApplyOversizeRule(float length, float width, float height, TShippingCosts& costs,
                                double& weight);
  // The carrier's charges on a shipment, in the order a carrier bills them.
  void AddShipmentSurcharges(const TShippingMethodProperties& method, double& cost, double weight,
                             const CGeoLocation& source, const CGeoLocation& destination) const;
  // cost += max(amount x rate, minimum).
  static void AddRateOrMinimum(double& cost, double amount, double rate, double minimum);
  // Customs bond and fees on the goods cost into Surcharge, duty into DutySurcharge; returns
  // both.
  static double AddGoodsCostCharges(TShippingCosts& costs, const TShippingMethodProperties& method,
                                    const TShippingPricingModelProperties& model,
                                    double goodsCost);
  // The cost as a first-unit cost and a cost per further unit of the chargeable quantity.
  static void SplitShippingCost(TShippingCosts& costs, double baseCost, double unitCost,
                                double minimumCost, double chargeableQty);
  static void ChooseFixedPart(TShippingCosts& costs, double baseCost, double unitCost);
  static void CalcRatePerUnit(TShippingCosts& costs, double baseCost);
  // A split whose first unit or further units cost less than nothing comes only from damaged
  // rates: the price file's error naming the pricing model's row.
  static void CheckSplitCost(const TShippingCosts& costs,
                             const TShippingPricingModelProperties& model);

  // The small-package limit for a package within it, else the method's rounding step (lb).
  static double GetWeightRoundingStep(const TShippingMethodProperties& method, double weight);
  // step x ceil(x / step); a step of 0 rounds nothing.
  static double RoundUpToMultiple(double step, double x);
  static double RoundShippingWeight(const TShippingMethodProperties& method, double weight);

  const CShippingManager& GetShippingManager() const { return FManager; }
  IShippingFabricators& GetFabricators() const { return FFabricators; }
  const CShippingBox& GetShippingBox() const { return FBox; }
  // What a leg of the job reads, with the job's packing option.
  TShippingLegContext GetLegContext(std::uint8_t packingType) const {
    return {FManager, FFabricators, FBox, packingType};
  }

private:
  const CShippingManager& FManager;
  IShippingFabricators& FFabricators;
  CShippingBox FBox;
};
