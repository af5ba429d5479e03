/*
 * Builds the candidates from which sets of fabricators are chosen and answers questions about
 * them. The chooser's Create methods join a single-fab record with a process number and shipped
 * objects; a candidate then works out its role, such as real place, tool maker or tool user, from
 * the record's machine. Run and tool halves find each other through their composite machine. Hub
 * and customer are candidates too, though they are not real fabricators.
 */
#include "jobs/fabset_chooser.h"

#include "drawing/drawing_prim.h"
#include "foundation/assertion.h"
#include "foundation/system_helpers.h"
#include "jobs/fabricator_properties.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/record_binding.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/tool_machine.h"
#include "pricing/fabrication_price_calculator.h"
#include "shipping/geo_distance.h"
#include "shipping/shipping_manager.h"

namespace {

// The run-and-tool machine a half belongs to; null for any other machine.
CRunAndToolFabricationMachine* CompositeOf(CMachineTool* machine) {
  if (machine == nullptr) return nullptr;
  // A cast of a null pointer gives null, so a machine without a composite needs no check of its
  // own.
  return dynamic_cast<CRunAndToolFabricationMachine*>(machine->GetCompositeMachine());
}

}  // namespace

// The record and the chooser are kept as plain pointers and must outlive the candidate. The
// customer candidate is the exception for the record, which it owns through FOwnRecord.
CFabricator::CFabricator(CFabricatorsSetChooser* chooser, float processNumber,
                         CSingleFabRecord* record, TShippedWeight objects)
    : FRecord(record),
      FChooser(chooser),
      FProcessNumber(processNumber),
      FShippedObjects(std::move(objects)),
      FCombinations(std::make_unique<TCombinationsList>()) {}

CFabricator::~CFabricator() = default;

std::int32_t CFabricator::GetFabID() const { return FRecord->GetFabID(); }

std::uint8_t CFabricator::GetMachineTypeID() const { return FRecord->GetMachineTypeID(); }

bool CFabricator::IsReal() const {
  const std::int32_t id = GetFabID();
  return id != kPointHub && id != kPointCustomer;
}

bool CFabricator::HasNonToolMachine() const {
  CMachineTool* machine = FRecord->GetMachineTool();
  return machine != nullptr && dynamic_cast<CToolFabricationMachine*>(machine) == nullptr;
}

// A real candidate whose record has no machine also counts as a tool maker, because
// HasNonToolMachine is false for a null machine.
bool CFabricator::IsToolMaker() const { return IsReal() && !HasNonToolMachine(); }

// Goes from the tool half to its partner: only a candidate on a tool machine gets the run
// machine's type, others get kNoToolMachineTypeID.
std::uint8_t CFabricator::GetRunMachineTypeID() const {
  CMachineTool* machine = FRecord->GetMachineTool();
  if (dynamic_cast<CToolFabricationMachine*>(machine) == nullptr) return kNoToolMachineTypeID;
  CRunAndToolFabricationMachine* composite = CompositeOf(machine);
  if (composite == nullptr || composite->RunMachine() == nullptr) return kNoToolMachineTypeID;
  return static_cast<std::uint8_t>(composite->RunMachine()->GetMTI());
}

// The opposite direction: only a candidate on the run half gets a tool machine, so for a tool half
// the result is null.
CFabricationMachine* CFabricator::GetToolMachine() const {
  CMachineTool* machine = FRecord->GetMachineTool();
  if (dynamic_cast<CRunFabricationMachine*>(machine) == nullptr) return nullptr;
  CRunAndToolFabricationMachine* composite = CompositeOf(machine);
  return composite != nullptr ? composite->ToolMachine() : nullptr;
}

std::uint8_t CFabricator::GetToolMachineTypeID() const {
  CFabricationMachine* tool = GetToolMachine();
  return tool != nullptr ? static_cast<std::uint8_t>(tool->GetMTI()) : kNoToolMachineTypeID;
}

std::uint8_t CFabricator::GetToolFlag() const {
  // The tool half may be null or of another class; both end in a null cast and give kNoToolFlag.
  auto* tool = dynamic_cast<CToolFabricationMachine*>(GetToolMachine());
  return tool != nullptr ? tool->FToolStorage : kNoToolFlag;
}

// All three must hold: the candidate runs on runType, its tool half has storage flag 0, and that
// half is of toolType.
bool CFabricator::IsToolUser(std::uint8_t runType, std::uint8_t toolType) const {
  return GetMachineTypeID() == runType && GetToolFlag() == 0 && GetToolMachineTypeID() == toolType;
}

std::uint8_t CFabricator::GetShipTo() const {
  TFabricatorProperties* fabricator = FRecord->GetFabricatorProperties();
  return fabricator != nullptr ? fabricator->ShipTo : 0;
}

