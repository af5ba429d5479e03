/*
 * Prices one fabricator or hub point of a manufacturing plan and estimates the days it takes.
 * CalcPrice drives the work: administrative cost, material, machine records or hub costs, packing
 * with maker-paid shipping, decorative surcharge, job minimum, margins and currency surcharge, in
 * that order, because later steps take the sums of earlier ones as their base. Amounts are booked
 * into the plan's order cost as they arise, while breakdown rows and purchase order lines are
 * written beside them when wanted. Time components pile up on the way and are completed last, as
 * the holiday count needs the workdays gathered before it.
 */
#include "jobs/fab_price_calculator.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "app/info_rich_text.h"
#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/number_text.h"
#include "jobs/fab_info_composer.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_manager.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/machine_facts.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/order_price_calculator.h"
#include "jobs/part.h"
#include "jobs/part_shipping.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "machines/costing_texts.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_tool.h"
#include "machines/material_records.h"
#include "machines/tool_machine.h"
#include "pricing/info_collection.h"
#include "pricing/named_constants.h"
#include "pricing/price_calculator.h"
#include "pricing/pricing_log.h"
#include "shipping/delivery_time.h"
#include "shipping/holidays.h"
#include "shipping/shipment_leg.h"
#include "shipping/shipping_box.h"
#include "shipping/shipping_manager.h"
#include "shipping/shipping_price_calculator.h"

namespace {

// Targets of Book: each value selects one field of the plan's OrderCost, and anything other than
// tooling or parts lands in overhead.
enum TBucket { bkTooling, bkParts, bkOverhead };

constexpr double kEpsilon = 1e-10;

// Sums of doubles rarely cancel to an exact zero, so an amount within 1e-10 of zero counts as
// nothing.
bool Nonzero(double x) { return std::fabs(x) > kEpsilon; }

AnsiString Money(double dollars) { return FormatMoney(dollars, 2); }

AnsiString Number(double x) { return FormatNumber(x, -1, -1); }

double Const(const char* name) { return GeneralRealConst(name); }

// Ends a breakdown node: its total row, the total in the row reserved for it and in its caption.
void CloseNodeWithTotal(CInfoCollection& info, const AnsiString& caption, const AnsiString& total) {
  // The node has to be still open here: the total row, the reserved amount and the caption all
  // belong to it, so CloseNode comes last.
  info.AddTotalRow(caption, total);
  info.FillReservedAmount(total);
  info.AppendToNodeCaption(total);
  info.CloseNode();
}

// A null machine gives false, because dynamic_cast of a null pointer yields null.
bool IsToolMachine(CMachineTool* machine) { return dynamic_cast<CToolFabricationMachine*>(machine) != nullptr; }

// A calculator's BeginCalculation and its EndCalculation on every way out.
class TCalculationScope {
public:
  // Holds a reference, so the calculator must outlive the scope. Copying is disabled because a
  // copy would run EndCalculation a second time for one BeginCalculation.
  explicit TCalculationScope(CPriceCalculator& calculator) : FCalculator(calculator) { FCalculator.BeginCalculation(); }
  ~TCalculationScope() { FCalculator.EndCalculation(); }
  TCalculationScope(const TCalculationScope&) = delete;
  TCalculationScope& operator=(const TCalculationScope&) = delete;

private:
  CPriceCalculator& FCalculator;
};

// The machine must not be null, and its calculator must be a CPriceCalculator; any other kind
// stops at the assertion.
CPriceCalculator* PriceCalculatorOf(CMachineTool* machine) {
  auto* calculator = dynamic_cast<CPriceCalculator*>(machine->GetPriceCalculator());
  ZASSERT_TEXT(calculator != nullptr, "PriceCalculator != NULL");
  return calculator;
}

// A per-item cost listed under the "Decorative" surcharge line of the purchase order.
struct TNamedCost {
  AnsiString Caption;
  double Cost;
};

// Material legs are named by where they start and the others by where they go, so the text tells
// legs apart without needing the shipping tables.
AnsiString LegShortCaption(const CShipping& leg) {
  if (leg.SourceID == kLocationMaterialSupplier) return "Ship from " + CShipping::GetPointName(leg.SourceID);
  return "Ship to " + CShipping::GetPointName(leg.DestinationID);
}

}  // namespace

namespace {

// Falls back to an empty fabricators manager when the job has none, so the caller can hold a plain
// reference. The fallback is owned by the pointer passed in, which therefore must already be
// constructed and must live as long as the returned reference is used.
CFabricatorsManager& JobFabricators(CJob& job, std::unique_ptr<CFabricatorsManager>& none) {
  if (CFabricatorsManager* fabricators = job.GetMultipleFabsManager()->GetFabricatorsManager()) return *fabricators;
  none = std::make_unique<CFabricatorsManager>(nullptr, nullptr);
  return *none;
}

}  // namespace

// The box rules weigh a wood box from the part's woods (plywood and oak), so the box knows the
// part's materials list: without it a part large enough for a wood box stopped the pricing.
TJobLegContext::TJobLegContext(CJob& job)
    : Fabricators(JobFabricators(job, NoFabricators)),
      Box(job.GetPart() != nullptr ? &job.GetPart()->GetMaterialsList() : nullptr),
      Context{*job.GetShippingManager(), Fabricators, Box, job.GetPackingType()} {}

TJobLegContext::~TJobLegContext() = default;

namespace {

// A fabricator point as the shipping calculator totals it: its legs and the shipping figures
// of its plan.
class TPointShipping : public IShippingFabPoint {
public:
  // The figures are copied in, so the totals accumulate in FFigures and not in the caller's
  // struct; the caller has to read them back through GetPlanShippingFigures. The point is only
  // referenced.
  TPointShipping(CFabricatorPoint& point, const TPlanShippingFigures& figures) : FPoint(point), FFigures(figures) {}
  std::int32_t GetShippingCount() const override { return FPoint.GetShippingsCount(); }
  const CShipping& GetShipping(std::int32_t index) const override { return *FPoint.GetShipping(index); }
  TPlanShippingFigures& GetPlanShippingFigures() override { return FFigures; }

private:
  CFabricatorPoint& FPoint;
  TPlanShippingFigures FFigures;
};

}  // namespace

