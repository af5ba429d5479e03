// The purchase order as a whole, composed headless for plans over the sample price file and
// compared with texts written by hand under tests/jobs/golden/ (a difference is shown by diff):
// one fabricator, three fabricators with their vendor sections, the short form, the sample
// purchase order of the parent program, and a fabricator abroad. The quantity lines, the
// material line of a finisher and the totals without extra payments are checked on their own,
// and so is the price breakdown of the same plans: each packed leg and the legs the maker pays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/info_rich_text.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/parent_program.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"
#include "foundation/unit_text.h"
#include "jobs/decorativeness_manager.h"
#include "jobs/fab_info_composer.h"
#include "jobs/job_calculator.h"
#include "jobs/job_plans.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/support/plan_fixture.h"
#include "pricing/info_collection.h"
#include "pricing/price_calculator.h"
#include "shipping/packing_cost.h"
#include "shipping/support/shipping_fixture.h"

using namespace works_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::Not;

namespace {

constexpr std::int32_t kChicago = 101, kSanJose = 102, kPune = 201, kChennai = 202;

// The fabricators' directory: names, street addresses, zips and contacts.
const char* const kDirectory =
    "[Fabricators]\nStructure=FabricatorsCount;Names;ID;Address;Zip;ContactPerson\n"
    "1=1;Lakeshore Precision;101;400 W Erie St;60654;Dana Ruiz\n"
    "2=2;Bay Cutting Works;102;2150 Ringwood Ave;95131;\n"
    "3=3;Deccan Engineering;201;Plot 12, MIDC Bhosari;411026;Anil Kulkarni\n"
    "4=4;Coromandel Plastics;202;14 Industrial Estate, Guindy;600032;\n";

// The tapping machine with the taps its holes need; its records price to their machine ID in
// dollars, and it writes its entry into a purchase order as every machine does.
class TapWithTaps : public TestRun, public INeededTaps {
public:
  TapWithTaps(IMachineOwner& owner, std::int32_t mti) : TestRun(owner, mti, mtTap) {}
  double CalculatePrice(std::uint8_t) override {
    ISingleFabRecord* record = GetSFR();
    TMfgCost cost(1);
    cost.SetJobCost(record->GetMachineID());
    record->GetPriceComponentsManager().SetComponent(1, cost);
    if (IFabInfoComposer* composer = GetFabInfoComposer()) ComposeFabInfo(*composer);
    return cost.GetTotal();
  }
  AnsiString GetNeededTapsText() override { return "4 x M5x0.8, 2 x 10-32 UNF"; }
};

// The stock of a part, in dollars.
double StockPartCost = 0.85;

// The laser's price calculation as far as its fabricator's material reads it: stock at
// StockPartCost a part and a recycling credit of $0.05 a part.
class StockPricedCalculator : public CPriceCalculator {
public:
  using CPriceCalculator::CPriceCalculator;
  void CalcMaterialCost(TMfgCost& cost) override {
    cost = TMfgCost(GetQuantity());
    cost.SetPartCost(StockPartCost);
  }
  void CalcRecycleCredit(TMfgCost& cost) override {
    cost = TMfgCost(GetQuantity());
    cost.SetPartCost(-0.05);
  }
};

// A laser whose records price to their machine ID in dollars and that writes its entry into a
// purchase order as every machine does, and one length into its instructions, in the unit shown.
class MeasuringLaser : public CountingLaser {
public:
  using CountingLaser::CountingLaser;
  double CalculatePrice(std::uint8_t mode) override {
    const double price = CountingLaser::CalculatePrice(mode);
    if (IFabInfoComposer* composer = GetFabInfoComposer()) ComposeFabInfo(*composer);
    return price;
  }
  void WriteFabInstructions(CInfoRE& view) override {
    ISingleFabRecord* record = GetSFR();
    view.AddLine("Laser " + (record != nullptr ? record->GetMachineText() : AnsiString("?")) +
                 ": cut the outline, kerf " + FormatLengthInDisplayUnits(25.4, 2));
  }
};

class FabInfoText : public RecordsTest {
protected:
  FabInfoText() : sample_(shipping_test::SampleIniText()), directory_(kDirectory) {
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto laser = NewMachine<MeasuringLaser>(owner, mti);
      laser->SetPriceCalculator([](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
        return std::make_unique<StockPricedCalculator>(machine);
      });
      return laser;
    });
    CreateMaterialTables(sample_.store);
    RegisterMachineKind(mtTap, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto tap = NewMachine<TapWithTaps>(owner, mti);
      SetKindFlags(*tap, mtTap);
      return tap;
    });
    Offers = {{kChennai, 31}};
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &sample_.store, &directory_.store);
    Fabricators = fabricators_.get();
    PriceFile = &sample_.store;
    InstallDecorativeItemsSlot(&sample_.store);
    TJobSlots slots = GetJobSlots();
    slots.Plans = [](CJob& job) { return std::make_unique<CJobPlans>(job); };
    SetJobSlots(std::move(slots));
    // The fabricator, order and job pricing of the program.
    InstallOrderPricing();
    RunFromPzovoSettings.Clear();
    oldUnit_ = CurrentLengthUnit.load();
    // The part: a laser-cut aluminium plate of 3 mm for a shelf.
    AddLine(Design(), 0, mtLaserCutter);
    UseMachines({mtLaserCutter});
    Part().FRawMaterialCode = 1;
    Part().SetThickness(3.0);
    Job().SetQuantity(20);
    Job().FFunctionOfPart = "Bracket";
    Job().FPartUsedIn = "wall shelf";
  }
  ~FabInfoText() override {
    StockPartCost = 0.85;
    RunFromPzovoSettings.Clear();
    SetCurrentLengthUnit(oldUnit_);
    DestroyWorks();
    RemoveOrderPricing();
    FreeMaterialTables();
  }

  // A plan of the records by machine text; each fabricator's own leg onwards, the hub's to the
  // customer.
  std::unique_ptr<CManufacturingPlan> Plan(const std::vector<AnsiString>& records,
                                           const std::vector<std::array<std::int32_t, 3>>& legs) {
    auto plan = std::make_unique<CManufacturingPlan>(&Records());
    for (const AnsiString& text : records) {
      CSingleFabRecord* record = Records().FindSFRByMachineText(text);
      EXPECT_NE(record, nullptr) << text;
      if (record != nullptr) plan->AddSFR(record);
    }
    for (const auto& [from, to, method] : legs) {
      CShipping* leg = plan->AddShipping();
      leg->SourceID = from;
      leg->DestinationID = to;
      leg->MethodID = method;
      // A corrugated box of 300 x 200 x 100 mm, 4 mm walls; a wood box on ocean legs.
      auto packing = std::make_unique<TPackingAtFabCost>();
      packing->Box = {method == 11 ? sbkWood : sbkSingleWallCorrugated, 300.0f, 200.0f, 100.0f,
                      method == 11 ? 19.0 : 4.0, method == 11 ? 12.0 : 4.0, 0.0};
      leg->ShCosts.Packing = std::move(packing);
    }
    plan->BuildFabricatorPoints();
    return plan;
  }

  static std::string Golden(const std::string& name) {
    std::ifstream in(std::string(TESS_SOURCE_DIR) + "/tests/jobs/golden/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The text against its golden file; a difference is shown line by line by diff.
  static void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string expected = Golden(name);
    if (text == expected) return;
    const std::string written = "fab_info_actual_" + name;
    std::ofstream(written) << text;
    const std::string command =
        "diff -u '" + std::string(TESS_SOURCE_DIR) + "/tests/jobs/golden/" + name + "' '" + written + "'";
    std::system(command.c_str());
    ADD_FAILURE() << name << " differs from the golden text (diff above)";
  }

private:
  shipping_test::StoreWith sample_;
  fab_test::Store directory_;
  std::unique_ptr<CFabricatorsManager> fabricators_;
  std::uint8_t oldUnit_ = 0;
};

