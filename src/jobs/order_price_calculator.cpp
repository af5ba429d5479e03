/*
 * Prices an order for one manufacturing plan and writes the result into that plan's OrderCost.
 * CalcOrderCost sums the fabricator points and their shipping, then the Coor margins, then card
 * fee, per-part rounding and sales tax; this order matters because each later step works on the
 * sums of the earlier ones. The selected plan goes through CalcSelectedMfgPlan, which remembers
 * that it has calculated until Reset, while CalcMfgPlan prices a given plan at each call. In
 * InfoMode the same steps also write a breakdown. PriceAllSingleFabRecords prices the run-time
 * records themselves, process by process.
 */
#include "jobs/order_price_calculator.h"

#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/dates.h"
#include "foundation/number_text.h"
#include "foundation/progress.h"
#include "foundation/system_helpers.h"
#include "jobs/fab_price_calculator.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "machines/machine_tool.h"
#include "pricing/info_collection.h"
#include "pricing/price_calculator.h"
#include "pricing/pricing_log.h"
#include "shipping/delivery_time.h"
#include "shipping/order_schedule.h"

namespace {

TOrderPricingServices& Services() {
  // A local static is constructed on first use, so the services can be set from other static
  // initialisers too.
  static TOrderPricingServices services;
  return services;
}

AnsiString Money(double dollars) { return FormatMoney(dollars, 2); }

// The time of day in the user's locale's form.
AnsiString CurrentTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // strftime returns 0 when the text does not fit the buffer, whose content is then undefined; an
  // empty text is returned instead.
  return std::strftime(text, sizeof text, "%X", &local) > 0 ? AnsiString(text) : AnsiString();
}

// Ends a breakdown node: its total row, the total in its caption and in the row reserved for it.
void CloseNodeWithTotal(CInfoCollection& info, const AnsiString& caption, const AnsiString& total) {
  info.AddTotalRow(caption, total);
  info.AppendToNodeCaption(total);
  info.CloseNode();
  info.FillReservedAmount(total);
}

AnsiString ConstPercent(double percent) { return FormatNumber(percent, -1, -1) + " (const)"; }

// Clears a flag or pointer on every way out of a scope.
template <typename T>
class TResetOnExit {
public:
  // Construction leaves the target as it is; the caller sets the working value afterwards. The
  // target is held by reference and must outlive this object.
  TResetOnExit(T& target, T value) : FTarget(target), FValue(value) {}
  ~TResetOnExit() { FTarget = FValue; }
  TResetOnExit(const TResetOnExit&) = delete;
  TResetOnExit& operator=(const TResetOnExit&) = delete;

private:
  T& FTarget;
  T FValue;
};

// The plan being priced and its order cost, set for a scope with the plan's records bound to
// their machines; all undone on every way out, the records first.
class TPlanPricingScope {
public:
  // Enter runs inside the initialiser of FBinding, after both resets exist. If binding the records
  // throws, the resets are already complete and still clear the two slots.
  TPlanPricingScope(CManufacturingPlan*& planSlot, TOrderCost*& costSlot, CManufacturingPlan* plan)
      : FPlanReset(planSlot, nullptr), FCostReset(costSlot, nullptr), FBinding(Enter(planSlot, costSlot, plan)) {}

private:
  static CManufacturingPlan* Enter(CManufacturingPlan*& planSlot, TOrderCost*& costSlot, CManufacturingPlan* plan) {
    planSlot = plan;
    costSlot = &plan->OrderCost;
    return plan;
  }

  // The order of these members is essential: they are initialised top down and destroyed bottom
  // up, so the records are unbound while the plan and cost slots are still set.
  TResetOnExit<CManufacturingPlan*> FPlanReset;
  TResetOnExit<TOrderCost*> FCostReset;
  TPlanRecordsBinding FBinding;
};

// Ends a calculator's cache of per-part results, also when the price run fails.
class TParamsCacheScope {
public:
  // A null calculator is allowed and makes the scope do nothing, so the caller needs no branch for
  // machines without one.
  explicit TParamsCacheScope(CPriceCalculator* calculator) : FCalculator(calculator) {
    if (FCalculator != nullptr) FCalculator->BeginParamsCache();
  }
  ~TParamsCacheScope() {
    if (FCalculator != nullptr) FCalculator->EndParamsCache();
  }
  TParamsCacheScope(const TParamsCacheScope&) = delete;
  TParamsCacheScope& operator=(const TParamsCacheScope&) = delete;

private:
  CPriceCalculator* FCalculator;
};

}  // namespace