// Carries the plan's running totals through the shipping calculator. Customer, hub and
// unconsolidated hub costs are seeded from the order cost and therefore assigned back, while parts
// and other shipping are not seeded and are added. Adding a seeded figure would count the earlier
// points twice: with 40 already there and 10 new, the result holds 50, and adding it would give
// 90.
double AddPointShippingToOrderCost(const TShippingLegContext& legs, CFabricatorPoint& point, TOrderCost& cost) {
  TPlanShippingFigures figures;
  figures.CustomerShippingCost = cost.ShipToCustomerCost;
  figures.HubShippingCost = cost.ExpectedFreightCharge;
  figures.UnconsolidatedHubShippingCost = cost.ExpectedUnconsolidatedFreightCharge;
  TPointShipping shipping(point, figures);
  const double sum = CShippingPriceCalculator::SumFabPointShippingCost(legs, &shipping);
  const TPlanShippingFigures& result = shipping.GetPlanShippingFigures();
  cost.ShipToCustomerCost = result.CustomerShippingCost;
  cost.PartsCost += result.PartsShippingCost;
  cost.ToolingCost += result.OtherShippingCost;
  cost.ExpectedFreightCharge = result.HubShippingCost;
  cost.ExpectedUnconsolidatedFreightCharge = result.UnconsolidatedHubShippingCost;
  return sum;
}

// Material delivery is settled by its method alone. For other methods the shipping tables decide,
// so without a shipping manager or a matching method the leg counts as not paid by the fabricator.
bool LegPaidByFabricator(CJob& job, const CShipping& leg) {
  if (leg.MethodID == kMaterialDeliveryMethod) return true;
  const CShippingManager* manager = job.GetShippingManager();
  if (manager == nullptr) return false;
  const TShippingMethodProperties* method = manager->FindShippingMethodProperties(leg.MethodID);
  return method != nullptr && method->PaidBy == 1;
}

// Does nothing unless the job has both a shipping manager and a fabricators manager. The test must
// come before the leg context is built, since that context dereferences the shipping manager.
void WritePlanShippingInfo(CJob& job, CManufacturingPlan& plan, CInfoCollection& info) {
  if (job.GetShippingManager() == nullptr || job.GetMultipleFabsManager()->GetFabricatorsManager() == nullptr) return;
  TJobLegContext legs(job);
  // A leg that is not priced has nothing to explain.
  std::vector<const CShipping*> priced;
  // Only pointers are collected, so the legs stay owned by the plan, and the plan must not change
  // until the call below has returned.
  for (std::int32_t i = 0; i < plan.GetShippingsCount(); ++i)
    if (plan.GetShipping(i)->MethodID != kUnpricedShippingMethod) priced.push_back(plan.GetShipping(i));
  CShippingPriceCalculator::WriteMakerPaidShipmentsInfo(legs.Context, &plan, priced.data(),
                                                        std::int32_t(priced.size()), &info);
}

// Gives just the margin, rounded to cents, not the base with the margin on it: 15 percent of
// 200.00 gives 230.00 - 200.00 = 30.00. A zero or negative base, such as one left by a credit,
// earns no margin.
double CoorMarginValue(double percent, double base) {
  if (base <= 0.0) return 0.0;
  return RoundTo(base * (1.0 + percent / 100.0) - base, 2);
}

// Converts the total at the agreed rate and back at the current one, and returns the difference.
// For a total of 1000 with 80 agreed and 75 current that is 1000 * 80 / 75 - 1000, about 66.67;
// with 75 agreed and 80 current it is -62.50, a reduction. A current rate of zero gives no
// surcharge instead of a division by zero.
double RupeeRateSurcharge(double total, double agreedRate, double currentRate) {
  if (currentRate == 0.0) return 0.0;
  return total * agreedRate / currentRate - total;
}

// The result belongs to the job's calculator and is null when the job has none, so callers have to
// test it.
CHolidaysCalculator* GetJobHolidaysCalculator(CJob& job) {
  CJobCalculator* calculator = GetJobCalculator(job);
  return calculator != nullptr ? &calculator->GetHolidaysCalculator() : nullptr;
}

// ---------------------------------------------------------------- the calculator

struct CFabPriceCalculator::TPackingWriter {
  // The calculator is built from the facts and the fabricators data, so those two members must
  // stay declared before it: members are constructed in declaration order. The job must have a
  // part, a shipping manager and a fabricators manager, as all three are dereferenced here.
  explicit TPackingWriter(CJob& job)
      : Facts(job),
        Fabricators(*job.GetMultipleFabsManager()->GetFabricatorsManager()),
        Calculator(*job.GetShippingManager(), Fabricators, &job.GetPart()->GetMaterialsList(), Facts) {}
  TJobShippingFacts Facts;
  CFabricatorsShippingData Fabricators;
  CShippingPriceCalculator Calculator;
};

// The job and the point are kept as bare pointers, so both must outlive the calculator. The
// properties may be null, which the steps that can do without them test for.
CFabPriceCalculator::CFabPriceCalculator(CJob& job, CFabricatorPoint& point)
    : FJob(&job), FFabPoint(&point), FFabricatorProperties(point.GetFabricator()) {}

CFabPriceCalculator::~CFabPriceCalculator() = default;

// Null outside info mode. The pricing steps use that as the switch for writing rows, so the
// amounts themselves must be computed outside those branches.
CInfoCollection* CFabPriceCalculator::Info() const {
  return FJob->InfoMode ? FJob->GetInfoCollection() : nullptr;
}

// Purchase order lines exist for real fabricators only. For a hub point this is null, which turns
// ComposeLine into a no-op there.
IFabInfoComposer* CFabPriceCalculator::Composer() const {
  return FFabPoint->IsRealFab() ? GetFabInfoComposer() : nullptr;
}

// Returns false when there is no composer, and CalcDecorative relies on that to leave out the item
// lines under a total that was not written.
bool CFabPriceCalculator::ComposeLine(const AnsiString& name, double amount, std::int32_t* index, bool merge) {
  IFabInfoComposer* composer = Composer();
  if (composer == nullptr) return false;
  return composer->AddComponentLine(name, FFabPoint->GetFabID(), index, merge, amount);
}

// Stamps the point's fab id on the component, so callers supply everything but the owner.
void CFabPriceCalculator::AddTimeComponent(std::int32_t id, const AnsiString& caption, double days,
                                           const AnsiString& letter, std::uint8_t kind, std::uint8_t flag,
                                           const AnsiString& status, std::int32_t tag) {
  TTimeComponent component;
  component.Id = id;
  component.Caption = caption;
  component.Days = days;
  component.Letter = letter;
  component.Kind = kind;
  component.Flag = flag;
  component.Status = status;
  component.Tag = tag;
  component.FabID = FFabPoint->GetFabID();
  FTimeComponents.AddComponent(component);
}

