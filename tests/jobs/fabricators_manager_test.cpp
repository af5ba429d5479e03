// The fabricators manager: what it loads from the price file's tables, what it drops, the
// lookups, the machine tools a fabricator may work with, the directory queries, the
// damaged-file errors and the program's one manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/fatal_check.h"
#include "foundation/app_info.h"
#include "machines/support/plain_shop.h"
#include "shipping/geo_distance.h"
#include "support/fabricator_tables.h"

using namespace fab_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Returns the machine codes in list order, so an ElementsAre check on the result covers order as
// well as membership. GetMachID is one of the reads that tells an installed property-access
// handler; no handler is installed in the tests that use this.
std::vector<std::int32_t> MachineIDs(const CMachinePropertiesList& list) {
  std::vector<std::int32_t> ids;
  for (TMachineProperties* m : list) ids.push_back(m->GetMachID());
  return ids;
}

// Keeps list order and repeated entries, which lets a test tell a list that takes duplicates from
// one that does not.
std::vector<std::int32_t> FabricatorIDs(const CFabricatorPropertiesList& list) {
  std::vector<std::int32_t> ids;
  for (TFabricatorProperties* f : list) ids.push_back(f->ID);
  return ids;
}

// The named constants for the rupee rescaling, for the life of the object.
class ScopedRupeeRates {
public:
  // Replaces the process-wide constant source with one that answers dizu for
  // "DizuRupeeExchangeRate" and current for every other name. Both numbers are captured by value,
  // so the source does not depend on the constructor's parameters once it returns. The source it
  // displaces is kept for the destructor.
  ScopedRupeeRates(double dizu, double current) {
    previous_ = SetRealConstantSource([=](const AnsiString& name) {
      return name == "DizuRupeeExchangeRate" ? dizu : current;
    });
  }
  // Putting the previous source back here rather than at the end of a test also covers a test that
  // a failed ASSERT leaves early.
  ~ScopedRupeeRates() { SetRealConstantSource(previous_); }

private:
  TRealConstantSource previous_;
};

class Fabricators : public ::testing::Test {
protected:
  // Builds a manager without a works object, so tests using it have no machine tools and no
  // country names to ask for. The store must exist first because the manager's constructor reads
  // the tables from it. The returned reference is valid while the fixture holds this manager.
  CFabricatorsManager& Load(const PriceText& text) {
    store = std::make_unique<Store>(text.Text());
    manager = std::make_unique<CFabricatorsManager>(nullptr, &store->store);
    return *manager;
  }
  // Declared before the manager, which was given a pointer to it: members are destroyed in reverse
  // order, so the manager goes first.
  std::unique_ptr<Store> store;
  std::unique_ptr<CFabricatorsManager> manager;
};

