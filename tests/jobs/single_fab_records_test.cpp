// The job's single-fab records: built from the fabricators' machines, the maker and the
// finisher's offers; run-time copies with rush; lookups; pricing through the machine with the
// cached price; the stored plan's records; the sample price file's records.
#include <type_traits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "experts/expert_error.h"
#include "foundation/price_file_fixture.h"
#include "jobs/fabricator_properties.h"
#include "jobs/support/records_fixture.h"

using namespace works_test;
using fab_test::PriceText;
using ::testing::ElementsAre;

namespace {

// Properties of the machine rows: availability, rush availability, the coordination margin.
constexpr int kAvailability = 3;
constexpr int kRush = 45;
constexpr int kMargin = 65;

// The records as their machine texts, a rush copy marked "R".
std::vector<AnsiString> RunTimeTexts(CMultipleFabsManager& records) {
  std::vector<AnsiString> texts;
  for (int i = 0; i < records.GetSFRRTsCount(); ++i) {
    CSingleFabRecordRT* record = records.GetSFRRT(i);
    texts.push_back(record->GetMachineText() + (record->Rush ? "R" : ""));
  }
  return texts;
}

// Two fabricators with six machine rows and one finishing offer each. Rush (45) is below the plain
// availability (3) for machines 11 (2 against 5), 21 (3 against 6) and 23 (4 against 6). It is
// equal for 12 and 22 and longer for 24, so those three show when no rush copy is made.
class SingleFabRecordsTest : public RecordsTest {
protected:
  SingleFabRecordsTest() {
    // Pairs of fabricator and finishing method: {101, 31} becomes the record with the text
    // F101/31.
    Offers = {{101, 31}, {102, 33}};
    // A machine row gives its ID, machine type, fabricator and properties. Row 22 has type 24, the
    // lathe's, and turns up among the records as type 1 with the lathe mark.
    LoadFabricators(PriceText()
                        .Fabricator(101, 3, {{"CoorMargin", "12"}})
                        .Fabricator(102, 4, {{"CoorMargin", "10"}})
                        .Machine(11, 1, 101, {{kAvailability, "5"}, {kRush, "2"}, {kMargin, "15"}})
                        .Machine(12, 8, 101, {{kAvailability, "4"}, {kRush, "4"}})
                        .Machine(21, 8, 102, {{kAvailability, "6"}, {kRush, "3"}, {kMargin, "18"}})
                        .Machine(22, 24, 102, {{kAvailability, "7"}, {kRush, "7"}})
                        .Machine(23, 11, 102, {{kAvailability, "6"}, {kRush, "4"}})
                        .Machine(24, 12, 102, {{kAvailability, "6"}, {kRush, "9"}}));
  }
  // A missing record fails the test but is still returned as null, so a caller that dereferences
  // the result must name a record the fixture has.
  CSingleFabRecord* Record(const AnsiString& text) {
    CSingleFabRecord* record = Records().FindSFRByMachineText(text);
    EXPECT_NE(record, nullptr) << text;
    return record;
  }
  TManufacturingProcess* ProcessOf(CMachineTool* machine) { return Part().GetProcesses().FindDizuProcess(machine); }
};

TEST_F(SingleFabRecordsTest, MachinesInTableOrderThenTheMakerThenTheFinishingOffers) {
  const struct {
    AnsiString Text;
    std::uint8_t MTI;
    std::int32_t FabID, MachineID;
    // A machine's margin comes from its own property 65: 11 has 15, not its fabricator's 12, and
    // 12, which gives none, has 0. The finishing offers take the fabricator's CoorMargin, 12 and
    // 10.
    double CoorMargin;
    bool Lathe;
  } expected[] = {
      {"11", 1, 101, 11, 15, false},   {"12", 8, 101, 12, 0, false},   {"21", 8, 102, 21, 18, false},
      {"22", 1, 102, 22, 0, true},     {"23", 11, 102, 23, 0, false},  {"24", 12, 102, 24, 0, false},
      {"-1", 255, -1, -1, 0, false},   {"F101/31", 6, 101, 0, 12, false}, {"F102/33", 6, 102, 0, 10, false},
  };
  // Six machines, the maker and two offers make nine. The count is asserted first because the loop
  // indexes the expected rows by record number.
  ASSERT_EQ(Records().GetSFRsCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < Records().GetSFRsCount(); ++i) {
    CSingleFabRecord* record = Records().GetSFR(i);
    const auto& e = expected[i];
    EXPECT_EQ(record->GetMachineText(), e.Text);
    EXPECT_EQ(record->GetMachineTypeID(), e.MTI) << e.Text;
    EXPECT_EQ(record->GetFabID(), e.FabID) << e.Text;
    EXPECT_EQ(record->GetMachineID(), e.MachineID) << e.Text;
    EXPECT_DOUBLE_EQ(record->CoorMargin, e.CoorMargin) << e.Text;
    // The maker and the offers have no machine row, so the pointer is tested before the lathe is
    // asked for.
    EXPECT_EQ(record->MachineProperties != nullptr && record->MachineProperties->IsLathe(), e.Lathe) << e.Text;
    EXPECT_TRUE(record->IsUsable()) << e.Text;
    EXPECT_FALSE(record->Priced) << e.Text;
    // Machine records find their fabricator through the machine, the others by ID.
    TFabricatorProperties* fabricator = record->GetFabricatorProperties();
    // Zero stands for no fabricator on both sides, which turns the maker's -1 into 0.
    EXPECT_EQ(fabricator != nullptr ? fabricator->ID : 0, e.FabID > 0 ? e.FabID : 0) << e.Text;
  }
  // The experts learn the fabricator's country through the record.
  EXPECT_EQ(Records().GetSFR(0)->GetFabricatorCountryID(), 1);
  // Record 6 is the maker, which has no fabricator and so gives -1 as its country.
  EXPECT_EQ(Records().GetSFR(6)->GetFabricatorCountryID(), -1);
  EXPECT_EQ(Records().GetSFR(7)->GetFinishingOffer(), Finisher().GetPricingRecord(0));
  EXPECT_TRUE(Records().GetSFR(7)->IsFinisher());
  EXPECT_FALSE(Records().GetSFR(0)->IsFinisher());
  EXPECT_EQ(Records().GetSFR(6)->GetMachineTool(), nullptr);
  EXPECT_EQ(Records().GetSFR(1)->GetMachineTool(), &Laser());
  EXPECT_TRUE(Records().GetSFR(1)->IsPlainFabricationMachine());
  EXPECT_FALSE(Records().GetSFR(5)->IsPlainFabricationMachine());  // the vacuum mold's tool half
  // Built once.
  EXPECT_THROW(Records().BuildSFRs(), EAssertionFailed);
}

// Copies are grouped by the part's processes. Inside a group the records keep their table order,
// and a rush copy comes right after its plain one. Record 11 gets both because 2 is less than 5;
// 12 gets one because 4 is not less than 4.
TEST_F(SingleFabRecordsTest, RunTimeCopiesPerPricedProcessWithRushOnlyWhereItIsFaster) {
  UseMachines({mtMill, mtLaserCutter, mtVacMold});
  Records().BuildSFRRTs();
  // The tool half first; the lathe's and the tool's rush is not faster; the maker last.
  EXPECT_THAT(RunTimeTexts(Records()), ElementsAre("24", "11", "11R", "22", "12", "21", "21R", "23", "23R", "-1"));

  // A rebuild starts afresh, and records that cannot be used get no copy.
  Record("12")->Enabled = false;
  // An expert's error shuts a record out just as Enabled does. With both lasers shut out, the
  // laser process adds no copies to the list below.
  Record("21")->GetExpertError().Error = true;
  // Method 33 is offered by fabricator 102 alone, so F102/33 joins the list and F101/31 does not.
  Part().GetProcesses().AddFinishingProcess(33);
  Records().BuildSFRRTs();
  EXPECT_THAT(RunTimeTexts(Records()), ElementsAre("24", "11", "11R", "22", "23", "23R", "F102/33", "-1"));

  // Makes the records usable again by undoing both causes, the cleared Enabled and the expert
  // error with its message.
  Records().ResetSFRs();
  EXPECT_TRUE(Record("12")->IsUsable());
  EXPECT_TRUE(Record("21")->IsUsable());
  EXPECT_TRUE(Record("21")->GetExpertError().FMessage.empty());

  // The same machine used twice gets its copies twice.
  UseMachines({mtLaserCutter, mtLaserCutter});
  // Two laser processes with three copies each and a single maker: seven entries.
  Records().BuildSFRRTs();
  EXPECT_THAT(RunTimeTexts(Records()), ElementsAre("12", "21", "21R", "12", "21", "21R", "-1"));
}

TEST_F(SingleFabRecordsTest, AMissingAvailabilityIsAPriceFileError) {
  // The fixture's offers also name fabricator 102, which this price text does not have.
  Offers.clear();
  LoadFabricators(PriceText().Fabricator(101, 3).Machine(11, 8, 101, {{kRush, "2"}}));
  UseMachines({mtLaserCutter});
  // The row has a rush time but no property 3 to compare it with, which ends the build with an
  // exception instead of a copy with a guessed time.
  EXPECT_THROW(Records().BuildSFRRTs(), EDataInvalid);
}

TEST_F(SingleFabRecordsTest, AFinishingMachineRowIsAnInternalError) {
  Offers.clear();
  // Type 6 is the type of the finisher's offers, so no machine row may carry it.
  LoadFabricators(PriceText().Fabricator(101, 3).Machine(11, 6, 101));
  try {
    // The records are built on the way to the works object, so the assertion is raised here. Its
    // text is checked below so that a different assertion does not pass for this one.
    Works();
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("MachProp->MTI != vmFinishing"));
  }
}