// The point's own components go in as three separate passes, number 1 before those of the records
// and numbers 2 and 3 after them. The same list is handed over each time, so the number is what
// tells the passes apart.
void CFabPriceCalculator::AddTimeComponents(CDeliveryTimeCalculator& calculator) {
  calculator.AddTimeComponents(FTimeComponents, 1);
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    calculator.AddTimeComponents(record->TimeComponentsManager, 0);
  }
  calculator.AddTimeComponents(FTimeComponents, 2);
  calculator.AddTimeComponents(FTimeComponents, 3);
}

// Starts from a fresh calculator on each call, so the result covers exactly the components added
// up to that moment. AddFinalTimeComponents depends on this when it asks for the workdays halfway
// through its own additions.
double CFabPriceCalculator::CalcFabDays() {
  CDeliveryTimeCalculator calculator;
  AddTimeComponents(calculator);
  return calculator.CalcDeliveryTime();
}

// Takes the longest record, not the sum over the records; a point without records gives 0.
double CFabPriceCalculator::GetMaxRecordDays(const AnsiString& letter) const {
  double days = 0.0;
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    days = std::max(days, record->TimeComponentsManager.GetMaxDays(letter));
  }
  return days;
}

// Keeps the plan's order cost and the point's FFabCost in step, so a cost of this point should
// pass through here once. CalcPrice resets only FFabCost: the plan's buckets keep growing from
// point to point, and pricing a point again adds to them again.
void CFabPriceCalculator::Book(double amount, int bucket) {
  TOrderCost& cost = Plan().OrderCost;
  if (bucket == bkTooling) cost.ToolingCost += amount;
  else if (bucket == bkParts) cost.PartsCost += amount;
  else cost.OverheadCost += amount;
  FFabCost += amount;
}

// Each record with a fab and a machine overwrites the answer, so the last such record decides;
// without one the point is not a tooling fab.
bool CFabPriceCalculator::IsToolingFab() {
  bool tooling = false;
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    if (record == nullptr || record->GetFabID() <= 0) continue;
    CMachineTool* machine = record->GetMachineTool();
    if (machine != nullptr) tooling = IsToolMachine(machine);
  }
  return tooling;
}

// Returns what the point costs, without the coordination margins, which are left in FCoorMargins
// and FCoorMarginTotal. The per-point results are cleared first because the steps below append to
// them.
double CFabPriceCalculator::CalcPrice() {
  FFabCost = 0.0;
  FCoorMarginTotal = 0.0;
  FCoorMargins.clear();
  FTimeComponents.Clear();
  THourglassScope hourglass;
  ZASSERT_TEXT(FFabPoint->IsRealFab() || FFabPoint->IsTessaline(), "FFabPoint->IsRealFab() || FFabPoint->IsTessaline()");
  CInfoCollection* info = Info();
  if (info != nullptr) {
    // The node's amount is reserved now and filled by CloseNodeWithTotal at the end, since the
    // total is not known until the steps in between have written their rows.
    info->AddReservedNode(FFabPoint->GetName(true));
    info->BeginGrid(4, true, true);
  }

  const bool realFab = FFabPoint->IsRealFab();
  const bool firstVisit = FFabPoint->IsFirstOccurrence();
  const bool toolingFab = realFab && IsToolingFab();
  // Two sums run side by side. otherSum takes amounts already booked to a bucket by the time they
  // are added, while fabSum gathers what is still unbooked and is booked in one go near the end.
  // Moving an amount from one to the other would book it twice or not at all.
  double fabSum = 0.0, otherSum = 0.0, toolMaterial = 0.0, recordsSum = 0.0, recordsTools = 0.0;
  if (realFab) {
    if (firstVisit) fabSum += CalcAdministrativeCost();
    // A fabricator that only finishes works on parts made elsewhere, so no material is charged to
    // it.
    if (!Plan().FabDoesOnlyFinishing(FFabPoint->GetFabID())) {
      const double material = CalcMaterial(toolMaterial);
      // The tool's share goes to tooling at once and only the rest joins fabSum. With part
      // material 80, tool material 20 and a 10 percent markup, CalcMaterial returns 110: 20 is
      // booked as tooling and 90, including the whole markup, stays in fabSum.
      if (Nonzero(toolMaterial)) {
        otherSum += toolMaterial;
        Book(toolMaterial, bkTooling);
      }
      fabSum += material - toolMaterial;
    }
    recordsSum = CalcRecords(recordsTools);
    otherSum += recordsSum;
  } else {
    otherSum += CalcHubCosts();
  }

  double packingShare = 0.0;
  const double packing = CalcPacking(packingShare);
  otherSum += packing;

  // The base leaves out tooling and maker-paid shipping but keeps the packing proper. With fabSum
  // 100 and otherSum 340, made of tool material 20, records 250 (50 of them tools) and packing 70
  // (30 of it shipping), it is 440 - 50 - 20 - 70 + 40 = 340.
  fabSum += CalcDecorative(fabSum + otherSum - recordsTools - toolMaterial - packing + packingShare);

  // The minimum is tested on the first visit only, so a plan that returns to the fab does not
  // demand it again.
  if (realFab && FFabricatorProperties != nullptr && firstVisit) {
    const double minimum = FFabricatorProperties->Minimum;
    if (fabSum + otherSum < minimum) {
      // The shortfall goes into fabSum because otherSum is already booked. With a minimum of 150,
      // fabSum 40 and otherSum 80, the adjustment is 30, fabSum becomes 70 and the point costs
      // exactly 150.
      const double adjustment = minimum - (fabSum + otherSum);
      fabSum = minimum - otherSum;
      if (info != nullptr) info->AddRow("", kMinJobCostCaption, Money(minimum), Money(adjustment), "");
      ComposeLine(AnsiString(kMinJobCostCaption) + " (" + Money(minimum) + ")", adjustment);
    }
  }

  const int remainderBucket = toolingFab ? bkTooling : bkParts;
  if (realFab) {
    if (recordsSum != 0.0 || packing != 0.0) {
      // Runs after the minimum adjustment, so the adjustment bears margin too. The records are
      // taken out of the base because each gets a margin line with its own percentage.
      CalcCoorMargins(fabSum + otherSum - recordsSum, toolMaterial);
      Book(fabSum, remainderBucket);
    } else {
      // Nothing made and nothing packed here: the point costs nothing.
      fabSum = 0.0;
      otherSum = 0.0;
    }
  } else {
    CalcCoorMargins(0.0, 0.0);
    // Hub costs were booked by CalcHubCosts and the packing by CalcPacking, so only the decorative
    // surcharge is left in fabSum here.
    Book(fabSum, bkOverhead);
  }

  double total = fabSum + otherSum;
  if (realFab) {
    // The surcharge is computed on the finished total, so it covers the minimum adjustment as
    // well, and it is booked separately because fabSum has already been booked.
    const double surcharge = CalcRupeeSurcharge(total);
    total += surcharge;
    if (surcharge != 0.0) Book(surcharge, remainderBucket);
  }

  if (info != nullptr) CloseNodeWithTotal(*info, "", Money(total));
  // The primary fab gets neither a total line nor an extra payment here. For another fab, a
  // composer working on a supervised fab's own text receives a closing total; otherwise the whole
  // point becomes one extra payment named after its processes.
  if (IFabInfoComposer* composer = Composer(); composer != nullptr && !Plan().IsPrimaryFab(FFabPoint->GetFabID())) {
    if (composer->IsComposingSupervisedFab()) {
      composer->GetInfoRE().AddLine("------------");
      composer->AddLine("Total", "", -1, total);
    } else {
      composer->AddExtraPayment(GetProcessNames(), FFabPoint->GetFabID(), total);
    }
  }
  AddFinalTimeComponents();
  return total;
}