// Several cells differ on purpose from what the record must hold: State and City carry blanks that
// are trimmed, ShipTo 257 is 256 + 1 and keeps only 1, and RecyclesPlastic 2 reads as true while
// RecyclesMetal 0 reads as false.
TEST_F(Fabricators, EveryFabricatorLoadsWithItsColumns) {
  CFabricatorsManager& m = Load(PriceText().Fabricator(
      201, 4,
      {{"Country", "83"}, {"State", "  Maharashtra "}, {"City", " Pune"}, {"ShipTo", "257"}, {"CoorMargin", "22.5"},
       {"CoorFixedMargin", "8"}, {"FabMaterialMargin", "10"}, {"OrderOverheadCost", "3"},
       {"ShipmentOverheadCost", "2.5"}, {"AirShipmentMethod", "3"}, {"AirShipmentConsolodationQty", "4"},
       {"AirShipmentConsolodationDelay", "5.5"}, {"OceanShipmentMethod", "11"}, {"OceanShipmentConsolodationQty", "8"},
       {"OceanShipmentConsolodationDelay", "12"}, {"MaterialTruckingConsolodationQty", "3"}, {"MatDays", "4"},
       {"Minimum", "15"}, {"Maximum", "20000"}, {"UsesZOV", "1"}, {"RecyclesMetal", "0"}, {"RecyclesPlastic", "2"},
       {"AvgCostOfTruckingMaterialToFab_1stkg", "1.2"}, {"AvgCostOfTruckingMaterialToFabPerKg", "0.08"}}));
  // An ASSERT, because GetFabricator(0) on an empty list would be an internal error and hide the
  // real failure.
  ASSERT_EQ(m.GetFabricatorsCount(), 1);
  TFabricatorProperties& f = *m.GetFabricator(0);
  EXPECT_EQ(f.ID, 201);
  EXPECT_EQ(f.GetCountryID(), 83);
  EXPECT_EQ(f.State, "Maharashtra");
  EXPECT_EQ(f.City, "Pune");
  EXPECT_EQ(f.ShipTo, 1);  // the low byte
  EXPECT_EQ(f.Status, 4);
  EXPECT_EQ(f.CoorMargin, 22.5);
  EXPECT_EQ(f.CoorFixedMargin, 8);
  EXPECT_EQ(f.FabMaterialMargin, 10);
  EXPECT_EQ(f.OrderOverheadCost, 3);
  EXPECT_EQ(f.ShipmentOverheadCost, 2.5);
  EXPECT_EQ(f.AirShipmentMethod, 3);
  EXPECT_EQ(f.AirShipmentConsolodationQty, 4);
  EXPECT_EQ(f.AirShipmentConsolodationDelay, 5.5);
  EXPECT_EQ(f.OceanShipmentMethod, 11);
  EXPECT_EQ(f.OceanShipmentConsolodationQty, 8);
  EXPECT_EQ(f.OceanShipmentConsolodationDelay, 12);
  EXPECT_EQ(f.MaterialTruckingConsolodationQty, 3);
  EXPECT_EQ(f.MatDays, 4);
  EXPECT_EQ(f.Minimum, 15);
  EXPECT_EQ(f.Maximum, 20000);
  EXPECT_TRUE(f.UsesZOV);
  EXPECT_FALSE(f.RecyclesMetal);
  EXPECT_TRUE(f.RecyclesPlastic);
  EXPECT_EQ(f.AvgCostOfTruckingMaterialToFab_1stkg, 1.2);
  EXPECT_EQ(f.AvgCostOfTruckingMaterialToFabPerKg, 0.08);
  EXPECT_TRUE(f.IsAbroad());
  EXPECT_TRUE(f.IsCountry83());
}

// Machines of inactive or unknown fabricators never become records; every fabricator does.
TEST_F(Fabricators, OnlyMachinesOfActiveFabricatorsLoad) {
  // The statuses 2, 3, 4 and 5 straddle both ends of the active range, so only machines 20 and 30
  // remain. Machine 50 names fabricator 99, which has no row at all.
  CFabricatorsManager& m = Load(PriceText()
                                    .Fabricator(1, 2)
                                    .Fabricator(2, 3)
                                    .Fabricator(3, 4)
                                    .Fabricator(4, 5)
                                    .Machine(10, 8, 1)
                                    .Machine(20, 8, 2)
                                    .Machine(30, 8, 3)
                                    .Machine(40, 8, 4)
                                    .Machine(50, 8, 99));
  EXPECT_EQ(m.GetFabricatorsCount(), 4);
  ASSERT_EQ(m.GetMachinesCount(), 2);
  EXPECT_EQ(m.GetMachine(0)->GetMachID(), 20);
  EXPECT_EQ(m.GetMachine(1)->GetMachID(), 30);
  for (int i = 0; i < m.GetMachinesCount(); ++i) EXPECT_TRUE(m.GetMachine(i)->IsEnabled());
  EXPECT_THAT(m.GetMachineIDsOfFabricator(2), ElementsAre(20));
  // Fabricator 1 has a record, but its machine 10 was dropped at loading, so the query finds
  // nothing rather than failing.
  EXPECT_TRUE(m.GetMachineIDsOfFabricator(1).empty());
}