// Row 31 belongs to fabricator 0 and stands before row 32, which is of the same type at fabricator
// 101. The order matters, since the search returns the first record that fits.
TEST_F(SingleFabRecordsTest, ARecordWithoutFabricatorMatchesAnyFabricator) {
  LoadFabricators(PriceText()
                      .Fabricator(0, 3)
                      .Fabricator(101, 3)
                      .Fabricator(102, 3)
                      .Machine(31, 19, 0)
                      .Machine(32, 19, 101)
                      .Machine(33, 8, 101));
  ASSERT_EQ(Records().GetSFR(0)->GetFabID(), 0);
  // Row 32 names fabricator 101 exactly, yet 31 comes earlier and fits any fabricator.
  EXPECT_EQ(Records().FindSFR(19, 101), Records().GetSFR(0));
  EXPECT_EQ(Records().FindSFR(19, 555), Records().GetSFR(0));
  // The laser row belongs to 101, so it does not stand in for another fabricator.
  EXPECT_EQ(Records().FindSFR(8, 555), nullptr);
  // Counting asks for exactly the fabricator.
  EXPECT_EQ(Records().CountSFRsOfMachineTypeAndFab(19, 101), 1);
}

TEST_F(SingleFabRecordsTest, LookupsByTypeFabricatorTextAndIdentity) {
  EXPECT_EQ(Records().FindSFR(1, 101), Record("11"));
  // The lathe row 22 is found under the mill's type.
  EXPECT_EQ(Records().FindSFR(1, 102), Record("22"));
  EXPECT_EQ(Records().FindSFR(255, -1), Record("-1"));
  EXPECT_EQ(Records().FindSFR(6, 102), Record("F102/33"));
  EXPECT_EQ(Records().FindSFR(8, 999), nullptr);
  EXPECT_EQ(Records().FindSFRByMachineText("99"), nullptr);

  // The list starts with a record that does not belong in the answer, to show that the lookup
  // replaces the contents and does not append to them.
  std::vector<CSingleFabRecord*> list{Record("24")};
  Records().GetSFRsOfMachineTypeID(8, list);
  EXPECT_THAT(Texts(list), ElementsAre("12", "21"));
  Records().GetSFRsOfMachineTypeAndFab(1, 102, list);
  EXPECT_THAT(Texts(list), ElementsAre("22"));
  EXPECT_EQ(Records().CountSFRsOfMachineTypeAndFab(6, 101), 1);
  EXPECT_EQ(Records().CountSFRsOfMachineTypeAndFab(8, 103), 0);
  // The fabricators count the job's records through the works object.
  EXPECT_EQ(Works().CountSingleFabRecords(8, 101), 1);
  // 264 cut down to a byte would be 8 and would count the laser; the type must be compared in
  // full.
  EXPECT_EQ(Works().CountSingleFabRecords(8 + 256, 101), 0);

  // Only the lathe row marks its fabricator among the mill's records.
  EXPECT_TRUE(Records().HasMarkedRecordOfFab(102));
  EXPECT_FALSE(Records().HasMarkedRecordOfFab(101));
  EXPECT_FALSE(Records().HasMarkedRecordOfFab(103));

  UseMachines({mtLaserCutter});
  Records().BuildSFRRTs();
  // With the laser alone in use the copies are 12, 21, 21R and the maker, at places 0 to 3.
  // Without regard to rush the first copy of the machine is found, here the plain one.
  CSingleFabRecordRT* plain = Records().FindSFRRT(Record("21"), false);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->Rush);
  plain->Rush = true;  // now the search with rush finds it first
  CSingleFabRecordRT* rush = Records().GetSFRRT(2);
  ASSERT_TRUE(rush->Rush);
  // With rush compared, the first copy with the same machine and the same rush wins. Both copies
  // of 21 have rush at this moment, so the earlier one is returned.
  EXPECT_EQ(Records().FindSFRRT(rush, true), plain);
  plain->Rush = false;
  EXPECT_EQ(Records().FindSFRRT(rush, true), rush);
  // Record 11 is a mill, whose process the part does not use now, so it has no copy.
  EXPECT_EQ(Records().FindSFRRT(Record("11"), false), nullptr);
  // A plain record has no rush to compare, so asking for a match on rush with one is an internal
  // error.
  EXPECT_THROW(Records().FindSFRRT(Record("21"), true), EAssertionFailed);
  // Leads from a run-time copy back to the job's own record.
  EXPECT_EQ(Records().FindSame(rush), Record("21"));
}