// Joins the names in record order, as in "Milling & Turning". Records without a machine are
// skipped, and the process's own name takes precedence over the machine's.
AnsiString CFabPriceCalculator::GetProcessNames() const {
  AnsiString names;
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    CMachineTool* machine = record->GetMachineTool();
    if (machine == nullptr) continue;
    TManufacturingProcess* process = record->FindManufacturingProcess();
    if (!names.empty()) names += " & ";
    names += process != nullptr ? process->Name : machine->GetProcessName();
  }
  return names;
}

// The caller invokes this on the first visit only, which keeps the order overhead and the two
// receiving delays from repeating. The fabricator's properties are required.
double CFabPriceCalculator::CalcAdministrativeCost() {
  AddTimeComponent(-2, "Fab receiving delay", 0.5, "", 1, 1, "EG", 0);
  AddTimeComponent(-2, "Fab reviewing design", 0.2, "", 1, 1, "FR", 0);
  ZASSERT_TEXT(FFabricatorProperties != nullptr, "FFabricatorProperties != NULL");
  CInfoCollection* info = Info();
  double amount = FFabricatorProperties->OrderOverheadCost;
  if (info != nullptr) info->AddParameterRow("Fab Administrative order cost", "(const) " + Money(amount), "");

  const std::int32_t fabID = FFabPoint->GetFabID();
  // The first leg in plan order that leaves this fab for another place decides the consolidation;
  // later legs are not looked at.
  CShipping* outgoing = nullptr;
  for (std::int32_t i = 0; i < Plan().GetShippingsCount() && outgoing == nullptr; ++i) {
    CShipping* leg = Plan().GetShipping(i);
    if (leg->SourceID == fabID && leg->DestinationID != fabID) outgoing = leg;
  }
  const double shipment = FFabricatorProperties->ShipmentOverheadCost;
  AnsiString line = "Administrative: " + Money(amount) + " order";
  if (outgoing != nullptr && Nonzero(shipment)) {
    // The shipment overhead is shared among the orders that travel together: 25.00 with 5 orders
    // adds 5.00 to this job. Without an outgoing leg no shipment overhead is charged.
    const std::int32_t orders = outgoing->GetConsolidationQty();
    amount += shipment / orders;
    line += " + " + Money(shipment / orders) + " ship";
    if (orders > 1) line += " (" + Money(shipment) + " / " + std::to_string(orders) + " avg consolidation)";
    if (info != nullptr) {
      if (orders <= 1) {
        info->AddParameterRow("Shipment processing order overhead", "(const) " + Money(shipment), "");
      } else {
        info->AddRow("1/" + std::to_string(orders), "Shipment processing order overhead", "(const) " + Money(shipment),
                     Money(shipment / orders), "");
        info->SetRowHint(kBatchSurchargeHint);
      }
    }
  }

  ComposeLine(line, amount);

  // Charged to the primary fab alone, so the cost of running several fabs enters the plan once. It
  // gets its own purchase order line after the administrative one.
  if (Plan().HasSeveralRealFabs() && Plan().IsPrimaryFab(fabID)) {
    const double managing = Const("FabManagingMultiFabJobCost");
    amount += managing;
    if (info != nullptr) {
      info->AddParameterRow("Cost of managing multi-fab job", "(const) " + Money(managing), "");
      info->SetRowHint(kMultiFabJobHint);
    }
    ComposeLine("Managing multi-fab job", managing);
  }
  return amount;
}