TEST_F(Fabricators, DuplicateFabricatorIDsBothLoadAndTheFirstIsFound) {
  // The second row with ID 7 has status 2, inactive. If the later duplicate won the lookup,
  // machine 70 would not load and the house price would land on the second record, so the checks
  // on machine and price also prove which record the loader itself used.
  CFabricatorsManager& m = Load(PriceText()
                                    .Fabricator(7, 3, {{"City", "First"}})
                                    .Fabricator(7, 2, {{"City", "Second"}})
                                    .Machine(70, 1, 7)
                                    .HouseMaterial(7, 3, "2"));
  ASSERT_EQ(m.GetFabricatorsCount(), 2);
  ASSERT_NE(m.FabricatorByID(7), nullptr);
  EXPECT_EQ(m.FabricatorByID(7), m.GetFabricator(0));
  EXPECT_EQ(m.FabricatorByID(7)->City, "First");
  ASSERT_EQ(m.GetMachinesCount(), 1);  // the first is active, so the machine loads...
  EXPECT_EQ(m.GetMachine(0)->Fabricator, m.GetFabricator(0));  // ...linked to it
  EXPECT_EQ(m.GetFabricator(0)->HouseMaterials.size(), 1u);
  EXPECT_TRUE(m.GetFabricator(1)->HouseMaterials.empty());
  EXPECT_EQ(m.FabricatorByID(8), nullptr);
}

TEST_F(Fabricators, ALatheIsFiledUnderTheMill) {
  // Machine 12 has type 24 in the table. GetMTI reports 1 for it while RawMTI keeps 24, and the
  // type queries go by the reported number: asking for 1 gives machines 11 and 12, asking for 24
  // gives none.
  CFabricatorsManager& m = Load(PriceText().Fabricator(1, 3).Machine(11, 1, 1).Machine(12, 24, 1).Machine(13, 8, 1));
  TMachineProperties& lathe = *m.GetMachine(1);
  EXPECT_EQ(lathe.GetMTI(), 1);
  EXPECT_EQ(lathe.RawMTI, 24);
  EXPECT_TRUE(lathe.IsLathe());
  CMachinePropertiesList list;
  m.GetMachinesOfTypeID(1, list);
  EXPECT_THAT(MachineIDs(list), ElementsAre(11, 12));
  // The list still holds two machines from the query before, so the empty result also shows that a
  // query clears its output first.
  m.GetMachinesOfTypeID(24, list);
  EXPECT_TRUE(MachineIDs(list).empty());
  // The interface the machines read through gives the same records, in table order.
  std::vector<IMachineProperties*> records{nullptr};
  // The vector starts with one null entry, so a result of exactly two records shows that this
  // overload empties its output too.
  m.GetMachinesOfTypeID(1, records);
  EXPECT_THAT(records, ElementsAre(m.GetMachine(0), m.GetMachine(1)));
}

// The computed "Name" column of the machine table shows the machine type's name.
TEST_F(Fabricators, TheMachineTableNamesTheMachineType) {
  Load(PriceText().Fabricator(1, 3).Machine(12, 24, 1));
  TDataTable table(&store->store, "FABRICATION_TABLE");
  // The column has no cell of its own in the price file: its text is worked out by the function
  // from the integer in Machine_ID. The table reads the store directly, not the manager's records.
  table.AddDefField("Name", "Machine_ID", TDTIntFunc([](std::int32_t v) { return MachineTypeName(v); }));
  table.Open();
  EXPECT_EQ(table.GetField("Name"), "Lathe");
}

// The result follows the machine table, not the fabricator table. Machines 10, 11 and 12 have type
// 8 and belong to fabricators 2, 1 and 2, so a list without duplicates gets 2, 1 and one that
// takes them gets 2, 1, 2.
TEST_F(Fabricators, FabricatorsWithAMachineTypeOnceUnlessTheListTakesDuplicates) {
  CFabricatorsManager& m = Load(PriceText()
                                    .Fabricator(1, 3)
                                    .Fabricator(2, 3)
                                    .Machine(10, 8, 2)
                                    .Machine(11, 8, 1)
                                    .Machine(12, 8, 2)
                                    .Machine(13, 1, 1));
  CFabricatorPropertiesList once(false, false);
  m.GetFabricatorsWithMachineType(8, once);
  EXPECT_THAT(FabricatorIDs(once), ElementsAre(2, 1));
  CFabricatorPropertiesList every(false, true);
  every.Add(m.GetFabricator(0));  // emptied first
  m.GetFabricatorsWithMachineType(8, every);
  EXPECT_THAT(FabricatorIDs(every), ElementsAre(2, 1, 2));
  m.GetFabricatorsWithMachineType(25, every);
  EXPECT_EQ(every.GetCount(), 0);
}