// After the swap the parameter holds the former services, which the caller can keep and set again
// later.
TOrderPricingServices SetOrderPricingServices(TOrderPricingServices services) {
  std::swap(Services(), services);
  return services;
}

const TOrderPricingServices& GetOrderPricingServices() { return Services(); }

// ---------------------------------------------------------------- the order's surcharges

bool IsCardPayment(std::uint8_t paymentType) { return paymentType == 0 || paymentType == 3; }

double AddCardProcessingFee(TOrderCost& cost, const TOrderTerms& terms, double base, CInfoCollection* info) {
  if (!IsCardPayment(terms.PaymentType)) return 0.0;
  const double fee = RoundTo(0.01 * kCardProcessingFeePercent * base, 2);
  // With no parts ordered there is no parts cost to carry the fee, so it goes to the tooling cost.
  if (terms.Quantity > 0) cost.PartsCost += fee;
  else cost.ToolingCost += fee;
  if (info != nullptr) info->AddRow(ConstPercent(kCardProcessingFeePercent), kCardFeeCaption, Money(base), Money(fee), "%");
  return fee;
}

// Returns what must be added so that each part costs whole cents. For 3 parts at 10.00 in total,
// 333.33 cents round up to 334, each part costs 3.34, and 3 * 3.34 - 10.00 gives 0.02.
double PerPartRoundingSurcharge(std::int32_t quantity, double amount) {
  // Also keeps the division below from dividing by zero.
  if (quantity <= 0) return 0.0;
  double cents = amount / quantity * 100.0;
  // An amount of whole cents each stays as it is: the division leaves a binary tail (1.10 is
  // 110.00000000000001 cents) that must not round up to the next cent.
  const double whole = std::round(cents);
  if (std::fabs(cents - whole) < 1e-6) cents = whole;
  const double each = std::trunc(std::ceil(cents)) * 0.01;
  const double surcharge = quantity * each - amount;
  // The product can fall a binary hair below the amount when nothing was rounded up; that must not
  // come out as a negative surcharge.
  return surcharge > 0.0 ? surcharge : 0.0;
}

double SalesTaxPercent(const TOrderTerms& terms, AnsiString& note) {
  note = kTaxNote;
  // Both country and state must match. Elsewhere the rate is 0 and the note stays the ordinary tax
  // note.
  if (terms.Country != kSalesTaxCountry || terms.State != kSalesTaxState) return 0.0;
  // A reason made of blanks alone does not count as an exemption.
  if (TrimBlanks(terms.TaxExemptReason).empty()) return kSalesTaxPercent;
  note = kTaxExemptNote;
  return 0.0;
}

double AddOrderSurcharges(TOrderCost& cost, const TOrderTerms& terms, CInfoCollection* info,
                          TOrderSurcharges* surcharges) {
  TOrderSurcharges parts;
  // The fee comes first because it is added to the parts cost, or to tooling without parts; the
  // rounding below then covers it, so that the price per part is in whole cents with the fee
  // included.
  parts.Fee = AddCardProcessingFee(
      cost, terms, cost.ToolingCost + cost.PartsCost + cost.OverheadCost + cost.ShipToCustomerCost + cost.Tax, info);
  double misc = parts.Fee;

  const double amount = cost.PartsCost + cost.OverheadCost;
  if (cost.PartsQty > 0 && std::fabs(amount) > 1e-10) {
    // The price adjustment is taken out before rounding, so whole cents are reached for the amount
    // without it.
    const double surcharge = PerPartRoundingSurcharge(cost.PartsQty, amount - cost.PriceAdjust);
    if (info != nullptr) {
      info->AddParameterRow(kRoundEachPartCaption, Money(surcharge), "");
      info->SetRowHint(kRoundEachPartHint);
    }
    cost.PartsCost += surcharge;
    parts.Rounding = surcharge;
    misc += surcharge;
  }

  // Summed only now, after fee and rounding have changed the parts; the tax is still left out
  // because it is derived from this sum.
  cost.GrandTotal = cost.ToolingCost + cost.PartsCost + cost.OverheadCost + cost.ShipToCustomerCost;

  AnsiString note;
  const double percent = SalesTaxPercent(terms, note);
  // Shipping to the customer is not taxed. With tooling 50, parts 100, no overhead and shipping
  // 20, the total is 170 and the taxed base 150.
  const double base = cost.GrandTotal - cost.ShipToCustomerCost;
  const double tax = RoundTo(percent * 0.01 * base, 2);
  cost.Tax = tax;
  if (info != nullptr) {
    info->AddRow(ConstPercent(percent), "Tax", Money(base), Money(tax), "%");
    info->SetRowHint(note);
  }
  LogPricing("Tax:          " + PricingLogMoney(tax));
  cost.GrandTotal += tax;
  misc += tax;
  parts.Tax = tax;
  // The caller may pass null when the returned sum of fee, rounding and tax is enough.
  if (surcharges != nullptr) *surcharges = parts;
  return misc;
}

