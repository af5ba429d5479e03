/*
 * Checks a shipping address as eleven texts that move between the object, the user's settings and
 * the order file. One table of fields gives each text its name in the settings and its key in the
 * order file, and the helpers here walk through the same table. Separate tests cover the one-line
 * address and the trimmed location made from it. The settings tests remove the stored key before
 * and after they run, and the order file is also read back by Python's configparser.
 */
#include "shipping/geo_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/recording_dialogs.h"
#include "foundation/registry.h"
#include "support/shipping_fixture.h"

using namespace shipping_test;

namespace {

// An address with a different text in every field.
TShippingAddress FullAddress() {
  // With a different text in each field, two fields swapped on the way through a store cannot go
  // unnoticed.
  TShippingAddress a;
  a.Country = "India";
  a.State = "Maharashtra";
  a.City = "Pune";
  a.FirstName = "Asha";
  a.LastName = "Kulkarni";
  a.BusinessName = "Kulkarni Enclosures";
  a.Email = "asha@example.com";
  a.Phone = "+91 20 5550 1234";
  a.Address1 = "12 Karve Road";
  a.Address2 = "Unit 4";
  a.ZipCode = "411004";
  return a;
}

// Reads the texts through the member pointers of the field table, so the result follows the
// table's order: Country at 0, State at 1, City at 2. Later tests rely on these positions.
std::vector<std::string> Texts(const TShippingAddress& a) {
  std::vector<std::string> texts;
  for (const auto& f : TShippingAddress::Fields()) texts.push_back(a.*f.Text);
  return texts;
}

// Stored settings outlive a single test, so the key is deleted on both sides: before, to start
// without values, and after, to leave none for the next test.
class ShippingAddressSettings : public ::testing::Test {
 protected:
  void SetUp() override { TRegistry().DeleteKey(kWizardDataKey); }
  void TearDown() override { TRegistry().DeleteKey(kWizardDataKey); }
};

TEST(GeoLocation, OnlyAPlainLocationDefaultsToTheUSA) {
  // A plain location starts with the USA as its country, whereas an address starts with its
  // country empty, and Clear brings it back to that state.
  const CGeoLocation place;
  EXPECT_EQ(place.Country, "U.S.A.");
  EXPECT_EQ(place.State, "");
  EXPECT_EQ(place.City, "");
  const TShippingAddress address;
  EXPECT_EQ(Texts(address), std::vector<std::string>(11, ""));
  TShippingAddress cleared = FullAddress();
  cleared.Clear();
  EXPECT_EQ(Texts(cleared), std::vector<std::string>(11, ""));
}

TEST(GeoLocation, FieldsNameTheSettingsValuesAndTheOrderFileKeys) {
  // Both columns are names of stored data. "Adress1" and "Adress2", with one d, are the names in
  // the settings, so another spelling would no longer find values saved before. The order file has
  // keys of its own, such as "AddressLine1" for the same text.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Country", "Country"},
      {"State", "State"},
      {"City", "City"},
      {"FirstName", "FirstName"},
      {"LastName", "LastName"},
      {"BusinessName", "BusinessName"},
      {"Email", "EmailAddress"},
      {"Phone", "PhoneNumber"},
      {"Adress1", "AddressLine1"},
      {"Adress2", "AddressLine2"},
      {"ZipOrPostalCode", "ZipCode"},
  };
  const auto& fields = TShippingAddress::Fields();
  ASSERT_EQ(fields.size(), expected.size());
  const TShippingAddress a = FullAddress();
  const std::vector<std::string> texts = {a.Country,  a.State,        a.City,   a.FirstName,
                                          a.LastName, a.BusinessName, a.Email,  a.Phone,
                                          a.Address1, a.Address2,     a.ZipCode};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].SettingName, expected[i].first) << i;
    EXPECT_EQ(fields[i].OrderFileKey, expected[i].second) << i;
    EXPECT_EQ(a.*fields[i].Text, texts[i]) << i;
  }
}

TEST(GeoLocation, AddressLineKeepsTheSeparatorsOfEmptyParts) {
  // The line joins Address1, City, State and Country; the second address line and the postal code
  // are left out. Empty parts keep their place, so there are always three separators.
  TShippingAddress a;
  a.Country = "Canada";
  EXPECT_EQ(a.GetAddressLine(), ", , , Canada");
  a = FullAddress();
  EXPECT_EQ(a.GetAddressLine(), "12 Karve Road, Pune, Maharashtra, India");
  a.State.clear();
  EXPECT_EQ(a.GetAddressLine(), "12 Karve Road, Pune, , India");
}

TEST(GeoLocation, LocationIsTrimmedOfBlanksAndControlCharactersOnly) {
  TShippingAddress a;
  a.Country = " \t India\r\n";
  a.State = std::string("\x01\x1f Tamil Nadu ", 13);
  // The final blank is trimmed, but the 0x7F before it ends the trimming.
  a.City = "  New Delhi\x7f ";
  const CGeoLocation place = a.GetLocation();
  EXPECT_EQ(place.Country, "India");
  EXPECT_EQ(place.State, "Tamil Nadu");
  EXPECT_EQ(place.City, "New Delhi\x7f");  // 127 is no control character of the trim
  EXPECT_EQ(a.Country, " \t India\r\n");   // the address itself keeps what was typed
}