TEST_F(Fabricators, HousePricesAreRescaledAndRowsWithoutAFabricatorDropped) {
  // Must stand before Load, since the prices are rescaled while the manager is built and stored in
  // their final form. With these rates 4.1 becomes 4.1 * 45.5 / 47.25, about 3.948.
  ScopedRupeeRates rates(45.5, 47.25);
  CFabricatorsManager& m = Load(PriceText()
                                    .Fabricator(201, 3)
                                    .Fabricator(202, 2)  // inactive fabricators keep their prices
                                    .HouseMaterial(201, 1, "4.1")
                                    .HouseMaterial(0, 1, "9")
                                    .HouseMaterial(-3, 1, "9")
                                    .HouseMaterial(999, 1, "9")
                                    .HouseMaterial(202, 3, "3.2")
                                    .HouseMaterial(201, 2, "5.35"));
  TFabricatorProperties& first = *m.FabricatorByID(201);
  // The rows for fabricators 0, -3 and 999 match no record and are dropped without an error. The
  // two rows of 201 stay in file order although a row of 202 lies between them. An ASSERT, because
  // the entries are indexed next.
  ASSERT_EQ(first.HouseMaterials.size(), 2u);
  EXPECT_EQ(first.HouseMaterials[0].FabID, 201);
  EXPECT_EQ(first.HouseMaterials[0].RawID, 1);
  // Compared with EXPECT_DOUBLE_EQ because the result depends on the order of multiplying and
  // dividing, which may differ in the last bits.
  EXPECT_DOUBLE_EQ(first.HouseMaterials[0].PricePerKg, 4.1 * 45.5 / 47.25);
  EXPECT_EQ(first.HouseMaterials[1].RawID, 2);
  EXPECT_DOUBLE_EQ(first.HouseMaterials[1].PricePerKg, 5.35 * 45.5 / 47.25);
  ASSERT_EQ(m.FabricatorByID(202)->HouseMaterials.size(), 1u);
  double price = 0;
  EXPECT_TRUE(first.FindHouseMaterialPrice(2, price));
  EXPECT_DOUBLE_EQ(price, 5.35 * 45.5 / 47.25);
  // Material 3 has a price only at fabricator 202, so a hit here would mean that the search
  // crosses from one fabricator to another.
  EXPECT_FALSE(first.FindHouseMaterialPrice(3, price));

  // The materials list reads the same through its own interfaces.
  IMaterialFabricators& forMaterials = m;
  IMaterialFabricator* fabricator = forMaterials.FabricatorByID(201);
  ASSERT_EQ(fabricator, &first);
  EXPECT_EQ(fabricator->GetCountryID(), 1);
  EXPECT_TRUE(fabricator->FindHouseMaterialPrice(1, price));
  EXPECT_DOUBLE_EQ(price, 4.1 * 45.5 / 47.25);
  EXPECT_EQ(forMaterials.FabricatorByID(999), nullptr);
}

TEST_F(Fabricators, WithoutAValidPriceFileEverythingIsEmpty) {
  // A local manager with neither works object nor store. Lookups and queries must give null, zero
  // or empty results here, not assertions, so callers can use a manager that loaded nothing.
  CFabricatorsManager m(nullptr, nullptr);
  EXPECT_EQ(m.GetFabricatorsCount(), 0);
  EXPECT_EQ(m.GetMachinesCount(), 0);
  EXPECT_EQ(m.FabricatorByID(-1), nullptr);
  EXPECT_EQ(m.FabricatorByID(1), nullptr);
  CMachinePropertiesList machines;
  m.GetMachinesOfTypeID(1, machines);
  EXPECT_EQ(machines.GetCount(), 0);
  CFabricatorPropertiesList fabricators;
  m.GetFabricatorsWithMachineType(1, fabricators);
  m.GetSheetOrMillFabricators(fabricators);
  EXPECT_EQ(fabricators.GetCount(), 0);
  EXPECT_TRUE(m.GetMachineIDsOfFabricator(1).empty());
  EXPECT_EQ(m.GetFabricatorName(1), "");
  EXPECT_EQ(m.GetGuestFabricatorID(), 0);
}