// ---------------------------------------------------------------- the calculator

CInfoCollection* COrderPriceCalculator::Info() const {
  // Null outside InfoMode; the calculation steps test this pointer to decide whether to write
  // breakdown rows, and the amounts are computed either way.
  return FJob.InfoMode ? FJob.GetInfoCollection() : nullptr;
}

// Read from the job at each calculation, so a changed address, quantity or payment method counts
// the next time.
TOrderTerms COrderPriceCalculator::GetTerms() const {
  TOrderTerms terms;
  TJobSettingsInfo& settings = FJob.GetJobSettingsInfo();
  terms.PaymentType = settings.PaymentMethod;
  terms.Quantity = FJob.GetQuantity();
  const TShippingAddress address = FJob.GetShippingAddress();
  terms.Country = address.Country;
  terms.State = address.State;
  terms.TaxExemptReason = settings.TaxExemptionReason;
  return terms;
}

COrderPriceCalculator::COrderPriceCalculator(CJob& job) : FJob(job) {}

COrderPriceCalculator::~COrderPriceCalculator() = default;

void COrderPriceCalculator::Reset() {
  // Makes the next CalcSelectedMfgPlan run the full calculation again.
  FCalculated = false;
  FLegContext.reset();
}

// Built on first need and kept until Reset; the returned reference is valid only that long.
const TShippingLegContext& COrderPriceCalculator::LegContext() {
  if (!FLegContext) {
    // A plan with legs was built over the job's shipping tables.
    ZASSERT_TEXT(FJob.GetShippingManager() != nullptr, "ShippingManager != NULL");
    FLegContext = std::make_unique<TJobLegContext>(FJob);
  }
  return FLegContext->Context;
}

bool COrderPriceCalculator::CalcSelectedMfgPlan() {
  CManufacturingPlan* plan = FJob.GetSelectedMfgPlan();
  ZASSERT_TEXT(plan != nullptr, "FJob->SelectedMfgPlan != NULL");
  // A call made while pricing is under way, by this method or by PriceAllSingleFabRecords, returns
  // at once without pricing. True therefore does not mean that the costs are complete.
  if (FBusy) return true;
  TResetOnExit<bool> busy(FBusy, false);
  FBusy = true;
  TPlanPricingScope pricing(FMfgPlan, FOrderCost, plan);
  RunSelectedPlan();
  return true;
}

void COrderPriceCalculator::RunSelectedPlan() {
  CPart* part = FJob.GetPart();
  // A plan stored but never priced in this run has no points yet.
  if (FMfgPlan->GetFabPointsCount() == 0) FMfgPlan->BuildFabricatorPoints();
  // The first run calculates in full, later ones only when the part reports its order calculation
  // as outdated; otherwise the costs already in the plan stand.
  if (!FCalculated) {
    FCalculated = true;
    try {
      FullCalculation();
    } catch (...) {
      // A failed calculation does not count as done, so the next call tries the full one again.
      FCalculated = false;
      throw;
    }
  } else if (part != nullptr && part->IsOrderCalcOutdated()) {
    part->SetOrderCalcOutdated(false);
    QuickCalculation();
  }
}

void COrderPriceCalculator::CalcMfgPlan(CManufacturingPlan* plan) {
  ZASSERT_TEXT(plan != nullptr, "_MfgPlan != NULL");
  TPlanPricingScope pricing(FMfgPlan, FOrderCost, plan);
  // Rebuilt at each call, unlike for the selected plan, which keeps the points it has.
  plan->BuildFabricatorPoints();
  // AddOrderSurcharges skips the rounding when PartsQty is 0, so the quantity is set before the
  // costs are calculated.
  FOrderCost->PartsQty = FJob.GetQuantity();
  CalcOrderCost();
}

void COrderPriceCalculator::LogHeader() {
  const std::int32_t quantity = FJob.GetQuantity();
  StartPricingLog(quantity);
  const auto& designName = Services().DesignFileName;
  // The service is optional; without it the log shows an empty design name.
  LogPricing("Design: " + (designName ? designName() : AnsiString()));
  LogPricing("Number of part: " + std::to_string(quantity));
  LogPricing("Date: " + FormatShortDate(Today()));
  LogPricing("Time: " + CurrentTimeText());
  LogPricing("");
}

