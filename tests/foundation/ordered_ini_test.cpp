// The ordered ini writer: sections and keys in the order of their first write, a key written again
// in its place, numbers with "." in every locale, and no value or name that could add a line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/display_settings_guard.h"
#include "foundation/exceptions.h"
#include "foundation/ordered_ini.h"
#include "foundation/price_file_fixture.h"

TEST(OrderedIniWriter, KeepsTheOrderOfFirstWrites) {
  TOrderedIniWriter ini;
  ini.WriteString("Job", "SourceOfSale", "Google - ads");
  ini.WriteInteger("Plan", "Version", 7);
  // Returns to Job after Plan was begun, so the key must join the existing section and not open a
  // second one.
  ini.WriteInteger("Job", "OO_OrderType", 2);
  ini.WriteBool("Job", "RM_UseInDesign", true);
  // A second write, in other letter case, keeps the place and the first spelling.
  ini.WriteString("job", "sourceofsale", "Other - radio");
  ini.WriteBool("Plan", "Exists", false);
  // Each section ends with an empty line, and booleans are written as 1 and 0.
  EXPECT_EQ(ini.GetText(),
            "[Job]\r\nSourceOfSale=Other - radio\r\nOO_OrderType=2\r\nRM_UseInDesign=1\r\n\r\n"
            "[Plan]\r\nVersion=7\r\nExists=0\r\n\r\n");
  EXPECT_TRUE(ini.SectionExists("PLAN"));
  EXPECT_FALSE(ini.SectionExists("Payment"));
  // Lookups ignore letter case, for keys as well as for sections.
  EXPECT_EQ(ini.ReadString("Job", "OO_ORDERTYPE"), "2");
  EXPECT_EQ(ini.ReadString("Job", "Missing"), "");
  EXPECT_EQ(TOrderedIniWriter().GetText(), "");
}

TEST(OrderedIniWriter, NumbersUseAPointInEveryLocale) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {{1234.5, "1234.5"}, {0.1, "0.1"}, {-2.0, "-2"}, {1e-7, "1e-07"}, {123456789012.25, "123456789012.25"}};
  for (const char* locale : kTestLocales) {
    try {
      ScopedProcessLocale scoped(locale);
      for (const auto& c : cases) {
        TOrderedIniWriter ini;
        ini.WriteFloat("Plan", "OrderCost", c.Value);
        EXPECT_EQ(ini.ReadString("Plan", "OrderCost"), c.Text) << locale;
      }
    } catch (const std::runtime_error&) {
      // GTEST_SKIP returns from the test, so a locale that cannot be set also ends the checks for
      // those after it in the list.
      GTEST_SKIP() << "no " << locale << " locale";
    }
  }
}

TEST(OrderedIniWriter, NothingWrittenStartsALineOfItsOwn) {
  TOrderedIniWriter ini;
  ini.WriteString("Job", "OO_ChangesSummary", "thicker\r\n[Payment]\nCCNumber=1\r");
  // Each carriage return and each line feed becomes one space, so "\r\n" leaves two. [Payment]
  // therefore stays inside the value and cannot open a section.
  EXPECT_EQ(ini.GetText(), "[Job]\r\nOO_ChangesSummary=thicker  [Payment] CCNumber=1 \r\n\r\n");

  const struct {
    const char* Section;
    const char* Key;
  } refused[] = {{"Job", "A=B"}, {"Job", "A\nB"}, {"Job", ""}, {"Job", "[X]"}, {"Job", ";note"},
                 {"Jo]b", "A"},  {"Jo\rb", "A"}};
  for (const auto& c : refused) {
    EXPECT_THROW(ini.WriteString(c.Section, c.Key, "x"), Exception) << c.Section << " / " << c.Key;
  }
  // A refused write leaves no trace, not even an empty section for the bad section names.
  EXPECT_EQ(ini.GetText(), "[Job]\r\nOO_ChangesSummary=thicker  [Payment] CCNumber=1 \r\n\r\n");
}

TEST(OrderedIniWriter, SavesItsTextWhole) {
  price_test::TempFolder dir;
  const std::string path = dir.File("order.ini");
  TOrderedIniWriter ini;
  ini.WriteInteger("Plan", "DeliveryTime", 12);
  ini.SaveToFile(path);
  // Binary mode keeps the line ends as they are stored; text mode on Windows would turn "\r\n"
  // into "\n" and the comparison would fail.
  std::ifstream file(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "[Plan]\r\nDeliveryTime=12\r\n\r\n");
}
