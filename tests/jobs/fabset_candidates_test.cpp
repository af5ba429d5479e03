#include "jobs/fabset_chooser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "jobs/fabricators_shipping.h"
#include "jobs/support/plan_fixture.h"
#include "machines/tool_machine.h"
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
                        .Machine(51, 8, 5)
                        .Machine(52, 11, 5)
                        .Machine(53, 12, 7));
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

}  // namespace
