/*
 * Checks how a fabricator set is built up step by step: candidates are made from records, linked
 * to the candidates of the step before, and then appended to a combination that collects records,
 * shipping legs and material deliveries. The first fixture supplies two fabricators, three
 * machines and a finishing offer, and creates the chooser on demand; the second adds run-time
 * records and material tables, which the appending tests need. Later tests work on plans directly,
 * to find a run of shared boxes, merge their sizes and price their legs again. Weights in the
 * fixtures' object tables decide which legs exist and which boxes they use.
 */
#include "jobs/fabset_chooser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/material_tables.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/support/plan_fixture.h"
#include "jobs/support/search_fixture.h"
#include "machines/materials_list.h"
#include "machines/support/material_tables.h"
#include "machines/tool_machine.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/pickup_time.h"
#include "shipping/shipping_price_calculator.h"
#include "shipping/support/shipping_fixture.h"

namespace {

using namespace works_test;

// Fabricator 5 in Chicago, its material trucked in at $12 the first kilogram, with a laser
// (MTI 8) and the run half of a vacuum mold (11); fabricator 7 in Pune with the mold's tool
// half (12) and a finishing offer; the sample price file's shipping; the customer in Toronto.
class Candidates : public RecordsTest {
protected:
  // Shipped objects are keyed by machine type: the laser and the run half each send 10 lb of
  // parts, while the tool half's tools weigh nothing. That zero is what lets a tool maker in
  // another country need no shipment. The padded states and cities are there for the trimming
  // test; the shipping job has the same places unpadded.
  Candidates() {
    Offers = {{7, 31}};
    LoadFabricators(fab_test::PriceText()
                        .Fabricator(5, 3, {{"Country", "1"}, {"State", " IL"}, {"City", "Chicago "},
                                       {"AvgCostOfTruckingMaterialToFab_1stkg", "12"},
                                       {"AvgCostOfTruckingMaterialToFabPerKg", "0.5"}})
                        .Fabricator(7, 3, {{"Country", "83"}, {"State", "Maharashtra "}, {"City", " Pune"}})
                        .Machine(51, 8, 5, {{3, "5"}, {45, "5"}})
                        .Machine(52, 11, 5, {{3, "5"}, {45, "5"}})
                        .Machine(53, 12, 7, {{3, "5"}, {45, "5"}}));
    shipJob.Address.Country = "Canada";
    shipJob.Address.State = "ON";
    shipJob.Address.City = "Toronto";
    shipJob.Fabricators[5] = {"Chicago", "IL", 1};
    shipJob.Fabricators[7] = {"Pune", "Maharashtra", 83};
    Objects.ByMTI[8].PartObjects = SearchWeighing(10.0);
    Objects.ByMTI[11].PartObjects = SearchWeighing(10.0);
    Objects.ByMTI[12].ToolingObjects = SearchWeighing(0.0);
  }

  // The chain is built on the first call, so a derived fixture can still set Materials before the
  // calculator is given it. Works() comes first, and every later call returns the same chooser, so
  // shipping methods added to it stay for the rest of the test.
  CFabricatorsSetChooser& Chooser() {
    if (!chooser_) {
      Works();
      shippingData_ = std::make_unique<CFabricatorsShippingData>(*Fabricators);
      calculator_ = std::make_unique<CShippingPriceCalculator>(shipping, *shippingData_, Materials, priceJob);
      chooser_ = std::make_unique<CFabricatorsSetChooser>(Records(), shipping, *calculator_, Objects);
    }
    return *chooser_;
  }
  // The text names a record: "51" is a machine, "F7/31" is offer 31 of fabricator 7. The step
  // tells candidates of successive production steps apart.
  std::unique_ptr<CFabricator> Candidate(const AnsiString& machineText, float step = 0) {
    return Chooser().CreateFabricator(step, Record(machineText));
  }
  CSingleFabRecord* Record(const AnsiString& text) { return RecordOf(Records(), text); }

