// The selected plan's sections and keys in the order information file, as the order file's ini
// writer holds them: names, order and number formats under the C locale and a decimal-comma
// locale, the maker's points, records of no machine type, tool keys, values kept on one line,
// the plan straight to the customer; python3's configparser reads the text back in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

#include "common/fatal_check.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/job_plans.h"
#include "jobs/support/plan_fixture.h"
#include "machines/machine_specification.h"
#include "machines/tool_machine.h"
#include "ordering/order_file.h"
#include "ordering/support/mail_server.h"
#include "shipping/packing_cost.h"

using namespace works_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The global C and C++ locales for the life of the object; Active is false when the system
// lacks the locale.
class ScopedLocale {
public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    Active = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Active = false;

private:
  std::string old_;
};

// A laser whose quality lines hold a named value with a line break, a bare name, and a line of
// another kind that the quality text leaves out.
class SpecifiedLaser : public CountingLaser {
public:
  using CountingLaser::CountingLaser;
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override {
    Purposes.push_back(purpose);
    lines.clear();
    lines.emplace_back().Assign("Edge", "fine\nbright", 0, "");
    lines.emplace_back().Assign("Deburred", "", 1, "");
    lines.emplace_back().Assign("Note", "hidden", 2, "");
  }
  std::vector<std::uint8_t> Purposes;
};

// Sections and "key=value" lines as python3's configparser reads them, case kept.
std::string ReadWithConfigParser(const std::string& text) {
  mail_test::TempFolder dir;
  mail_test::WriteWhole(dir.File("order.ini"), text);
  mail_test::WriteWhole(dir.File("read.py"),
                        "import configparser, sys\n"
                        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
                        "p.optionxform = str\n"
                        "with open(sys.argv[1], encoding='latin-1', newline='') as f:\n"
                        "    p.read_file(f)\n"
                        "for s in p.sections():\n"
                        "    print('[' + s + ']')\n"
                        "    for k, v in p.items(s):\n"
                        "        print(k + '=' + v)\n");
  return mail_test::RunCommand("/usr/bin/python3 " + dir.File("read.py") + " " + dir.File("order.ini"));
}

class PlanOrderInfo : public PlanTest {
protected:
  PlanOrderInfo() {
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<SpecifiedLaser>(owner, mti);
    });
    // The order price calculation as the pricing will run it: points priced, the job's
    // delivery time filled and totalled, the plan's figures set.
    TPlanPricing pricing = GetPlanPricing();
    pricing.PriceOrder = [this](CManufacturingPlan& plan) {
      ++OrderPricings;
      plan.BuildFabricatorPoints();
      for (std::int32_t i = 0; i < plan.GetFabPointsCount(); ++i) plan.GetFabPoint(i)->CalculatePrice();
      plan.FillJobDeliveryTimeCalculator();
      plan.OrderCost.DeliveryTime = JobDelivery->RoundUpDeliveryDays();
      plan.OrderCost.GrandTotal = 1234.5;
      plan.OrderCost.CoorMarkup = 0.125;
      plan.OrderCost.PriceAdjust = -3.0;
      plan.OrderCost.ExpectedFreightCharge = 45.25;
      plan.OrderCost.ExpectedUnconsolidatedFreightCharge = 0.1 + 0.2;  // 15 significant digits: 0.3
    };
    SetPlanPricing(std::move(pricing));
  }

  // Fabricator 5 lasers, fabricator 7 finishes, lasers and makes the mold's tool, the maker
  // handles the order; legs 5 to 7, 7 to the hub in a fabricator's box, the hub to the customer.
  std::unique_ptr<CManufacturingPlan> OrderPlan() {
    auto plan = MakePlan({"51", "F7/33", "71", "72", "-1"}, {{5, 7, 1}, {7, -1, 2}, {-1, -2, 3}});
    auto box = std::make_unique<TPackingAtFabCost>();
    box->Box.Kind = sbkSingleWallCorrugated;
    box->Box.Length = 254.0f;  // 10 in
    box->Box.Width = 127.0f;   // 5 in
    box->Box.Height = 63.5f;   // 2.5 in
    plan->GetShipping(1)->ShCosts.Packing = std::move(box);
    auto hub = std::make_unique<TPackingAtZovCost>();
    hub->CountTime = 0.25;
    hub->WeighBoxTime = 0.125;
    plan->GetShipping(2)->ShCosts.Packing = std::move(hub);
    CShipping& toHub = *plan->GetShipping(1);
    toHub.ShCosts.FirstUnitCost = 40.0;
    toHub.ShCosts.CoorMarkupPercent = 10.0;
    toHub.ShCosts.RoundedWeight = 12.5;
    TShippedObjectInfo parts;
    parts.Weight = 0.5;
    parts.Count = 20;
    toHub.PartObjects.push_back(parts);
    auto* tool = dynamic_cast<CToolFabricationMachine*>(Record("72")->GetMachineTool());
    EXPECT_NE(tool, nullptr);
    if (tool != nullptr) {
      tool->FToolID = "M-17\r\n[Pricing]";
      tool->SetToolOrigin(2);
      tool->FToolStorage = 1;
      tool->FToolMaterialCode = 64;
    }
    Job().SetQuantity(40);
    return plan;
  }

  std::string Write(CManufacturingPlan& plan) {
    TOrderInfoIni ini;
    ini.WriteString("Job", "OrderKeys", "first");  // the order file's own keys come first
    plan.WriteOrderInfo(ini);
    return ini.GetText();
  }

  int OrderPricings = 0;
};