void COrderPriceCalculator::FullCalculation() {
  LogHeader();
  if (CPart* part = FJob.GetPart()) part->GetWeight();  // the properties record, computed once
  // With nothing to make there is no breakdown. The mode has to be switched off before Info() is
  // asked, or the nodes below would be opened.
  if (FJob.InfoMode && !FJob.HasSomethingToMake()) FJob.InfoMode = false;
  if (CInfoCollection* info = Info()) {
    info->SetChannel(0);
    info->AddNode("Order, info", false, -1);
    info->ForwardLastNode();
    info->BeginGrid(2, false, false);
    info->ReserveGridElem("Order", "");
    // This node stays open across the whole calculation; AddMiscAndTotals closes it with the grand
    // total.
    info->AddNode("Order", true, -1);
    info->BeginGrid(2, false, false);
  }
  FOrderCost->PartsQty = FJob.GetQuantity();
  CalcOrderCost();
}

// Repeats the cost calculation without asking for the weight or opening the breakdown nodes, which
// FullCalculation does.
void COrderPriceCalculator::QuickCalculation() {
  LogHeader();
  FOrderCost->PartsQty = FJob.GetQuantity();
  CalcOrderCost();
}

void COrderPriceCalculator::CalcOrderCost() {
  ZASSERT_TEXT(FMfgPlan != nullptr, "FMfgPlan != NULL");
  ZASSERT_TEXT(FOrderCost == &FMfgPlan->OrderCost, "FOrderCost == &( FMfgPlan->OrderCost )");
  // The steps below add to the cost fields, so amounts left from an earlier run would be counted
  // twice.
  FOrderCost->Clear();
  for (std::int32_t i = 0; i < FMfgPlan->GetFabPointsCount(); ++i) {
    CFabricatorPoint* point = FMfgPlan->GetFabPoint(i);
    point->CalculatePrice();
    // A leg the fabricator pays is in the fabricator's own price already.
    if (point->GetShippingsCount() > 0) AddPointShippingToOrderCost(LegContext(), *point, *FOrderCost);
  }
  CInfoCollection* info = Info();
  if (info != nullptr) WritePlanShippingInfo(FJob, *FMfgPlan, *info);
  AddCoorMargins(info);
  // Must stay last: fee, rounding and tax are worked out from the costs that points, shipping and
  // margins have added.
  AddMiscAndTotals(info);
}

void COrderPriceCalculator::AddCoorMargins(CInfoCollection* info) {
  if (info != nullptr) {
    info->AddReservedNode("Coor margin");
    info->BeginGrid(4, true, true);
  }
  double planSum = 0.0;
  for (std::int32_t i = 0; i < FMfgPlan->GetFabPointsCount(); ++i) {
    CFabricatorPoint* point = FMfgPlan->GetFabPoint(i);
    auto* calculator = dynamic_cast<CFabPriceCalculator*>(point->GetPriceCalculator());
    // Points with another kind of calculator, or without margins, get no node in the breakdown.
    if (calculator == nullptr || calculator->GetCoorMargins().empty()) continue;
    if (info != nullptr) {
      info->AddReservedNode(point->GetName(true));
      info->BeginGrid(4, true, true);
    }
    double pointSum = 0.0;
    for (const TCoorMargin& margin : calculator->GetCoorMargins()) {
      pointSum += margin.Value;
      // The split matters later: parts cost takes part in the per-part rounding, tooling cost does
      // not.
      if (margin.PerPart != 0) FOrderCost->PartsCost += margin.Value;
      else FOrderCost->ToolingCost += margin.Value;
      // The amounts are already added at this point; what follows only writes rows.
      if (info == nullptr) continue;
      // Kind 0 is a fixed amount; the others are shown as a percentage of their base.
      if (margin.Kind == 0) info->AddParameterRow(margin.Caption, "(const) " + Money(margin.Value), "");
      else info->AddRow(ConstPercent(margin.Percent), margin.Caption, Money(margin.Base), Money(margin.Value), "%");
      if (!margin.Hint.empty()) info->SetRowHint(margin.Hint);
    }
    planSum += pointSum;
    if (info != nullptr) CloseNodeWithTotal(*info, "Total", Money(pointSum));
  }
  // Kept for information, since the margins are already in the parts and tooling costs. A per-part
  // margin of 30 and another of 20 add 30 to parts and 20 to tooling, and 50 is recorded here.
  FOrderCost->CoorMarkup = planSum;
  if (info != nullptr) CloseNodeWithTotal(*info, "Total", Money(planSum));
}