TEST_F(Fabricators, IndexesOutsideTheListsAreInternalErrors) {
  CFabricatorsManager& m = Load(PriceText().Fabricator(1, 3).Machine(10, 8, 1));
  // With one record the only valid index is 0, so 1 is the first number past the end and -1 the
  // first before the start. Unlike the ID lookups, which answer null for an unknown ID, a bad
  // index is treated as a programming error.
  EXPECT_THAT(FatalText([&] { m.GetFabricator(1); }),
              StartsWith("Assertion failed: _Index >= 0 && _Index < GetFabricatorsCount()"));
  EXPECT_THAT(FatalText([&] { m.GetFabricator(-1); }), HasSubstr("GetFabricatorsCount()"));
  EXPECT_THAT(FatalText([&] { m.GetMachine(1); }),
              StartsWith("Assertion failed: _Index >= 0 && _Index < GetMachinesCount()"));
}

// ---------------------------------------------------------------- damaged and old price files

struct DamagedCase {
  const char* what;
  PriceText text;
  // The complete expected text, compared for equality, so any change of wording in the loader's
  // messages must be made here too.
  const char* message;
};

TEST_F(Fabricators, DamagedTablesAreThePriceFilesErrorNamingTableAndRow) {
  // For the machine table the row in the message is the machine code: the bad value 19 is in the
  // second row but is reported as row 11. When the code itself is unreadable, as with "x1", no row
  // is named. That line gets 68 more semicolons to reach the full 70 values; otherwise the error
  // for a short row could come first.
  const DamagedCase cases[] = {
      {"a machine value that is no number", PriceText().Fabricator(1, 3).Machine(10, 8, 1).Machine(11, 8, 1, {{19, "8x"}}),
       "Your pricing file is damaged: table \"FABRICATION_TABLE\", row 11: value 19 '8x' is not a number. Please "
       "choose Order | Update Price File."},
      {"a row shorter than the table", PriceText().Fabricator(1, 3).RawMachineLine("12;Short;4;5"),
       "Your pricing file is damaged: table \"FABRICATION_TABLE\", row 12: it holds 4 values where the table has 70 "
       "columns. Please choose Order | Update Price File."},
      {"a machine code that is no number", PriceText().Fabricator(1, 3).Machine(10, 8, 1).RawMachineLine(
           "x1;Bad" + std::string(68, ';')),
       "Your pricing file is damaged: table \"FABRICATION_TABLE\": 'x1' is not a valid integer value. Please "
       "choose Order | Update Price File."},
      {"a fabricator column that is no number", PriceText().Fabricator(1, 3, {{"Minimum", "1,5"}}),
       "Your pricing file is damaged: table \"Fabricators\", row 1: '1,5' is not a valid floating point value. Please "
       "choose Order | Update Price File."},
      {"a house price that is no number", PriceText().Fabricator(1, 3).HouseMaterial(1, 1, "cheap"),
       "Your pricing file is damaged: table \"HOUSEMATERIALS\", row 1: 'cheap' is not a valid floating point value. "
       "Please choose Order | Update Price File."},
      {"a column the table lacks", PriceText().Fabricator(1, 3).WithoutFabricatorColumn("Status"),
       "Internal error 2. Your pricing file is out of date. Please choose Order | Update Price File."},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Store damaged(c.text.Text());
    AnsiString heard;
    // The handler writes to heard, which lives for one pass of the loop, so the previous handler
    // has to be back in place before the pass ends.
    TDataInvalidHandler previous = SetDataInvalidHandler([&](const AnsiString& text) { heard = text; });
    // Loading happens in the constructor, so building the manager is enough to raise the error.
    // The handler and the caller must both receive the same text.
    EXPECT_EQ(DataInvalidText([&] { CFabricatorsManager m(nullptr, &damaged.store); }), c.message);
    EXPECT_EQ(heard, c.message);
    SetDataInvalidHandler(previous);
  }
}

// A price file whose machine table has fewer columns than there are properties simply lacks
// the later properties.
TEST_F(Fabricators, AnOlderMachineTableLacksItsLaterProperties) {
  store = std::make_unique<Store>(
      PriceText().WithMachineColumns(28).Fabricator(5, 3).Machine(9, 8, 5, {{27, "42"}}).Text());
  manager = std::make_unique<CFabricatorsManager>(nullptr, &store->store);
  ASSERT_EQ(manager->GetMachinesCount(), 1);
  TMachineProperties& m = *manager->GetMachine(0);
  // Property 27 lies within the 28 columns and reads normally. Properties 30, 51 and 67 lie beyond
  // them and count as missing, so they read 0 unless demanded. This differs from a row shorter
  // than its own table, which is reported as damage.
  EXPECT_EQ(m.GetFloatProperty(27, true), 42.0);
  EXPECT_TRUE(m.IsPropertyMissing(30));
  EXPECT_TRUE(m.IsPropertyMissing(67));
  EXPECT_EQ(m.GetFloatProperty(51, false), 0.0);
  EXPECT_THAT(DataInvalidText([&] { m.GetFloatProperty(51, true); }), HasSubstr("row 9 has no property 51."));
}