// The lines of the section as configparser printed them, without the section's own line.
std::vector<std::string> SectionLines(const std::string& parsed, const std::string& section) {
  std::vector<std::string> lines;
  std::size_t at = parsed.find("[" + section + "]\n");
  if (at == std::string::npos) return lines;
  at = parsed.find('\n', at) + 1;
  while (at < parsed.size() && parsed[at] != '[') {
    const std::size_t end = parsed.find('\n', at);
    lines.push_back(parsed.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> SectionNames(const std::string& parsed) {
  std::vector<std::string> names;
  for (std::size_t at = 0; (at = parsed.find('[', at)) != std::string::npos;) {
    if (at != 0 && parsed[at - 1] != '\n') {
      ++at;
      continue;
    }
    const std::size_t end = parsed.find("]\n", at);
    names.push_back(parsed.substr(at + 1, end - at - 1));
    at = end;
  }
  return names;
}

TEST_F(PlanOrderInfo, SectionsKeysAndFormatsInEveryLocale) {
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ScopedLocale scoped(locale);
    if (!scoped.Active) {
      ADD_FAILURE() << "the system lacks " << locale;
      continue;
    }
    auto plan = OrderPlan();
    const std::string text = Write(*plan);
    EXPECT_EQ(OrderPricings, 1) << locale;
    OrderPricings = 0;
    const std::string parsed = ReadWithConfigParser(text);
    ASSERT_NE(parsed, "cannot run") << text;

    const std::string quality = Record("51")->FindManufacturingProcess()->Name + ":\t  Edge: fine bright\t  Deburred\t";
    std::vector<std::string> pricing = {
        "Exists=1",
        "Version=7",
        "OrderCost=1234.5",
        "CoorMarkup=0.125",
        "PriceAdjust=-3",
        "DeliveryTime=" + std::to_string(plan->OrderCost.DeliveryTime),
        "ExpectedFreightCharge=45.25",
        "ExpectedUnconsolidatedFreightCharge=0.3",
        "PrimaryFabID=5",
        "ExpectedSizeOfBox=10 x 5 x 2.5 in",
        "BoxType=0",
        "POST_PROCESS_TIME=22.5",
    };
    std::vector<std::string> got = SectionLines(parsed, "Pricing");
    ASSERT_EQ(got.size(), pricing.size() + 2) << parsed;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(pricing.size())), pricing);
    EXPECT_THAT(got[pricing.size()], ::testing::StartsWith("QualityInfo=" + quality + quality)) << locale;
    EXPECT_EQ(got[pricing.size() + 1], "PrimaryFabCost=1200");

    const std::vector<std::string> names = SectionNames(parsed);
    std::vector<std::string> expectedNames = {"Job", "Pricing", "Fabricator0", "Fabricator1", "Fabricator2",
                                              "Fabricator3"};
    const std::vector<std::string> job = SectionLines(parsed, "Job");
    ASSERT_GE(job.size(), 5u);
    EXPECT_EQ(job[0], "OrderKeys=first");
    EXPECT_EQ(job[1], "FabricatorsCount=4");
    const int schedules = std::stoi(job[2].substr(job[2].find('=') + 1));
    const int statuses = std::stoi(job[3].substr(job[3].find('=') + 1));
    EXPECT_EQ(job[2].substr(0, 14), "ScheduleCount=");
    EXPECT_EQ(job[3].substr(0, 17), "NewScheduleCount=");
    EXPECT_EQ(job[4], "ShippingsCount=3");
    EXPECT_GT(schedules, 0);
    EXPECT_GT(statuses, 0);
    for (int j = 0; j < schedules; ++j) {
      expectedNames.push_back("Schedule" + std::to_string(j));
      const std::vector<std::string> lines = SectionLines(parsed, "Schedule" + std::to_string(j));
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[0].substr(0, 12), "PerformerID=");
      EXPECT_EQ(lines[1].substr(0, 11), "RefferedID=");
      EXPECT_EQ(lines[2].substr(0, 5), "Time=");
      EXPECT_THAT(lines[2], Not(HasSubstr(",")));
    }
    for (int k = 0; k < statuses; ++k) {
      expectedNames.push_back("NewSchedule" + std::to_string(k));
      const std::vector<std::string> lines = SectionLines(parsed, "NewSchedule" + std::to_string(k));
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], "ZovStatus=Making");
      EXPECT_EQ(lines[1].substr(0, 9), "Duration=");
    }
    for (int l = 0; l < 3; ++l) expectedNames.push_back("Shipping" + std::to_string(l));
    EXPECT_EQ(names, expectedNames);

    EXPECT_EQ(SectionLines(parsed, "Fabricator0"),
              (std::vector<std::string>{"FabID=-1", "Cost=10", "CoorMargin=1", "MachinesCount=0"}));
    EXPECT_EQ(SectionLines(parsed, "Fabricator1"),
              (std::vector<std::string>{"FabID=5", "Cost=500", "CoorMargin=50", "MachinesCount=1", "MTI0=8", "Cost0=51",
                                        "ASMachineID0=51", "Quantity0=40"}));
    EXPECT_EQ(SectionLines(parsed, "Fabricator2"),
              (std::vector<std::string>{"FabID=7", "Cost=700", "CoorMargin=70", "MachinesCount=3", "MTI0=6", "Cost0=0",
                                        "ASMachineID0=F7/33", "Quantity0=40", "MTI1=8", "Cost1=71",
                                        "ASMachineID1=71", "Quantity1=40", "MTI2=12",
                                        "Cost2=0", "ASMachineID2=72",
                                        "Quantity2=" + std::to_string(Record("72")->GetMachineTool()->GetQuantity()),
                                        "ToolID2=M-17  [Pricing]", "ToolOrigin2=2", "ToolStorage2=1",
                                        "ToolMaterial2=64"}));
    // The maker's record: only its type (undefined) and its cost.
    EXPECT_EQ(SectionLines(parsed, "Fabricator3"),
              (std::vector<std::string>{"FabID=-1", "Cost=10", "CoorMargin=1", "MachinesCount=1", "MTI0=-1", "Cost0=0"}));
    EXPECT_EQ(SectionLines(parsed, "Shipping1"),
              (std::vector<std::string>{"ShipFromFabID=7", "ShipToFabID=-1", "MethodID=2", "Weight=12.5",
                                        "NetWeight=10", "ShippingCost=44", "ZovMarkup=4"}));
    EXPECT_EQ(SectionLines(parsed, "Shipping2")[0], "ShipFromFabID=-1");
  }
}