void COrderPriceCalculator::AddMiscAndTotals(CInfoCollection* info) {
  if (info != nullptr) {
    info->AddReservedNode("Misc");
    info->BeginGrid(4, true, true);
  }
  // The terms are passed as a fresh copy, while the cost is changed in place, including its grand
  // total.
  const double misc = AddOrderSurcharges(*FOrderCost, GetTerms(), info);
  if (info != nullptr) CloseNodeWithTotal(*info, "Total", Money(misc));
  LogPricing("");
  LogPricing("Total:       " + PricingLogMoney(FOrderCost->GrandTotal));
  LogPricing("");
  LogPricing(AnsiString(57, '='));
  LogPricing("");

  ZASSERT_TEXT(FMfgPlan != nullptr, "FMfgPlan != NULL");
  CJobCalculator* jobCalculator = GetJobCalculator(FJob);
  // Without a job calculator the delivery time stays 0 and the delivery and schedule reports are
  // left out.
  CDeliveryTimeCalculator* delivery = jobCalculator != nullptr ? &jobCalculator->GetDeliveryTimeCalculator() : nullptr;
  std::int32_t days = 0;
  if (delivery != nullptr) {
    // The plan's components go in first, because the rounded number of days is taken from them.
    FMfgPlan->AddDeliveryTimeComponents(delivery);
    days = delivery->RoundUpDeliveryDays();
  }
  // Overrides the calculated days, which may be above 0 even when there is nothing to make.
  if (!FJob.HasSomethingToMake()) days = 0;
  FOrderCost->DeliveryTime = days;

  if (info != nullptr) {
    const AnsiString total = Money(FOrderCost->GrandTotal);
    CloseNodeWithTotal(*info, "Grand total", total);
    if (delivery != nullptr) {
      delivery->WriteDeliveryReport(*info);
      WriteScheduleReport(*delivery, *info);
    }
    // A breakdown is built by one calculation only.
    FJob.InfoMode = false;
  }
}

void COrderPriceCalculator::PriceAllSingleFabRecords() {
  // While this is set, CalcSelectedMfgPlan returns without pricing; the flag is cleared even if a
  // record's pricing throws.
  TResetOnExit<bool> busy(FBusy, false);
  FBusy = true;
  CPart* part = FJob.GetPart();
  ZASSERT_TEXT(part != nullptr, "FJob->Part != NULL");
  part->GetProgress().Show("Calculating price...");
  std::vector<TManufacturingProcess*> processes;
  part->GetProcesses().GetProcessesForPricing(processes);
  CMultipleFabsManager* records = FJob.GetMultipleFabsManager();
  for (TManufacturingProcess* process : processes) {
    // A process without a machine or a matching calculator still has its records priced, only
    // without the cache.
    CPriceCalculator* calculator = nullptr;
    if (process != nullptr && process->MT != nullptr)
      calculator = dynamic_cast<CPriceCalculator*>(process->MT->GetPriceCalculator());
    // One cache serves all records of this process and ends with the loop pass, so results are not
    // carried over to the next process.
    TParamsCacheScope cache(calculator);
    std::vector<CSingleFabRecord*> list;
    records->GetSFRRTsForProcess(process, list);
    for (CSingleFabRecord* record : list) {
      part->GetProgress().StepBy(1);
      ZASSERT_TEXT(record != nullptr, "SFR_RT != NULL");
      // The returned price is not needed here; the call is made so that the record holds its price
      // for later use.
      record->GetPrice();
    }
  }
}

void COrderPriceCalculator::AddSFRsToProgressTotal() {
  CPart* part = FJob.GetPart();
  CFabricatorsManager* fabricators = FJob.GetMultipleFabsManager()->GetFabricatorsManager();
  // Without a part or fabricators the progress total stays as it is.
  if (part == nullptr || fabricators == nullptr) return;
  for (int i = 0; i < part->GetPricedMachinesCount(); ++i) {
    CMachineTool* machine = part->GetPricedMachine(i);
    if (machine == nullptr) continue;
    CFabricatorPropertiesList list(false);
    // Counts the fabricators offering the machine type, whereas PriceAllSingleFabRecords steps
    // once per run-time record, so the total is an estimate.
    fabricators->GetFabricatorsWithMachineType(machine->GetMTI(), list);
    part->GetProgress().AddToMax(list.GetCount());
  }
}