// ---------------------------------------------------------------- the shop's machine tools

class SheetKind : public PlainFinisher {
public:
  using PlainFinisher::PlainFinisher;
  // Makes the laser the one tool in the shop that counts as a sheet machine or mill. The bender
  // stays a plain finisher, which gives the tests a tool on each side of the question.
  bool IsSheetMachineOrMill() override { return true; }
};

// The works object as the manager sees it: its machine-type machines, which of them accept
// which fabricator, the job's records by machine type and fabricator, the country names.
class PlainFabricatorsShop : public IFabricatorsShop, public ICountryNames {
public:
  // Replaces the caller's vector instead of adding to it. The pointers stay owned by the fixture.
  void GetMTIMachines(std::vector<CMachineTool*>& machines) override { machines = Machines; }
  // Acceptance is the default: a tool refuses a fabricator only if the pair of tool and fabricator
  // ID is listed in Refused.
  bool AcceptsFabricator(CMachineTool* machine, TFabricatorProperties* fabricator) override {
    return Refused.count({machine, fabricator->ID}) == 0;
  }
  // The key is machine type first, fabricator ID second. A pair that is not listed counts as 0
  // records, and using find keeps the question from adding an entry to the map.
  std::int32_t CountSingleFabRecords(std::int32_t mti, std::int32_t fabricatorID) override {
    auto it = Records.find({mti, fabricatorID});
    return it == Records.end() ? 0 : it->second;
  }
  // The shop is its own source of country names, so taking the shop away from the manager removes
  // the names together with the machine tools.
  ICountryNames* GetCountryNames() override { return this; }
  // For an unknown code it returns false and leaves name untouched; turning that into an error is
  // left to the caller.
  bool FindCountryName(std::int32_t code, AnsiString& name) override {
    auto it = Countries.find(code);
    if (it == Countries.end()) return false;
    name = it->second;
    return true;
  }
  std::vector<CMachineTool*> Machines;
  std::set<std::pair<CMachineTool*, std::int32_t>> Refused;
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> Records;
  std::map<std::int32_t, AnsiString> Countries{{1, "U.S.A."}, {83, "India"}};
};

class FabricatorMachineTools : public MachinesTest {
protected:
  // The four fabricators cover the cases the tests need: 1 is active, 2 is active in country 83, 3
  // has status 2 and is inactive, and 4 is active but gets no job records.
  FabricatorMachineTools() {
    owner.PriceFileValid = false;
    laser = NewMachine<SheetKind>(owner, 8, mtLaserCutter);
    bender = NewMachine<PlainFinisher>(owner, 10, mtBending);
    shop.Machines = {laser.get(), bender.get()};
    store = std::make_unique<Store>(
        PriceText().Fabricator(1, 3).Fabricator(2, 4, {{"Country", "83"}}).Fabricator(3, 2).Fabricator(4, 3).Text());
    manager = std::make_unique<CFabricatorsManager>(&shop, &store->store);
  }
  // The list starts with the bender in it, so an entry that was not cleared would show up as an
  // extra tool in the result.
  std::vector<CMachineTool*> ToolsOf(std::int32_t fabricatorID) {
    TListT<CMachineTool> list;
    list.Add(bender.get());  // emptied first
    manager->GetMachineToolsOfFabricator(fabricatorID, list);
    return std::vector<CMachineTool*>(list.begin(), list.end());
  }
  std::unique_ptr<SheetKind> laser;
  std::unique_ptr<PlainFinisher> bender;
  PlainFabricatorsShop shop;
  std::unique_ptr<Store> store;
  std::unique_ptr<CFabricatorsManager> manager;
};

