// A fabricator machine's numbered properties as loaded from its price-file row: positions,
// units, missing and empty values, whole-number copies, demand, and the property-access
// notification.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fatal_check.h"
#include "foundation/display_settings_guard.h"
#include "support/fabricator_tables.h"

using namespace fab_test;
using ::testing::HasSubstr;

namespace {

class MachineRecord : public ::testing::Test {
protected:
  // Loads one machine (code 7, MTI 8) of an active fabricator with the given values.
  TMachineProperties& Load(std::map<int, std::string> values) {
    store = std::make_unique<Store>(PriceText().Fabricator(5, 3).Machine(7, 8, 5, std::move(values)).Text());
    manager = std::make_unique<CFabricatorsManager>(nullptr, &store->store);
    EXPECT_EQ(manager->GetMachinesCount(), 1);
    return *manager->GetMachine(0);
  }
  std::unique_ptr<Store> store;
  std::unique_ptr<CFabricatorsManager> manager;
};

TEST_F(MachineRecord, PropertyKIsValueKOfTheRowWithLengthsInMillimetres) {
  TMachineProperties& m = Load({{3, "4"}, {4, "12.5"}, {5, "0.5"}, {12, "2"}, {13, "55"}, {19, "85.25"},
                                {67, "3"}, {kQualityLevelValue, "B"}});
  EXPECT_EQ(m.GetFloatProperty(3, true), 4.0);
  EXPECT_EQ(m.GetFloatProperty(4, true), 12.5);
  EXPECT_EQ(m.GetFloatProperty(5, true), 0.5 * 25.4);
  EXPECT_EQ(m.GetFloatProperty(12, true), 2 * 25.4);
  EXPECT_EQ(m.GetFloatProperty(13, true), 55.0);  // the first value after the inch columns
  EXPECT_EQ(m.GetFloatProperty(19, true), 85.25);
  EXPECT_EQ(m.GetFloatProperty(67, true), 3.0);
  EXPECT_EQ(m.GetIntProperty(67, true), 3);
  EXPECT_EQ(m.GetMachID(), 7);
  EXPECT_EQ(m.GetMTI(), 8);
  EXPECT_EQ(m.RawMTI, 8);
  EXPECT_FALSE(m.IsLathe());
  EXPECT_EQ(m.GetFabricatorID(), 5);
  EXPECT_EQ(m.GetMachineName(), "Machine 7");
  EXPECT_EQ(m.GetQualityLevel(), "B");
  ASSERT_NE(m.Fabricator, nullptr);
  EXPECT_EQ(m.Fabricator->ID, 5);
}

// Empty cells, -1 and values that are no property, for the numeric and the whole-number slots.
TEST_F(MachineRecord, EmptyIsZeroAndMinusOneIsMissingAlsoInTheInchColumns) {
  TMachineProperties& m = Load({{4, ""}, {6, "-1"}, {7, ""}, {8, "-1.5"}, {19, "-1"}, {48, ""}, {49, "-1"}});
  struct Case {
    int k;
    bool missing;
    double value;  // read without demand
  } cases[] = {
      {4, false, 0.0},        // empty: 0, not missing
      {7, false, 0.0},        // empty inch column
      {6, true, 0.0},         // -1 in an inch column stays missing, never -25.4 mm
      {8, false, -1.5 * 25.4},
      {19, true, 0.0},
      {20, true, 0.0},        // "Machine_ID": read by name, no property
      {28, true, 0.0},        // "QualityLevel"
      {48, false, 0.0},
      {49, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(m.IsPropertyMissing(c.k), c.missing);
    EXPECT_EQ(m.GetFloatProperty(c.k, false), c.value);
    if (!c.missing) {
      EXPECT_EQ(m.GetFloatProperty(c.k, true), c.value);
    }
  }
  EXPECT_EQ(m.GetIntProperty(48, true), 0);
  EXPECT_EQ(m.GetIntProperty(49, false), 0);
  EXPECT_EQ(m.GetIntProperty(3, false), 0);  // not a whole-number slot: missing
}

TEST_F(MachineRecord, WholeNumberSlotsKeepTheLeadingDigits) {
  TMachineProperties& m = Load({{48, "2.5"}, {49, "-3.9"}, {50, "7"}, {61, "1e3"}, {62, " 4"}});
  EXPECT_EQ(m.GetFloatProperty(48, true), 2.5);
  EXPECT_EQ(m.GetIntProperty(48, true), 2);
  EXPECT_EQ(m.GetIntProperty(49, true), -3);
  EXPECT_EQ(m.GetIntProperty(50, true), 7);
  EXPECT_EQ(m.GetFloatProperty(61, true), 1000.0);
  EXPECT_EQ(m.GetIntProperty(61, true), 1);
  EXPECT_EQ(m.GetIntProperty(62, true), 4);
}

TEST(LeadingInteger, SignAndDigitsAtTheStartElseZero) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"2.5", 2},   {"x", 0},    {"-7", -7},          {"+3", 3},
      {"  12abc", 12}, {"-", 0}, {".5", 0},           {"+-3", 0},
      {"0x1F", 0},  {"", 0},     {"99999999999", 0},  {"-2147483648", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CFabricatorsManager::LeadingInteger(c.text), c.value) << c.text;
}

