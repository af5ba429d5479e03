// Small price files of fabricators, written from the tables' layout: a record is
// "<ident>=<code>;<value 2>;...;<value n>" in the order of the table's "Structure", so value k
// of a machine row is property k. A store made from such a text is never written back.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/price_file_fixture.h"
#include "jobs/fabricators_manager.h"

namespace fab_test {

// The "Fabricators" columns after the code and the name.
inline const std::vector<std::string> kFabricatorColumns = {
    "ID", "Country", "State", "City", "ShipTo", "Status", "CoorMargin", "CoorFixedMargin", "FabMaterialMargin",
    "OrderOverheadCost", "ShipmentOverheadCost", "AirShipmentMethod", "AirShipmentConsolodationQty",
    "AirShipmentConsolodationDelay", "OceanShipmentMethod", "OceanShipmentConsolodationQty",
    "OceanShipmentConsolodationDelay", "MaterialTruckingConsolodationQty", "MatDays", "Minimum", "Maximum", "UsesZOV",
    "RecyclesMetal", "RecyclesPlastic", "AvgCostOfTruckingMaterialToFab_1stkg", "AvgCostOfTruckingMaterialToFabPerKg"};

// Value positions of the machine table that are read by column name.
inline constexpr int kMachineIDValue = 20;
inline constexpr int kFabricatorIDValue = 23;
inline constexpr int kQualityLevelValue = 28;
inline constexpr int kMachineValues = 70;

class PriceText {
public:
  // One fabricator: every column "0" unless given.
  PriceText& Fabricator(int id, int status, std::map<std::string, std::string> columns = {}) {
    columns["ID"] = std::to_string(id);
    columns["Status"] = std::to_string(status);
    if (!columns.count("Country")) columns["Country"] = "1";
    if (!columns.count("State")) columns["State"] = "";
    if (!columns.count("City")) columns["City"] = "";
    std::string line = std::to_string(fabricators_.size() + 1) + "=" + std::to_string(fabricators_.size() + 1) +
                       ";Fab " + std::to_string(id);
    for (const std::string& name : kFabricatorColumns) line += ";" + (columns.count(name) ? columns[name] : "0");
    fabricators_.push_back(line);
    return *this;
  }

  // One machine row: value k is the given text, -1 (missing) for the properties not given.
  PriceText& Machine(int code, int mti, int fabricatorID, std::map<int, std::string> values = {},
                     const std::string& name = "") {
    values[kMachineIDValue] = std::to_string(mti);
    values[kFabricatorIDValue] = std::to_string(fabricatorID);
    if (!values.count(kQualityLevelValue)) values[kQualityLevelValue] = "A";
    std::string line = std::to_string(machines_.size() + 1) + "=" + std::to_string(code) + ";" +
                       (name.empty() ? "Machine " + std::to_string(code) : name);
    for (int k = 3; k <= machineColumns_; ++k) line += ";" + (values.count(k) ? values[k] : std::string("-1"));
    machines_.push_back(line);
    return *this;
  }

  // A record line of the machine table exactly as given.
  PriceText& RawMachineLine(const std::string& values) {
    machines_.push_back(std::to_string(machines_.size() + 1) + "=" + values);
    return *this;
  }

  PriceText& HouseMaterial(int fabID, int rawID, const std::string& price) {
    house_.push_back(std::to_string(house_.size() + 1) + "=" + std::to_string(house_.size() + 1) + ";Stock;" +
                     std::to_string(fabID) + ";" + std::to_string(rawID) + ";" + price);
    return *this;
  }

  // A machine table of fewer columns (an older price file); set before the machines.
  PriceText& WithMachineColumns(int count) {
    machineColumns_ = count;
    return *this;
  }

  // Leaves a column out of the "Fabricators" structure (an out-of-date price file).
  PriceText& WithoutFabricatorColumn(const std::string& name) {
    dropped_ = name;
    return *this;
  }

  std::string Text() const {
    std::string text = "[Fabricators]\nStructure=FabricatorsCount;Names";
    for (const std::string& name : kFabricatorColumns)
      if (name != dropped_) text += ";" + name;
    text += "\n";
    for (const std::string& line : fabricators_) text += line + "\n";
    text += "\n[FABRICATION_TABLE]\nStructure=FABRICATION_TABLECount;Names";
    for (int k = 3; k <= machineColumns_; ++k) {
      if (k == kMachineIDValue) text += ";Machine_ID";
      else if (k == kFabricatorIDValue) text += ";FabricatorID";
      else if (k == kQualityLevelValue) text += ";QualityLevel";
      else text += ";Value" + std::to_string(k);
    }
    text += "\n";
    for (const std::string& line : machines_) text += line + "\n";
    text += "\n[HOUSEMATERIALS]\nStructure=HOUSEMATERIALSCount;Names;FabID;RawID;PricePerKg\n";
    for (const std::string& line : house_) text += line + "\n";
    return text;
  }

private:
  std::vector<std::string> fabricators_;
  std::vector<std::string> machines_;
  std::vector<std::string> house_;
  std::string dropped_;
  int machineColumns_ = kMachineValues;
};

// An in-memory store with the text; never written.
class Store {
public:
  explicit Store(const std::string& text) {
    store.SetText(text);
    store.DiscardChanges();
  }
  ~Store() { store.DiscardChanges(); }
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
};

// The message of the price-file error an operation raises, or "" when it raises none.
template <typename Operation>
std::string DataInvalidText(Operation operation) {
  try {
    operation();
  } catch (const EDataInvalid& e) {
    return e.what();
  }
  return "";
}

}  // namespace fab_test