TEST_F(FabricatorMachineTools, AToolCountsWhenItAcceptsTheFabricatorAndTheJobPricesItThere) {
  // Both conditions must hold. At fabricator 1 the laser has 2 records and is accepted, while the
  // bender has a record but is refused. At fabricator 2 both are accepted but only the bender has
  // a record. Fabricator 4 is refused by neither and has no records, so it gets no tools.
  shop.Records = {{{8, 1}, 2}, {{10, 1}, 1}, {{10, 2}, 1}, {{8, 3}, 1}};
  shop.Refused = {{bender.get(), 1}};
  EXPECT_THAT(ToolsOf(1), ElementsAre(laser.get()));
  EXPECT_THAT(ToolsOf(2), ElementsAre(bender.get()));
  EXPECT_TRUE(ToolsOf(4).empty());
  EXPECT_THAT(FatalText([&] { ToolsOf(99); }), StartsWith("Assertion failed: TmpFab != NULL"));

  // The sheet machine makes fabricators 1 and 3 sheet-or-mill fabricators, but 3 is inactive.
  EXPECT_TRUE(manager->FabricatorByID(1)->HasSheetMachineOrMill());
  EXPECT_FALSE(manager->FabricatorByID(2)->HasSheetMachineOrMill());
  // HasSheetMachineOrMill does not look at the fabricator's status; the list query below adds that
  // condition, which is why 3 answers true here but is left out there.
  EXPECT_TRUE(manager->FabricatorByID(3)->HasSheetMachineOrMill());
  CFabricatorPropertiesList list;
  manager->GetSheetOrMillFabricators(list);
  EXPECT_THAT(FabricatorIDs(list), ElementsAre(1));

  // Before the works object exists there are no machine tools.
  manager->SetShop(nullptr);
  // Fabricator 1 is still a loaded record, so the assertion that stops an unknown ID such as 99 is
  // not met, and the missing shop just gives an empty list.
  EXPECT_TRUE(ToolsOf(1).empty());
}

TEST_F(FabricatorMachineTools, CountryNamesComeFromTheShipping) {
  EXPECT_EQ(manager->FabricatorByID(1)->GetCountryName(), "U.S.A.");
  EXPECT_EQ(manager->FabricatorByID(2)->GetCountryName(), "India");
  // A country the tables lack is the pricing error of an unknown place, as in shipping.
  manager->FabricatorByID(4)->SetCountryID(171);
  // Caught by hand so that the type and the exact message can both be checked. ADD_FAILURE reports
  // the case in which nothing is thrown.
  try {
    manager->FabricatorByID(4)->GetCountryName();
    ADD_FAILURE() << "no error";
  } catch (const EUnknownCountry& e) {
    EXPECT_STREQ(e.what(), "Country ID 171 is not in the price file's list of countries.");
  }
  // Without the shipping tables the question cannot be asked.
  manager->SetShop(nullptr);
  EXPECT_THAT(FatalText([&] { manager->FabricatorByID(1)->GetCountryName(); }),
              StartsWith("Assertion failed: CountryNames != NULL"));
}

// ---------------------------------------------------------------- the fabricator directory