  // Declaration order matters here: members are initialized from top to bottom, and the shipping
  // manager takes both the job and the store above it.
  shipping_test::StoreWith store{shipping_test::SampleIniText()};
  shipping_test::PlainJob shipJob;
  CShippingManager shipping{shipJob, &store.store};
  SearchPriceJob priceJob;
  SearchObjects Objects;
  // The raw materials wood boxes are made of; none where no box is priced.
  CMaterialsList* Materials = nullptr;

private:
  // Each of these refers to the one before it, and members are destroyed in reverse, so the
  // chooser goes first and the shipping data last.
  std::unique_ptr<CFabricatorsShippingData> shippingData_;
  std::unique_ptr<CShippingPriceCalculator> calculator_;
  std::unique_ptr<CFabricatorsSetChooser> chooser_;
};

// The two mold halves point at each other: 52 reports tool type 12 and 53 reports run type 11. In
// both columns 29 is what comes back when there is no counterpart, as for the laser and the
// finisher.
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
  // The candidate is made after the storage setting has changed. For the same machine 52 the flag
  // goes from 0 to 1, and it no longer counts as a user of the mold's tools.
  auto run = Candidate("52");
  EXPECT_EQ(run->GetToolFlag(), 1);
  EXPECT_FALSE(run->IsToolUser(11, 12));
}

// Zero weight goes together with material code -1, so a caller can tell "no material" from a real
// code.
TEST_F(Candidates, AFinisherReceivesNoRawMaterial) {
  auto finisher = Candidate("F7/31");
  EXPECT_EQ(finisher->GetRawMaterialWeight(), 0.0);
  EXPECT_EQ(finisher->GetMaterialCode(), -1);
  EXPECT_EQ(finisher->GetMachineTypeID(), kFinisherMTI);
}

TEST_F(Candidates, PlacesAreTrimmedAndTheHubAndCustomerComeFromShipping) {
  auto chicago = Candidate("51");
  auto pune = Candidate("53");
  // The hub candidate has no objects of its own and sits on the maker's record, found by machine
  // type and fabricator ID.
  auto hub = Chooser().CreateFabricatorWithObjects(1.5f, {}, Records().FindSFR(kMakerMTI, kMakerFabID));
  auto customer = Chooser().CreateCustomerFabricator(2);
  struct Case {
    CFabricator* candidate;
    const char* country;
    const char* state;
    const char* city;
  };
  // This must stay a named local: the case table keeps raw character pointers into its strings,
  // and the loop reads them.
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
  // The customer has a record too, and it points back at its candidate. Appending tests read that
  // same back pointer to learn which candidate a record belongs to.
  auto* record = dynamic_cast<CFSSingleFabRecord*>(customer->GetRecord());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Fabricator, customer.get());
}

// Methods have to be registered before links are built, since each link is made from a method that
// fits the route and weight. Of the four, 1 is for routes inside the U.S.A., 9 for routes inside
// another country, and 3 and 11 for crossing a border.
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
  // Both calls add to the same candidate, in call order. The tool maker is in Pune and the laser
  // in Chicago, so it is the zero weight and not the place that removes the second shipment.
  ASSERT_EQ(laser->GetLinks().size(), 2u);
  for (const CPrevFabInfo& link : laser->GetLinks()) {
    EXPECT_EQ(link.Method.ID, kNoShipmentMethod);
    EXPECT_FALSE(link.HasMaterialShipping());
  }
  EXPECT_EQ(laser->GetLinks()[0].PrevFabricator, run.get());
  // A link without a shipment still carries the previous candidate's parts, so they are not lost
  // for later legs.
  EXPECT_EQ(laser->GetLinks()[0].PartObjects.size(), 1u);

  // Chicago to Pune, 10 lb: only the international air method (the ocean method takes 150 lb and more).
  Chooser().BuildPrevFabInfos(*finisher, *run);
  ASSERT_EQ(finisher->GetLinks().size(), 1u);
  EXPECT_EQ(finisher->GetLinks()[0].Method.ID, 3);
}

// From Chicago the finisher in Pune cannot be reached by method 1, so it ends up with no link and
// is removed. The laser shares its fabricator with the previous machine, needs no carrier and
// stays.
TEST_F(Candidates, ACandidateWithoutLinksLeavesItsGroup) {
  Chooser().AddShippingMethod(1);  // inside the U.S.A. only
  std::vector<std::unique_ptr<CFabricator>> previous;
  previous.push_back(Candidate("52"));
  std::vector<std::unique_ptr<CFabricator>> group;
  group.push_back(Candidate("F7/31", 1));
  group.push_back(Candidate("51", 1));
  // Taken before the group shrinks. Erasing the finisher moves the owning pointer down to index 0,
  // but the laser object itself stays where it is.
  CFabricator* laser = group[1].get();
  Chooser().BuildGroupLinks(group, previous);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].get(), laser);
  EXPECT_EQ(laser->GetLinks().size(), 1u);
}