// Rush separates two records when both are run-time copies. Against a plain record it is left out,
// which lets a rush copy find the record it was made from.
TEST_F(SingleFabRecordsTest, SameRecordsIgnoreRushOnlyAgainstAPlainRecord) {
  CSingleFabRecord* base = Record("21");
  CSingleFabRecordRT plain(base);
  CSingleFabRecordRT rush(base);
  rush.Rush = true;
  // The unequal pairs differ in one respect where possible: 21 and 23 share the fabricator, 21 and
  // 12 the machine type, and the two offers have both type 6 and machine ID 0.
  const struct {
    const char* What;
    CSingleFabRecord* First;
    CSingleFabRecord* Second;
    bool Same;
  } cases[] = {
      {"rush copy and its base record", &rush, base, true},
      {"base record and a rush copy", base, &rush, true},
      {"rush and plain copies", &rush, &plain, false},
      {"plain copy and its base record", &plain, base, true},
      {"another machine of the fabricator", base, Record("23"), false},
      {"the same machine type at another fabricator", base, Record("12"), false},
      {"two offers of the finisher", Record("F101/31"), Record("F102/33"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.First->IsSameAs(c.Second), c.Same) << c.What;
}

TEST_F(SingleFabRecordsTest, CopiesTakeEverythingAndAPlainSourceGivesNoRushOrProfit) {
  static_assert(std::has_virtual_destructor_v<CSingleFabRecord>, "the lists delete records through the base");
  CSingleFabRecord* base = Record("21");
  // The machining cost and time include the setup, so the run's share is what remains: 120 less 20
  // gives 100, and 2.5 less 0.5 gives 2.
  base->MachiningCost = 120;
  base->SetupCost = 20;
  base->MachiningTime = 2.5;
  base->SetupTime = 0.5;
  base->ToolChangeTime = 0.1;
  base->Priced = true;
  base->Enabled = false;
  base->GetExpertError().Error = true;
  base->GetExpertError().FMessage = "Too thick";
  TMfgCost cost(1);
  cost.SetJobCost(7);
  base->PriceComponentsManager.SetComponent(3, cost);

  CSingleFabRecordRT copy(base);
  EXPECT_FALSE(copy.Rush);
  EXPECT_EQ(copy.FabricatorProfitPerc, 0.0);
  EXPECT_EQ(copy.GetFabID(), 102);
  EXPECT_EQ(copy.MachineProperties, base->MachineProperties);
  EXPECT_EQ(copy.GetRunCost(), 100);
  EXPECT_EQ(copy.GetRunTime(), 2);
  EXPECT_EQ(copy.ToolChangeTime, 0.1);
  EXPECT_TRUE(copy.Priced);
  // The copy takes over the cleared Enabled and the expert error, so it is no more usable than its
  // source.
  EXPECT_FALSE(copy.IsUsable());
  EXPECT_EQ(copy.GetExpertError().FMessage, "Too thick");
  EXPECT_EQ(copy.PriceComponentsManager.GetTotal(), 7);
  ASSERT_EQ(copy.GetPriceComponentsCount(), 1);
  EXPECT_EQ(copy.GetPriceComponent(0).Id, 3);
  EXPECT_EQ(copy.GetPriceComponent(0).Total, 7);

  copy.Rush = true;
  copy.SetFabricatorProfitPerc(12.5);
  // Made from a run-time copy, the new one takes over rush and profit too, unlike the copy made
  // from the plain record above.
  CSingleFabRecordRT second(&copy);
  EXPECT_TRUE(second.Rush);
  EXPECT_EQ(second.GetFabricatorProfitPerc(), 12.5);
  // Only run-time records keep a profit.
  EXPECT_THROW(base->SetFabricatorProfitPerc(5), EAssertionFailed);
  // Assigning a plain record leaves a copy's own rush.
  second.Assign(base);
  EXPECT_TRUE(second.Rush);
}

// Record 12 prices at 12 and record 21 at 21 here, so a price taken from the wrong record would
// show. The laser counts its calculations, which tells a stored price from a new one.
TEST_F(SingleFabRecordsTest, APriceIsCalculatedOnceUntilThePartsPriceIsOutdated) {
  UseMachines({mtLaserCutter});
  CSingleFabRecord* record = Record("12");
  EXPECT_EQ(record->GetPrice(), 12);
  EXPECT_EQ(record->GetPrice(), 12);
  EXPECT_EQ(Laser().Calculations, 1);
  EXPECT_THAT(Laser().Modes, ElementsAre(2));
  // The laser is bound to the record while it calculates; that is how it knows whose price to work
  // out.
  EXPECT_THAT(Laser().BoundDuringCalculation, ElementsAre(record));
  // The laser is unbound after use.
  EXPECT_EQ(Laser().GetSFR(), nullptr);
  EXPECT_EQ(Laser().GetMfgProcess(), nullptr);

  Records().BuildSFRRTs();
  // Place 1 is the plain copy of 21. It was built unpriced and keeps its own price, so it costs a
  // second calculation.
  CSingleFabRecordRT* copy = Records().GetSFRRT(1);
  EXPECT_EQ(copy->GetPrice(), 21);
  EXPECT_EQ(Laser().Calculations, 2);

  // An outdated part price overrides the records' Priced marks. Both records calculate once more,
  // which brings the count from 2 to 4.
  Part().SetPriceOutdated(true);
  EXPECT_EQ(record->GetPrice(), 12);
  EXPECT_EQ(copy->GetPrice(), 21);
  EXPECT_EQ(Laser().Calculations, 4);

  // A record without a machine object prices to nothing and counts as priced.
  CSingleFabRecord* maker = Record("-1");
  EXPECT_EQ(maker->GetPrice(), 0);
  EXPECT_TRUE(maker->Priced);
}

// The result of binding tells the caller whether it has to unbind afterwards: true for a binding
// just made, false when the record was bound already, when there is no machine, and for the
// finisher.
TEST_F(SingleFabRecordsTest, OnlyANewBindingIsTheCallersToUndoAndTheFinisherStaysBound) {
  UseMachines({mtLaserCutter});
  CSingleFabRecord* record = Record("21");
  EXPECT_TRUE(record->BindToMachineTool(true));
  EXPECT_EQ(Laser().GetSFR(), record);
  EXPECT_EQ(Laser().GetMfgProcess(), ProcessOf(&Laser()));
  // The record is bound already, so whoever bound it first keeps the duty to undo it.
  EXPECT_FALSE(record->BindToMachineTool(true));
  // Pricing a record bound by its caller leaves the binding in place.
  record->GetPrice();
  EXPECT_EQ(Laser().GetSFR(), record);
  EXPECT_FALSE(record->BindToMachineTool(false));
  EXPECT_EQ(Laser().GetSFR(), nullptr);
  EXPECT_FALSE(Record("-1")->BindToMachineTool(true));

  // The finisher binds the offer's own method and keeps the record after pricing.
  CSingleFabRecord* offer = Record("F102/33");
  // The binding is made, as the next line shows, but false tells the caller not to undo it.
  EXPECT_FALSE(offer->BindToMachineTool(true));
  EXPECT_EQ(Finisher().GetMfgProcess()->FinProcessID->ID, 33);
  // Unbound by hand, so that the pricing below has to bind the offer itself and its lasting
  // binding can be seen.
  offer->BindToMachineTool(false);
  offer->GetPrice();
  EXPECT_EQ(Finisher().Calculations, 1);
  EXPECT_EQ(Finisher().GetSFR(), offer);
  EXPECT_EQ(Finisher().GetMfgProcess()->FinProcessID->ID, 33);
}

TEST_F(SingleFabRecordsTest, TheStoredPlansModeOffersOnlyTheStoredPlansRecords) {
  UseMachines({mtLaserCutter});
  Records().BuildSFRRTs();
  TManufacturingProcess* laser = ProcessOf(&Laser());
  CSingleFabRecordRT* stored = Records().GetSFRRT(2);  // 21, rush
  // The stored plan consists of the rush copy of 21 alone, so record 12 is what the stored plan's
  // mode has to leave out.
  Made.Plans->StoredRecords = {stored};

  std::vector<CSingleFabRecord*> records;
  Records().GetSFRsForProcess(laser, false, records, true);
  EXPECT_THAT(Texts(records), ElementsAre("12", "21"));
  AppPricingModesManager->SetMode(pmPzovo);
  Records().GetSFRsForProcess(laser, false, records, true);
  // The answer is the job's own record 21, not the stored copy: the stored records are matched
  // back to the job's.
  EXPECT_THAT(records, ElementsAre(Record("21")));
  // With true as the second argument the stored plan does not narrow the answer, although the mode
  // is still set.
  Records().GetSFRsForProcess(laser, true, records, true);
  EXPECT_THAT(Texts(records), ElementsAre("12", "21"));
  // The run-time lookup returns the stored record itself, with its rush, not the plain copy of the
  // same machine.
  Records().GetSFRRTsForProcess(laser, records);
  EXPECT_THAT(records, ElementsAre(stored));
  std::vector<TMachineProperties*> machines;
  Records().GetMachinePropertiesForProcess(laser, machines);
  EXPECT_THAT(machines, ElementsAre(Record("21")->MachineProperties));

  // A stored record the job does not have is an internal error.
  CSingleFabRecordRT stranger(&Records(), 555, nullptr);
  Made.Plans->StoredRecords = {&stranger};
  EXPECT_THROW(Records().GetSFRsForProcess(laser, false, records, true), EAssertionFailed);
  AppPricingModesManager->SetMode(pmAutomatic);
  Records().GetSFRRTsForProcess(laser, records);
  EXPECT_THAT(RunTimeTexts(Records()), ElementsAre("12", "21", "21R", "-1"));
  // The laser's three copies out of the list's four; the maker does not belong to the laser
  // process.
  EXPECT_EQ(records.size(), 3u);
}

// The sample price file's fabricators: rows of suspended or unknown fabricators are left out,
// one laser's rush is no faster, and the lathe marks its fabricator.
class SampleRecordsTest : public RecordsTest {
protected:
  SampleRecordsTest() {
    store_.FReadOnly = true;
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &store_);
    // The base fixture gets a plain pointer; the manager stays owned by this class.
    Fabricators = fabricators_.get();
  }
  // The members of this class are destroyed before the base fixture, so the works object, built on
  // these fabricators, has to go first.
  ~SampleRecordsTest() override { DestroyWorks(); }

  // Declared before the manager that reads it, so it is also destroyed after it.
  TCryptIniFile store_{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
  std::unique_ptr<CFabricatorsManager> fabricators_;
};

TEST_F(SampleRecordsTest, LasersOfThreeCountriesWithTheirRushCopies) {
  UseMachines({mtLaserCutter});
  Records().BuildSFRRTs();
  // Five lasers, four rush copies and the maker make ten entries. Machine 21 is the one without a
  // faster rush.
  EXPECT_THAT(RunTimeTexts(Records()), ElementsAre("12", "12R", "21", "43", "43R", "62", "62R", "91", "91R", "-1"));
  EXPECT_DOUBLE_EQ(Records().FindSFRByMachineText("43")->CoorMargin, 18);
  EXPECT_TRUE(Records().HasMarkedRecordOfFab(201));
  EXPECT_FALSE(Records().HasMarkedRecordOfFab(101));
}

}  // namespace