TEST_F(PlanOrderInfo, APlanStraightToTheCustomerHasNoBoxKeys) {
  auto plan = MakePlan({"51"}, {{5, -2, 1}});
  auto hub = std::make_unique<TPackingAtZovCost>();
  // The search's plans straight from a fabricator to the customer still carry the hub's leg.
  plan->AddShipping();
  plan->GetShipping(1)->SourceID = -1;
  plan->GetShipping(1)->DestinationID = -2;
  plan->GetShipping(1)->ShCosts.Packing = std::move(hub);
  const std::string parsed = ReadWithConfigParser(Write(*plan));
  const std::vector<std::string> pricing = SectionLines(parsed, "Pricing");
  EXPECT_THAT(parsed, Not(HasSubstr("ExpectedSizeOfBox")));
  EXPECT_THAT(parsed, Not(HasSubstr("BoxType")));
  EXPECT_THAT(parsed, HasSubstr("POST_PROCESS_TIME=0\n"));
}

TEST_F(PlanOrderInfo, InternalErrorsOfAPlanThatCannotBeWritten) {
  // No leg from the hub to the customer: nothing is done at the hub, the order is still written.
  auto plan = MakePlan({"51"}, {{5, -1, 1}});
  EXPECT_THAT(ReadWithConfigParser(Write(*plan)), HasSubstr("POST_PROCESS_TIME=0\n"));
  // The hub's leg must be packed at the hub.
  plan->AddShipping()->SourceID = -1;
  plan->GetShipping(1)->DestinationID = -2;
  plan->GetShipping(1)->ShCosts.Packing = std::make_unique<TPackingAtFabCost>();
  EXPECT_THAT(FatalText([&] { Write(*plan); }), HasSubstr("ZovShipping->ShCosts.Packing->Type == tpPackingAtZOV"));
  // Without the job's delivery-time calculator.
  plan->GetShipping(1)->ShCosts.Packing = std::make_unique<TPackingAtZovCost>();
  JobDelivery.reset();
  TPlanPricing pricing = GetPlanPricing();
  pricing.PriceOrder = nullptr;
  SetPlanPricing(std::move(pricing));
  EXPECT_THAT(FatalText([&] { Write(*plan); }),
              HasSubstr("FMultipleFabsManager->Job->Calculator->DeliveryTimeCalculator != NULL"));
}