// A demanded property the price file lacks is the price file's error: the handler (the update
// offer) hears it and the caller gets EDataInvalid naming table, row and property.
TEST_F(MachineRecord, ADemandedMissingPropertyIsThePriceFilesErrorNamingIt) {
  TMachineProperties& m = Load({{19, "-1"}, {49, "-1"}});
  AnsiString heard;
  TDataInvalidHandler previous = SetDataInvalidHandler([&](const AnsiString& text) { heard = text; });
  const std::string expected =
      "Internal error 2. Your pricing file is out of date: table \"FABRICATION_TABLE\", row 7 has no property 19. "
      "Please choose Order | Update Price File.";
  EXPECT_EQ(DataInvalidText([&] { m.GetFloatProperty(19, true); }), expected);
  EXPECT_EQ(heard, expected);
  EXPECT_THAT(DataInvalidText([&] { m.GetIntProperty(49, true); }), HasSubstr("row 7 has no property 49."));
  EXPECT_THAT(DataInvalidText([&] { m.GetFloatProperty(1, true); }), HasSubstr("has no property 1."));
  SetDataInvalidHandler(previous);
}

TEST_F(MachineRecord, APropertyNumberOutsideOneToSeventyIsAnInternalError) {
  TMachineProperties& m = Load({});
  for (int k : {0, 71, -1}) {
    EXPECT_THAT(FatalText([&] { m.GetFloatProperty(k, false); }),
                ::testing::StartsWith("Assertion failed: _Index >= 1 && _Index <= 70"))
        << k;
  }
}

TEST_F(MachineRecord, EveryPropertyReadNotifiesWhileTheNotifyMarkIsSet) {
  TMachineProperties& m = Load({{3, "4"}, {19, "-1"}, {48, "2"}});
  int calls = 0;
  EXPECT_FALSE(manager->SetOnPropertyAccess([&] { ++calls; }));
  EXPECT_TRUE(m.GetNotifyFlag());
  EXPECT_FALSE(m.GetAccessFlag());
  m.GetFloatProperty(3, true);
  m.GetFloatProperty(19, false);
  m.GetIntProperty(48, true);
  m.GetMachID();
  EXPECT_EQ(calls, 4);
  // Reads that are no dependency on the fabricator machine tell nobody.
  m.IsPropertyMissing(3);
  m.GetMTI();
  m.IsEnabled();
  EXPECT_EQ(calls, 4);
  // The notification comes before the failure of a demanded missing property.
  EXPECT_THROW(m.GetFloatProperty(19, true), EDataInvalid);
  EXPECT_EQ(calls, 5);

  m.SetNotifyFlag(false);
  m.GetFloatProperty(3, true);
  EXPECT_EQ(calls, 5);
  m.SetNotifyFlag(true);

  // A calculation installs its own handler and puts the previous one back.
  int mine = 0;
  TPropertyAccessHandler previous = manager->SetOnPropertyAccess([&] { ++mine; });
  m.GetFloatProperty(3, true);
  manager->SetOnPropertyAccess(previous);
  m.GetFloatProperty(3, true);
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(calls, 6);

  // A fabricator's country read always notifies.
  m.Fabricator->GetCountryID();
  EXPECT_EQ(calls, 7);
  manager->SetOnPropertyAccess(nullptr);
  EXPECT_EQ(m.GetFloatProperty(3, true), 4.0);  // no handler: nothing to call
}

TEST(MachineRecordFabricator, AnActiveFabricatorHasStatusThreeOrFour) {
  TFabricatorProperties fabricator(nullptr);
  TMachineProperties machine(nullptr);
  EXPECT_TRUE(machine.IsEnabled());  // no fabricator: counts as active
  machine.Fabricator = &fabricator;
  for (int status = 0; status <= 6; ++status) {
    fabricator.Status = static_cast<std::uint8_t>(status);
    EXPECT_EQ(fabricator.IsActive(), status == 3 || status == 4) << status;
    EXPECT_EQ(machine.IsEnabled(), status == 3 || status == 4) << status;
  }
  fabricator.SetCountryID(1);
  EXPECT_FALSE(fabricator.IsAbroad());
  fabricator.SetCountryID(83);
  EXPECT_TRUE(fabricator.IsAbroad());
  EXPECT_TRUE(fabricator.IsCountry83());
}

// The values read the same whatever the process's locale, and loading leaves it alone.
TEST_F(MachineRecord, ValuesIgnoreTheProcessLocale) {
  std::unique_ptr<ScopedProcessLocale> german;
  try {
    german = std::make_unique<ScopedProcessLocale>("de_DE.UTF-8");
  } catch (const std::exception&) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale";
  }
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char point = std::localeconv()->decimal_point[0];
  TMachineProperties& m = Load({{5, "0.125"}, {19, "85.25"}});
  EXPECT_EQ(m.GetFloatProperty(5, true), 0.125 * 25.4);
  EXPECT_EQ(m.GetFloatProperty(19, true), 85.25);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(std::localeconv()->decimal_point[0], point);
  EXPECT_EQ(point, ',');
}

}  // namespace
