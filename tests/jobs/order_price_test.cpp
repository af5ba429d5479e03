// The money of an order: the card fee, the per-part rounding in whole cents and the sales tax
// (also against python3's decimal arithmetic), the fabricator points' overheads, minimum,
// managing cost and rupee surcharge with their breakdown rows, the fabricators' time
// components, and the order price of a whole plan with its shipping legs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/info_rich_text.h"
#include "common/python_output.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "jobs/fab_info_composer.h"
#include "jobs/fab_price_calculator.h"
#include "jobs/job.h"
#include "jobs/job_calculator.h"
#include "jobs/job_validator.h"
#include "jobs/order_price_calculator.h"
#include "jobs/part.h"
#include "jobs/support/plan_fixture.h"
#include "pricing/info_collection.h"
#include "pricing/named_constants.h"
#include "pricing/price_calculator.h"
#include "shipping/packing_cost.h"

using namespace works_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Every row of every grid as "caption|quantity|value|amount|unit" (cells as the grid holds
// them) and every row hint.
struct TRows {
  std::vector<std::string> Rows;
  std::vector<std::string> Hints;
  bool Has(const std::string& part) const {
    for (const std::string& row : Rows)
      if (row.find(part) != std::string::npos) return true;
    return false;
  }
};

TRows Rows(const CInfoCollection& info) {
  TRows rows;
  for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
    TInfoControl* control = info.GetControl(i);
    CInfoGrid* grid = control->Grid();
    TInfoGridProp* prop = control->GridProp();
    if (grid == nullptr || prop == nullptr) continue;
    for (std::int32_t r = 1; r < grid->GetRowCount(); ++r) {
      std::string row;
      for (TInfoGridColumnType type : {igcCaption, igcQty, igcValue, igcAmount, igcUnit}) {
        const std::int32_t col = prop->ColIndex[type];
        row += (type == igcCaption ? "" : "|") + (col >= 0 ? grid->GetCell(col, r) : AnsiString());
      }
      rows.Rows.push_back(row);
    }
    for (const AnsiString& hint : prop->ElemToolTips)
      if (!hint.empty()) rows.Hints.push_back(hint);
  }
  return rows;
}

// A collection with an open grid, as the order calculation has when it writes the misc rows.
std::unique_ptr<CInfoCollection> OpenInfo() {
  auto info = std::make_unique<CInfoCollection>(kInfoModeFullTree);
  info->AddNode("Misc", false, -1);
  info->BeginGrid(4, true, true);
  return info;
}

TEST(OrderSurcharges, EachPartIsRoundedUpToAWholeCent) {
  const struct {
    std::int32_t Quantity;
    double Amount, Surcharge;
  } cases[] = {
      {3, 10.00, 0.02},    // 3.34 each
      {1, 1.10, 0.0},      // already whole cents: the binary tail of 110 cents adds nothing
      {3, 9.99, 0.0},      // 3.33 each
      {1000, 1.00, 9.0},   // a tenth of a cent each becomes a whole cent
      {7, 0.01, 0.06},     // the smallest price is a cent each
      {3, 10.004, 0.016},  // 3.34 each for an amount that is no whole cent
      {4, 0.29, 0.03},     // 0.0725 each rounds up to 0.08
  };
  for (const auto& c : cases) {
    const double expected = c.Surcharge;
    const double surcharge = PerPartRoundingSurcharge(c.Quantity, c.Amount);
    EXPECT_NEAR(surcharge, expected, 1e-9) << c.Quantity << " parts, " << c.Amount;
    EXPECT_GE(surcharge, 0.0);
    // What is left is a whole-cent price each.
    const double each = (c.Amount + surcharge) / c.Quantity * 100.0;
    EXPECT_NEAR(each, std::round(each), 1e-6) << c.Quantity << " parts, " << c.Amount;
  }
  EXPECT_EQ(PerPartRoundingSurcharge(0, 10.0), 0.0);
}