// Returns the material of the part and its tools with the fab's markup. toolShare receives the
// tools' material without markup, and the caller relies on it being contained in the result.
double CFabPriceCalculator::CalcMaterial(double& toolShare) {
  ZASSERT_TEXT(FFabricatorProperties != nullptr, "FFabricatorProperties != NULL");
  toolShare = 0.0;
  CInfoCollection* info = Info();
  CPart* part = FJob->GetPart();
  CMachineTool* mainMachine = part != nullptr ? part->GetMainFabricationMachine() : nullptr;
  double material = 0.0;
  bool anyMaterial = false;
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    // The binding lasts until the end of the iteration, so the costing below runs while the record
    // is bound.
    TRecordBinding binding(record);
    CMachineTool* machine = record->GetMachineTool();
    if (machine == nullptr) continue;
    const bool tool = IsToolMachine(machine);
    // A composite main machine (a vacuum mold, a fixed punch) is priced through its halves: its
    // run makes the part, so the run bears the part's material.
    const bool ofMain = machine == mainMachine || (mainMachine != nullptr && machine->GetCompositeMachine() == mainMachine);
    // A tool bears material only if its own calculator options say so; a part-making run bears it
    // only as the main machine or as a half of it. Other operations on the same part would
    // otherwise charge the stock again.
    const bool bearsMaterial = tool ? machine->MachineOptions.Calculator.ToolMaterialFlag : ofMain;
    if (!bearsMaterial) continue;
    CPriceCalculator* calculator = PriceCalculatorOf(machine);
    anyMaterial = true;
    if (info != nullptr) info->AddReservedNode(tool ? machine->GetName() + " material" : AnsiString("Part material"));
    TMfgCost cost;
    {
      // The braces end the calculation before the total rows are written, and the scope ends it
      // also when something inside throws.
      TCalculationScope scope(*calculator);
      TMfgCost materialCost;
      calculator->CalcMaterial(materialCost);
      // Begins as a credit for the same quantity as the material, so the sum below combines costs
      // of one quantity even when no record gives a credit.
      TMfgCost credit(materialCost.GetQuantity());
      if (tool) {
        credit = CPriceCalculator::GetRecycleCreditOf(*calculator);
      } else {
        // A tool has just its own credit, but the part's stock is cut by each part-making run at
        // this point, so the credits of all those runs are gathered here. Tool runs are left out,
        // as their credit belongs to their own material.
        for (std::int32_t j = 0; j < FFabPoint->GetSFRsCount(); ++j) {
          CSingleFabRecord* other = FFabPoint->GetSFR(j);
          ZASSERT_TEXT(other != nullptr, "SFR != NULL");
          TRecordBinding otherBinding(other);
          CMachineTool* otherMachine = other->GetMachineTool();
          if (otherMachine == nullptr || IsToolMachine(otherMachine)) continue;
          TMfgCost each = CPriceCalculator::GetRecycleCreditOf(*PriceCalculatorOf(otherMachine));
          if (Nonzero(each.GetTotal())) credit = credit + each;
        }
      }
      // The credit is added as it comes, so a figure that lowers the cost has to carry a minus
      // sign.
      cost = materialCost + credit;
      if (tool) {
        // The tool line shows material net of its credit, whereas the part gets two lines, gross
        // material and credit, which together make the same kind of total.
        ComposeLine("Tool material", cost.GetTotal());
      } else if (Composer() != nullptr) {
        // The stock's price text only for the composer's line.
        ComposeLine(PartMaterialLine(), materialCost.GetTotal());
        TRawMaterial* raw = part != nullptr ? part->GetRawMaterial() : nullptr;
        const double recycling = raw != nullptr ? raw->RecyclePricePerKg : 0.0;
        ComposeLine("Material recycling credit " + FormatNumber(recycling, 2, -1) + " $/kg", credit.GetTotal());
      }
    }
    if (info != nullptr) {
      const std::int32_t quantity = cost.GetQuantity();
      info->AddRow(Number(quantity), "Material cost total", Money(cost.GetPartCost()),
                   Money(quantity * cost.GetPartCost()), "");
      CloseNodeWithTotal(*info, "Total", Money(cost.GetTotal()));
    }
    material += cost.GetTotal();
    if (tool) toolShare += cost.GetTotal();
  }
  if (anyMaterial) {
    const double margin = FFabricatorProperties->FabMaterialMargin;
    // The markup is a percentage of tool and part material together, after credits, rounded to
    // cents: 8 percent of 250.00 gives 20.00. It is added to the result but not to toolShare.
    const double markup = RoundTo(material * margin * 0.01, 2);
    if (info != nullptr)
      info->AddRow(Number(margin) + " (const)", "Fab material markup", Money(material), Money(markup), "%");
    if (markup > 0.0) ComposeLine("Material markup", markup);
    material += markup;
  }
  return material;
}

AnsiString CFabPriceCalculator::PartMaterialLine() const {
  CPart* part = FJob->GetPart();
  TShapedMaterial* stock = part != nullptr ? part->GetShapedMaterial() : nullptr;
  if (stock == nullptr) return "Material";
  return "Material " + stock->GetPriceText(FFabPoint->GetFabID());
}

// The full description needs the job's shipping and fabricator tables; without either of them the
// short caption is used, because the leg context cannot be built.
AnsiString CFabPriceCalculator::LegPurchaseOrderCaption(const CShipping& leg) const {
  if (FJob->GetShippingManager() == nullptr || FJob->GetMultipleFabsManager()->GetFabricatorsManager() == nullptr)
    return LegShortCaption(leg);
  TJobLegContext legs(*FJob);
  return leg.GetDescription(legs.Context);
}

// Books each machine's price as it is read, so the caller must not book the returned sum.
// toolShare is the part of that sum made by tool machines, not an amount on top of it.
double CFabPriceCalculator::CalcRecords(double& toolShare) {
  toolShare = 0.0;
  double sum = 0.0;
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    // The breakdown is written by the machine's calculation: it runs again.
    if (FJob->InfoMode) record->ClearPriced();
    const double price = record->GetPrice();
    sum += price;
    CMachineTool* machine = record->GetMachineTool();
    if (machine == nullptr) continue;
    if (IsToolMachine(machine)) {
      Book(price, bkTooling);
      toolShare += price;
    } else {
      Book(price, bkParts);
    }
  }
  return sum;
}

// The first visit bears the order intake and the last one the bookkeeping and dispatch; a visit in
// between costs nothing. The amount is booked here, so the caller only adds it up.
double CFabPriceCalculator::CalcHubCosts() {
  double cost = 0.0;
  CInfoCollection* info = Info();
  if (FFabPoint->IsFirstOccurrence()) {
    cost = CalcHubOverhead();
    AddTimeComponent(-2, "PZOVO order receiving delay", 0.2, "", 1, 1, "US", 0);
    AddTimeComponent(-2, "Tessaline reviewing design", 0.2, "", 1, 1, "ERO", 0);
  } else if (FFabPoint->IsLastOccurrence()) {
    const double bookkeeping = Const("ZovBookkeepingCost");
    if (info != nullptr)
      info->AddParameterRow("Bookkeeping cost (CC, paying fab, etc.)", "(const) " + Money(bookkeeping), "");
    // The constant is in minutes while the rate is per hour: 15 minutes become 0.25 hours.
    const double hours = Const("ProcessOutgoingOrderTime") / 60.0;
    const double rate = Const("ZovUSAAdminHourlyRate");
    if (info != nullptr)
      info->AddRow(Number(hours) + " (const)", "Process outgoing order", "(const) " + Money(rate), Money(hours * rate),
                   "hrs");
    cost = bookkeeping + hours * rate;
  }
  Book(cost, bkOverhead);
  return cost;
}

