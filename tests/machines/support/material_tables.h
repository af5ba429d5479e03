// Material tables for tests: a price-file store made from ini text (one material group table
// plus the sections a test gives), the foundation's real constants from a map, and plain
// countries and fabricators for the prices.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/price_file_fixture.h"
#include "machines/material_sources.h"
#include "machines/materials_list.h"

// The Structure line of a raw-materials table of 98 positions: the code, supplier, group and
// name columns carry their names, the others neutral ones.
inline std::string RawMaterialsStructure() {
  std::string structure = "Structure=";
  for (int i = 0; i < 98; ++i) {
    if (i > 0) structure += ';';
    switch (i) {
      case 0: structure += "RAW_MATERIALS_TABLECount"; break;
      case 1: structure += "SupplierID"; break;
      case 2: structure += "GroupCode"; break;
      case 4: structure += "MatName"; break;
      case 12: structure += "Hardness"; break;
      default: structure += "C" + std::to_string(i);
    }
  }
  return structure;
}

// One raw-materials record of `count` values: the code, group 1, the name and the enabled
// flag "1" at 65, empty elsewhere, then the given values by position.
inline std::string RawRow(int ident, int code, const std::string& name, std::map<int, std::string> values = {},
                          int count = 97) {
  std::vector<std::string> cells(static_cast<std::size_t>(count));
  std::map<int, std::string> all{{0, std::to_string(code)}, {2, "1"}, {4, name}, {65, "1"}};
  for (auto& [position, value] : values) all[position] = value;
  for (auto& [position, value] : all)
    if (position < count) cells[static_cast<std::size_t>(position)] = value;
  std::string line = std::to_string(ident) + "=";
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ';';
    line += cells[static_cast<std::size_t>(i)];
  }
  return line;
}

// Group 1 "Metals" (class 1, water-jet, the extrusion values 90, 1.2, 1.1, 0.5, every other
// finishing flag set) and group 2 "Clear plastics" (class 2, thermo-formable and injection
// moldable) and group 3 of an unknown class 9.
inline std::string MaterialGroupsSection() {
  return "[MATERIAL_GROUPS_TABLE]\n"
         "Structure=MATERIAL_GROUPS_TABLECount;Names;Class;ThermoFormAppropriate;InjectionMoldingAppropriate;"
         "WaterJetAppropriate;Ex_SetupPrice;Ex_ThinFactor;Ex_FatFactor;Ex_MinFilletRadius;ChromiumPlate;NickelPlate;"
         "TinPlate;CopperPlate;BrassPlate;GoldPlate;SilverPlate;ZincPlate;CadmiumPlate;BronzePlate;AluminumPlate;"
         "SteelPlate;PalladiumPlate;Electropolishable;Ecoatable;Brushable\n"
         "1=1;Metals;1;0;0;1;90;1.2;1.1;0.5;1;0;1;0;1;0;1;0;1;0;1;0;1;0;1;0\n"
         "2=2;Clear plastics;2;1;1;0;45;;;;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0\n"
         "3=3;Odd;9;0;0;0;;;;;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0\n";
}

// Delivery regions of the countries a test prices for.
class PlainCountries : public ICountryRegions {
public:
  bool FindCountryRegion(std::int32_t code, std::int32_t& region) override {
    auto it = Regions.find(code);
    if (it == Regions.end()) return false;
    region = it->second;
    return true;
  }
  std::map<std::int32_t, std::int32_t> Regions;
};

class PlainMaterialFabricator : public IMaterialFabricator {
public:
  explicit PlainMaterialFabricator(std::int32_t country) : Country(country) {}
  std::int32_t GetCountryID() override { return Country; }
  bool FindHouseMaterialPrice(std::int32_t code, double& price) override {
    auto it = HousePrices.find(code);
    if (it == HousePrices.end()) return false;
    price = it->second;
    return true;
  }
  std::int32_t Country;
  std::map<std::int32_t, double> HousePrices;
};

class PlainMaterialFabricators : public IMaterialFabricators {
public:
  IMaterialFabricator* FabricatorByID(std::int32_t id) override {
    auto it = ById.find(id);
    return it == ById.end() ? nullptr : it->second.get();
  }
  PlainMaterialFabricator& Add(std::int32_t id, std::int32_t country) {
    ById[id] = std::make_unique<PlainMaterialFabricator>(country);
    return *ById[id];
  }
  std::map<std::int32_t, std::unique_ptr<PlainMaterialFabricator>> ById;
};

// The material tables over a store made from ini text, the real constants from a map (read
// counts kept), and a materials list on plain countries and fabricators.
class MaterialTablesTest : public ::testing::Test {
protected:
  MaterialTablesTest() {
    previousSource_ = SetRealConstantSource([this](const AnsiString& name) {
      ++ConstantReads[name];
      auto it = Constants.find(name);
      if (it == Constants.end()) throw Exception("no constant " + name);
      return it->second;
    });
  }
  ~MaterialTablesTest() override {
    List.reset();
    FreeMaterialTables();
    store.DiscardChanges();
    SetRealConstantSource(std::move(previousSource_));
  }

  // The tables of the text (after the standard groups), and a fresh materials list on them.
  void LoadTables(const std::string& sections) {
    List.reset();
    FreeMaterialTables();
    store.SetText(MaterialGroupsSection() + sections);
    CreateMaterialTables(store);
    List = std::make_unique<CMaterialsList>(nullptr, &Countries, &Fabricators);
  }

  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  // Prices are raised 4 % and rescaled by 50 / 40.
  std::map<AnsiString, double> Constants{{"MaterialsCostAdjust", 4},     {"USAMaterialSurcharge", 1.8},
                                         {"SheetToPowderCostCoef", 0.65}, {"DizuRupeeExchangeRate", 50},
                                         {"CurrentRupeeExchangeRate", 40}};
  std::map<AnsiString, int> ConstantReads;
  PlainCountries Countries;
  PlainMaterialFabricators Fabricators;
  std::unique_ptr<CMaterialsList> List;
  ScopedThrowingAssertions assertions;

private:
  TRealConstantSource previousSource_;
};

// The global C and C++ locales for the life of the object; Active is false when the system
// lacks the locale (nothing changes then).
class ScopedLocale {
public:
  explicit ScopedLocale(const char* name) {
    old_ = std::setlocale(LC_ALL, nullptr);
    Active = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Active = false;

private:
  std::string old_;
};