// Run-time records of the laser, the vacuum mold and the finishing offer, as a price run makes them.
class Appending : public Candidates {
protected:
  // Order counts here. Materials is set before the first Chooser() call, which hands it to the
  // calculator, and the machines and the finishing process are in place before BuildSFRRTs makes
  // the run-time records. The tools now weigh 2 lb, so unlike in the base fixture they have to be
  // shipped.
  Appending() {
    Objects.ByMTI[12].ToolingObjects = SearchWeighing(2.0);
    Objects.ByMTI[6].PartObjects = SearchWeighing(10.0);
    CreateMaterialTables(store.store);
    countries.Regions = {{1, 0}, {83, 0}};
    materials = std::make_unique<CMaterialsList>(nullptr, &countries, nullptr);
    Materials = materials.get();
    CreateAppPickupTimeInterpolator();
    Chooser();
    UseMachines({mtLaserCutter, mtVacMold});
    Part().GetProcesses().AddFinishingProcess(31);
    Records().BuildSFRRTs();
  }
  // The materials list goes before the tables it was created after. The interpolator and the
  // tables are set up by free functions, so they are taken down here and not left for the next
  // test.
  ~Appending() override {
    DestroyAppPickupTimeInterpolator();
    materials.reset();
    FreeMaterialTables();
  }
  PlainCountries countries;
  std::unique_ptr<CMaterialsList> materials;

  CSingleFabRecordRT* RunTime(const AnsiString& text) { return NormalRunTime(Records(), text); }
  // Works like Candidate, but on a run-time record, which exists once the constructor has built
  // them.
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
    // With the default weight of zero the link has no material delivery at all, instead of one
    // that weighs nothing.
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

// The mold's run half priced by the fabrication calculator receives its uncut blanks: 100 x 50
// mm of 3 mm aluminium (0.0975 lb/in³) for 10 parts, delivered to its fabricator at a price.
TEST_F(Appending, ACandidateReceivesItsUncutMaterialAsOnePricedDelivery) {
  // The calculator is supplied through a factory, so the blank's weight is worked out from the
  // drawing, the thickness and the quantity set below.
  Machine<TestComposite>(mtVacMold).Run().SetPriceCalculator(
      [](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
        return std::make_unique<CFabricationPriceCalculator>(machine);
      });
  Part().FRawMaterialCode = 1;
  Part().SetThickness(3.0);
  Job().SetQuantity(10);
  auto* top = dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0));
  ASSERT_NE(top, nullptr);
  top->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 50})->SetLineMachineTool(mtVacMold);

  auto run = At("52");
  // Worked through: 15,000 cubic mm is about 0.915 cubic inches, 0.0892 lb at this density, and
  // 0.892 lb for ten parts. That is some 0.4 kg, so one started kilogram is charged at the
  // first-kilogram price of 12.
  const double pounds = 100 * 50 * 3 / 16387.064 * 0.0975 * 10;
  EXPECT_NEAR(run->GetRawMaterialWeight(), pounds, 1e-9);
  EXPECT_EQ(run->GetMaterialCode(), 1);

  CPrevFabInfo link;
  // Besides the delivery, the call sets the link's previous fabricator to the receiving candidate,
  // as the last check shows.
  Chooser().BuildMaterialShipping(link, *run);
  ASSERT_TRUE(link.HasMaterialShipping());
  const CShipping& delivery = *link.GetMaterialShipping();
  EXPECT_TRUE(delivery.IsMaterialDelivery());
  EXPECT_EQ(delivery.SourceID, kPointMaterialSupplier);
  EXPECT_EQ(delivery.DestinationID, 5);
  EXPECT_EQ(delivery.MaterialCode, 1);
  EXPECT_NEAR(delivery.MaterialWeight, pounds, 1e-9);
  EXPECT_NEAR(delivery.ShCosts.GetTotal(true, true), 12.0, 1e-9) << "0.89 lb starts one kilogram";
  EXPECT_EQ(link.PrevFabricator, run.get());
}