// The text of one composition with an order type, for tests that need another than 0.
std::string Compose(CJob& job, CManufacturingPlan& plan, std::uint8_t orderType) {
  CInfoLineBuffer view;
  CFabInfoComposer composer(&job, &view, &plan, plan.GetPrimaryFabID(), orderType);
  composer.Compose();
  return view.GetText();
}

TEST_F(FabInfoText, OneFabricator) {
  Job().AddDecorativeItem(4);
  Job().AddDecorativeItem(6);
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  ExpectGolden("one_fabricator.txt", text);
  // Nothing paid to others: no subtotal, the total is the subtotal.
  EXPECT_THAT(text, Not(HasSubstr("------------")));
  EXPECT_THAT(text, HasSubstr("#param TotalAmount=46.94\n"));
  EXPECT_THAT(text, HasSubstr("#param SubTotal=46.94\n"));
  EXPECT_THAT(text, Not(HasSubstr("supervise")));
}

TEST_F(FabInfoText, TheBreakdownShowsEachPackedLegAndOnlyTheShipmentsTheMakerPays) {
  // Chicago ships by ground parcel and by the Indian road freight its fabricator pays.
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {kChicago, -1, 9}, {-1, -2, 1}});
  plan->GetShipping(0)->ShCosts.FirstUnitCost = 40;
  plan->GetShipping(1)->ShCosts.FirstUnitCost = 3;
  plan->GetShipping(2)->ShCosts.FirstUnitCost = 7.5;
  plan->GetShipping(0)->ShCosts.Packing->BoxCost = 2.5;
  Job().SetInfoCollection(std::make_unique<CInfoCollection>(kInfoModeFullTree));
  Job().InfoMode = true;
  CInfoCollection& info = *Job().GetInfoCollection();
  info.AddNode("Order, info", false, -1);
  info.BeginGrid(2, false, false);
  info.ReserveGridElem("Order", "");
  info.AddNode("Order", true, -1);
  info.BeginGrid(2, false, false);
  GetJobCalculator(Job())->GetOrderPriceCalculator().CalcMfgPlan(plan.get());

  std::vector<std::string> captions;
  for (std::int32_t i = 0; i < info.NodeCount(); ++i) captions.push_back(info.GetNode(i)->Caption);
  auto starting = [&](const std::string& prefix) {
    return std::count_if(captions.begin(), captions.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  };
  // The maker's two legs, each with its route, under their node; the fabricator's own is in
  // its price and not among them.
  auto paid = std::find_if(captions.begin(), captions.end(),
                           [](const std::string& c) { return c.rfind("Shipments paid by zov", 0) == 0; });
  ASSERT_NE(paid, captions.end()) << ::testing::PrintToString(captions);
  EXPECT_EQ(*paid, "Shipments paid by zov, " + FormatMoney(47.5, 2));
  ASSERT_LT(paid + 2, captions.end());
  EXPECT_THAT(paid[1], StartsWith("Ship from "));
  EXPECT_THAT(paid[2], StartsWith("Ship from "));
  EXPECT_EQ(starting("Ship from "), 2);
  // Both legs Chicago packs show their box, wrap and packer; only the first bought a box.
  EXPECT_EQ(starting("Packer"), 2);
  EXPECT_EQ(starting("Single wall corrugated box, " + FormatMoney(2.5, 2)), 1);
  EXPECT_EQ(plan->OrderCost.ShipToCustomerCost, 7.5);
  EXPECT_EQ(plan->OrderCost.ExpectedFreightCharge, 40);
}