TEST(OrderSurcharges, FeeRoundingAndTaxBookedWithTheirRows) {
  const struct {
    const char* Name;
    std::uint8_t Payment;
    std::int32_t Quantity;
    const char* State;
    const char* Exempt;
    double Fee, Rounding, Tax, Tooling, Parts;
    bool FeeRow;
    const char* Note;
  } cases[] = {
      // Buckets: tooling 20, parts 10, overhead 0, ship to customer 5.
      {"card, 3 parts, NJ", 0, 3, "NJ", "", 1.05, 0.02, 1.86, 20.0, 11.07, true, kTaxNote},
      {"card by phone, 3 parts, NY", 3, 3, "NY", "", 1.05, 0.02, 0.0, 20.0, 11.07, true, kTaxNote},
      {"purchase order", 1, 3, "NJ", "", 0.0, 0.02, 1.80, 20.0, 10.02, false, kTaxNote},
      {"prepaid by check", 2, 3, "NJ", "", 0.0, 0.02, 1.80, 20.0, 10.02, false, kTaxNote},
      {"blanks are no exemption", 1, 3, "NJ", "  \t", 0.0, 0.02, 1.80, 20.0, 10.02, false, kTaxNote},
      {"an exemption", 1, 3, "NJ", "Resale", 0.0, 0.02, 0.0, 20.0, 10.02, false, kTaxExemptNote},
      {"no parts: the fee is tooling", 0, 0, "CA", "", 1.05, 0.0, 0.0, 21.05, 10.0, true, kTaxNote},
  };
  for (const auto& c : cases) {
    TOrderCost cost;
    cost.PartsQty = c.Quantity;
    cost.ToolingCost = 20.0;
    cost.PartsCost = 10.0;
    cost.ShipToCustomerCost = 5.0;
    TOrderTerms terms;
    terms.PaymentType = c.Payment;
    terms.Quantity = c.Quantity;
    terms.State = c.State;
    terms.TaxExemptReason = c.Exempt;
    auto info = OpenInfo();
    TOrderSurcharges parts;
    const double misc = AddOrderSurcharges(cost, terms, info.get(), &parts);
    EXPECT_NEAR(parts.Fee, c.Fee, 1e-9) << c.Name;
    EXPECT_NEAR(parts.Rounding, c.Rounding, 1e-9) << c.Name;
    EXPECT_NEAR(parts.Tax, c.Tax, 1e-9) << c.Name;
    EXPECT_NEAR(misc, c.Fee + c.Rounding + c.Tax, 1e-9) << c.Name;
    EXPECT_NEAR(cost.ToolingCost, c.Tooling, 1e-9) << c.Name;
    EXPECT_NEAR(cost.PartsCost, c.Parts, 1e-9) << c.Name;
    EXPECT_DOUBLE_EQ(cost.Tax, parts.Tax) << c.Name;
    EXPECT_NEAR(cost.GrandTotal, c.Tooling + c.Parts + 5.0 + c.Tax, 1e-9) << c.Name;

    const TRows rows = Rows(*info);
    EXPECT_EQ(rows.Has("CC processor fee"), c.FeeRow) << c.Name;
    // The rounding row is written whenever there are parts, also for $0.00.
    EXPECT_EQ(rows.Has("Round each part to penny*"), c.Quantity > 0) << c.Name;
    EXPECT_THAT(rows.Hints, Contains(std::string(c.Note))) << c.Name;
  }
}

TEST(OrderSurcharges, FeeRowShowsPercentBaseAndFee) {
  TOrderCost cost;
  cost.PartsQty = 1;
  cost.PartsCost = 100.0;
  TOrderTerms terms;
  terms.Quantity = 1;
  terms.Country = "Canada";
  terms.State = "NJ";
  auto info = OpenInfo();
  AddOrderSurcharges(cost, terms, info.get());
  const TRows rows = Rows(*info);
  EXPECT_TRUE(rows.Has("3 (const)")) << ::testing::PrintToString(rows.Rows);
  EXPECT_TRUE(rows.Has("$100.00")) << ::testing::PrintToString(rows.Rows);
  EXPECT_TRUE(rows.Has("$3.00")) << ::testing::PrintToString(rows.Rows);
  // Another country's NJ is no New Jersey.
  EXPECT_EQ(cost.Tax, 0.0);
  EXPECT_NEAR(cost.GrandTotal, 103.0, 1e-9);
}

// The buckets of many orders against an exact decimal reference in python3.
TEST(OrderSurcharges, AgreeWithDecimalReference) {
  const std::string path = GetTempFolder() + "order_price_table.txt";
  {
    std::ofstream table(path);
    const double buckets[][4] = {
        {0.0, 10.0, 0.0, 0.0},     {12.5, 33.33, 4.17, 18.9},  {250.0, 1234.56, 7.89, 45.1},
        {0.0, 0.01, 0.0, 0.0},     {99.99, 0.0, 3.33, 12.34},  {1.0, 1.10, 0.0, 0.0},
        {0.0, 999.97, 0.0, 60.0},
    };
    int n = 0;
    for (const auto& b : buckets)
      for (std::int32_t quantity : {0, 1, 3, 1000})
        for (std::uint8_t payment = 0; payment <= 3; ++payment)
          for (bool nj : {false, true}) {
            TOrderCost cost;
            cost.PartsQty = quantity;
            cost.ToolingCost = b[0];
            cost.PartsCost = b[1];
            cost.OverheadCost = b[2];
            cost.ShipToCustomerCost = b[3];
            TOrderTerms terms;
            terms.PaymentType = payment;
            terms.Quantity = quantity;
            terms.State = nj ? "NJ" : "PA";
            TOrderSurcharges parts;
            AddOrderSurcharges(cost, terms, nullptr, &parts);
            char line[512];
            std::snprintf(line, sizeof line, "case%d;%.2f;%.2f;%.2f;%.2f;%d;%d;%s;%s;;%.6f;%.6f;%.6f;%.6f\n", n++, b[0],
                          b[1], b[2], b[3], quantity, payment, terms.Country.c_str(), terms.State.c_str(), parts.Fee,
                          parts.Rounding, parts.Tax, cost.GrandTotal);
            table << line;
          }
  }
  std::string answer;
  const int status = RunPythonForOutput(TESS_SOURCE_DIR "/tests/jobs/order_price_check.py", path, answer);
  std::remove(path.c_str());
  EXPECT_EQ(status, 0) << answer;
  EXPECT_THAT(answer, HasSubstr("224 cases"));
}

