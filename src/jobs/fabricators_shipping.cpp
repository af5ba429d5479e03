/*
 * Copies a fabricator's shipping figures from the manager's record into shipping's own structure,
 * and passes name requests on to the manager's directory lookup.
 */
#include "jobs/fabricators_shipping.h"

#include "jobs/fabricators_manager.h"

bool CFabricatorsShippingData::FindShippingFabricator(std::int32_t id,
                                                      TShippingFabricator& fabricator) {
  TFabricatorProperties* f = FManager.FabricatorByID(id);
  if (f == nullptr) return false;
  // Nothing is written for an unknown ID, so the caller's structure keeps its old contents. For a
  // known one the fields are copied, and later changes to the record do not reach the copy.
  fabricator.ID = f->ID;
  fabricator.CountryID = f->GetCountryID();
  fabricator.City = f->City;
  fabricator.State = f->State;
  fabricator.AirShipmentMethod = f->AirShipmentMethod;
  fabricator.AirShipmentConsolodationQty = f->AirShipmentConsolodationQty;
  fabricator.AirShipmentConsolodationDelay = f->AirShipmentConsolodationDelay;
  fabricator.OceanShipmentMethod = f->OceanShipmentMethod;
  fabricator.OceanShipmentConsolodationQty = f->OceanShipmentConsolodationQty;
  fabricator.OceanShipmentConsolodationDelay = f->OceanShipmentConsolodationDelay;
  fabricator.MaterialTruckingConsolodationQty = f->MaterialTruckingConsolodationQty;
  fabricator.MatDays = f->MatDays;
  fabricator.AvgCostOfTruckingMaterialToFab_1stkg = f->AvgCostOfTruckingMaterialToFab_1stkg;
  fabricator.AvgCostOfTruckingMaterialToFabPerKg = f->AvgCostOfTruckingMaterialToFabPerKg;
  return true;
}

AnsiString CFabricatorsShippingData::GetFabricatorName(std::int32_t id) {
  return FManager.GetFabricatorName(id);
}
