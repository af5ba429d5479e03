// The sample price file's fabricators as the program loads them, checked by an independent
// reading of its plain text with python3's configparser.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/app_info.h"
#include "foundation/price_file_fixture.h"
#include "jobs/fabricators_manager.h"
#include "pricing/named_constants.h"
#include "shipping/geo_distance.h"

using namespace price_test;

namespace {

std::string Exact(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

class SampleFabricators : public ::testing::Test {
protected:
  SampleFabricators() {
    store.FReadOnly = true;
    previous = SetRealConstantSource([this](const AnsiString& name) { return constants.GetRealConst(name); });
  }
  ~SampleFabricators() override { SetRealConstantSource(previous); }

  TCryptIniFile store{SampleFolder() + "/zov.dat", false, SampleKeys()};
  CGeneralDizuConstantsManager constants{&store, "General"};
  TRealConstantSource previous;
};

TEST_F(SampleFabricators, HomeAndAbroadWithEveryStatus) {
  CFabricatorsManager manager(nullptr, &store);
  std::set<int> statuses;
  std::set<std::int32_t> countries;
  for (std::int32_t i = 0; i < manager.GetFabricatorsCount(); ++i) {
    statuses.insert(manager.GetFabricator(i)->Status);
    countries.insert(manager.GetFabricator(i)->GetCountryID());
  }
  EXPECT_TRUE(statuses.count(2) && statuses.count(3) && statuses.count(4));
  EXPECT_GE(countries.size(), 3u);
  EXPECT_TRUE(countries.count(1));
  bool lathe = false;
  for (std::int32_t i = 0; i < manager.GetMachinesCount(); ++i) {
    TMachineProperties& m = *manager.GetMachine(i);
    EXPECT_TRUE(m.Fabricator->IsActive()) << m.GetMachID();
    lathe = lathe || m.IsLathe();
  }
  EXPECT_TRUE(lathe);
}

// Every fabricator lies in a country and city of the shipping tables.
TEST_F(SampleFabricators, FabricatorsLieInTheShippingTablesPlaces) {
  CFabricatorsManager manager(nullptr, &store);
  CGeoDistanceCalculator geography(store);
  CGeoCountryNames names(geography);
  std::map<std::int32_t, AnsiString> found;
  for (std::int32_t i = 0; i < manager.GetFabricatorsCount(); ++i) {
    TFabricatorProperties& f = *manager.GetFabricator(i);
    AnsiString country;
    ASSERT_TRUE(names.FindCountryName(f.GetCountryID(), country)) << f.ID;
    found[f.GetCountryID()] = country;
    const TCountryInfo* info = geography.FindCountryByID(f.GetCountryID());
    bool city = false;
    for (const CGeoCoordinates& c : info->Cities) city = city || (c.State == f.State && c.City == f.City);
    EXPECT_TRUE(city) << f.ID << " " << f.State << " " << f.City;
  }
  EXPECT_EQ(found[1], "U.S.A.");
  EXPECT_EQ(found[83], "India");
  AnsiString none;
  EXPECT_FALSE(names.FindCountryName(999, none));
}

TEST_F(SampleFabricators, ConfigparserAgreesOnMachinesUnitsAndHousePrices) {
  CFabricatorsManager manager(nullptr, &store);
  TempFolder dir;
  const std::string dump = dir.File("loaded.tsv");
  {
    std::ofstream out(dump);
    for (std::int32_t i = 0; i < manager.GetFabricatorsCount(); ++i) {
      TFabricatorProperties& f = *manager.GetFabricator(i);
      out << "F\t" << f.ID << '\t' << int(f.Status) << '\t' << f.GetCountryID() << '\t' << f.HouseMaterials.size()
          << '\n';
      for (const THouseMaterial& h : f.HouseMaterials)
        out << "H\t" << h.FabID << '\t' << h.RawID << '\t' << Exact(h.PricePerKg) << '\n';
    }
    for (std::int32_t i = 0; i < manager.GetMachinesCount(); ++i) {
      TMachineProperties& m = *manager.GetMachine(i);
      out << "M\t" << m.GetMachID() << '\t' << m.GetMTI() << '\t' << m.RawMTI << '\t' << int(m.IsLathe()) << '\t'
          << m.GetFabricatorID() << '\t' << m.GetQualityLevel();
      for (int k = 3; k <= 67; ++k) {
        if (k == 20 || k == 23 || k == 28 || k == 29 || k == 33 || k == 47 || k == 57) continue;
        out << '\t' << (m.IsPropertyMissing(k) ? std::string("-1") : Exact(m.GetFloatProperty(k, true)));
      }
      for (int k : {48, 49, 50, 55, 56, 58, 59, 60, 61, 62, 63, 64, 67}) out << '\t' << m.GetIntProperty(k, false);
      out << '\n';
    }
  }
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/jobs/fabricators_check.py " +
                              SampleFolder() + "/zov.ini " + dump + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  EXPECT_EQ(pclose(pipe), 0) << answer;
  EXPECT_THAT(answer, ::testing::EndsWith("agree\n"));
  EXPECT_THAT(answer, ::testing::StartsWith(std::to_string(manager.GetFabricatorsCount()) + " fabricators"));
}

}  // namespace
