#include "jobs/fabset_chooser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/material_tables.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/support/plan_fixture.h"
#include "machines/tool_machine.h"
#include "pricing/pickup_time.h"
#include "shipping/shipping_price_calculator.h"
#include "shipping/support/shipping_fixture.h"

namespace {

using namespace works_test;

class PlainObjects : public IShippedObjectsSource {
public:
  TShippedWeight GetShippedObjects(std::uint8_t mti) override { return ByMTI[mti]; }
  std::map<std::uint8_t, TShippedWeight> ByMTI;
};

class PlainPriceJob : public IShippingPriceJob {
public:
  bool HasItemsToShip() const override { return true; }
  std::uint8_t GetPackingType() const override { return jptWrappedStacks; }
};

TShippedObjects Weighing(double pounds) {
  TShippedObjectInfo object;
  object.Count = 1;
  object.Weight = pounds;
  object.SizeX = 200;
  object.SizeY = 150;
  object.SizeZ = 20;
  return {object};
}

// Fabricator 5 in Chicago with a laser (MTI 8) and the run half of a vacuum mold (11);
// fabricator 7 in Pune with the mold's tool half (12) and a finishing offer; the sample price
// file's shipping; the customer in Toronto.
class Candidates : public RecordsTest {
protected:
  Candidates() {
    Offers = {{7, 31}};
    LoadFabricators(fab_test::PriceText()
                        .Fabricator(5, 3, {{"Country", "1"}, {"State", " IL"}, {"City", "Chicago "}})
                        .Fabricator(7, 3, {{"Country", "83"}, {"State", "Maharashtra "}, {"City", " Pune"}})
                        .Machine(51, 8, 5, {{3, "5"}, {45, "5"}})
                        .Machine(52, 11, 5, {{3, "5"}, {45, "5"}})
                        .Machine(53, 12, 7, {{3, "5"}, {45, "5"}}));
    shipJob.Address.Country = "Canada";
    shipJob.Address.State = "ON";
    shipJob.Address.City = "Toronto";
    shipJob.Fabricators[5] = {"Chicago", "IL", 1};
    shipJob.Fabricators[7] = {"Pune", "Maharashtra", 83};
    Objects.ByMTI[8].PartObjects = Weighing(10.0);
    Objects.ByMTI[11].PartObjects = Weighing(10.0);
    Objects.ByMTI[12].ToolingObjects = Weighing(0.0);
  }

  CFabricatorsSetChooser& Chooser() {
    if (!chooser_) {
      Works();
      shippingData_ = std::make_unique<CFabricatorsShippingData>(*Fabricators);
      calculator_ = std::make_unique<CShippingPriceCalculator>(shipping, *shippingData_, nullptr, priceJob);
      chooser_ = std::make_unique<CFabricatorsSetChooser>(Records(), shipping, *calculator_, Objects);
    }
    return *chooser_;
  }
  std::unique_ptr<CFabricator> Candidate(const AnsiString& machineText, float step = 0) {
    return Chooser().CreateFabricator(step, Record(machineText));
  }
  CSingleFabRecord* Record(const AnsiString& text) {
    CSingleFabRecord* record = Records().FindSFRByMachineText(text);
    EXPECT_NE(record, nullptr) << text;
    return record;
  }

