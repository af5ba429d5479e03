/*
 * Exercises the constant managers, which answer a lookup by name from one section of a price file
 * and fall back on the default given at registration. A manager takes a store pointer, or null for
 * defaults alone, and its real, integer and text getters are tried against written entries, absent
 * entries and a marker for missing values. Two pieces of global state matter: DebugMode, which
 * turns a missing value into an exception, and AppGeneralConstants, the program's single general
 * manager, which has to be freed before it can be created again. The last test hands the results
 * to a Python script for comparison.
 */
#include "pricing/named_constants.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fatal_check.h"
#include "foundation/app_info.h"
#include "foundation/display_settings_guard.h"
#include "foundation/exceptions.h"
#include "foundation/price_file_fixture.h"
#include "foundation/system_helpers.h"

using namespace price_test;
using ::testing::StartsWith;

namespace {

// Debug mode for the life of the object.
class ScopedDebugMode {
public:
  // The exchange stores the new flag and returns the former one in one step, so nested scopes each
  // put back what they found.
  explicit ScopedDebugMode(bool on) : old_(DebugMode.exchange(on)) {}
  ~ScopedDebugMode() { DebugMode = old_; }

private:
  bool old_;
};

// The message of the exception the lookup throws, or "" when it returns.
template <typename Lookup>
std::string ThrownText(Lookup lookup) {
  // The lookup's result is dropped, so a caller that needs the value assigns it inside the lambda.
  // An exception not derived from Exception passes through and fails the test.
  try {
    lookup();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

const std::string kOutOfDate =
    "Internal error 3. Your pricing file is out of date. Please choose Order | Update Price File.";

// The name appears as the caller spelled it, which is why the test below expects "noSuchConst"
// with a small n back.
std::string NotRegistered(const std::string& name, const std::string& section) {
  return "Debug error: Internal error attempting to get " + name + " const for " + section +
         " but the const is not registered.";
}

// A store over a file that does not exist, filled from an ini text and never written.
class StoreWith {
public:
  // Discarding right after the fill leaves the text readable but not pending; the destructor does
  // the same for whatever a test wrote later.
  explicit StoreWith(const std::string& text) {
    store.SetText(text);
    store.DiscardChanges();
  }
  ~StoreWith() { store.DiscardChanges(); }
  // Must stay declared before the store: the store's initializer calls dir.File, and reverse
  // destruction order lets the store go while the folder object still exists.
  TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, SampleKeys()};
};

TEST(GeneralConstants, RegistersEveryConstantOnceWithItsDefault) {
  CGeneralDizuConstantsManager constants(nullptr, "General");
  // An assertion that stops the test, because the fixed indexes 12, 118 and 119 below rely on this
  // count.
  ASSERT_EQ(constants.GetCount(), 119);
  std::set<std::string> names;
  for (std::int32_t i = 0; i < constants.GetCount(); ++i) {
    const CDizuConstant& c = *constants.GetConst(i);
    // Lookups ignore case, so names are compared in capitals: "SawingCost" and "SAWINGCOST" would
    // count as a duplicate and make second false.
    EXPECT_TRUE(names.insert(UpperCaseAscii(c.Name)).second) << c.Name;
    EXPECT_TRUE(c.BuiltIn) << c.Name;
    // Comparing the flag with the condition checks both directions: set for these two names, clear
    // for the others.
    EXPECT_EQ(c.DescribesUpload, c.Name == "UploadingDate" || c.Name == "PriceFileVersion") << c.Name;
    EXPECT_EQ(c.Description, "") << c.Name;
    EXPECT_FALSE(c.Caption.empty()) << c.Name;
    // The codes match the choice of getter in the configparser test below: 0 integer, 1 real,
    // otherwise text.
    EXPECT_LE(c.Type, 2) << c.Name;
  }
  // With 119 constants the last index is 118, so 119 is the first one past the end and fails the
  // upper bound; -1 fails the lower.
  EXPECT_THAT(FatalText([&] { constants.GetConst(119); }),
              StartsWith(FatalPrefix("Index >= 0 && Index < Count", "src/pricing/named_constants.cpp")));
  EXPECT_THAT(FatalText([&] { constants.GetConst(-1); }), StartsWith("Assertion failed: Index >= 0"));

  // Spot checks by position, so inserting a constant before index 12 or after 118 requires changes
  // here.
  const CDizuConstant& sawing = *constants.GetConst(12);
  EXPECT_EQ(sawing.Name, "SawingCost");
  EXPECT_EQ(sawing.Category, "Pricing|Machine");
  EXPECT_EQ(sawing.Unit, "$/sq in");
  EXPECT_EQ(sawing.Caption,
            "Cost of sawing reference material Alum 6061 - Cost of sawing based on surface area of "
            "sawed edges and hardness of material (added for alum 6061)");
  const CDizuConstant& last = *constants.GetConst(118);
  EXPECT_EQ(last.Name, "CorrugatedBoxDashedLineThicknessFactor");
  EXPECT_EQ(last.Category, "Misc|BoxWizard");
}

// Defaults are kept as "." texts whatever the user's locale.
class ConstantsInLocale : public ::testing::TestWithParam<const char*> {
  // Built with the fixture, so the locale is already in force when the test body creates its
  // manager.
  ScopedProcessLocale locale_{GetParam()};
};

TEST_P(ConstantsInLocale, DefaultsWithoutAPriceFile) {
  CGeneralDizuConstantsManager constants(nullptr, "General");
  struct Case {
    const char* name;
    const char* stored;
  } stored[] = {{"RawMaterialMinReuseCost", "0.5"},
                {"MaterialsCostAdjust", "3"},
                {"CurvatureCoef", "909.091"},
                {"CostOf1Nail", "0.002926"},
                {"BubbleWrapDensity", "0.000253"},
                {"MinPartsQtyInspectedAtZov", "9"},
                {"UploadingDate", "01/01/2003"}};
  for (const Case& c : stored) {
    // The search needs no bound of its own: for an unregistered name, i reaches the count and
    // GetConst fails its index check.
    std::int32_t i = 0;
    while (constants.GetConst(i)->Name != c.name) ++i;
    EXPECT_EQ(constants.GetConst(i)->DefaultValue, c.stored) << c.name;
  }

  // Debug mode changes nothing without a price file: every constant has its default.
  ScopedDebugMode debug(true);
  // The getter need not match the registered type: this constant is kept as text "7" and converted
  // on reading.
  EXPECT_EQ(constants.GetIntConst("DatFileUpdatingFrequency"), 7);
  EXPECT_EQ(constants.GetIntConst("CurZovDatVersion"), 4);
  EXPECT_EQ(constants.GetIntConst("PriceFileVersion"), 100);
  EXPECT_EQ(constants.GetIntConst("CustomsDelay"), 2);
  EXPECT_EQ(constants.GetRealConst("sawingcost"), 0.03);
  // Under a decimal-comma locale, a conversion that followed the locale could stop at the point
  // and give 909. Exact equality holds when the text is parsed to the same nearest double as the
  // literal.
  EXPECT_EQ(constants.GetRealConst("CURVATURECOEF"), 909.091);
  EXPECT_EQ(constants.GetRealConst("BubbleWrapThicknessToWeightRatio"), 13.61);
  EXPECT_EQ(constants.GetTextConst("SpecialMessage"),
            "For the Beta version you can have real parts manufactured, however delivery times "
            "are only estimates. Thanks for your patience.");
  EXPECT_EQ(constants.GetTextConst("UploadingDate"), "01/01/2003");
  for (const char* mail : {"OrdersEmail", "OrdersCCEmail", "TechEmail", "SecondaryOrdersEmail"})
    EXPECT_THAT(constants.GetTextConst(mail), ::testing::EndsWith("@example.com")) << mail;
}

// Test names cannot contain the "-" and "." of a locale name, hence the mapping. Suffixes must be
// unique, so a further locale needs its own branch.
INSTANTIATE_TEST_SUITE_P(Locales, ConstantsInLocale, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return std::string(info.param)[0] == 'C' ? "C" : "German"; });

TEST(NamedConstants, UnregisteredNameIsAnErrorWithOrWithoutAStore) {
  // The file does hold an entry for the name, which shows that registration is decided first and
  // the 5 is not returned.
  StoreWith file("[General]\nNoSuchConst=5\n");
  CGeneralDizuConstantsManager withStore(&file.store, "General");
  CGeneralDizuConstantsManager withoutStore(nullptr, "General");
  for (bool debug : {false, true}) {
    ScopedDebugMode mode(debug);
    for (CDizuConstantsManager* m : {static_cast<CDizuConstantsManager*>(&withStore),
                                     static_cast<CDizuConstantsManager*>(&withoutStore)}) {
      EXPECT_EQ(ThrownText([&] { m->GetRealConst("NoSuchConst"); }), NotRegistered("NoSuchConst", "General"));
      EXPECT_EQ(ThrownText([&] { m->GetIntConst("noSuchConst"); }), NotRegistered("noSuchConst", "General"));
      EXPECT_EQ(ThrownText([&] { m->GetTextConst("NoSuchConst"); }), NotRegistered("NoSuchConst", "General"));
      EXPECT_FALSE(m->IsRegistered("NoSuchConst"));
    }
  }
  // The section named is the manager's own.
  CDizuConstantsManager machine(nullptr, "Laser Cut");
  // A plain manager has no SawingCost until it is added, although the general manager registers
  // that name itself.
  EXPECT_EQ(ThrownText([&] { machine.GetRealConst("SawingCost"); }), NotRegistered("SawingCost", "Laser Cut"));
}

TEST(NamedConstants, FirstRegistrationOfANameWins) {
  StoreWith file("[Mill]\n");
  CDizuConstantsManager constants(&file.store, "Mill");
  constants.AddConst("SpindleWarmup", "Time", "Spindle warm-up", "min", 1.5, 1, "Before the first cut", false, true);
  constants.AddConst("SPINDLEWARMUP", "Time", "Spindle warm-up again", "min", 2.5, 1, "", false, true);
  // The second registration is still appended, so the count is 2, but lookups find the first one:
  // 1.5, not 2.5.
  EXPECT_EQ(constants.GetCount(), 2);
  EXPECT_TRUE(constants.IsRegistered("spindlewarmup"));
  EXPECT_EQ(constants.GetRealConst("SpindleWarmUp"), 1.5);
  EXPECT_EQ(constants.GetConst(0)->Description, "Before the first cut");
}

// What an entry of the price file reads as, by getter, with the debug flag clear and set.
TEST(NamedConstants, EntriesOfThePriceFile) {
  // The missing marker is -1111.1111 for reals and texts and -1111 for integers.
  // BoxCostPerPerimeter is only 1e-11 away from it, inside the 1e-9 tolerance. Unreadable entries
  // differ by getter: the real "cheap" gives a plain 0, while the integer "12.5" counts as
  // missing.
  StoreWith file(
      "[GENERAL]\n"
      "SAWINGCOST=0.25\n"            // keys and section in capitals
      "WireEDMCost=-1111.1111\n"     // missing marker
      "DrilledHolesCharge=\n"        // empty real: 0, not the default
      "JobCuttingSetupCharge=cheap\n"
      "NotInStockPowderCoatColorSurcharge=nan\n"
      "BoxCostPerPerimeter=-1111.11110000001\n"  // within 1e-9 of the marker
      "CustomsDelay=\n"              // empty integer: marker
      "MinPartsQtyInspectedAtZov=12.5\n"
      "FlangeFactorOfMinimalDistanceBtwMetalBoxHoleAndEdge=0x1F\n"
      "DatFileUpdatingFrequency=-1111\n"
      "PriceFileVersion=-12\n"
      "SpecialMessage=\n"
      "TechEmail=-1111.1111\n"
      "OrdersEmail=orders@fab.example.org\n");
  CGeneralDizuConstantsManager constants(&file.store, "General");

  struct Case {
    const char* name;
    char getter;  // 'r' real, 'i' integer, 't' text
    const char* value;  // the result with debug mode clear, as text
    bool missing;       // the price file marks it missing: an error in debug mode
  } cases[] = {
      {"sawingCost", 'r', "0.25", false},
      {"WireEDMCost", 'r', "0", true},
      {"DrilledHolesCharge", 'r', "0", false},
      {"JobCuttingSetupCharge", 'r', "0", false},
      {"NotInStockPowderCoatColorSurcharge", 'r', "0", false},
      {"BoxCostPerPerimeter", 'r', "0", true},
      {"CustomsDelay", 'i', "0", true},
      {"MinPartsQtyInspectedAtZov", 'i', "0", true},
      {"FlangeFactorOfMinimalDistanceBtwMetalBoxHoleAndEdge", 'i', "31", false},
      {"DatFileUpdatingFrequency", 'i', "0", true},
      {"PriceFileVersion", 'i', "-12", false},
      {"SpecialMessage", 't', "", false},
      {"TechEmail", 't', "", true},
      {"OrdersEmail", 't', "orders@fab.example.org", false},
      // No entry: the default, never an error.
      {"ShippingCoorMarkup", 'r', "20", false},
      {"AverageShipSpeed", 'r', "42", false},
      {"CurZovDatVersion", 'i', "4", false},
      {"UploadingDate", 't', "01/01/2003", false},
  };
  // Both passes use the same manager, so the flag has to take effect at lookup time, not at
  // construction.
  for (bool debug : {false, true}) {
    ScopedDebugMode mode(debug);
    for (const Case& c : cases) {
      std::string value;
      const std::string thrown = ThrownText([&] {
        // Turning each result into text lets one table serve three getters, and
        // PriceFileFloatToStr writes 0.25 as "0.25".
        if (c.getter == 'r') value = PriceFileFloatToStr(constants.GetRealConst(c.name));
        else if (c.getter == 'i') value = std::to_string(constants.GetIntConst(c.name));
        else value = constants.GetTextConst(c.name);
      });
      // A throwing lookup leaves value unassigned, so only the message is checked here.
      if (debug && c.missing) {
        EXPECT_EQ(thrown, kOutOfDate) << c.name;
      } else {
        EXPECT_EQ(thrown, "") << c.name << (debug ? " (debug)" : "");
        EXPECT_EQ(value, c.value) << c.name << (debug ? " (debug)" : "");
      }
    }
  }
}

TEST(NamedConstants, EveryLookupReadsTheStoreAnew) {
  StoreWith file("[General]\nRFQDays=4\n");
  // The store has to accept the write and the deletion that follow.
  file.store.FReadOnly = false;
  CGeneralDizuConstantsManager constants(&file.store, "General");
  EXPECT_EQ(constants.GetRealConst("RFQDays"), 4.0);
  file.store.WriteStr("General", "RFQDays", "6.5");
  EXPECT_EQ(constants.GetRealConst("RFQDays"), 6.5);
  file.store.DeleteSection("General");
  // With the section gone the registered default of 3 returns, not the last value read, 6.5.
  EXPECT_EQ(constants.GetRealConst("RFQDays"), 3.0);
}

TEST(NamedConstants, ADefaultTheGetterCannotConvertIsAConversionError) {
  CGeneralDizuConstantsManager constants(nullptr, "General");
  // Stricter than for a file entry: "12.5" in the file merely counts as missing, but a default of
  // "0.5" read as an integer throws, with debug mode off too.
  EXPECT_THROW(constants.GetIntConst("RawMaterialMinReuseCost"), EConvertError);
  EXPECT_THROW(constants.GetRealConst("SpecialMessage"), EConvertError);
  EXPECT_EQ(constants.GetTextConst("RawMaterialMinReuseCost"), "0.5");
  EXPECT_EQ(constants.GetRealConst("DatFileUpdatingFrequency"), 7.0);
}

TEST(NamedConstants, AMachineManagerFollowsItsSection) {
  StoreWith file("[Laser Cut]\nPierceTime=0.5\n[Water Jet]\nPierceTime=2\n");
  CDizuConstantsManager constants(&file.store, "Laser Cut");
  constants.AddConst("PierceTime", "Time", "Pierce time", "sec", 1, 1, "Time to pierce the sheet", false, true);
  EXPECT_EQ(constants.GetRealConst("PierceTime"), 0.5);
  // Only the place to look changes; the registered constant stays. The same name gives 0.5, then
  // 2, then the default 1, as "Router CNC" has no section.
  constants.SetSection("Water Jet");
  EXPECT_EQ(constants.GetSection(), "Water Jet");
  EXPECT_EQ(constants.GetRealConst("PierceTime"), 2.0);
  constants.SetSection("Router CNC");
  EXPECT_EQ(constants.GetRealConst("PierceTime"), 1.0);
  // This asks the store directly, without a manager or registration. Case is ignored, and a null
  // store has no values.
  EXPECT_TRUE(PriceFileValueExists(&file.store, "water jet", "piercetime"));
  EXPECT_FALSE(PriceFileValueExists(&file.store, "Router CNC", "PierceTime"));
  EXPECT_FALSE(PriceFileValueExists(nullptr, "Water Jet", "PierceTime"));
}

// The price-calculation thread and the main thread read the same manager without a lock, each
// in its own locale-independent way.
TEST(NamedConstants, ReadersOnSeveralThreadsAgree) {
  // The locale belongs to the whole process, so it is set before any reader starts.
  ScopedProcessLocale german("de_DE.UTF-8");
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  store.FReadOnly = true;
  CGeneralDizuConstantsManager constants(&store, "General");
  std::vector<double> expected;
  for (std::int32_t i = 0; i < constants.GetCount(); ++i)
    if (constants.GetConst(i)->Type == 1) expected.push_back(constants.GetRealConst(constants.GetConst(i)->Name));

  // Each thread increments only its own element, and distinct ints in a vector can be written
  // concurrently without a lock.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> readers;
  // t is captured by value because the loop goes on changing it; the rest is shared by reference
  // and outlives the threads thanks to the joins.
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        // k runs through expected in step with the real constants. The && evaluates k++ only when
        // Type is 1, so other types do not shift it.
        std::size_t k = 0;
        for (std::int32_t i = 0; i < constants.GetCount(); ++i)
          if (constants.GetConst(i)->Type == 1 &&
              constants.GetRealConst(constants.GetConst(i)->Name) != expected[k++])
            ++mismatches[t];
      }
    });
  // The counters may be read only after the joins, which order the threads' writes before the
  // checks.
  for (std::thread& r : readers) r.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(NamedConstants, StartUpMakesTheGeneralManagerOnce) {
  // Creation asserts a null pointer, so an earlier test that left an instance behind would break
  // this one.
  ASSERT_EQ(AppGeneralConstants, nullptr);
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  store.FReadOnly = true;
  CreateGeneralConstants(&store);
  ASSERT_NE(AppGeneralConstants, nullptr);
  EXPECT_EQ(AppGeneralConstants->GetSection(), "General");
  EXPECT_EQ(AppGeneralConstants->GetStore(), &store);
  EXPECT_THAT(FatalText([&] { CreateGeneralConstants(nullptr); }),
              StartsWith("Assertion failed: AppGeneralConstants == nullptr"));

  // The foundation's real constants come from it.
  TRealConstantSource previous = SetRealConstantSource(GeneralRealConst);
  // The sample's agreed and current rupee rates are equal: amounts stay as they are.
  EXPECT_DOUBLE_EQ(ScaleByRupeeExchangeRate(100.0), 100.0);
  // Put back before the manager is freed, so the foundation no longer asks GeneralRealConst once
  // its source is gone.
  SetRealConstantSource(previous);

  // Freeing also resets the pointer to null, which is what allows the second creation below.
  FreeGeneralConstants();
  EXPECT_EQ(AppGeneralConstants, nullptr);
  CreateGeneralConstants(nullptr);  // an invalid price file: defaults only
  EXPECT_EQ(AppGeneralConstants->GetRealConst("CurrentRupeeExchangeRate"), 45.5);
  FreeGeneralConstants();
}

