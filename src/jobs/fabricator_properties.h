// The fabricators of the price file and their machines, as records: a fabricator with its
// country, status, margins, overheads, consolidation and trucking figures and its own material
// prices; a fabricator machine with its numbered properties. The fabricators manager creates,
// fills and owns them; after loading only the two marks of a machine record change.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "machines/fabricator_records.h"
#include "machines/material_sources.h"

class CFabricatorsManager;

// One raw material kept by a fabricator at its own price.
struct THouseMaterial {
  std::int32_t FabID = 0;
  std::int32_t RawID = 0;      // code of the raw-materials table
  double PricePerKg = 0.0;     // dollars, already rescaled to the current rupee rate
};

// The stock prices of the materials list read a fabricator through IMaterialFabricator.
class TFabricatorProperties : public IMaterialFabricator {
public:
  explicit TFabricatorProperties(CFabricatorsManager* manager) : Manager(manager) {}

  // The country code (1 is the home country); tells the property-access handler first.
  std::int32_t GetCountryID() override;
  bool RecyclesMetalScrap() override { return RecyclesMetal; }
  bool RecyclesPlasticScrap() override { return RecyclesPlastic; }
  // The country's name in the geographic tables; tells the handler first. A code the tables
  // lack is the pricing error of an unknown country (EUnknownCountry), as for any place.
  AnsiString GetCountryName();
  bool IsAbroad() const { return FCountry != 1; }
  bool IsCountry83() const { return FCountry == 83; }
  // Status 3 or 4.
  bool IsActive() const { return Status == 3 || Status == 4; }
  // Whether one of the shop's machines that this fabricator may work with is a sheet-cutting
  // machine or a mill.
  bool HasSheetMachineOrMill();
  // The fabricator directory's entries for this fabricator (empty without a directory).
  AnsiString GetName();
  AnsiString GetAddress();
  AnsiString GetContactPerson();
  // The fabricator's own price per kg of a raw material, the first of its house materials of
  // that code; false when it keeps none.
  bool FindHouseMaterialPrice(std::int32_t rawID, double& pricePerKg) override;
  // Calls the manager's property-access handler when one is installed.
  void NotifyPropertyAccess();

  void SetCountryID(std::int32_t code) { FCountry = code; }

  CFabricatorsManager* Manager;
  std::int32_t ID = -1;
  AnsiString State;
  AnsiString City;
  std::uint8_t ShipTo = 0;
  std::uint8_t Status = 0;
  double CoorMargin = 0.0;
  double CoorFixedMargin = 0.0;
  double FabMaterialMargin = 0.0;
  double OrderOverheadCost = 0.0;
  double ShipmentOverheadCost = 0.0;
  std::int32_t AirShipmentMethod = 0;
  std::int32_t AirShipmentConsolodationQty = 0;
  double AirShipmentConsolodationDelay = 0.0;
  std::int32_t OceanShipmentMethod = 0;
  std::int32_t OceanShipmentConsolodationQty = 0;
  double OceanShipmentConsolodationDelay = 0.0;
  std::int32_t MaterialTruckingConsolodationQty = 0;
  double MatDays = 0.0;
  double Minimum = 0.0;
  double Maximum = 0.0;
  double AvgCostOfTruckingMaterialToFab_1stkg = 0.0;
  double AvgCostOfTruckingMaterialToFabPerKg = 0.0;
  bool UsesZOV = false;
  bool RecyclesMetal = false;
  bool RecyclesPlastic = false;
  std::vector<THouseMaterial> HouseMaterials;

private:
  std::int32_t FCountry = 1;
};

// One fabricator machine. Property k (1 to 70) is value k of its row; -1 marks a property the
// machine does not have. Slots the loader does not fill hold -1 too.
class TMachineProperties : public IMachineProperties {
public:
  explicit TMachineProperties(CFabricatorsManager* manager);

  double GetFloatProperty(int index, bool demand) override;
  std::int32_t GetIntProperty(int index, bool demand) override;
  bool IsPropertyMissing(int index) override;
  std::int32_t GetMachID() override;
  std::int32_t GetMTI() override { return FMTI; }
  bool IsLathe() override { return Lathe; }
  std::int32_t GetFabricatorID() override { return FabricatorID; }
  AnsiString GetMachineName() override { return Name; }
  AnsiString GetQualityLevel() override { return QualityLevel; }
  // The fabricator's IsActive; true for a record without a fabricator.
  bool IsEnabled() override { return IsFabricatorActive(); }
  bool IsFabricatorActive() const { return Fabricator == nullptr || Fabricator->IsActive(); }

  bool GetAccessFlag() override { return AccessFlag; }
  void SetAccessFlag(bool value) override { AccessFlag = value; }
  bool GetNotifyFlag() override { return NotifyFlag; }
  void SetNotifyFlag(bool value) override { NotifyFlag = value; }

  // Calls the manager's property-access handler while the notify mark is set.
  void NotifyPropertyAccess();

  // The loader's.
  void SetFloatProperty(int index, double value);
  void SetIntProperty(int index, std::int32_t value);
  void SetMachID(std::int32_t id) { FMachID = id; }
  void SetMTI(std::int32_t mti) { FMTI = mti; }

  CFabricatorsManager* Manager;
  std::int32_t RawMTI = 0;  // "Machine_ID" as stored (a lathe's 24 stays 24)
  bool AccessFlag = false;
  bool NotifyFlag = true;
  AnsiString QualityLevel;
  AnsiString Name;
  std::int32_t FabricatorID = 0;
  TFabricatorProperties* Fabricator = nullptr;  // not owned
  bool Lathe = false;

private:
  // The slot of property k; a number outside 1 to 70 is an internal error.
  static std::size_t Slot(int index);

  std::int32_t FMachID = 0;
  std::int32_t FMTI = 0;
  std::array<double, kMachinePropertiesCount> FFloatProperties;
  std::array<std::int32_t, kMachinePropertiesCount> FIntProperties;
};

using CFabricatorPropertiesList = TListT<TFabricatorProperties>;
using CMachinePropertiesList = TListT<TMachineProperties>;