TEST_F(FabricatorMachineTools, TheDirectoryNamesFabricatorsWhenThereIsOneAndItIsAllowed) {
  EXPECT_TRUE(manager->IsDirectoryAllowed());
  // No directory store (as at start-up): empty texts and no guest.
  EXPECT_EQ(manager->GetFabricatorName(1), "");
  EXPECT_EQ(manager->GetFabricatorAddress(1), "");
  EXPECT_EQ(manager->GetFabricatorContact(1), "");
  EXPECT_EQ(manager->GetGuestFabricatorID(), 0);

  // The ID column decides a match, not the row number: the guest is in row 3 with ID 77. Row 4 has
  // ID 50, which no price-file record has, to separate answers that need only the directory from
  // those that need the record as well.
  Store directory(
      "[Fabricators]\nStructure=FabricatorsCount;Names;ID;Address;Zip;ContactPerson\n"
      "1=1;Lakeshore Precision;1;400 W Erie St;60654;Dana Ruiz\n"
      "2=2;Deccan Engineering;2;Plot 12, MIDC Bhosari;;\n"
      "3=3;GUEST;77;;;\n"
      "4=4;Gone;50;1 Main St;;Nobody\n");
  // A second manager over the same price file, with the directory as its third argument. It loads
  // its own records, so the cities and state set below do not reach the fixture's manager.
  CFabricatorsManager withDirectory(&shop, &store->store, &directory.store);
  withDirectory.FabricatorByID(1)->City = "Chicago";
  withDirectory.FabricatorByID(1)->State = "IL";
  withDirectory.FabricatorByID(2)->City = "Pune";
  EXPECT_EQ(withDirectory.GetFabricatorName(1), "Lakeshore Precision");
  EXPECT_EQ(withDirectory.FabricatorByID(1)->GetName(), "Lakeshore Precision");
  // The address is put together from three sources: street and zip from the directory, city and
  // state from the record, the country name from the shop. Empty parts vanish along with their
  // comma, as the next check shows for a fabricator without state and zip.
  EXPECT_EQ(withDirectory.GetFabricatorAddress(1), "400 W Erie St, Chicago, IL, U.S.A., 60654");
  EXPECT_EQ(withDirectory.FabricatorByID(2)->GetAddress(), "Plot 12, MIDC Bhosari, Pune, India");
  EXPECT_EQ(withDirectory.GetFabricatorContact(1), "Dana Ruiz");
  EXPECT_EQ(withDirectory.FabricatorByID(1)->GetContactPerson(), "Dana Ruiz");
  EXPECT_EQ(withDirectory.GetFabricatorName(9), "");
  EXPECT_EQ(withDirectory.GetFabricatorAddress(50), "");  // in the directory, not in the price file
  // The contact comes from the directory row alone, so it is found for ID 50, whereas the address
  // also needs the price-file record and stays empty.
  EXPECT_EQ(withDirectory.GetFabricatorContact(50), "Nobody");
  EXPECT_EQ(withDirectory.GetGuestFabricatorID(), 77);

  // Running for the parent program's fabricator-information files hides the directory, not
  // the guest.
  TFabricatorInfoFilesRunTest previous = SetFabricatorInfoFilesRunTest([] { return true; });
  // The answer is worked out at each call, not fixed when the manager is built: the same object
  // says no here and yes again once the previous test is back.
  EXPECT_FALSE(withDirectory.IsDirectoryAllowed());
  EXPECT_EQ(withDirectory.GetFabricatorName(1), "");
  EXPECT_EQ(withDirectory.GetFabricatorAddress(1), "");
  EXPECT_EQ(withDirectory.GetFabricatorContact(1), "");
  EXPECT_EQ(withDirectory.GetGuestFabricatorID(), 77);
  // The test is process-wide, so leaving it replaced would hide the directory from whatever runs
  // later in the same process.
  SetFabricatorInfoFilesRunTest(previous);
  EXPECT_TRUE(withDirectory.IsDirectoryAllowed());
}

// ---------------------------------------------------------------- the program's manager

TEST(AppFabricatorsManager, OneAtATimeAndFreeingClearsIt) {
  // A manager left over from elsewhere would make the creation below fail its own assertion, so
  // the test stops here instead.
  ASSERT_EQ(AppFabricatorsManager, nullptr);
  Store store(PriceText().Fabricator(1, 3).Machine(10, 8, 1).Text());
  CreateFabricatorsManager(&store.store);
  ASSERT_NE(AppFabricatorsManager, nullptr);
  EXPECT_EQ(AppFabricatorsManager->GetMachinesCount(), 1);
  // A second creation is refused, not treated as a replacement. The null store is not the cause:
  // the same call succeeds below once no manager exists.
  EXPECT_THAT(FatalText([&] { CreateFabricatorsManager(nullptr); }),
              StartsWith("Assertion failed: AppFabricatorsManager == NULL"));
  FreeFabricatorsManager();
  EXPECT_EQ(AppFabricatorsManager, nullptr);

  // A damaged file leaves none behind, so that an empty one can be made instead.
  Store damaged(PriceText().Fabricator(1, 3).Machine(10, 8, 1, {{3, "?"}}).Text());
  // The "?" in value 3 makes the constructor throw, and the global pointer must still be null
  // afterwards. Otherwise the creation of an empty manager that follows would run into the
  // one-at-a-time assertion.
  EXPECT_THROW(CreateFabricatorsManager(&damaged.store), EDataInvalid);
  EXPECT_EQ(AppFabricatorsManager, nullptr);
  CreateFabricatorsManager(nullptr);
  EXPECT_EQ(AppFabricatorsManager->GetFabricatorsCount(), 0);
  // Leaves the global pointer null again, the state this test itself demands at its start.
  FreeFabricatorsManager();
}

}  // namespace
