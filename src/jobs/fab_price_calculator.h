// The price and the time of one fabricator point of a manufacturing plan: what arises at the
// level of the fabricator beside its machines' prices (administrative and shipment overheads,
// managing a plan of several fabricators, part and tool material with the fabricator's markup
// and the recycling credit, packing and the shipping the fabricator pays, the "Decorative"
// surcharge, the fabricator's minimum job cost, the Dollar/Rupee rate change), the maker's own
// costs at its hub, the coordinator margins that the order price adds later, and the
// fabricator-level time components of the delivery. Each booking goes into a bucket of the
// plan's OrderCost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/manufacturing_plan.h"
#include "pricing/cost_components.h"
#include "pricing/order_cost.h"
#include "shipping/shipment_leg.h"
#include "shipping/shipping_box.h"

class CHolidaysCalculator;
class CFabricatorsManager;
class CInfoCollection;
class CJob;
class CShipping;
class CShippingPriceCalculator;
class IFabInfoComposer;
class TFabricatorProperties;

inline constexpr const char* kBatchSurchargeHint = "The surcharge is for a batch of orders not one order.";
inline constexpr const char* kMultiFabJobHint =
    "Additional cost for each new fab (over one) to account for packages lost in transit, more work for coor, "
    "processing complications, etc.";
inline constexpr const char* kOtherFabExpensesHint = "This may include: Fab administrative costs, part material, packing";
inline constexpr const char* kMinJobCostCaption = "Min job cost adjustment";
inline constexpr const char* kRupeeSurchargeCaption = "Dollar/Rupee rate change surcharge";
// The "Decorative" item whose percent is 1 when the mill machines every surface.
inline constexpr std::int32_t kAllSurfacesDecorativeItem = 6;

// The fabricators, box rules and shipping tables a leg's texts, breakdown and payer read. A job
// without fabricators (no valid price file) reads an empty list.
struct TJobLegContext {
  explicit TJobLegContext(CJob& job);
  ~TJobLegContext();
  std::unique_ptr<CFabricatorsManager> NoFabricators;
  CFabricatorsShippingData Fabricators;
  CShippingBox Box;
  TShippingLegContext Context;
};

// Whether the fabricator pays the leg's shipping (a material delivery or a method paid by the
// fabricator); a method the shipping tables lack counts as not.
bool LegPaidByFabricator(CJob& job, const CShipping& leg);
// The "Shipments paid by zov" node under the current node: the plan's priced legs that no
// fabricator pays, each with its breakdown, and their total.
void WritePlanShippingInfo(CJob& job, CManufacturingPlan& plan, CInfoCollection& info);
// The point's legs that no fabricator pays, into the plan's order cost: the customer's leg sets
// its shipping, the others add to parts or tooling, a leg to the hub sets the expected freight
// charges. Returns the legs' sum.
double AddPointShippingToOrderCost(const TShippingLegContext& legs, CFabricatorPoint& point, TOrderCost& cost);
// A percentage coordinator margin: b × (1 + p / 100) - b in whole cents; 0 when b is not above 0.
double CoorMarginValue(double percent, double base);
// The Dollar/Rupee surcharge on a total: total × agreed / current - total. A current rate of 0
// (a damaged price file) leaves the total unscaled: 0.
double RupeeRateSurcharge(double total, double agreedRate, double currentRate);

class CFabPriceCalculator : public IFabPointPriceCalculator {
public:
  CFabPriceCalculator(CJob& job, CFabricatorPoint& point);
  ~CFabPriceCalculator() override;
  CFabPriceCalculator(const CFabPriceCalculator&) = delete;
  CFabPriceCalculator& operator=(const CFabPriceCalculator&) = delete;

  // ---- IFabPointPriceCalculator
  double CalculatePrice() override { return CalcPrice(); }
  // The amount booked, the coordinator margins, both together.
  std::array<double, 3> GetTotals() const override {
    return {FFabCost, FCoorMarginTotal, FFabCost + FCoorMarginTotal};
  }
  // The point's own components of kind 1, those of its records, then its own of kinds 2 and 3.
  void AddTimeComponents(CDeliveryTimeCalculator& calculator) override;

  // The point's price in dollars; fills the totals, the margins and the time components and
  // books into the plan's OrderCost (cleared by the caller).
  double CalcPrice();
  // The days the point alone adds to the delivery.
  double CalcFabDays();
  // The longest component with the letter among the point's records; 0 when none.
  double GetMaxRecordDays(const AnsiString& letter) const;

  const std::vector<TCoorMargin>& GetCoorMargins() const { return FCoorMargins; }
  const CTimeComponentsManager& GetTimeComponents() const { return FTimeComponents; }
  double GetFabCost() const { return FFabCost; }
  double GetCoorMarginTotal() const { return FCoorMarginTotal; }
  TFabricatorProperties* GetFabricatorProperties() const { return FFabricatorProperties; }

private:
  void AddTimeComponent(std::int32_t id, const AnsiString& caption, double days, const AnsiString& letter,
                        std::uint8_t kind, std::uint8_t flag, const AnsiString& status, std::int32_t tag);
  void Book(double amount, int bucket);
  bool IsToolingFab();
  double CalcAdministrativeCost();
  double CalcMaterial(double& toolShare);
  double CalcRecords(double& toolShare);
  double CalcHubCosts();
  double CalcHubOverhead();
  double CalcPacking(double& packingShare);
  double CalcDecorative(double base);
  double CalcCoorMargins(double otherExpenses, double toolMaterial);
  double CalcRupeeSurcharge(double total);
  void AddFinalTimeComponents();
  CInfoCollection* Info() const;
  // The purchase order's composer while one is active and the point is a real fabricator.
  IFabInfoComposer* Composer() const;
  // A price line of this point's fabricator in the purchase order; whether it belongs there.
  bool ComposeLine(const AnsiString& name, double amount, std::int32_t* index = nullptr, bool merge = false);
  AnsiString GetProcessNames() const;
  AnsiString PartMaterialLine() const;
  AnsiString LegPurchaseOrderCaption(const CShipping& leg) const;
  CManufacturingPlan& Plan() const { return *FFabPoint->GetPlan(); }
  // The shipping calculator that writes the packing breakdown, made on first use.
  CShippingPriceCalculator& PackingWriter();

  CJob* FJob;
  CFabricatorPoint* FFabPoint;
  TFabricatorProperties* FFabricatorProperties;
  CTimeComponentsManager FTimeComponents;
  std::vector<TCoorMargin> FCoorMargins;
  double FFabCost = 0.0;
  double FCoorMarginTotal = 0.0;
  // The purchase-order line of this point's packing, into which a later decorative surcharge of
  // the same fabricator is merged; -1 while the point has none.
  std::int32_t FFabInfoComponentIndex = -1;
  struct TPackingWriter;
  std::unique_ptr<TPackingWriter> FPackingWriter;
};

// The holidays of the job's calculator when it has one (the fabricator time components count
// them); null otherwise.
CHolidaysCalculator* GetJobHolidaysCalculator(CJob& job);