TEST_F(PlanOrderInfo, QualityTextOfMachinesWithoutQualityLinesIsEmpty) {
  // The finisher and the maker give no lines.
  auto plan = MakePlan({"F7/33", "-1"});
  EXPECT_EQ(plan->GetQualityInfo(), "");
  auto lasers = MakePlan({"51"});
  const bool showUnits = ShowUnitsSetting.load();
  EXPECT_EQ(lasers->GetQualityInfo(), Record("51")->FindManufacturingProcess()->Name + ":\t  Edge: fine bright\t  Deburred\t");
  EXPECT_EQ(ShowUnitsSetting.load(), showUnits);
  EXPECT_THAT(dynamic_cast<SpecifiedLaser&>(Laser()).Purposes, ::testing::ElementsAre(3));
}

TEST_F(PlanOrderInfo, TheOrderFileWritesTheSelectedPlansKeysAfterItsOwn) {
  TJobSlots slots = GetJobSlots();
  slots.Plans = [](CJob& job) { return std::make_unique<CJobPlans>(job); };
  SetJobSlots(std::move(slots));
  SetOrderJobFacts(nullptr);
  auto& plans = dynamic_cast<CJobPlans&>(*Job().GetPlans());
  std::vector<std::unique_ptr<CManufacturingPlan>> best;
  best.push_back(MakePlan({"71"}, {{7, -2, 1}}));
  best.push_back(OrderPlan());
  plans.SetBestPlans(std::move(best));
  Job().SelectMfgPlan(1);
  ASSERT_EQ(Job().GetSelectedMfgPlan(), plans.GetBestPlan(1));

  COrderFileWriter writer(Job(), TOrderRequest{});
  TOrderInfoIni ini;
  ASSERT_TRUE(writer.WriteOrderKeys(ini, true));
  const std::string parsed = ReadWithConfigParser(ini.GetText());
  const std::vector<std::string> names = SectionNames(parsed);
  const auto pricing = std::find(names.begin(), names.end(), "Pricing");
  ASSERT_NE(pricing, names.end()) << parsed;
  // The order keys' own sections come first.
  EXPECT_NE(std::find(names.begin(), pricing, "Job"), pricing);
  EXPECT_NE(std::find(names.begin(), pricing, "Options"), pricing);
  EXPECT_THAT(SectionLines(parsed, "Fabricator1"), ::testing::Contains("ASMachineID0=51"));
  EXPECT_THAT(SectionLines(parsed, "Shipping2"), ::testing::Contains("ShipToFabID=-2"));
}

}  // namespace