TEST_F(Appending, AFabricatorVisitedTwiceGetsOneDeliveryAndAReturnAddsNothing) {
  auto laser = At("51");
  auto run = At("52", 1);
  auto tools = At("53", 2);
  auto combination = NewCombination(&Records());
  // Both outputs start with the opposite of what is expected, so the checks below prove that the
  // append writes them even when no carrier leg is made. The cast address merely has to be
  // non-null; the test compares it and does not read through it.
  bool consolidated = true;
  CShipping* leg = reinterpret_cast<CShipping*>(&consolidated);

  Chooser().AppendPrevFab(*combination, *run, &consolidated, &leg, Link(*laser, kNoShipmentMethod, 6.0));
  EXPECT_FALSE(consolidated);
  EXPECT_EQ(leg, nullptr);
  ASSERT_EQ(combination->GetShippingsCount(), 1);
  ASSERT_EQ(combination->GetSFRsCount(), 1);
  EXPECT_EQ(static_cast<CFSSingleFabRecord*>(combination->GetSFR(0))->Fabricator, laser.get());

  // Laser and run half are both at fabricator 5 and take material 4, so 3.5 lb is added to the
  // waiting 6 lb, giving 9.5. The records still grow by one for each step.
  Chooser().AppendPrevFab(*combination, *tools, nullptr, nullptr, Link(*run, kNoShipmentMethod, 3.5));
  ASSERT_EQ(combination->GetShippingsCount(), 1) << "the second delivery joins the first";
  const CShipping& delivery = *combination->GetShipping(0);
  EXPECT_TRUE(delivery.IsMaterialDelivery());
  EXPECT_EQ(delivery.DestinationID, 5);
  EXPECT_DOUBLE_EQ(delivery.MaterialWeight, 9.5);
  EXPECT_EQ(delivery.MaterialCode, 4);
  ASSERT_EQ(combination->GetSFRsCount(), 2);
  EXPECT_EQ(static_cast<CFSSingleFabRecord*>(combination->GetSFR(1))->Fabricator, run.get());

  // A returning candidate is the same machine met again. Neither its record nor its 2 lb is added,
  // which keeps work and material from being counted twice.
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
    // The first append brings the tools to P without a carrier; the second sends P's own goods to
    // the customer. P's link does not list the mold's tools, so any on that leg were carried over
    // from the first append.
    Chooser().AppendPrevFab(*combination, *c.p, nullptr, nullptr, Link(*toolMaker, kNoShipmentMethod));
    CShipping* leg = nullptr;
    Chooser().AppendPrevFab(*combination, *customer, nullptr, &leg, Link(*c.p, 3));
    ASSERT_NE(leg, nullptr) << c.from;
    EXPECT_EQ(leg->ToolingObjects.size(), c.toolsOnLeg) << c.from;
    EXPECT_EQ(leg->SourceID, c.p->GetFabID()) << c.from;
    EXPECT_EQ(leg->DestinationID, -2) << c.from;
    EXPECT_EQ(leg->MethodID, 3) << c.from;
    EXPECT_EQ(combination->GetSFRsCount(), 2) << c.from;
    // The returned pointer is the leg inside the combination, and it is the last one there, so a
    // caller can go on changing it.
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
  // Destination 7 precedes source 5, matching the leg from the laser to the finisher. The leg must
  // cost the same as its 10 lb of parts; the 12 lb price, with tools, must differ, or the equality
  // would prove nothing.
  const TShippingCosts partsOnly = Chooser().GetShippingPriceCalculator().CalcLegCost(
      3, leg->PartObjects, nullptr, combination.get(), nullptr, 7, 5);
  const TShippingCosts withTools = Chooser().GetShippingPriceCalculator().CalcLegCost(
      3, SearchWeighing(2.0 + 10.0), nullptr, combination.get(), nullptr, 7, 5);
  EXPECT_DOUBLE_EQ(leg->ShCosts.GetTotal(true, true), partsOnly.GetTotal(true, true));
  EXPECT_NE(leg->ShCosts.GetTotal(true, true), withTools.GetTotal(true, true));
  EXPECT_FALSE(leg->ReturnFromFinisher);
}