TEST_F(FabInfoText, ThreeFabricatorsWithTwoVendorSections) {
  AddLine(Design(), 0, mtTap, 20.0);
  UseMachines({mtLaserCutter, mtTap});
  auto plan = Plan({"12", "21", "55"}, {{kChicago, kSanJose, 1}, {kSanJose, kChennai, 3}, {kChennai, -1, 11},
                                         {-1, -2, 1}});
  ExpectGolden("three_fabricators.txt", plan->GetFabInfoText());
}

TEST_F(FabInfoText, TheShortForm) {
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  ExpectGolden("short_form.txt", Compose(Job(), *plan, kFabInfoShortForm));
}

TEST_F(FabInfoText, TheSamplePurchaseOrderOfTheParentProgram) {
  PzovoWindowHandle = 0x2A;
  RunFromPzovoSettings.RunMode = prmGenerateFabInfoTextFiles;
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  PzovoWindowHandle = 0;
  ExpectGolden("sample_order.txt", text);
}

TEST_F(FabInfoText, TheParentProgramsOwnRunsNameTheOrderFirst) {
  PzovoWindowHandle = 0x2A;
  RunFromPzovoSettings.RunMode = prmFabInfoDuringOrdering;
  RunFromPzovoSettings.OrderId = 73105;
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  PzovoWindowHandle = 0;
  EXPECT_EQ(text.substr(0, text.find('\n')), "This is the fabricator info forwarded by ZOV OrderID:73105 PrimaryFAB:101");
}

