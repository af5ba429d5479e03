// The money of a whole order: a manufacturing plan's fabricator points, its shipping legs, the
// coordinator margins, the card processing fee, the per-part rounding and the sales tax, with
// the delivery days, summed into the plan's OrderCost. The job calculator owns one order price
// calculator; each plan asks it to price itself, the plan calculation asks it to price every
// single-fab record before plans are combined.
//
// The order's own surcharges (fee, rounding, tax) are free functions as well, so that the
// arithmetic can be checked on its own against an independent decimal reference.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/types.h"
#include "pricing/order_cost.h"

class CDeliveryTimeCalculator;
class CHolidaysCalculator;
class CInfoCollection;
class CJob;
class CMachineTool;
class CManufacturingPlan;
struct TJobLegContext;
struct TShippingLegContext;

inline constexpr double kCardProcessingFeePercent = 3.0;
inline constexpr double kSalesTaxPercent = 6.0;
inline constexpr const char* kSalesTaxCountry = "U.S.A.";
inline constexpr const char* kSalesTaxState = "NJ";
inline constexpr const char* kCardFeeCaption = "CC processor fee";
inline constexpr const char* kRoundEachPartCaption = "Round each part to penny";
inline constexpr const char* kRoundEachPartHint = "Surcharge so PriceEach * PartsQty exactly equals to Amount";
inline constexpr const char* kTaxNote =
    "Note: tax is taken from Total Job Cost - cost of shipping from zov to user. ";
inline constexpr const char* kTaxExemptNote = "Note: tax is not calculated due to Job | Settings | Payment | Tax.";
inline constexpr const char* kPriceCalculationErrorSubject = "Price calculaton error";

// What the order pricing needs of the parts of the program that come later. Each member may
// be empty.
struct TOrderPricingServices {
  // The plan chooser (the plan dialogs fill it): false when the user cancelled. Without one no
  // plan can be chosen.
  std::function<bool(CJob& job, bool showDialog, bool autoChoose)> ChooseManufacturingPlan;
  // The open design's file name, for the pricing log.
  std::function<AnsiString()> DesignFileName;
};
// Returns the services replaced.
TOrderPricingServices SetOrderPricingServices(TOrderPricingServices services);
const TOrderPricingServices& GetOrderPricingServices();

// Payment types 0 (credit card) and 3 (credit card by phone) pay the processor's fee.
bool IsCardPayment(std::uint8_t paymentType);

// What the order's surcharges read of the job.
struct TOrderTerms {
  std::uint8_t PaymentType = 0;
  std::int32_t Quantity = 0;
  AnsiString Country = kSalesTaxCountry;
  AnsiString State;
  AnsiString TaxExemptReason;
};

// The card fee on the base, 3 % in whole cents, booked into PartsCost (ToolingCost for
// quantity 0); 0 and no row for the other payment types.
double AddCardProcessingFee(TOrderCost& cost, const TOrderTerms& terms, double base, CInfoCollection* info);
// The price of one part rounded up to the next whole cent, times the quantity, less the
// amount: never negative. An amount that is already a whole-cent price each (within a
// millionth of a cent, so that 1.10 for one part adds nothing) gets 0. Quantity above 0.
double PerPartRoundingSurcharge(std::int32_t quantity, double amount);
// The tax percent and the row's note for the ship-to place and the exemption.
double SalesTaxPercent(const TOrderTerms& terms, AnsiString& note);
// The three surcharges of one order, apart.
struct TOrderSurcharges {
  double Fee = 0.0;
  double Rounding = 0.0;
  double Tax = 0.0;
};
// Card fee, per-part rounding, GrandTotal and tax, in that order, on the buckets already
// filled (the "Misc" node's rows when info is given). Returns the sum of the three.
double AddOrderSurcharges(TOrderCost& cost, const TOrderTerms& terms, CInfoCollection* info,
                          TOrderSurcharges* surcharges = nullptr);

class COrderPriceCalculator {
public:
  explicit COrderPriceCalculator(CJob& job);
  ~COrderPriceCalculator();
  COrderPriceCalculator(const COrderPriceCalculator&) = delete;
  COrderPriceCalculator& operator=(const COrderPriceCalculator&) = delete;

  // The next selected-plan calculation is a full one.
  void Reset();
  bool IsCalculated() const { return FCalculated; }
  bool IsBusy() const { return FBusy; }
  // Prices the job's selected plan: in full after a reset, again quickly when the order
  // calculation is outdated (drawing state 8), else not at all. A nested request returns at
  // once. A missing selected plan is an internal error.
  bool CalcSelectedMfgPlan();
  // Prices one plan (its points rebuilt); a null plan is an internal error.
  void CalcMfgPlan(CManufacturingPlan* plan);
  // Prices every single-fab record, process by process with the calculator's cache of
  // per-part results switched on for each process.
  void PriceAllSingleFabRecords();
  // Adds to the part's progress total the fabricators the price run will step through.
  void AddSFRsToProgressTotal();

private:
  void RunSelectedPlan();
  void FullCalculation();
  void QuickCalculation();
  void LogHeader();
  void CalcOrderCost();
  void AddCoorMargins(CInfoCollection* info);
  void AddMiscAndTotals(CInfoCollection* info);
  TOrderTerms GetTerms() const;
  CInfoCollection* Info() const;
  // The shipping tables and fabricators that tell who pays a leg, made on first use in a run.
  const TShippingLegContext& LegContext();

  CJob& FJob;
  std::unique_ptr<TJobLegContext> FLegContext;
  bool FCalculated = false;
  bool FBusy = false;
  CManufacturingPlan* FMfgPlan = nullptr;
  TOrderCost* FOrderCost = nullptr;
};