TEST_F(Appending, ConsolidationOnlyWhenThisAndThePreviousCarrierLegAreWoodBoxes) {
  // Heavy parts travel in wood boxes, light ones in corrugated boxes.
  struct Case {
    double toFinisher, toCustomer;  // pounds of parts on each leg
    bool consolidation;
  };
  const Case cases[] = {
      {120.0, 120.0, true},
      {10.0, 120.0, false},
      {120.0, 10.0, false},
  };
  for (const Case& c : cases) {
    // Entry 8 feeds the laser's leg and entry 6 the finisher's. The weights 120 and 10 lie on
    // either side of the 60 lb that the box checks use to tell wood from corrugated.
    Objects.ByMTI[8].PartObjects = SearchWeighing(c.toFinisher);
    Objects.ByMTI[6].PartObjects = SearchWeighing(c.toCustomer);
    auto laser = At("51");
    auto finisher = At("F7/31", 1);
    auto customer = Chooser().CreateCustomerFabricator(2);
    auto combination = NewCombination(&Records());
    // Each flag starts opposite to its result in the first case, so a call that left them alone
    // would fail there.
    bool first = true, second = false;
    CShipping* firstLeg = nullptr;
    CShipping* secondLeg = nullptr;
    Chooser().AppendPrevFab(*combination, *finisher, &first, &firstLeg, Link(*laser, 3));
    Chooser().AppendPrevFab(*combination, *customer, &second, &secondLeg, Link(*finisher, 3));
    ASSERT_NE(firstLeg, nullptr);
    ASSERT_NE(secondLeg, nullptr);
    ASSERT_EQ(combination->GetShippingsCount(), 2);
    firstLeg = combination->GetShipping(0);  // the list may have moved it
    ASSERT_NE(firstLeg->ShCosts.Packing, nullptr);
    // This pointer needs no refreshing, since no leg was added after it.
    ASSERT_NE(secondLeg->ShCosts.Packing, nullptr);
    EXPECT_EQ(firstLeg->ShCosts.Packing->Box.Kind == sbkWood, c.toFinisher > 60) << c.toFinisher;
    EXPECT_EQ(secondLeg->ShCosts.Packing->Box.Kind == sbkWood, c.toCustomer > 60) << c.toCustomer;
    EXPECT_GT(secondLeg->ShCosts.Packing->GetTotalTime(), 1e-10);
    EXPECT_FALSE(first) << "the first carrier leg has none before it";
    EXPECT_EQ(second, c.consolidation) << c.toFinisher << " then " << c.toCustomer;
  }
}

// A leg of the plan with a packing record of the box (packing work when packed).
CShipping& PackedLeg(CManufacturingPlan& plan, std::int32_t from, std::int32_t to,
                     TShippingBoxKind kind, float l, float w, float h, bool packed = true) {
  CShipping& leg = *plan.AddShipping();
  leg.SourceID = from;
  leg.DestinationID = to;
  leg.MethodID = 3;
  leg.PartObjects = SearchWeighing(10.0);
  auto packing = std::make_unique<TPackingAtFabCost>();
  packing->Box.Kind = kind;
  packing->Box.Length = l;
  packing->Box.Width = w;
  packing->Box.Height = h;
  // The overhead time is what makes a leg count as packed. The box is filled in either way, so
  // tests can tell "has a box" from "was packed".
  packing->OverheadTime = packed ? 5.0 : 0.0;
  leg.ShCosts.Packing = std::move(packing);
  return leg;
}

// The result is the index of a leg, or -1 when no leg qualifies. In the third case leg 0 is wood
// but unpacked and leg 1 is corrugated, so the run starts at 2.
TEST_F(Appending, TheRunOfWoodBoxesStartsAtTheFirstPackedWoodBox) {
  struct Case {
    const char* what;
    std::vector<std::pair<TShippingBoxKind, bool>> legs;  // kind, packed
    std::int32_t start;
  };
  const Case cases[] = {
      {"no legs", {}, -1},
      {"corrugated only", {{sbkSingleWallCorrugated, true}, {sbkDoubleWallCorrugated, true}}, -1},
      {"an unpacked wood box is skipped", {{sbkWood, false}, {sbkSingleWallCorrugated, true}, {sbkWood, true}}, 2},
      {"the first wood box", {{sbkWood, true}, {sbkWood, true}}, 0},
  };
  for (const Case& c : cases) {
    CManufacturingPlan plan(&Records());
    for (auto [kind, packed] : c.legs) PackedLeg(plan, 5, 7, kind, 100, 100, 100, packed);
    EXPECT_EQ(CFabricatorsSetChooser::FindConsolidationStart(plan), c.start) << c.what;
  }
}