// python3's configparser reads the sample price file independently: every general constant is
// the file's entry, else its registered default.
TEST(NamedConstants, SamplePriceFileAgreesWithConfigparser) {
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  store.FReadOnly = true;
  CGeneralDizuConstantsManager constants(&store, "General");
  TempFolder dir;
  const std::string table = dir.File("constants.tsv");
  {
    // The stream lives in its own block, so it is flushed and closed before the script opens the
    // table.
    std::ofstream out(table);
    auto exact = [](double v) {
      char buf[64];
      // Without a precision, to_chars writes the shortest text that reads back as the same double,
      // with a "." in any locale, so the script can compare exactly.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
      return std::string(buf, end);
    };
    for (std::int32_t i = 0; i < constants.GetCount(); ++i) {
      const CDizuConstant& c = *constants.GetConst(i);
      // Tab-separated columns: name, type code, default, value read, and for three constants a
      // fifth with the integer reading.
      out << c.Name << '\t' << int(c.Type) << '\t' << c.DefaultValue << '\t';
      if (c.Type == 1) out << exact(constants.GetRealConst(c.Name));
      else if (c.Type == 0) out << constants.GetIntConst(c.Name);
      else out << constants.GetTextConst(c.Name);
      // The text constants that hold whole numbers are read as integers too.
      if (c.Name == "CurZovDatVersion" || c.Name == "DatFileUpdatingFrequency" || c.Name == "PriceFileVersion")
        out << '\t' << constants.GetIntConst(c.Name);
      out << '\n';
    }
  }
  // Joining stderr to stdout puts a Python traceback into the answer, where a failed check prints
  // it.
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/pricing/named_constants_check.py " +
                              SampleFolder() + "/zov.ini " + table + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  EXPECT_EQ(pclose(pipe), 0) << answer;
  // The count is the same 119 as in the registration test, so adding a constant means changing
  // both.
  EXPECT_EQ(answer, "119 constants agree\n");
}

}  // namespace