TEST(FabricatorPrice, MarginsAndRupeeRatesAsPlainArithmetic) {
  EXPECT_DOUBLE_EQ(CoorMarginValue(10.0, 55.0), 5.5);
  EXPECT_DOUBLE_EQ(CoorMarginValue(12.5, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(CoorMarginValue(12.5, -8.0), 0.0);
  EXPECT_DOUBLE_EQ(CoorMarginValue(3.0, 1.0), 0.03);
  EXPECT_DOUBLE_EQ(RupeeRateSurcharge(100.0, 45.5, 45.5), 0.0);
  EXPECT_NEAR(RupeeRateSurcharge(100.0, 47.25, 45.5), 100.0 * 47.25 / 45.5 - 100.0, 1e-12);
  // A damaged price file with a current rate of 0 leaves the total as it is.
  EXPECT_EQ(RupeeRateSurcharge(100.0, 45.5, 0.0), 0.0);
}

TEST(OrderPricingInstall, RemovingLeavesWhatOthersInstalledMeanwhile) {
  const TJobSlots before = GetJobSlots();
  InstallOrderPricing();
  EXPECT_TRUE(GetJobSlots().Calculator);
  EXPECT_TRUE(GetPlanPricing().MakeFabCalculator);
  EXPECT_TRUE(GetValidationServices().AddFabricatorProgressSteps);
  TJobSlots slots = GetJobSlots();
  slots.Pieces = [](CPart&) { return std::unique_ptr<IPartPieces>(); };
  SetJobSlots(std::move(slots));
  RemoveOrderPricing();
  EXPECT_TRUE(GetJobSlots().Pieces);
  EXPECT_EQ(static_cast<bool>(GetJobSlots().Calculator), static_cast<bool>(before.Calculator));
  EXPECT_FALSE(GetPlanPricing().MakeFabCalculator);
  EXPECT_FALSE(GetValidationServices().AddFabricatorProgressSteps);
  SetJobSlots(before);
}

// Plans of fabricators 5 and 7 priced by the real fabricator and order price calculators.
class OrderPricing : public PlanTest {
protected:
  OrderPricing() {
    InstallOrderPricing();
    TValidationServices validation = GetValidationServices();
    validation.SendErrorReport = [this](CJob&, const AnsiString& subject, const AnsiString& text) {
      Reports.push_back(subject + ": " + text);
    };
    previousValidation_ = SetValidationServices(std::move(validation));
  }
  ~OrderPricing() override {
    SetValidationServices(std::move(previousValidation_));
    RemoveOrderPricing();
  }

  // Fabricator 5 and 7 with the columns given (every other column 0).
  void LoadPlanFabricators(std::map<std::string, std::string> fab5, std::map<std::string, std::string> fab7 = {}) {
    LoadFabricators(fab_test::PriceText()
                        .Fabricator(5, 3, fab5)
                        .Fabricator(7, 3, fab7)
                        .Machine(51, 8, 5, {{kLatenessValue, "0"}})
                        .Machine(52, 1, 5, {{kLatenessValue, "0"}})
                        .Machine(71, 8, 7, {{kLatenessValue, "0"}}));
  }
  // General constants from a [General] section of the given entries.
  void UseGeneralConstants(const std::string& entries) {
    generalStore_ = std::make_unique<fab_test::Store>("[General]\n" + entries);
    FreeGeneralConstants();
    CreateGeneralConstants(&generalStore_->store);
  }
  COrderPriceCalculator& OrderCalculator() { return GetJobCalculator(Job())->GetOrderPriceCalculator(); }
  CFabPriceCalculator& FabCalculator(CManufacturingPlan& plan, std::int32_t index) {
    return dynamic_cast<CFabPriceCalculator&>(*plan.GetFabPoint(index)->GetPriceCalculator());
  }
  // Prices the plan with the breakdown written into a fresh collection.
  TRows PriceWithInfo(CManufacturingPlan& plan) {
    Job().SetInfoCollection(std::make_unique<CInfoCollection>(kInfoModeFullTree));
    Job().InfoMode = true;
    CInfoCollection& info = *Job().GetInfoCollection();
    info.AddNode("Order, info", false, -1);
    info.BeginGrid(2, false, false);
    info.ReserveGridElem("Order", "");
    info.AddNode("Order", true, -1);
    info.BeginGrid(2, false, false);
    OrderCalculator().CalcMfgPlan(&plan);
    return Rows(*Job().GetInfoCollection());
  }

  std::vector<std::string> Reports;

private:
  TValidationServices previousValidation_;
  std::unique_ptr<fab_test::Store> generalStore_;
};

TEST_F(OrderPricing, TheLegsBoxRulesKnowThePartsWoodsForAWoodBox) {
  ASSERT_NE(Job().GetPart(), nullptr);
  const TJobLegContext legs(Job());
  EXPECT_EQ(legs.Box.GetMaterialsList(), &Job().GetPart()->GetMaterialsList());
  EXPECT_EQ(&legs.Context.Box, &legs.Box);
}

TEST_F(OrderPricing, ShipmentOverheadIsSharedByTheConsolidatedOrders) {
  LoadPlanFabricators({{"ShipmentOverheadCost", "9"}, {"OrderOverheadCost", "1.5"}});
  Job().GetJobSettingsInfo().PaymentMethod = 1;
  // Legs that are not priced (no shipping tables here).
  auto plan = MakePlan({"51"}, {{5, -1, -1}, {-1, -2, -1}});
  plan->GetShipping(0)->ShCosts.ConsolidationQty = 3;
  const TRows rows = PriceWithInfo(*plan);
  CFabricatorPoint* point = plan->FindFabPoint(5);
  // Record 51 prices to $51; 1.50 administration and 9 / 3 shipment overhead.
  EXPECT_NEAR(point->GetPrice(), 51.0 + 1.5 + 3.0, 1e-9);
  // All of it booked by the fabricator (the order adds the hub's overhead and the rounding).
  EXPECT_NEAR(point->GetTotals()[0], 55.5, 1e-9);
  EXPECT_TRUE(rows.Has("Shipment processing order overhead*|1/3|(const) $9.00")) << ::testing::PrintToString(rows.Rows);
  EXPECT_THAT(rows.Hints, Contains(std::string(kBatchSurchargeHint)));
  // One order alone carries the whole overhead, as a parameter row.
  plan->GetShipping(0)->ShCosts.ConsolidationQty = 1;
  const TRows single = PriceWithInfo(*plan);
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0 + 1.5 + 9.0, 1e-9);
  EXPECT_FALSE(single.Has("1/"));
}

TEST_F(OrderPricing, MinimumJobCostRaisesOnlyTotalsBelowIt) {
  const struct {
    const char* Minimum;
    double Price;
    bool Row;
  } cases[] = {{"51", 51.0, false}, {"60", 60.0, true}, {"0", 51.0, false}};
  for (const auto& c : cases) {
    LoadPlanFabricators({{"Minimum", c.Minimum}});
    auto plan = MakePlan({"51"});
    const TRows rows = PriceWithInfo(*plan);
    EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), c.Price, 1e-9) << c.Minimum;
    EXPECT_EQ(rows.Has(kMinJobCostCaption), c.Row) << c.Minimum;
    if (c.Row) {
      EXPECT_TRUE(rows.Has("Min job cost adjustment||$60.00|$9.00")) << ::testing::PrintToString(rows.Rows);
    }
    DestroyWorks();
  }
}