  shipping_test::StoreWith store{shipping_test::SampleIniText()};
  shipping_test::PlainJob shipJob;
  CShippingManager shipping{shipJob, &store.store};
  PlainPriceJob priceJob;
  PlainObjects Objects;

private:
  std::unique_ptr<CFabricatorsShippingData> shippingData_;
  std::unique_ptr<CShippingPriceCalculator> calculator_;
  std::unique_ptr<CFabricatorsSetChooser> chooser_;
};

TEST_F(Candidates, ToolMakersRunsAndPlainMachines) {
  struct Case {
    const char* record;
    bool toolMaker;
    std::uint8_t runType, toolType, toolFlag;
    bool usesMoldTools;  // IsToolUser(11, 12)
  };
  const Case cases[] = {
      {"51", false, 29, 29, 2, false},  // a plain run machine
      {"52", false, 29, 12, 0, true},   // the run half keeps the mold's tools
      {"53", true, 11, 29, 2, false},   // the tool half names its run half
      {"F7/31", false, 29, 29, 2, false},
  };
  for (const Case& c : cases) {
    auto candidate = Candidate(c.record);
    EXPECT_EQ(candidate->IsToolMaker(), c.toolMaker) << c.record;
    EXPECT_EQ(candidate->GetRunMachineTypeID(), c.runType) << c.record;
    EXPECT_EQ(candidate->GetToolMachineTypeID(), c.toolType) << c.record;
    EXPECT_EQ(candidate->GetToolFlag(), c.toolFlag) << c.record;
    EXPECT_EQ(candidate->IsToolUser(11, 12), c.usesMoldTools) << c.record;
    EXPECT_TRUE(candidate->IsReal()) << c.record;
  }

  // Tools sent to the customer are nobody's to keep.
  Machine<TestComposite>(mtVacMold).Tool().FToolStorage = 1;
  auto run = Candidate("52");
  EXPECT_EQ(run->GetToolFlag(), 1);
  EXPECT_FALSE(run->IsToolUser(11, 12));
}

TEST_F(Candidates, AFinisherReceivesNoRawMaterial) {
  auto finisher = Candidate("F7/31");
  EXPECT_EQ(finisher->GetRawMaterialWeight(), 0.0);
  EXPECT_EQ(finisher->GetMaterialCode(), -1);
  EXPECT_EQ(finisher->GetMachineTypeID(), kFinisherMTI);
}

TEST_F(Candidates, PlacesAreTrimmedAndTheHubAndCustomerComeFromShipping) {
  auto chicago = Candidate("51");
  auto pune = Candidate("53");
  auto hub = Chooser().CreateFabricatorWithObjects(1.5f, {}, Records().FindSFR(kMakerMTI, kMakerFabID));
  auto customer = Chooser().CreateCustomerFabricator(2);
  struct Case {
    CFabricator* candidate;
    const char* country;
    const char* state;
    const char* city;
  };
  const CGeoLocation hubPlace = shipping.GetPointLocation(-1);
  const Case cases[] = {
      {chicago.get(), "U.S.A.", "IL", "Chicago"},
      {pune.get(), "India", "Maharashtra", "Pune"},
      {hub.get(), hubPlace.Country.c_str(), hubPlace.State.c_str(), hubPlace.City.c_str()},
      {customer.get(), "Canada", "ON", "Toronto"},
  };
  for (const Case& c : cases) {
    const CGeoLocation place = c.candidate->GetLocation();
    EXPECT_EQ(place.Country, c.country) << c.city;
    EXPECT_EQ(place.State, c.state) << c.city;
    EXPECT_EQ(place.City, c.city) << c.city;
  }

  EXPECT_EQ(hub->GetFabID(), -1);
  EXPECT_EQ(customer->GetFabID(), -2);
  for (CFabricator* special : {hub.get(), customer.get()}) {
    EXPECT_FALSE(special->IsReal());
    EXPECT_FALSE(special->IsToolMaker());
  }
  auto* record = dynamic_cast<CFSSingleFabRecord*>(customer->GetRecord());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Fabricator, customer.get());
}

TEST_F(Candidates, LinksWithoutShipmentOnePerApplicableMethodOrNone) {
  for (std::int32_t method : {1, 3, 9, 11}) Chooser().AddShippingMethod(method);
  auto run = Candidate("52");
  auto laser = Candidate("51", 1);
  auto moldTools = Candidate("53");
  auto finisher = Candidate("F7/31", 1);

  // The same fabricator: no shipment.
  Chooser().BuildPrevFabInfos(*laser, *run);
  // A tool maker whose tools weigh nothing ships nothing either.
  Chooser().BuildPrevFabInfos(*laser, *moldTools);
  ASSERT_EQ(laser->GetLinks().size(), 2u);
  for (const CPrevFabInfo& link : laser->GetLinks()) {
    EXPECT_EQ(link.Method.ID, kNoShipmentMethod);
    EXPECT_FALSE(link.HasMaterialShipping());
  }
  EXPECT_EQ(laser->GetLinks()[0].PrevFabricator, run.get());
  EXPECT_EQ(laser->GetLinks()[0].PartObjects.size(), 1u);

  // Chicago to Pune, 10 lb: only the international air method (the ocean method takes 150 lb and more).
  Chooser().BuildPrevFabInfos(*finisher, *run);
  ASSERT_EQ(finisher->GetLinks().size(), 1u);
  EXPECT_EQ(finisher->GetLinks()[0].Method.ID, 3);
}

