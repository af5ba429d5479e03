/*
 * Answers queries on fabricator and machine records, partly from the record's own fields and
 * partly by asking the manager with the record's ID. Getters that announce a read call the
 * manager's property-access handler before they touch the value, so the handler runs even when the
 * read then fails. Machine properties sit in two parallel arrays, float and integer, that share
 * one numbering and one mark for absence.
 */
#include "jobs/fabricator_properties.h"

#include <string>

#include "foundation/assertion.h"
#include "jobs/fabricators_manager.h"
#include "machines/machine_tool.h"
#include "shipping/geo_distance.h"

// ---------------------------------------------------------------- TFabricatorProperties

void TFabricatorProperties::NotifyPropertyAccess() {
  // A record without a manager, or a manager whose handler is empty, makes the notification a
  // no-op.
  if (Manager == nullptr) return;
  if (const TPropertyAccessHandler& handler = Manager->GetOnPropertyAccess()) handler();
}

std::int32_t TFabricatorProperties::GetCountryID() {
  NotifyPropertyAccess();
  return FCountry;
}

AnsiString TFabricatorProperties::GetCountryName() {
  NotifyPropertyAccess();
  // A null manager is folded into a null table, so the one assertion below covers both cases.
  ICountryNames* countries = Manager != nullptr ? Manager->GetCountryNames() : nullptr;
  ZASSERT_TEXT(countries != nullptr, "CountryNames != NULL");
  AnsiString name;
  if (!countries->FindCountryName(FCountry, name)) throw EUnknownCountry(FCountry);
  return name;
}

bool TFabricatorProperties::HasSheetMachineOrMill() {
  ZASSERT_TEXT(Manager != nullptr, "Manager != NULL");
  TListT<CMachineTool> machines;
  Manager->GetMachineToolsOfFabricator(ID, machines);
  for (CMachineTool* machine : machines)
    if (machine->IsSheetMachineOrMill()) return true;
  return false;
}

AnsiString TFabricatorProperties::GetName() {
  return Manager != nullptr ? Manager->GetFabricatorName(ID) : AnsiString();
}

AnsiString TFabricatorProperties::GetAddress() {
  return Manager != nullptr ? Manager->GetFabricatorAddress(ID) : AnsiString();
}

AnsiString TFabricatorProperties::GetContactPerson() {
  return Manager != nullptr ? Manager->GetFabricatorContact(ID) : AnsiString();
}

bool TFabricatorProperties::FindHouseMaterialPrice(std::int32_t rawID, double& pricePerKg) {
  // The first entry with the code wins over later duplicates; without a match pricePerKg keeps the
  // caller's value.
  for (const THouseMaterial& material : HouseMaterials) {
    if (material.RawID != rawID) continue;
    pricePerKg = material.PricePerKg;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- TMachineProperties

TMachineProperties::TMachineProperties(CFabricatorsManager* manager) : Manager(manager) {
  // Every slot starts as absent, so a property that is never set reads as missing, not as 0.
  FFloatProperties.fill(-1.0);
  FIntProperties.fill(-1);
}

std::size_t TMachineProperties::Slot(int index) {
  // Property numbers start at 1: 1 maps to slot 0 and 70 to slot 69, while 0 or 71 fails here
  // before it can index outside the arrays.
  ZASSERT_TEXT(index >= 1 && index <= kMachinePropertiesCount, "_Index >= 1 && _Index <= 70");
  return static_cast<std::size_t>(index - 1);
}

void TMachineProperties::NotifyPropertyAccess() {
  if (!NotifyFlag || Manager == nullptr) return;
  if (const TPropertyAccessHandler& handler = Manager->GetOnPropertyAccess()) handler();
}

double TMachineProperties::GetFloatProperty(int index, bool demand) {
  NotifyPropertyAccess();
  const double value = FFloatProperties[Slot(index)];
  // -1.0 is exactly representable, so comparing with the fill value is reliable; a stored -1
  // cannot be told from an absent property.
  if (value != -1.0) return value;
  if (demand) RaiseMissingMachineProperty(FMachID, index);
  // Without demand an absent property reads as 0, the same as a stored 0; IsPropertyMissing tells
  // them apart for the float slot.
  return 0.0;
}

std::int32_t TMachineProperties::GetIntProperty(int index, bool demand) {
  NotifyPropertyAccess();
  const std::int32_t value = FIntProperties[Slot(index)];
  if (value != -1) return value;
  if (demand) RaiseMissingMachineProperty(FMachID, index);
  return 0;
}

// Consults the float slot alone and does not call the handler.
bool TMachineProperties::IsPropertyMissing(int index) { return FFloatProperties[Slot(index)] == -1.0; }

std::int32_t TMachineProperties::GetMachID() {
  NotifyPropertyAccess();
  return FMachID;
}

void TMachineProperties::SetFloatProperty(int index, double value) { FFloatProperties[Slot(index)] = value; }

void TMachineProperties::SetIntProperty(int index, std::int32_t value) { FIntProperties[Slot(index)] = value; }