TEST_F(OrderPricing, ManagingSeveralFabricatorsIsChargedOnceAtTheMainOne) {
  LoadPlanFabricators({});
  // The default "FabManagingMultiFabJobCost" is $5. The laser's records price to their machine
  // ID, the plain mill's to 0.
  auto single = MakePlan({"51", "52"});
  OrderCalculator().CalcMfgPlan(single.get());
  EXPECT_NEAR(single->FindFabPoint(5)->GetPrice(), 51.0, 1e-9);

  auto several = MakePlan({"51", "71", "52"});
  const TRows rows = PriceWithInfo(*several);
  ASSERT_EQ(several->GetFabPointsCount(), 4);
  EXPECT_NEAR(several->GetFabPoint(1)->GetPrice(), 51.0 + 5.0, 1e-9);  // fabricator 5, its first visit
  EXPECT_NEAR(several->GetFabPoint(2)->GetPrice(), 71.0, 1e-9);
  // Fabricator 5 again, with nothing made or packed there: it costs nothing.
  EXPECT_NEAR(several->GetFabPoint(3)->GetPrice(), 0.0, 1e-9);
  int managing = 0;
  for (const std::string& row : rows.Rows) managing += row.find("Cost of managing multi-fab job") != std::string::npos;
  EXPECT_EQ(managing, 1);
}

