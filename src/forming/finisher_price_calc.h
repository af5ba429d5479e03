// The price of one finishing method at one fabricator: the whole finishing cost is the price
// component "Cost of finishing", built from the fabricator's offer (a cost per job and per
// piece, charges per metre of outer perimeter for edge treatments, per square metre of finished
// area, per cubic metre of the part's box and per kilogram), with a surcharge for powder coat in
// a colour the finishers do not stock. The offer's times give the availability days and four
// time components. Finishing buys no material and has no preparation, machining or surcharge
// steps of the template. The same calculation writes the finishing lines of the purchase order.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "pricing/cost_components.h"
#include "pricing/price_calculator.h"

class CFinisher;
struct TFinPricingRecord;
struct TFinishingProcessCustomSpecifications;

// The price component of finishing and its time components.
inline constexpr std::int32_t kFinishingComponentId = 61;
inline constexpr std::int32_t kFinishingSetupJobTimeId = -61;
inline constexpr std::int32_t kFinishingSetupPartsTimeId = -62;
inline constexpr std::int32_t kFinishingAreaTimeId = -63;
inline constexpr std::int32_t kFinishingVolumeTimeId = -64;
inline constexpr const char* kFinishingComponentCaption = "Cost of finishing";
inline constexpr const char* kNotInStockColorSurchargeConstant = "NotInStockPowderCoatColorSurcharge";

class CFinisherPriceCalculator : public CPriceCalculator {
public:
  explicit CFinisherPriceCalculator(CMachineTool& machine);

  // ---- the template's steps
  // The finisher runs no machine.
  double CalcPartRunTime(TRunTimeExtra& extra) override;
  // The counts whose base answer is one: the number of finishing methods the part uses.
  std::int32_t GetPrecisePickups() override;
  std::int32_t GetImprecisePickups() override;
  // The offer's days ("FSFR != NULL").
  double GetAvailabilityDays() override;
  // The availability of a full calculation, then the finishing cost instead of the preparation
  // and machining steps.
  void Run() override;
  // No inspection, rush or fabricator profit on finishing.
  void Surcharges() override;
  // The main fabrication machine's pieces (their weight is charged per kilogram).
  TElementaryPartsContainer& GetElementaryParts() override;

  // ---- the finishing cost
  // The cost of the current method at the bound fabricator for the machine's quantity; the
  // breakdown's rows while the job's information mode is on, the purchase order's lines while
  // its composer writes, the time components only while no purchase order is composed.
  TMfgCost CalcFinishingCost();
  // Files component 61 by the calculation mode (nothing in modes 1 and 4).
  void StoreFinishingCost();
  // Metres around the outer regions of the design's Top view.
  double CalcOuterPerimeter();
  // Square metres of the finished area of the used method, with the sides text of the
  // breakdown row (" (top & bottom)", " (only top)", " (only bottom)" or empty).
  double CalcFinishedArea(const TFinishingProcessCustomSpecifications& entry, AnsiString& sides);
  // Cubic metres of the part's box; racks and barrels hold the part an inch away each way.
  double CalcBoxVolume();
  // Kilograms of the priced pieces.
  double GetPartsWeight() { return GetPricedPartsWeight(); }

  CFinisher& GetFinisher() const { return *FFinisher; }

private:
  // The bound fabricator's offer ("FSFR != NULL", "_SFR->Data != NULL").
  const TFinPricingRecord& Offer();
  // The part's facts: surface area and extents, mm.
  TPartProperties PartFacts();
  CMachineTool& MainMachine();

  CFinisher* FFinisher;
};