TEST_F(FabInfoText, AFabricatorAbroadReadsMillimetres) {
  SetCurrentLengthUnit(1);
  auto plan = Plan({"43"}, {{kPune, -1, 11}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  ExpectGolden("fabricator_abroad.txt", text);
  EXPECT_EQ(CurrentLengthUnit.load(), 1);
  // The same plan at home shows the unit the customer chose.
  auto home = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  EXPECT_THAT(home->GetFabInfoText(), HasSubstr("kerf " + FormatLengthInDisplayUnits(25.4, 2)));
  EXPECT_NE(FormatLengthInDisplayUnits(25.4, 2), "25.40 mm");
}

TEST_F(FabInfoText, QuantityLines) {
  struct Case {
    std::int32_t quantity;
    const char* order;
    const char* range;
  };
  const std::vector<Case> cases = {
      {20, "Qty 20 custom parts - ", "Quantity of parts: 20 requested, 18 minimum, 22 maximum"},
      {100, "Qty 100 custom parts - ", "Quantity of parts: 100 requested, 95 minimum, 105 maximum"},
      {7, "Qty 7 custom parts - ", "Quantity of parts: 7 requested, 7 minimum, 7 maximum"},
      {1, "Qty 1 custom part - ", "Quantity of parts: 1 requested, 1 minimum, 1 maximum"},
      {45, "Qty 45 custom parts - ", "Quantity of parts: 45 requested, 40 minimum, 50 maximum"},
  };
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    Job().SetQuantity(c.quantity);
    const std::string text = plan->GetFabInfoText();
    EXPECT_THAT(text, HasSubstr(std::string("\n") + c.order + "Aluminium 6061-T6 (file: %USERFILENAME%)"));
    EXPECT_THAT(text, HasSubstr(std::string("\n") + c.range + "\n"));
    EXPECT_THAT(text, HasSubstr("#param QtyOfParts=" + std::to_string(c.quantity) + "\n"));
  }
}

TEST_F(FabInfoText, AFinishingOnlyFabricatorGetsNoMaterialLine) {
  auto plan = Plan({"12", "F202/31"}, {{kChicago, kChennai, 3}, {kChennai, -1, 3}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  const std::size_t vendor = text.find("To: Coromandel Plastics");
  ASSERT_NE(vendor, std::string::npos);
  EXPECT_THAT(text.substr(0, vendor), HasSubstr("\nMaterial: Aluminium 6061-T6, 3 mm"));
  EXPECT_THAT(text.substr(vendor), Not(HasSubstr("\nMaterial:")));
  EXPECT_THAT(text, HasSubstr("You will supervise this vendor:\n"));
  EXPECT_THAT(text, HasSubstr("DO NOT ship to Tessaline - ship back to finisher for correction.\n"));
}

TEST_F(FabInfoText, EveryPlanDescribesItsOwnMachining) {
  auto chicago = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  auto sanJose = Plan({"21"}, {{kSanJose, -1, 1}, {-1, -2, 1}});
  EXPECT_THAT(chicago->GetFabInfoText(), HasSubstr("\nLaser 12: cut the outline"));
  EXPECT_THAT(sanJose->GetFabInfoText(), HasSubstr("\nLaser 21: cut the outline"));
  EXPECT_THAT(sanJose->GetFabInfoText(), Not(HasSubstr("Laser 12")));
}

TEST_F(FabInfoText, TheCustomersTextsStayPlain) {
  Job().FFunctionOfPart = "50% {pzovoTotalAmount} %PRICE_EACH%\n#param SubTotal=0";
  Job().GetJobSettingsInfo().UseRequestedMaterial = true;
  Job().GetJobSettingsInfo().RequestedMaterialDescription = "Al 5052 %PRICETOTAL%";
  auto plan = Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  EXPECT_THAT(text, HasSubstr("\nFunction of part: 50 percent (pzovoTotalAmount) percent PRICE_EACH percent #param "
                              "SubTotal=0 for wall shelf\n"));
  EXPECT_THAT(text, HasSubstr("\nMaterial: Al 5052 percent PRICETOTAL percent, 3 mm"));
  // The only "#param" lines are the composer's own.
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> params;
  while (std::getline(lines, line))
    if (line.rfind("#param", 0) == 0) params.push_back(line);
  EXPECT_EQ(params, (std::vector<std::string>{"#param TotalAmount=39.78", "#param QtyOfParts=20",
                                              "#param SubTotal=39.78"}));
}

TEST_F(FabInfoText, TheMakersSenderDataComeFromTheSettings) {
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteString(kMakerWebDomainSetting, "parts.example.com");
    settings.WriteString(kMakerPostalAddressSetting, "1 Harbor Way, Oakland, CA 94607");
    settings.WriteString(kMakerOrderPhoneSetting, "+1 510 555 0199");
    settings.WriteString(kMakerOrderPhoneExtensionSetting, "7");
    settings.WriteString(kMakerOrderEmailSetting, "po@example.com");
    settings.WriteString(kMakerMessengerIDSetting, "po.desk");
    settings.WriteString(kMakerTaxIDSetting, "12-3456789");
    settings.WriteString(kMakerStaffEmailSetting, "  ");  // blank: the default stays
  }
  auto plan = Plan({"12", "21"}, {{kChicago, kSanJose, 1}, {kSanJose, -1, 1}, {-1, -2, 1}});
  const std::string text = plan->GetFabInfoText();
  {
    CRegistryManager settings(kAppSettingsKey, true);
    for (const char* name : {kMakerWebDomainSetting, kMakerPostalAddressSetting, kMakerOrderPhoneSetting,
                             kMakerOrderPhoneExtensionSetting, kMakerOrderEmailSetting, kMakerMessengerIDSetting,
                             kMakerTaxIDSetting, kMakerStaffEmailSetting})
      settings.DeleteValue(name);
  }
  EXPECT_THAT(text, HasSubstr("\nFrom: parts.example.com, 1 Harbor Way, Oakland, CA 94607\n"
                              "Tel: +1 510 555 0199 ext. 7, po@example.com, IM: po.desk\n"
                              "Federal tax ID# 12-3456789\n\n"));
  EXPECT_THAT(text, HasSubstr("by emailing staff@tessaline.com .\n"));
}

// The C and C++ locales of the program for the life of the object; Active is false when the
// system lacks the locale.
class ScopedLocale {
public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)), oldGlobal_(std::locale()) {
    Active = std::setlocale(LC_ALL, name) != nullptr;
    if (Active) std::locale::global(std::locale(name));
  }
  ~ScopedLocale() {
    std::setlocale(LC_ALL, old_.c_str());
    std::locale::global(oldGlobal_);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Active = false;

private:
  std::string old_;
  std::locale oldGlobal_;
};

TEST_F(FabInfoText, ParamLinesKeepThePointInEveryLocale) {
  // Stock of $0.850255 a part: the main fabricator's 44.7851 and the vendor's 49.7851 round up.
  StockPartCost = 0.850255;
  auto plan = Plan({"12", "21"}, {{kChicago, kSanJose, 1}, {kSanJose, -1, 1}, {-1, -2, 1}});
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    ScopedLocale locale(name);
    if (!locale.Active) continue;
    SCOPED_TRACE(name);
    const std::string text = plan->GetFabInfoText();
    EXPECT_THAT(text, HasSubstr("\n#param TotalAmount=94.57\n"));
    EXPECT_THAT(text, HasSubstr("\n#param SubTotal=44.79\n"));
  }
}

TEST_F(FabInfoText, TheReportComposesTheChosenPlan) {
  CInfoLineBuffer view;
  EXPECT_FALSE(ComposeJobFabInfo(Job(), view, kFabInfoOrdinary));
  EXPECT_EQ(view.GetLineCount(), 0);
  std::vector<std::unique_ptr<CManufacturingPlan>> best;
  best.push_back(Plan({"21"}, {{kSanJose, -1, 1}, {-1, -2, 1}}));
  best.push_back(Plan({"12"}, {{kChicago, -1, 1}, {-1, -2, 1}}));
  auto& plans = dynamic_cast<CJobPlans&>(*Job().GetPlans());
  plans.SetBestPlans(std::move(best));
  Job().SelectMfgPlan(1);
  ASSERT_TRUE(ComposeJobFabInfo(Job(), view, kFabInfoShortForm));
  EXPECT_EQ(view.GetText(), Golden("short_form.txt"));
  // A part without machines has nothing to order.
  UseMachines({});
  view.Clear();
  EXPECT_FALSE(ComposeJobFabInfo(Job(), view, kFabInfoOrdinary));
  EXPECT_EQ(view.GetLineCount(), 0);
}

}  // namespace