TEST_F(OrderPricing, RupeeRateChangeSurchargeOnlyWhenTheRatesDiffer) {
  LoadPlanFabricators({});
  auto plan = MakePlan({"51"});
  const TRows equal = PriceWithInfo(*plan);
  EXPECT_FALSE(equal.Has(kRupeeSurchargeCaption));
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0, 1e-9);

  UseGeneralConstants("DizuRupeeExchangeRate=50\nCurrentRupeeExchangeRate=40\n");
  const TRows changed = PriceWithInfo(*plan);
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0 * 50.0 / 40.0, 1e-9);
  EXPECT_TRUE(changed.Has("Dollar/Rupee rate change surcharge|20.00|$51.00|$12.75|%")) << ::testing::PrintToString(changed.Rows);
  EXPECT_NEAR(plan->FindFabPoint(5)->GetTotals()[0], 51.0 * 1.25, 1e-9);

  // A current rate of 0 leaves the price unscaled instead of infinite.
  UseGeneralConstants("DizuRupeeExchangeRate=50\nCurrentRupeeExchangeRate=0\n");
  OrderCalculator().CalcMfgPlan(plan.get());
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0, 1e-9);
  EXPECT_TRUE(std::isfinite(plan->OrderCost.GrandTotal));
}

TEST_F(OrderPricing, TheHubChargesItsOverheadFirstAndItsBookkeepingLast) {
  LoadPlanFabricators({});
  // A maker's record after the fabricator makes a second, last visit of the hub.
  auto twice = MakePlan({"51", "-1"}, {{5, -1, -1}, {-1, -2, -1}});
  const TRows rows = PriceWithInfo(*twice);
  ASSERT_EQ(twice->GetFabPointsCount(), 3);
  EXPECT_TRUE(rows.Has("International processing overhead")) << ::testing::PrintToString(rows.Rows);
  EXPECT_TRUE(rows.Has("Process incoming "));
  EXPECT_TRUE(rows.Has("Bookkeeping cost (CC, paying fab, etc.)"));
  EXPECT_TRUE(rows.Has("Process outgoing order"));
  EXPECT_GT(twice->GetFabPoint(0)->GetPrice(), 0.0);
  EXPECT_GT(twice->GetFabPoint(2)->GetPrice(), 0.0);
  EXPECT_NEAR(twice->OrderCost.OverheadCost, twice->GetFabPoint(0)->GetPrice() + twice->GetFabPoint(2)->GetPrice(),
              1e-9);

  // A single visit: the overhead there, never the bookkeeping.
  auto once = MakePlan({"51"}, {{5, -1, -1}});
  const TRows single = PriceWithInfo(*once);
  EXPECT_TRUE(single.Has("International processing overhead"));
  EXPECT_FALSE(single.Has("Bookkeeping cost"));
  EXPECT_FALSE(single.Has("Process outgoing order"));
}

TEST_F(OrderPricing, DecorativeItemsSurchargeTheFabricatorsOwnBase) {
  LoadPlanFabricators({});
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(5);  // only for bent parts: this one is not
  Made.Decorative->Items[0].SurchargePercent = 10.0;
  Made.Decorative->Items[1].SurchargePercent = 50.0;
  auto plan = MakePlan({"51"});
  const TRows rows = PriceWithInfo(*plan);
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0 * 1.1, 1e-9);
  EXPECT_TRUE(rows.Has("\"Decorative\" option: Item 4|10 (const)|$51.00|$5.10|%")) << ::testing::PrintToString(rows.Rows);
  EXPECT_FALSE(rows.Has("Item 5"));
}

TEST_F(OrderPricing, AvoidingDentsCostsOnePercentWhenTheMillMachinesEverySurface) {
  LoadPlanFabricators({});
  Job().AddDecorativeItem(6);
  Made.Decorative->Items[2].SurchargePercent = 10.0;
  auto plan = MakePlan({"51"});
  const struct {
    std::vector<std::uint8_t> Machines;
    bool AllSurfaces;
    double Percent;
  } cases[] = {{{mtMill}, true, 1.0}, {{mtMill}, false, 10.0}, {{}, true, 10.0}};
  for (const auto& c : cases) {
    UseMachines(c.Machines);
    Machine<TestMill>(mtMill).AllSurfaces = c.AllSurfaces;
    OrderCalculator().CalcMfgPlan(plan.get());
    EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 51.0 * (1.0 + c.Percent / 100.0), 1e-9)
        << c.Machines.size() << " " << c.AllSurfaces;
  }
}