TEST_F(Appending, TheMergedBoxTakesTheRunsLargestSidesLargestFirst) {
  CManufacturingPlan plan(&Records());
  PackedLeg(plan, 5, 7, sbkSingleWallCorrugated, 300, 200, 100);
  PackedLeg(plan, 7, 5, sbkSingleWallCorrugated, 250, 400, 120);
  PackedLeg(plan, 5, 7, sbkDoubleWallCorrugated, 900, 900, 900);        // another kind
  PackedLeg(plan, 7, 5, sbkSingleWallCorrugated, 990, 990, 990, false);  // nothing packed
  PackedLeg(plan, 5, -2, sbkSingleWallCorrugated, 990, 990, 990);        // past the run
  // Sides are compared by position first and sorted afterwards. Legs 0 and 1 give 300, 400 and 120
  // for length, width and height, which become 400, 300 and 120. Sorting each box first would give
  // 250 as the middle side. Both ends of the range are included, and legs 2 and 3 lie inside it
  // but are passed over.
  const auto merged = Chooser().MergeConsolidationBoxes(plan, 0, 3);
  EXPECT_EQ(merged.Box.Kind, sbkSingleWallCorrugated);
  EXPECT_EQ(merged.Box.Length, 400.0f);
  EXPECT_EQ(merged.Box.Width, 300.0f);
  EXPECT_EQ(merged.Box.Height, 120.0f);
  TShippingBox expected;
  expected.Length = 400;
  expected.Width = 300;
  expected.Height = 120;
  // The price is that of one box with the merged sides, with no objects passed in.
  EXPECT_DOUBLE_EQ(merged.Price, Chooser().GetShippingPriceCalculator().GetShippingBox().GetBoxCost(
                                     {}, false, &expected, 1));
}

TEST_F(Appending, RepricedLegsTravelInTheMergedBoxAndOnlyTheLastEndsTheRun) {
  CManufacturingPlan plan(&Records());
  PackedLeg(plan, 5, 7, sbkSingleWallCorrugated, 300, 200, 100);
  CShipping& unpacked = PackedLeg(plan, 7, 5, sbkSingleWallCorrugated, 250, 400, 120, false);
  PackedLeg(plan, 5, -2, sbkSingleWallCorrugated, 250, 400, 120);
  unpacked.EndsSharedBoxRun = true;
  const auto merged = Chooser().MergeConsolidationBoxes(plan, 0, 2);
  Chooser().RepriceConsolidatedShippings(plan, 0, 2, merged.Box);
  // The unpacked leg in the middle is stepped over without breaking the run. Its length stays 250
  // where the packed legs take the merged 400, and the end mark belongs to leg 2 alone.
  for (std::int32_t r = 0; r < 3; ++r) {
    const CShipping& leg = *plan.GetShipping(r);
    EXPECT_EQ(leg.EndsSharedBoxRun, r == 2) << r;
    ASSERT_NE(leg.ShCosts.Packing, nullptr) << r;
    if (r == 1) {
      EXPECT_EQ(leg.ShCosts.Packing->Box.Length, 250.0f) << "an unpacked leg keeps its costs";
    } else {
      EXPECT_TRUE(leg.ShCosts.Packing->Box == merged.Box) << r;
    }
  }
}

TEST_F(Appending, ALegIsPricedAgainAfterTheCostAndTheDaysFollowTheNewCost) {
  std::vector<std::int32_t> legsAtPricing;
  TPlanPricing pricing;
  // The hook notes how many legs the plan has at each pricing and makes the delivery time depend
  // on it: 10 days without a leg and 11 with one. The delivery days can then be traced to a
  // particular pricing.
  pricing.PriceOrder = [&legsAtPricing](CManufacturingPlan& plan) {
    legsAtPricing.push_back(plan.GetShippingsCount());
    plan.OrderCost.DeliveryTime = 10 + plan.GetShippingsCount();
  };
  // The setter hands back the pricing that was in force, and it has to be kept for restoring.
  TPlanPricing previous = SetPlanPricing(std::move(pricing));
  auto laser = At("51");
  auto run = At("52", 1);
  auto customer = Chooser().CreateCustomerFabricator(2);
  auto combination = NewCombination(&Records());

  Chooser().AppendPrevFab(*combination, *run, nullptr, nullptr, Link(*laser, kNoShipmentMethod));
  EXPECT_EQ(legsAtPricing, (std::vector<std::int32_t>{0})) << "no leg: one recalculation";
  EXPECT_EQ(combination->DeliveryDays, 10);

  legsAtPricing.clear();
  CShipping* leg = nullptr;
  Chooser().AppendPrevFab(*combination, *customer, nullptr, &leg, Link(*run, 3));
  EXPECT_EQ(legsAtPricing, (std::vector<std::int32_t>{1, 1})) << "with the leg, before and after its second price";
  EXPECT_EQ(combination->DeliveryDays, 11);
  // Restored before the fatal check on the leg, which would leave the test early and let this
  // hook, with its reference to a local vector, outlive it.
  SetPlanPricing(std::move(previous));
  ASSERT_NE(leg, nullptr);
  EXPECT_GT(leg->ShCosts.GetTotal(true, true), 0.0);
}

}  // namespace