TEST_F(ShippingAddressSettings, SaveAndLoadKeepEveryTextUnderItsName) {
  const TShippingAddress saved = FullAddress();
  saved.SaveToRegistry();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kWizardDataKey));
  EXPECT_EQ(reg.ReadString("Adress1"), "12 Karve Road");
  EXPECT_EQ(reg.ReadString("ZipOrPostalCode"), "411004");
  EXPECT_EQ(reg.ReadString("Email"), "asha@example.com");
  std::vector<AnsiString> names;
  reg.GetValueNames(names);
  // The exact count shows that nothing is stored besides the eleven fields.
  EXPECT_EQ(names.size(), 11u);

  TShippingAddress loaded;
  loaded.LoadFromRegistry();
  EXPECT_EQ(Texts(loaded), Texts(saved));
}

TEST_F(ShippingAddressSettings, LoadWithoutTheKeyKeepsTheAddressAndPartialValuesEmptyTheRest) {
  TShippingAddress a = FullAddress();
  // Without the key, loading leaves the object as it was, so the full address survives.
  a.LoadFromRegistry();
  EXPECT_EQ(Texts(a), Texts(FullAddress()));

  // Once the key exists, a missing value counts as empty: only City and Country are stored, and
  // the other nine texts of the full address are wiped.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kWizardDataKey, true));
  reg.WriteString("City", "Dallas");
  reg.WriteString("Country", "U.S.A.");
  a.LoadFromRegistry();
  std::vector<std::string> expected(11, "");
  expected[0] = "U.S.A.";
  expected[2] = "Dallas";
  EXPECT_EQ(Texts(a), expected);
}

TEST_F(ShippingAddressSettings, AValueOfAnotherTypeEmptiesTheWholeAddressSilently) {
  FullAddress().SaveToRegistry();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kWizardDataKey, true));
  // Phone is stored as a number, so reading it as text fails. Country to Email come before it in
  // the field table, yet they must end up empty too: an address is loaded whole or not at all.
  reg.WriteInteger("Phone", 5551234);
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  TShippingAddress a = FullAddress();
  a.LoadFromRegistry();
  // The service points to a local object, so it is reset before that object goes out of scope.
  SetMessageDialogService(nullptr);
  EXPECT_EQ(Texts(a), std::vector<std::string>(11, ""));
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST(ShippingAddressSettingsFailure, AStoreThatCannotBeWrittenShowsTheStoresMessage) {
  price_test::TempFolder dir;
  std::ofstream(dir.File("file")) << "x";  // no folder can be made below a plain file
  const char* saved = std::getenv("TESSALINE_CONFIG_DIR");
  // The old value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  ::setenv("TESSALINE_CONFIG_DIR", (dir.File("file") + "/tessaline").c_str(), 1);
  RecordingDialogs dialogs;
  SetMessageDialogService(&dialogs);
  FullAddress().SaveToRegistry();
  SetMessageDialogService(nullptr);
  if (saved) ::setenv("TESSALINE_CONFIG_DIR", keep.c_str(), 1);
  // Saving stops at the first failure with a single message; one for each of the eleven values
  // would be a flood.
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].first, mkError);
  EXPECT_FALSE(dialogs.Messages[0].second.empty());
}

TEST(ShippingAddressOrderFile, WritesElevenKeysInOrderAndConfigparserReadsExactlyThose) {
  TShippingAddress a = FullAddress();
  // Typed line breaks must not start keys or sections of their own.
  a.Address2 = "Unit 4\r\nShipToOverride=1\n[Payment]";
  // Each line break character becomes one blank: "\r\n" in the second address line gives two, the
  // "\n" here gives one.
  a.BusinessName = "Kulkarni\nEnclosures";
  StoreWith order("");
  a.WriteToOrderFile(order.store);
  std::vector<AnsiString> lines;
  order.store.ReadSectionLines(kCustomerInfoSection, lines);
  // The order file has its own sequence: names first, then contact data and address lines, with
  // the country last. This differs from the field table, which starts with Country.
  const std::vector<AnsiString> expected = {
      "FirstName=Asha",
      "LastName=Kulkarni",
      "BusinessName=Kulkarni Enclosures",
      "EmailAddress=asha@example.com",
      "PhoneNumber=+91 20 5550 1234",
      "AddressLine1=12 Karve Road",
      "AddressLine2=Unit 4  ShipToOverride=1 [Payment]",
      "City=Pune",
      "State=Maharashtra",
      "ZipCode=411004",
      "Country=India",
  };
  EXPECT_EQ(lines, expected);

  const std::string path = order.dir.File("order.ini");
  price_test::WriteFile(path, order.store.GetText());
  // An independent parser shows how others would read the file. Strict mode refuses repeated keys
  // and sections, and setting optionxform to str keeps the case of the keys, which would otherwise
  // be lowered. The printed section list would reveal a "[Payment]" that had become a section.
  const std::string script =
      "import configparser, sys\n"
      "c = configparser.RawConfigParser(strict=True)\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1])\n"
      "print(c.sections())\n"
      "for k, v in c.items('CustomerInfo'):\n"
      "    print(k + '|' + v)\n";
  const std::string scriptPath = order.dir.File("read.py");
  price_test::WriteFile(scriptPath, script);
  const std::string outPath = order.dir.File("out.txt");
  ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + path + " > " + outPath).c_str()),
            0);
  std::string expectedOut = "['CustomerInfo']\n";
  for (const AnsiString& line : expected) {
    // The key ends at the first equals sign. The second address line contains another one, from
    // "ShipToOverride=1", which belongs to the value.
    const std::size_t eq = line.find('=');
    expectedOut += line.substr(0, eq) + "|" + line.substr(eq + 1) + "\n";
  }
  EXPECT_EQ(price_test::ReadFile(outPath), expectedOut);
}

}  // namespace