TEST_F(OrderPricing, SchedulingAndSlackAlongThreeFabricators) {
  LoadPlanFabricators({});
  auto plan = MakePlan({"51", "71", "52"});
  // Each record's own availability ("A") is 8 days; its price is cached.
  for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = plan->GetSFR(i);
    TTimeComponent availability;
    availability.Letter = "A";
    availability.Days = 8.0;
    record->TimeComponentsManager.AddComponent(availability);
    record->Priced = true;
  }
  OrderCalculator().CalcMfgPlan(plan.get());
  const struct {
    bool Scheduling, Slack;
  } expected[] = {{false, true}, {true, true}, {true, false}};
  for (std::int32_t p = 1; p <= 3; ++p) {
    const CTimeComponentsManager& components = FabCalculator(*plan, p).GetTimeComponents();
    bool scheduling = false, slack = false;
    for (std::int32_t i = 0; i < components.GetCount(); ++i) {
      const TTimeComponent* c = components.GetComponentByIndex(i);
      if (c->Caption == "Fab final machine scheduling") {
        scheduling = true;
        EXPECT_EQ(c->Id, -3);
        EXPECT_DOUBLE_EQ(c->Days, 0.5);
      }
      if (c->Caption.rfind("Multi fab scheduling slack", 0) == 0) {
        slack = true;
        EXPECT_EQ(c->Caption, "Multi fab scheduling slack (25% of 8 days)");
        EXPECT_DOUBLE_EQ(c->Days, 2.0);
        EXPECT_EQ(c->Kind, 2);
        EXPECT_EQ(c->Id, -900);
      }
    }
    EXPECT_EQ(scheduling, expected[p - 1].Scheduling) << "point " << p;
    EXPECT_EQ(slack, expected[p - 1].Slack) << "point " << p;
  }
}

TEST_F(OrderPricing, LegDelaysAreComponentsOfTheirOwn) {
  LoadPlanFabricators({});
  auto plan = MakePlan({"51"}, {{5, -1, 1}});
  TShippingCosts& costs = plan->GetShipping(0)->ShCosts;
  costs.TransitDays = 4;
  costs.ConsolidationQty = 2;
  costs.ConsolidationDelayDays = 3;
  costs.CustomsDelayDays = 2;
  OrderCalculator().CalcMfgPlan(plan.get());
  std::map<std::string, double> days;
  const CTimeComponentsManager& components = FabCalculator(*plan, 1).GetTimeComponents();
  for (std::int32_t i = 0; i < components.GetCount(); ++i)
    days[components.GetComponentByIndex(i)->Caption] = components.GetComponentByIndex(i)->Days;
  EXPECT_DOUBLE_EQ(days["Consolidation Delay"], 3.0);
  EXPECT_DOUBLE_EQ(days["Customs Delay"], 2.0);
  // The leg keeps its transit alone, so no delay is counted twice.
  EXPECT_DOUBLE_EQ(days["Ship from Fab 5 to Tessaline"], 4.0);
  EXPECT_DOUBLE_EQ(days["Packing"], 0.1);
  EXPECT_DOUBLE_EQ(days["Fab receiving delay"], 0.5);
}

TEST_F(OrderPricing, OrderTotalsWithShippingToTheCustomerAndTax) {
  LoadPlanFabricators({});
  Job().SetQuantity(3);
  Job().GetJobSettingsInfo().PaymentMethod = 0;
  TShippingAddress address = Job().GetShippingAddress();
  address.Country = "U.S.A.";
  address.State = "NJ";
  Job().SetShippingAddress(address);
  auto plan = MakePlan({"51"}, {{5, -1, 1}, {-1, -2, 1}});
  plan->GetShipping(1)->ShCosts.Surcharge = 12.0;
  OrderCalculator().CalcMfgPlan(plan.get());
  const TOrderCost& cost = plan->OrderCost;
  EXPECT_EQ(cost.PartsQty, 3);
  EXPECT_NEAR(cost.ShipToCustomerCost, 12.0, 1e-9);
  // The maker's hub charges its overhead for a job with something to make.
  const double overhead = cost.OverheadCost;
  EXPECT_GT(overhead, 0.0);
  // The fee (3 % of everything, shipping included) goes into the parts, which are then rounded
  // to a whole-cent price each; the tax leaves the shipping to the customer out.
  const double fee = RoundTo(0.03 * (51.0 + overhead + 12.0), 2);
  const double each = std::ceil((51.0 + fee + overhead) / 3.0 * 100.0 - 1e-6) / 100.0;
  EXPECT_NEAR(cost.PartsCost + cost.OverheadCost, 3.0 * each, 1e-9);
  EXPECT_NEAR(cost.Tax, RoundTo(0.06 * 3.0 * each, 2), 1e-9);
  EXPECT_NEAR(cost.GrandTotal, 3.0 * each + 12.0 + cost.Tax, 1e-9);
}

// The lines of a purchase order in the view, one string each.
std::vector<std::string> Lines(const CInfoLineBuffer& view) {
  std::vector<std::string> lines;
  for (std::int32_t i = 0; i < view.GetLineCount(); ++i) lines.push_back(view.GetLine(i));
  return lines;
}

// A packed leg: a box costing the dollars and no labour.
void PackLeg(CShipping& leg, double boxCost) {
  auto packing = std::make_unique<TPackingAtFabCost>();
  packing->BoxCost = boxCost;
  leg.ShCosts.Packing = std::move(packing);
}