TEST_F(Candidates, ACandidateWithoutLinksLeavesItsGroup) {
  Chooser().AddShippingMethod(1);  // inside the U.S.A. only
  std::vector<std::unique_ptr<CFabricator>> previous;
  previous.push_back(Candidate("52"));
  std::vector<std::unique_ptr<CFabricator>> group;
  group.push_back(Candidate("F7/31", 1));
  group.push_back(Candidate("51", 1));
  CFabricator* laser = group[1].get();
  Chooser().BuildGroupLinks(group, previous);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].get(), laser);
  EXPECT_EQ(laser->GetLinks().size(), 1u);
}

// Run-time records of the laser, the vacuum mold and the finishing offer, as a price run makes them.
class Appending : public Candidates {
protected:
  Appending() {
    Objects.ByMTI[12].ToolingObjects = Weighing(2.0);
    Objects.ByMTI[6].PartObjects = Weighing(10.0);
    CreateMaterialTables(store.store);
    CreateAppPickupTimeInterpolator();
    Chooser();
    UseMachines({mtLaserCutter, mtVacMold});
    Part().GetProcesses().AddFinishingProcess(31);
    Records().BuildSFRRTs();
  }
  ~Appending() override {
    DestroyAppPickupTimeInterpolator();
    FreeMaterialTables();
  }

  CSingleFabRecordRT* RunTime(const AnsiString& text) {
    for (int i = 0; i < Records().GetSFRRTsCount(); ++i)
      if (Records().GetSFRRT(i)->GetMachineText() == text && !Records().GetSFRRT(i)->IsRush())
        return Records().GetSFRRT(i);
    ADD_FAILURE() << text;
    return nullptr;
  }
  std::unique_ptr<CFabricator> At(const AnsiString& text, float step = 0) {
    return Chooser().CreateFabricator(step, RunTime(text));
  }
  // A link from P with the method, carrying P's objects and the delivery of the weight.
  CPrevFabInfo Link(CFabricator& p, std::int32_t method, double materialWeight = 0.0) {
    CPrevFabInfo link;
    link.PrevFabricator = &p;
    link.Method.ID = method;
    link.ToolObjects = p.GetShippedObjects().ToolingObjects;
    link.PartObjects = p.GetShippedObjects().PartObjects;
    if (materialWeight > 0) {
      CShipping delivery;
      delivery.SourceID = kPointMaterialSupplier;
      delivery.DestinationID = p.GetFabID();
      delivery.MethodID = kMaterialDeliveryMethod;
      delivery.MaterialCode = 4;
      delivery.MaterialWeight = materialWeight;
      link.SetMaterialShipping(&delivery);
    }
    return link;
  }
};