// A record without fabricator properties is placed by its point ID; otherwise the location is
// built from country, state and city.
CGeoLocation CFabricator::GetLocation() const {
  const CShippingManager& shipping = FChooser->GetShippingManager();
  TFabricatorProperties* fabricator = FRecord->GetFabricatorProperties();
  if (fabricator == nullptr) return shipping.GetPointLocation(GetFabID());
  CGeoDistanceCalculator* geo = shipping.GetGeoCalculator();
  const TCountryInfo* country = geo != nullptr ? geo->FindCountryByID(fabricator->GetCountryID()) : nullptr;
  // Only candidates of known countries are admitted; an unknown one is a broken price file.
  ZASSERT_TEXT(country != nullptr, "Country != NULL");
  return CGeoLocation(TrimBlanks(country->Name), TrimBlanks(fabricator->State),
                      TrimBlanks(fabricator->City));
}

CFabricatorsSetChooser::CFabricatorsSetChooser(CMultipleFabsManager& records,
                                               const CShippingManager& shipping,
                                               const CShippingPriceCalculator& calculator,
                                               IShippedObjectsSource& objects)
    : FRecords(records), FShipping(shipping), FCalculator(calculator), FObjects(objects) {}

CFabricatorsSetChooser::~CFabricatorsSetChooser() = default;

// Besides creating the candidate, this asks the machine's price calculator for the uncut material
// weight, which takes a record bound for the calculation. Without a machine or a fitting
// calculator the material fields are not set here.
std::unique_ptr<CFabricator> CFabricatorsSetChooser::CreateFabricator(float processNumber,
                                                                      CSingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  auto candidate = std::make_unique<CFabricator>(
      this, processNumber, record, FObjects.GetShippedObjects(record->GetMachineTypeID()));
  CMachineTool* machine = record->GetMachineTool();
  auto* calculator = machine != nullptr
                         ? dynamic_cast<CFabricationPriceCalculator*>(machine->GetPriceCalculator())
                         : nullptr;
  // An already bound record belongs to a calculation running elsewhere: it is left alone and
  // the candidate receives no material.
  if (calculator != nullptr) {
    TRecordBinding binding(record);
    if (binding.Bound()) {
      calculator->BeginCalculation();
      // Weight and material are read between BeginCalculation and EndCalculation, while the record
      // is bound.
      candidate->FRawMaterialWeight = calculator->GetUncutMaterialWeight();
      if (TRawMaterial* material = machine->GetRawMaterial()) candidate->FMaterialCode = material->Code;
      calculator->EndCalculation();
    }
  }
  return candidate;
}

// Takes the shipped objects from the caller and runs no calculation, so it sets no material weight
// or code.
std::unique_ptr<CFabricator> CFabricatorsSetChooser::CreateFabricatorWithObjects(
    float processNumber, const TShippedWeight& objects, CSingleFabRecord* record) {
  ZASSERT_TEXT(record != nullptr, "_SFR != NULL");
  return std::make_unique<CFabricator>(this, processNumber, record, objects);
}

// The hub has no record of its own: it uses the FindSFRRT record belonging to the maker's record.
// Both must exist, or an assertion fails.
std::unique_ptr<CFabricator> CFabricatorsSetChooser::CreateHubFabricator(float processNumber,
                                                                         const TShippedWeight& objects) {
  CSingleFabRecord* maker = FRecords.FindSFR(kMakerMTI, kMakerFabID);
  ZASSERT_TEXT(maker != nullptr, "ZovSFR != NULL");
  CSingleFabRecordRT* record = FRecords.FindSFRRT(maker, false);
  ZASSERT_TEXT(record != nullptr, "ZovSFRRT != NULL");
  return CreateFabricatorWithObjects(processNumber, objects, record);
}

std::unique_ptr<CFabricator> CFabricatorsSetChooser::CreateCustomerFabricator(float processNumber) {
  auto record = std::make_unique<CFSSingleFabRecord>(&FRecords, kPointCustomer, nullptr);
  // Record and candidate refer to each other, so the candidate is made from the plain pointer
  // first and linked back next. Moving the record into the candidate last does not change its
  // address, so FRecord stays valid.
  auto candidate = std::make_unique<CFabricator>(this, processNumber, record.get(), TShippedWeight{});
  record->Fabricator = candidate.get();
  candidate->FOwnRecord = std::move(record);
  return candidate;
}

// Only the ID is filled in. Methods are kept in call order, and a repeated ID is added again.
void CFabricatorsSetChooser::AddShippingMethod(std::int32_t methodId) {
  CShippingMethod method;
  method.ID = methodId;
  FShippingMethods.push_back(method);
}