// Gives 0 when the job has nothing to make, though the log line is still written. Consists of the
// international processing overhead and the labour of taking in the order.
double CFabPriceCalculator::CalcHubOverhead() {
  double overhead = 0.0;
  if (FJob->HasSomethingToMake()) {
    CInfoCollection* info = Info();
    if (info != nullptr) {
      info->AddReservedNode("Overhead");
      info->BeginGrid(4, false, false);
    }
    std::int32_t orders = 1;
    bool abroad = false;
    // A record at a fab outside country 1 is what allows the overhead to be shared. The amount
    // itself is charged either way; without such a record it is simply not divided.
    for (std::int32_t i = 0; i < Plan().GetSFRsCount() && !abroad; ++i) {
      CSingleFabRecord* record = Plan().GetSFR(i);
      abroad = record->GetFabID() > 0 && record->GetFabricatorCountryID() != 1;
    }
    if (abroad)
      for (std::int32_t i = 0; i < Plan().GetShippingsCount(); ++i)
        if (Plan().GetShipping(i)->ShCosts.IsConsolidated()) {
          // The first consolidated leg of the plan sets the divisor: an overhead of 60.00 with 4
          // orders adds 15.00. If no leg is consolidated, orders stays 1 and the overhead is
          // charged in full.
          orders = Plan().GetShipping(i)->ShCosts.ConsolidationQty;
          break;
        }
    const double international = Const("IntProcessingOverhead");
    overhead += international / orders;
    if (info != nullptr) {
      if (orders <= 1) {
        info->AddParameterRow("International processing overhead", "(const) " + Money(international), "");
      } else {
        info->AddRow("1/" + std::to_string(orders), "International processing overhead",
                     "(const) " + Money(international), Money(international / orders), "");
        info->SetRowHint(kBatchSurchargeHint);
      }
    }
    const bool sheet = FJob->GetPart() != nullptr && FJob->GetPart()->UsesSheetMachine();
    // The part's kind of machine picks the intake time, again in minutes turned into hours. A job
    // without a part takes the 3D time.
    const double hours =
        Const(sheet ? "ProcessIncomingOrderTimeFor2DObjects" : "ProcessIncomingOrderTimeFor3DObjects") / 60.0;
    const double rate = Const("ZOVIncomingOrderReviewLaborHourlyCost");
    overhead += hours * rate;
    if (info != nullptr) {
      char caption[64];
      std::snprintf(caption, sizeof caption, "Process incoming %s order", sheet ? "2D" : "3D");
      info->AddRow(Number(hours) + " (const)", caption, "(const) " + Money(rate), Money(hours * rate), "hrs");
      info->AddTotalRow("Total", Money(overhead));
      info->FillReservedAmount(Money(overhead));
      info->AppendToNodeCaption(Money(overhead));
      info->AddStaticText("Note: Coor margin not applied.", "", true);
      info->CloseNode();
    }
  }
  LogPricing("Overhead:     " + PricingLogMoney(overhead));
  return overhead;
}

// Built on the first packing breakdown and then reused for the point's other legs, so jobs priced
// without a breakdown never need these tables here.
CShippingPriceCalculator& CFabPriceCalculator::PackingWriter() {
  if (!FPackingWriter) {
    // A leg with a packing record was priced with the job's shipping tables and fabricators.
    ZASSERT_TEXT(FJob->GetShippingManager() != nullptr, "ShippingManager != NULL");
    ZASSERT_TEXT(FJob->GetMultipleFabsManager()->GetFabricatorsManager() != nullptr, "FabricatorsManager != NULL");
    FPackingWriter = std::make_unique<TPackingWriter>(*FJob);
  }
  return FPackingWriter->Calculator;
}

// Returns packing plus the shipping this fabricator pays for, all booked leg by leg. packingShare
// is the packing alone, which lets CalcPrice keep the shipping out of the decorative base.
double CFabPriceCalculator::CalcPacking(double& packingShare) {
  packingShare = 0.0;
  double sum = 0.0;
  CInfoCollection* info = Info();
  const std::int32_t fabID = FFabPoint->GetFabID();
  CFabricatorPoint* next = Plan().GetNextFabPoint(FFabPoint);
  const bool nextOnlyFinishes = next != nullptr && Plan().FabDoesOnlyFinishing(next->GetFabID());
  // No packing line of this point yet: a later surcharge merged here starts a line of its own
  // instead of landing on another line.
  if (Composer() != nullptr) FFabInfoComponentIndex = -1;
  for (std::int32_t i = 0; i < FFabPoint->GetShippingsCount(); ++i) {
    CShipping* leg = FFabPoint->GetShipping(i);
    const int bucket = leg->IsPartsShipment() ? bkParts : bkTooling;
    // Packing is charged at the point a leg leaves, never where it arrives; otherwise a leg listed
    // at both ends would be charged twice.
    if (leg->SourceID == fabID) {
      const TPackingCost* record = leg->ShCosts.Packing.get();
      if (record == nullptr) continue;
      // Only the labour is rounded to cents before the sum: 0.7 hours at 18.33 is 12.831 and
      // counts as 12.83. Box and bubble wrap are added as they are.
      const double labour = RoundTo(record->GetTotalTime() * record->HourlyRate, 2);
      const double packing = labour + record->BoxCost + record->GetBubbleWrapCost();
      sum += packing;
      packingShare += packing;
      Book(packing, bucket);
      if (info != nullptr) {
        AnsiString caption = "Packing";
        // The order of these tests matters: a leg from hub to customer is named first, and
        // repacking at a fab is assumed only when the leg goes to the hub and the next point
        // merely finishes.
        if (leg->IsShipFromHub() && leg->IsShipToCustomer()) caption = "Repacking at Tessaline";
        else if (leg->IsShipToHub() && nextOnlyFinishes) caption = "Repacking";
        TShippedObjects objects;
        leg->GetShippedObjects(objects);
        PackingWriter().WritePackingInfo(record, *info, objects, caption, leg->ShCosts.PackageVolume);
        // The tooling this point's tool machines made travels on the leg: what it weighs.
        if (leg->HasTooling())
          for (std::int32_t j = 0; j < FFabPoint->GetSFRsCount(); ++j) {
            CSingleFabRecord* toolRecord = FFabPoint->GetSFR(j);
            ZASSERT_TEXT(toolRecord != nullptr, "SFR != NULL");
            TRecordBinding binding(toolRecord);
            if (auto* tool = dynamic_cast<CToolFabricationMachine*>(toolRecord->GetMachineTool()))
              WriteToolShippingRow(*tool, *info);
          }
      }
      // The index is kept in the member so that CalcDecorative can merge its surcharge into this
      // line on a later visit; with several packed legs it is passed again for each.
      ComposeLine("Packing Materials; Packing Labor", packing, &FFabInfoComponentIndex, false);
    }
    // Tested for arriving legs as well, which is how the delivery of material reaches this point's
    // cost.
    if (LegPaidByFabricator(*FJob, *leg)) {
      const double shipping = leg->ShCosts.GetTotal(true, true);
      sum += shipping;
      Book(shipping, bucket);
      if (info != nullptr) info->AddParameterRow(LegShortCaption(*leg), Money(shipping), "");
      if (Composer() != nullptr) ComposeLine(LegPurchaseOrderCaption(*leg), shipping);
    }
  }
  return sum;
}

