// Helpers of the shipping tests: price-file stores made from ini text, small tables written in
// place, a plain job that answers the shipping manager, and the general constants.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/price_file_fixture.h"
#include "pricing/named_constants.h"
#include "shipping/shipping_manager.h"

namespace shipping_test {

// A store over a file that does not exist, filled from an ini text and never written.
class StoreWith {
 public:
  explicit StoreWith(const std::string& text) {
    store.SetText(text);
    store.DiscardChanges();
  }
  ~StoreWith() { store.DiscardChanges(); }
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
};

// The sample price file's plain text.
inline std::string SampleIniText() {
  return price_test::ReadFile(price_test::SampleFolder() + "/zov.ini");
}

// One table section: structure, counts and the records "<code>;<values>", whose lines are
// numbered from 1.
inline std::string Table(const std::string& name, const std::string& columns,
                         const std::vector<std::string>& records) {
  std::string text = "[" + name + "]\nStructure=" + name + "Count;" + columns + "\n";
  text += name + "Count=" + std::to_string(records.size()) + "\n";
  text += "MaxIdent=" + std::to_string(records.size()) + "\nMaxCode=999\n";
  for (std::size_t i = 0; i < records.size(); ++i)
    text += std::to_string(i + 1) + "=" + records[i] + "\n";
  return text + "\n";
}

inline std::string CountriesTable(const std::vector<std::string>& records) {
  return Table(kCountriesTableName, "Country;Region;USPSZone;FedExZone", records);
}

// Cities given as "<country id>;<state>;<city>;<longitude>;<latitude>", numbered from 1.
inline std::string CitiesTable(const std::vector<std::string>& cities) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < cities.size(); ++i)
    records.push_back(std::to_string(i + 1) + ";" + cities[i]);
  return Table(kCitiesTableName, "Country;State;City;Longitude_deg;Latitude_deg", records);
}

// Degrees of longitude on the equator that lie the given distance (km) from longitude 0.
inline std::string EquatorLongitude(double km) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", km / kEarthRadiusKm * 180.0 / M_PI);
  return text;
}

// The general constants for the life of the object: with the store, or with their defaults.
class GeneralConstantsScope {
 public:
  explicit GeneralConstantsScope(TCryptIniFile* store = nullptr) { CreateGeneralConstants(store); }
  ~GeneralConstantsScope() { FreeGeneralConstants(); }
  GeneralConstantsScope(const GeneralConstantsScope&) = delete;
  GeneralConstantsScope& operator=(const GeneralConstantsScope&) = delete;
};

// A job with a ship-to address and a few fabricators, set by the test.
class PlainJob : public IShippingJob {
 public:
  TShippingAddress GetShippingAddress() const override { return Address; }
  bool FindFabricatorPlace(std::int32_t id, TFabricatorPlace& place) const override {
    auto it = Fabricators.find(id);
    if (it == Fabricators.end()) return false;
    place = it->second;
    return true;
  }
  CProgressManager* GetPartProgress() const override { return Progress; }

  TShippingAddress Address;
  std::map<std::int32_t, TFabricatorPlace> Fabricators;
  CProgressManager* Progress = nullptr;
};

}  // namespace shipping_test
