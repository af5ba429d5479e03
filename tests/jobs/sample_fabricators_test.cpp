// The sample price file's fabricators as the program loads them, checked by an independent
// reading of its plain text with python3's configparser.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/app_info.h"
#include "foundation/price_file_fixture.h"
#include "jobs/fabricators_manager.h"
#include "pricing/named_constants.h"
#include "shipping/geo_distance.h"

using namespace price_test;

namespace {

// Gives the shortest text that reads back as the same double, so the comparison in python3 is not
// disturbed by rounding: 0.1 is written as 0.1, and a value that needs 17 digits gets them. The
// result is built from a pointer range because to_chars writes no terminating zero.
std::string Exact(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

class SampleFabricators : public ::testing::Test {
protected:
  SampleFabricators() {
    store.FReadOnly = true;
    // The call hands back the source that was set before, which the destructor needs. The lambda
    // holds this fixture's address, so it must not stay installed after the fixture is gone.
    previous = SetRealConstantSource([this](const AnsiString& name) { return constants.GetRealConst(name); });
  }
  // A destructor's body runs before the members are destroyed, so the lambda is taken out while
  // the constants it reads still exist.
  ~SampleFabricators() override { SetRealConstantSource(previous); }

  // Must stay declared above the constants, which take its address: members are built in this
  // order and destroyed in reverse.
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
  // One fabricator of each status 2, 3 and 4 is enough; further statuses in the sample do not fail
  // the test.
  EXPECT_TRUE(statuses.count(2) && statuses.count(3) && statuses.count(4));
  EXPECT_GE(countries.size(), 3u);
  EXPECT_TRUE(countries.count(1));
  bool lathe = false;
  for (std::int32_t i = 0; i < manager.GetMachinesCount(); ++i) {
    TMachineProperties& m = *manager.GetMachine(i);
    // Rows of inactive fabricators must not have reached the manager's machine list.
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
    // An unknown country ends the test here, before the pointer looked up for the same ID is
    // dereferenced below.
    ASSERT_TRUE(names.FindCountryName(f.GetCountryID(), country)) << f.ID;
    found[f.GetCountryID()] = country;
    const TCountryInfo* info = geography.FindCountryByID(f.GetCountryID());
    bool city = false;
    // State and city must match in the same entry, so a city of that name in another state does
    // not count.
    for (const CGeoCoordinates& c : info->Cities) city = city || (c.State == f.State && c.City == f.City);
    EXPECT_TRUE(city) << f.ID << " " << f.State << " " << f.City;
  }
  // If no fabricator lies in the country, the map's operator[] adds an empty name and the
  // comparison fails.
  EXPECT_EQ(found[1], "U.S.A.");
  EXPECT_EQ(found[83], "India");
  AnsiString none;
  // Shows that the lookup above can fail: an ID the tables do not have gives false.
  EXPECT_FALSE(names.FindCountryName(999, none));
}

// Writes what the manager loaded from zov.dat as tab-separated rows (F for a fabricator, H for its
// house prices, M for a machine) and hands them to a script along with zov.ini. The script's exit
// status and its printed text decide the test.
TEST_F(SampleFabricators, ConfigparserAgreesOnMachinesUnitsAndHousePrices) {
  CFabricatorsManager manager(nullptr, &store);
  TempFolder dir;
  const std::string dump = dir.File("loaded.tsv");
  {
    // The enclosing block closes the stream, which flushes it, before the script opens the file.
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
      // Properties 3 to 67 without the seven skipped here give 58 columns. With the seven fields
      // before them and the 13 integers after them a machine row has 78 fields; a change to either
      // list must be made in the script too.
      for (int k = 3; k <= 67; ++k) {
        if (k == 20 || k == 23 || k == 28 || k == 29 || k == 33 || k == 47 || k == 57) continue;
        // A missing property is written as -1 without being read, so the columns behind it keep
        // their places.
        out << '\t' << (m.IsPropertyMissing(k) ? std::string("-1") : Exact(m.GetFloatProperty(k, true)));
      }
      // These properties stand in the row a second time, now as the integer reader returns them.
      for (int k : {48, 49, 50, 55, 56, 58, 59, 60, 61, 62, 63, 64, 67}) out << '\t' << m.GetIntProperty(k, false);
      out << '\n';
    }
  }
  // The script's error output is joined to its answer, so a python3 traceback appears in the
  // failure message below.
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/jobs/fabricators_check.py " +
                              SampleFolder() + "/zov.ini " + dump + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  // Waits for the script and returns its exit status. The output has been read to its end by now,
  // so the script cannot be stuck on a full pipe.
  EXPECT_EQ(pclose(pipe), 0) << answer;
  EXPECT_THAT(answer, ::testing::EndsWith("agree\n"));
  // The script's own text must open with the number of fabricators loaded here, so an answer about
  // fewer rows does not pass.
  EXPECT_THAT(answer, ::testing::StartsWith(std::to_string(manager.GetFabricatorsCount()) + " fabricators"));
}

// Every size of every fabricator machine of the sample (properties 5 to 12, written in inches and
// read in millimetres) lies where a machine of its kind can be: the smallest part below the
// largest, the largest part, sheet or height a shop floor holds, and tolerances from half a micron
// (a wire EDM's) to a millimetre (a vacuum former's). A size written in millimetres reads 25.4
// times too large and falls out of its range.
TEST_F(SampleFabricators, EveryMachineSizeReadsInMillimetresWithinItsKindsRange) {
  struct TKindSizes {
    std::int32_t RawMTI;
    const char* Kind;
    double LargestMin, LargestMax;  // property 10: the thickest sheet, highest part or longest bar
  };
  // Looked up by the raw machine type, which keeps lathes (24) apart from mills (1). No range
  // spans more than fifteenfold (the router's 10 to 150), so a height inside its range always
  // leaves it when multiplied by 25.4: a 10 mm laser sheet would read 254, far above 40.
  const std::vector<TKindSizes> kinds = {
      {1, "mill", 100, 1000},           {24, "lathe", 100, 1000},         {8, "laser", 3, 40},
      {25, "water jet", 25, 300},       {26, "wire EDM", 50, 500},        {23, "CNC punch", 2, 13},
      {27, "router", 10, 150},          {3, "fixed punch run", 2, 13},    {2, "punch die shop", 10, 100},
      {10, "press brake", 2, 25},       {5, "extrusion press", 1000, 10000}, {4, "extrusion die shop", 100, 1000},
      {11, "vacuum former", 100, 1000}, {12, "vacuum mold tool room", 100, 1000},
      {16, "injection press", 50, 500}, {15, "injection mold tool room", 50, 500},
      {19, "tapping machine", 25, 300}, {17, "steel rule die shop", 10, 100}, {18, "die-cutting press", 50, 500},
  };
  CFabricatorsManager manager(nullptr, &store);
  // Without a machine the loop below would check nothing and pass.
  ASSERT_GT(manager.GetMachinesCount(), 0);
  for (std::int32_t i = 0; i < manager.GetMachinesCount(); ++i) {
    TMachineProperties& m = *manager.GetMachine(i);
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const TKindSizes& k) { return k.RawMTI == m.RawMTI; });
    // Ends the test before the end iterator is dereferenced; a machine type new to the sample
    // needs a row in the table above.
    ASSERT_NE(kind, kinds.end()) << m.Name << " (machine type " << m.RawMTI << ") has no size range here";
    const std::string who = m.Name + " (" + kind->Kind + ", #" + std::to_string(m.GetMachID()) + ")";
    // Properties 5 to 7 are the smallest X, Y and Z, 8 to 10 the largest, 11 and 12 the
    // tolerances. Each must be present before it is read as a number.
    for (int k = 5; k <= 12; ++k) ASSERT_FALSE(m.IsPropertyMissing(k)) << who << " property " << k;
    const double minX = m.GetFloatProperty(5, true), minY = m.GetFloatProperty(6, true), minZ = m.GetFloatProperty(7, true);
    const double maxX = m.GetFloatProperty(8, true), maxY = m.GetFloatProperty(9, true), maxZ = m.GetFloatProperty(10, true);
    EXPECT_GT(minX, 0.0) << who;
    EXPECT_GT(minY, 0.0) << who;
    // Unlike the smallest length and width, the smallest height may be zero.
    EXPECT_GE(minZ, 0.0) << who;
    EXPECT_LT(minX, maxX) << who;
    EXPECT_LT(minY, maxY) << who;
    EXPECT_LT(minZ, maxZ) << who;
    // The largest part in plan: more than a finger's width, less than a shop door.
    EXPECT_GE(maxX, 100.0) << who;
    EXPECT_LE(maxX, 5000.0) << who;
    EXPECT_GE(maxY, 100.0) << who;
    EXPECT_LE(maxY, 5000.0) << who;
    EXPECT_GE(maxZ, kind->LargestMin) << who << " property 10 reads " << maxZ << " mm";
    EXPECT_LE(maxZ, kind->LargestMax) << who << " property 10 reads " << maxZ << " mm";
    for (int k : {11, 12}) {
      const double tolerance = m.GetFloatProperty(k, true);
      EXPECT_GE(tolerance, 0.0005) << who << " property " << k << " reads " << tolerance << " mm";
      EXPECT_LE(tolerance, 1.0) << who << " property " << k << " reads " << tolerance << " mm";
    }
  }
}

}  // namespace