// Each item's surcharge is taken from the same base and not from the growing total: 5 and 1
// percent of 200.00 give 10.00 and 2.00, so 12.00. A base of zero returns at once and writes no
// rows.
double CFabPriceCalculator::CalcDecorative(double base) {
  if (!Nonzero(base)) return 0.0;
  CInfoCollection* info = Info();
  const bool composing = Composer() != nullptr;
  std::vector<TNamedCost> itemCosts;
  double total = 0.0, percents = 0.0;
  for (std::int32_t i = 0; i < FJob->GetDecorativeItemsCount(); ++i) {
    TDecorativeItem* item = FJob->GetDecorativeItem(i);
    if (item == nullptr || !FJob->IsDecorativeItemApplicable(*item)) continue;
    double percent = item->SurchargePercent;
    if (item->ID == kAllSurfacesDecorativeItem && FJob->GetPart() != nullptr) {
      CMachineTool* main = FJob->GetPart()->GetMainFabricationMachine();
      // Without a main machine nothing is machined: the item keeps its own percent.
      if (main != nullptr && main->GetMTT() == mtMill) {
        auto* mill = dynamic_cast<IMillPartFacts*>(main);
        ZASSERT_TEXT(mill != nullptr, "Mill != NULL");
        // When the mill already machines every surface, the all-surfaces item drops to 1 percent
        // in place of its own figure; on other machine types it keeps its own.
        if (mill->AreAllSurfacesMachined()) percent = 1.0;
      }
    }
    const double surcharge = percent * 0.01 * base;
    total += surcharge;
    percents += percent;
    if (info != nullptr)
      info->AddRow(Number(percent) + " (const)", "\"Decorative\" option: " + item->Caption, Money(base), Money(surcharge),
                   "%");
    if (composing) itemCosts.push_back({item->Caption + " - " + FormatPercent(percent) + " of " + Money(base), surcharge});
  }
  // Without an applicable item there is nothing to show or to merge.
  if (composing && !itemCosts.empty()) {
    const AnsiString line = "\"Decorative\" surcharge";
    char adjusted[128];
    // The format constant has to take exactly one string argument. Text beyond 127 characters is
    // cut off, not written past the buffer.
    std::snprintf(adjusted, sizeof adjusted, kDecorativeAdjustedFormat, Number(percents).c_str());
    if (FFabPoint->IsFirstOccurrence()) {
      // The items are listed only under a total that was really written and does not round to
      // 0.00.
      if (ComposeLine(line, total) && std::fabs(RoundTo(total, 2)) > kEpsilon)
        for (const TNamedCost& item : itemCosts) Composer()->AddLine(item.Caption, kFabInfoAmountFormat, -1, item.Cost);
    } else if (FFabInfoComponentIndex >= 0) {
      // On a later visit the surcharge is merged into the packing line remembered by CalcPacking,
      // with the summed percentage in its text. CalcPacking must therefore have run first.
      ComposeLine(adjusted, total, &FFabInfoComponentIndex, true);
    } else {
      // This visit packed nothing that the surcharge could adjust: it shows on a line of its own.
      ComposeLine(line + adjusted, total);
    }
  }
  return total;
}

// Appends to FCoorMargins without clearing it, so it relies on CalcPrice having emptied the list.
// The margins are reported beside the price and booked nowhere here.
double CFabPriceCalculator::CalcCoorMargins(double otherExpenses, double toolMaterial) {
  const bool toolingFab = FFabPoint->IsRealFab() && IsToolingFab();
  const std::uint8_t perPart = toolingFab ? 0 : 1;
  // Builds a percentage margin (Kind 1), with the value computed from percent and base; the fixed
  // margin below uses Kind 0 and has no percentage.
  auto addPercent = [this](const AnsiString& caption, const AnsiString& hint, double percent, double base,
                           std::uint8_t parts) {
    TCoorMargin margin;
    margin.Kind = 1;
    margin.Caption = caption;
    margin.Hint = hint;
    margin.Percent = percent;
    margin.Base = base;
    margin.Value = CoorMarginValue(percent, base);
    margin.PerPart = parts;
    FCoorMargins.push_back(margin);
  };
  if (FFabricatorProperties != nullptr && Nonzero(FFabricatorProperties->CoorFixedMargin)) {
    TCoorMargin margin;
    margin.Kind = 0;
    margin.Caption = "Coor fixed margin";
    margin.Value = FFabricatorProperties->CoorFixedMargin;
    margin.PerPart = perPart;
    FCoorMargins.push_back(margin);
  }
  for (std::int32_t i = 0; i < FFabPoint->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FFabPoint->GetSFR(i);
    ZASSERT_TEXT(record != nullptr, "SFR != NULL");
    if (record->GetFabID() <= 0) continue;
    // A record at a real fab must have a process, since its name labels the margin. The margin
    // percentage comes from the record itself, not from the fabricator.
    TManufacturingProcess* process = record->FindManufacturingProcess();
    ZASSERT_TEXT(process != nullptr, "MfgProcess != NULL");
    addPercent(process->Name, "", record->CoorMargin, record->GetPrice(),
               process->MT != nullptr && IsToolMachine(process->MT) ? 0 : 1);
  }
  // Without fabricator properties the percentage is 0, so the lines below may still be listed but
  // add nothing to the total.
  const double coorMargin = FFabricatorProperties != nullptr ? FFabricatorProperties->CoorMargin : 0.0;
  if (Nonzero(toolMaterial)) addPercent("Tooling material", "", coorMargin, toolMaterial, 0);
  if (Nonzero(otherExpenses)) addPercent("Other fab expenses", kOtherFabExpensesHint, coorMargin, otherExpenses, perPart);
  for (std::int32_t i = 0; i < FFabPoint->GetShippingsCount(); ++i) {
    CShipping* leg = FFabPoint->GetShipping(i);
    TCoorMargin margin;
    margin.Kind = 1;
    margin.Caption = LegShortCaption(*leg);
    margin.Percent = leg->ShCosts.CoorMarkupPercent;
    margin.Base = leg->ShCosts.GetTotal(true, true);
    // The value comes from the leg's own markup and is not recomputed from the percent and base
    // stored beside it.
    margin.Value = leg->ShCosts.GetMarkup();
    margin.PerPart = perPart;
    FCoorMargins.push_back(margin);
  }
  FCoorMarginTotal = 0.0;
  for (const TCoorMargin& margin : FCoorMargins) FCoorMarginTotal += margin.Value;
  return FCoorMarginTotal;
}