TEST_F(OrderPricing, PurchaseOrderLinesOfTheFabricatorsOwnCosts) {
  LoadPlanFabricators({{"OrderOverheadCost", "1.5"}, {"ShipmentOverheadCost", "9"}, {"Minimum", "60"}});
  UseGeneralConstants("DizuRupeeExchangeRate=50\nCurrentRupeeExchangeRate=40\n");
  auto plan = MakePlan({"51"}, {{5, -1, -1}, {-1, -2, -1}});
  plan->GetShipping(0)->ShCosts.ConsolidationQty = 3;
  CInfoLineBuffer view;
  CFabInfoComposer composer(&Job(), &view, plan.get(), 5, kFabInfoOrdinary);
  OrderCalculator().CalcMfgPlan(plan.get());
  // 51 for the record, 1.50 + 9 / 3 administration, raised to the minimum of 60, then 60 x 50 / 40.
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 75.0, 1e-9);
  // The record's machine writes its own line; the hub writes none.
  EXPECT_THAT(Lines(view), ElementsAre("       $4.50   Administrative: $1.50 order + $3.00 ship ($9.00 / 3 avg consolidation)",
                                       "       $4.50   Min job cost adjustment ($60.00)",
                                       "      $15.00   Dollar/Rupee rate change"));
  EXPECT_NEAR(composer.FSubTotal, 24.0, 1e-9);
  EXPECT_TRUE(composer.FExtraPayments.empty());
}

TEST_F(OrderPricing, PurchaseOrderLinesAtTheMainFabricatorAndItsVendor) {
  LoadPlanFabricators({{"OrderOverheadCost", "2"}}, {{"OrderOverheadCost", "2"}});
  auto plan = MakePlan({"51", "71"}, {{5, 7, -1}, {7, -1, -1}, {-1, -2, -1}});
  PackLeg(*plan->GetShipping(1), 3.25);
  CInfoLineBuffer view;
  CFabInfoComposer composer(&Job(), &view, plan.get(), 5, kFabInfoOrdinary);
  OrderCalculator().CalcMfgPlan(plan.get());
  EXPECT_THAT(Lines(view), ElementsAre("       $2.00   Administrative: $2.00 order", "       $5.00   Managing multi-fab job"));
  // What the main fabricator pays its vendor: the vendor's whole price, for its processes.
  ASSERT_EQ(composer.FExtraPayments.size(), 1u);
  EXPECT_EQ(composer.FExtraPayments[0].FabID, 7);
  EXPECT_NEAR(composer.FExtraPayments[0].Amount, 71.0 + 2.0 + 3.25, 1e-9);
  EXPECT_THAT(composer.FExtraPayments[0].Text, ::testing::StartsWith("Amount you should pay "));

  // The vendor's own section: its lines, then its total.
  view.Clear();
  composer.FSupervisedFabID = 7;
  plan->SetSFRsPriced(false);
  plan->FindFabPoint(7)->CalculatePrice();
  EXPECT_THAT(Lines(view), ElementsAre("       $2.00   Administrative: $2.00 order",
                                       "       $3.25   Packing Materials; Packing Labor", "------------",
                                       "      $76.25   Total"));
  EXPECT_EQ(composer.FExtraPayments.size(), 1u);
}

// A tool half priced at $40 a job whose tool takes $30 of stock.
class ToolStockCalculator : public CPriceCalculator {
public:
  using CPriceCalculator::CPriceCalculator;
  double Calculate(std::uint8_t) override {
    TMfgCost cost(1);
    cost.SetJobCost(40.0);
    GetSFR()->GetPriceComponentsManager().SetComponent(1, cost);
    return cost.GetTotal();
  }
  void CalcMaterialCost(TMfgCost& cost) override {
    cost = TMfgCost(1);
    cost.SetJobCost(30.0);
  }
};

TEST_F(OrderPricing, ToolMaterialAndMarkupLinesBeforeTheToolsOwn) {
  LoadFabricators(fab_test::PriceText()
                      .Fabricator(5, 3, {{"FabMaterialMargin", "10"}})
                      .Fabricator(7, 3)
                      .Machine(53, 12, 5, {{kLatenessValue, "0"}}));
  Machine<TestComposite>(mtVacMold).Tool().SetPriceCalculator(
      [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
        return std::make_unique<ToolStockCalculator>(machine);
      });
  auto plan = MakePlan({"53"});
  CInfoLineBuffer view;
  CFabInfoComposer composer(&Job(), &view, plan.get(), 5, kFabInfoOrdinary);
  OrderCalculator().CalcMfgPlan(plan.get());
  const std::vector<std::string> lines = Lines(view);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "      $30.00   Tool material");
  EXPECT_EQ(lines[1], "       $3.00   Material markup");
  EXPECT_THAT(lines[2], ::testing::EndsWith("#53)"));
  EXPECT_THAT(lines[2], ::testing::StartsWith("      $40.00   "));
  // The tool's stock and the tool itself are tooling.
  EXPECT_NEAR(plan->OrderCost.ToolingCost, 30.0 + 40.0 + 3.0, 1e-9);
}