TEST_F(Appending, AFabricatorVisitedTwiceGetsOneDeliveryAndAReturnAddsNothing) {
  auto laser = At("51");
  auto run = At("52", 1);
  auto tools = At("53", 2);
  auto combination = NewCombination(&Records());
  bool consolidated = true;
  CShipping* leg = reinterpret_cast<CShipping*>(&consolidated);

  Chooser().AppendPrevFab(*combination, *run, &consolidated, &leg, Link(*laser, kNoShipmentMethod, 6.0));
  EXPECT_FALSE(consolidated);
  EXPECT_EQ(leg, nullptr);
  ASSERT_EQ(combination->GetShippingsCount(), 1);
  ASSERT_EQ(combination->GetSFRsCount(), 1);
  EXPECT_EQ(static_cast<CFSSingleFabRecord*>(combination->GetSFR(0))->Fabricator, laser.get());

  Chooser().AppendPrevFab(*combination, *tools, nullptr, nullptr, Link(*run, kNoShipmentMethod, 3.5));
  ASSERT_EQ(combination->GetShippingsCount(), 1) << "the second delivery joins the first";
  const CShipping& delivery = *combination->GetShipping(0);
  EXPECT_TRUE(delivery.IsMaterialDelivery());
  EXPECT_EQ(delivery.DestinationID, 5);
  EXPECT_DOUBLE_EQ(delivery.MaterialWeight, 9.5);
  EXPECT_EQ(delivery.MaterialCode, 4);
  ASSERT_EQ(combination->GetSFRsCount(), 2);
  EXPECT_EQ(static_cast<CFSSingleFabRecord*>(combination->GetSFR(1))->Fabricator, run.get());

  auto second = At("52", 3);
  second->SetReturn(true);
  Chooser().AppendPrevFab(*combination, *tools, nullptr, nullptr, Link(*second, kNoShipmentMethod, 2.0));
  EXPECT_EQ(combination->GetSFRsCount(), 2);
  EXPECT_EQ(combination->GetShippingsCount(), 1);
  EXPECT_DOUBLE_EQ(combination->GetShipping(0)->MaterialWeight, 9.5);
}

TEST_F(Appending, ToolsRideWithThePartsUntilTheirUserAndNeverPastAFinisher) {
  auto toolMaker = At("53");
  auto laser = At("51", 1);
  auto run = At("52", 1);
  auto finisher = At("F7/31", 1);
  auto customer = Chooser().CreateCustomerFabricator(2);
  struct Case {
    const char* from;
    CFabricator* p;
    std::size_t toolsOnLeg;  // the mold's tools on the leg that leaves P
  };
  const Case cases[] = {
      {"a machine that does not use them", laser.get(), 1},
      {"the run half that keeps them", run.get(), 0},
      {"a finisher", finisher.get(), 0},
  };
  for (const Case& c : cases) {
    auto combination = NewCombination(&Records());
    Chooser().AppendPrevFab(*combination, *c.p, nullptr, nullptr, Link(*toolMaker, kNoShipmentMethod));
    CShipping* leg = nullptr;
    Chooser().AppendPrevFab(*combination, *customer, nullptr, &leg, Link(*c.p, 3));
    ASSERT_NE(leg, nullptr) << c.from;
    EXPECT_EQ(leg->ToolingObjects.size(), c.toolsOnLeg) << c.from;
    EXPECT_EQ(leg->SourceID, c.p->GetFabID()) << c.from;
    EXPECT_EQ(leg->DestinationID, -2) << c.from;
    EXPECT_EQ(leg->MethodID, 3) << c.from;
    EXPECT_EQ(combination->GetSFRsCount(), 2) << c.from;
    EXPECT_EQ(combination->GetShipping(combination->GetShippingsCount() - 1), leg) << c.from;
  }
}

TEST_F(Appending, IntoAFinisherOnlyThePartsArePriced) {
  auto toolMaker = At("53");
  auto laser = At("51", 1);
  auto finisher = At("F7/31", 2);
  auto combination = NewCombination(&Records());
  Chooser().AppendPrevFab(*combination, *laser, nullptr, nullptr, Link(*toolMaker, kNoShipmentMethod));
  CShipping* leg = nullptr;
  Chooser().AppendPrevFab(*combination, *finisher, nullptr, &leg, Link(*laser, 3));
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->ToolingObjects.size(), 1u) << "the tools are listed";
  const TShippingCosts partsOnly = Chooser().GetShippingPriceCalculator().CalcLegCost(
      3, leg->PartObjects, nullptr, combination.get(), nullptr, 7, 5);
  const TShippingCosts withTools = Chooser().GetShippingPriceCalculator().CalcLegCost(
      3, Weighing(2.0 + 10.0), nullptr, combination.get(), nullptr, 7, 5);
  EXPECT_DOUBLE_EQ(leg->ShCosts.GetTotal(true, true), partsOnly.GetTotal(true, true));
  EXPECT_NE(leg->ShCosts.GetTotal(true, true), withTools.GetTotal(true, true));
  EXPECT_FALSE(leg->ReturnFromFinisher);
}

}  // namespace