// Returns the surcharge without booking it; CalcPrice does that. It can be negative, and then
// still gets its row and its purchase order line.
double CFabPriceCalculator::CalcRupeeSurcharge(double total) {
  const double agreed = Const("DizuRupeeExchangeRate");
  const double current = Const("CurrentRupeeExchangeRate");
  const double surcharge = RupeeRateSurcharge(total, agreed, current);
  if (surcharge != 0.0) {
    if (CInfoCollection* info = Info()) {
      ZASSERT_TEXT(agreed != 0.0, "DizuRupeeExchangeRate != 0.0");
      info->AddRow(FormatNumber((agreed - current) / agreed * 100.0, 2, -1), kRupeeSurchargeCaption, Money(total),
                   Money(surcharge), "%");
    }
    ComposeLine("Dollar/Rupee rate change", surcharge);
  }
  return surcharge;
}

// Runs at the end of CalcPrice because it needs the components added by the earlier steps. Within
// it the order counts too: scheduling and slack first, then the workdays and holidays, then the
// legs.
void CFabPriceCalculator::AddFinalTimeComponents() {
  const bool realFab = FFabPoint->IsRealFab();
  if (realFab && !FFabPoint->IsFirstRealFab())
    AddTimeComponent(-3, "Fab final machine scheduling", Const("ScheduleMachineTime"), "", 1, 1, "", 0);
  // Each real fab except the last gets slack in proportion to its longest record: 20 percent of 5
  // days adds 1 day. The last one has no following fab to keep waiting.
  if (realFab && !FFabPoint->IsLastRealFab()) {
    const double longest = GetMaxRecordDays("A");
    const double percent = Const("MaxFabLateDaysPerc");
    const double slack = percent * 0.01 * longest;
    if (Nonzero(slack)) {
      const AnsiString caption = "Multi fab scheduling slack (" + Number(percent) + "% of " + Number(longest) + " days)";
      AddTimeComponent(-900, caption, slack, "", 2, 1, "", 0);
    }
  }

  // Rounds up to whole workdays but lets a tiny floating-point excess pass: 3.2 becomes 4, while
  // 3.0000000001 stays 3. The legs are added further down, so their days are not in this count.
  const auto workdays = static_cast<std::int32_t>(std::ceil(CalcFabDays() - 1e-9));
  if (CHolidaysCalculator* holidays = GetJobHolidaysCalculator(*FJob)) {
    const std::int32_t days =
        workdays > 0 ? holidays->GetHolidayDays(FFabPoint->GetFabID(), Plan().GetPointStartDate(FFabPoint), workdays) : 0;
    if (days > 0)
      AddTimeComponent(-2, "Holidays during " + std::to_string(workdays) + " workdays", days, "", 3, 1, "", 0);
  }

  const std::int32_t fabID = FFabPoint->GetFabID();
  std::int32_t consolidations = 0, customs = 0;
  for (std::int32_t i = 0; i < FFabPoint->GetShippingsCount(); ++i) {
    CShipping* leg = FFabPoint->GetShipping(i);
    // Arriving and leaving legs get different kinds and flags, and only a leaving leg carries its
    // destination as the tag.
    const bool arriving = leg->DestinationID == fabID;
    const std::uint8_t kind = arriving ? 1 : 3;
    const std::uint8_t flag = arriving ? 1 : 2;
    const std::int32_t tag = arriving ? 0 : leg->DestinationID;
    AnsiString status, letter;
    // The first match wins: a leg to a finishing fab is recognised before the hub and customer
    // tests. A material leg also gets ordering delays ahead of its route and another delay after
    // it.
    if (leg->SourceID == kLocationMaterialSupplier) {
      letter = "A";
      status = "FO";
      AddTimeComponent(-2, "Fab ordering material delay", 0.1, "", 1, 1, "FA", 0);
      if (FJob->GetJobSettingsInfo().UseRequestedMaterial)
        AddTimeComponent(-2, "Get special material delay", Const("SpecialMaterialDelay"), "", 1, 1, "", 0);
    } else if (leg->DestinationID > 0 && Plan().FabDoesOnlyFinishing(leg->DestinationID)) {
      status = "FF";
    } else if (leg->IsShipToHub()) {
      AddTimeComponent(-1000, "Packing", 0.1, "", kind, flag, "FP", 0);
      status = "FS:ERP";
    } else if (leg->IsShipToCustomer()) {
      status = "ES:CR";
    }
    // The leg's own days are its transit alone: each delay is a component of its own.
    double days = leg->ShCosts.GetTotalDays();
    // The delay becomes its own component and is taken off the leg's days, so nothing counts
    // twice: 9 days in total with 2 of consolidation and 1 of customs leave 6 for the route.
    if (leg->ShCosts.IsConsolidated()) {
      // The counters keep the ids of delays and routes apart. A first leg with both delays uses
      // -1000, -999 and, for its route, -998; the next leg's route then gets -1000 + 1 + 1 + 1 =
      // -997. Each counter must be raised only after its component is added.
      AddTimeComponent(-1000 + i + consolidations + customs, "Consolidation Delay", leg->ShCosts.ConsolidationDelayDays,
                       "", kind, flag, "", 0);
      ++consolidations;
      days -= leg->ShCosts.ConsolidationDelayDays;
    }
    if (leg->ShCosts.CustomsDelayDays > 0) {
      AddTimeComponent(-1000 + i + consolidations + customs, "Customs Delay", leg->ShCosts.CustomsDelayDays, "", 2, 1,
                       "", 0);
      ++customs;
      days -= leg->ShCosts.CustomsDelayDays;
    }
    AddTimeComponent(-1000 + i + consolidations + customs, leg->GetRouteText(), days, letter, kind, flag, status, tag);
    if (leg->SourceID == kLocationMaterialSupplier)
      AddTimeComponent(-2, "Delay before fab will run the job", 0.1, "", 1, 1, "FG:FM", 0);
  }
}