// A run half priced at $60 a job whose part takes $20 of stock a part.
class RunStockCalculator : public CPriceCalculator {
public:
  using CPriceCalculator::CPriceCalculator;
  double Calculate(std::uint8_t) override {
    TMfgCost cost(1);
    cost.SetJobCost(60.0);
    GetSFR()->GetPriceComponentsManager().SetComponent(1, cost);
    return cost.GetTotal();
  }
  void CalcMaterialCost(TMfgCost& cost) override {
    cost = TMfgCost(1);
    cost.SetPartCost(20.0);
  }
};

// A part made by a run-and-tool machine (a vacuum mold): the records are the halves', the part's
// machine is the composite, and its run bears the part's material beside the tool's stock.
TEST_F(OrderPricing, TheRunOfACompositeMainMachineBearsThePartsMaterial) {
  LoadFabricators(fab_test::PriceText()
                      .Fabricator(5, 3, {{"FabMaterialMargin", "10"}})
                      .Fabricator(7, 3)
                      .Machine(53, 12, 5, {{kLatenessValue, "0"}})
                      .Machine(54, 11, 5, {{kLatenessValue, "0"}}));
  auto& mold = Machine<TestComposite>(mtVacMold);
  mold.Tool().SetPriceCalculator([](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<ToolStockCalculator>(machine);
  });
  mold.Run().SetPriceCalculator([](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<RunStockCalculator>(machine);
  });
  UseMachines({mtVacMold});
  ASSERT_EQ(Part().GetMainFabricationMachine(), &mold);
  auto plan = MakePlan({"53", "54"});
  const TRows rows = PriceWithInfo(*plan);
  EXPECT_TRUE(rows.Has("Part material")) << ::testing::PrintToString(rows.Rows);
  // Both materials and the 10 % markup on their $50; the tool's stock and the tool are tooling.
  EXPECT_TRUE(rows.Has("Fab material markup|10 (const)|$50.00|$5.00")) << ::testing::PrintToString(rows.Rows);
  EXPECT_NEAR(plan->OrderCost.ToolingCost, 30.0 + 40.0, 1e-9);
  EXPECT_NEAR(plan->FindFabPoint(5)->GetPrice(), 30.0 + 40.0 + 20.0 + 5.0 + 60.0, 1e-9);
}

TEST_F(OrderPricing, DecorativeLinesAndTheirAdjustmentAtALaterVisit) {
  LoadPlanFabricators({});
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(6);
  Made.Decorative->Items[0].SurchargePercent = 10.0;
  Made.Decorative->Items[2].SurchargePercent = 2.5;
  // Fabricator 5 makes, 7 makes, 5 finishes: a second visit of 5 with its own packing.
  auto plan = MakePlan({"51", "71", "52"}, {{5, 7, -1}, {7, 5, -1}, {5, -1, -1}, {-1, -2, -1}});
  PackLeg(*plan->GetShipping(0), 9.0);
  PackLeg(*plan->GetShipping(2), 8.0);
  CInfoLineBuffer view;
  CFabInfoComposer composer(&Job(), &view, plan.get(), 5, kFabInfoOrdinary);
  OrderCalculator().CalcMfgPlan(plan.get());
  // The first visit surcharges 12.5 % of its managing cost, record and packing (5 + 51 + 9); the
  // second 12.5 % of its packing alone, merged into that packing's line.
  EXPECT_THAT(Lines(view),
              ElementsAre("       $5.00   Managing multi-fab job", "       $9.00   Packing Materials; Packing Labor",
                          "       $8.13   \"Decorative\" surcharge", "            $6.50   Item 4 - 10% of $65.00",
                          "            $1.63   Item 6 - 2.5% of $65.00",
                          "       $9.00   Packing Materials; Packing Labor (adjusted 12.5% for handling decorative parts)"));
  EXPECT_NEAR(composer.FSubTotal, 5.0 + 9.0 + 8.125 + 8.0 + 1.0, 1e-9);
  EXPECT_NEAR(plan->GetFabPoint(3)->GetPrice(), 9.0, 1e-9);
}

TEST_F(OrderPricing, ALaterVisitWithoutPackingShowsItsAdjustmentOnALineOfItsOwn) {
  LoadPlanFabricators({});
  Job().AddDecorativeItem(4);
  Made.Decorative->Items[0].SurchargePercent = 10.0;
  // The second visit of 5 packs nothing of its own but makes: record 51 again prices to $51.
  auto plan = MakePlan({"52", "71", "51"}, {{5, 7, -1}, {7, 5, -1}, {5, -1, -1}, {-1, -2, -1}});
  PackLeg(*plan->GetShipping(0), 4.0);
  CInfoLineBuffer view;
  CFabInfoComposer composer(&Job(), &view, plan.get(), 5, kFabInfoOrdinary);
  OrderCalculator().CalcMfgPlan(plan.get());
  const std::vector<std::string> lines = Lines(view);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "       $5.10   \"Decorative\" surcharge (adjusted 10% for handling decorative parts)");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "       $4.00   Packing Materials; Packing Labor"), 1);
}

}  // namespace
